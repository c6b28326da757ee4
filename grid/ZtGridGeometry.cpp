#include "ZtGrid.h"

#include "ZtGridInternal.h"
#include "ZtLib.h"

#include <QScrollBar>
#include <QStyle>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

using ztgrid::Narrow;

namespace {

constexpr std::int64_t Unlimited = std::numeric_limits<std::int64_t>::max();

int Scaled(int value, bool scaleAble, int client) {
    if (value < 1) return 0;
    if (scaleAble && client > 0) return Narrow(std::int64_t{value} * client / 100);
    return value;
}

// The sizes of one axis at one client extent: the listed ones, and the default size for every index outside them.
// Past the listed sizes they are all alike, so the walks cross such runs in one step.
class LineSizes {
public:
    LineSizes(const TZtGridAxis& axis, int client) : Default(Scaled(axis.DefSize, axis.ScaleAble, client)) {
        for (const QString& field : axis.Sizes.split(u';')) {
            const QString text = TrimBlanks(field);
            Listed.push_back(Scaled(text.isEmpty() ? axis.DefSize : TrimToInt(text), axis.ScaleAble, client));
        }
    }

    int operator[](std::int64_t index) const { return InList(index) ? Listed[index] : Default; }

    // The sum of `count` sizes from `from` upward.
    std::int64_t Sum(std::int64_t from, std::int64_t count) const {
        const std::int64_t lo = std::clamp<std::int64_t>(from, 0, ListedCount());
        const std::int64_t hi = std::clamp<std::int64_t>(from + count, 0, ListedCount());
        std::int64_t sum = (count - (hi - lo)) * Default;
        for (std::int64_t i = lo; i < hi; ++i)
            sum += Listed[i];
        return sum;
    }

    // How many lines fit one after another into budget, which they use up, walking from `index` by `step` (+1 or
    // -1). The walk ends at the first line that does not fit or after `limit` lines. Hidden lines (size 0) always
    // fit, so where nothing but hidden lines is left the walk ends at the edge of the grid [0, gridCount).
    std::int64_t Fit(std::int64_t& budget, std::int64_t index, int step, std::int64_t limit,
                     std::int64_t gridCount) const {
        if (budget < 0) return 0;
        std::int64_t fitted = 0;
        while (fitted < limit) {
            // The lines ahead that have the size of this one are taken in one step.
            const std::int64_t size = (*this)[index];
            const std::optional<std::int64_t> sameSize = SameSizeAhead(index, step);
            std::int64_t run = limit - fitted;
            if (sameSize)
                run = std::min(run, *sameSize);
            else if (size == 0) // hidden lines without end: those inside the grid count
                run = std::min(run, step > 0 ? std::max<std::int64_t>(0, gridCount - index) : 0);
            const std::int64_t taken = size == 0 ? run : std::min(run, budget / size);
            budget -= taken * size;
            fitted += taken;
            index += step * taken;
            if (taken < run || (!sameSize && size == 0)) break;
        }
        return fitted;
    }

private:
    std::int64_t ListedCount() const { return static_cast<std::int64_t>(Listed.size()); }
    bool InList(std::int64_t index) const { return index >= 0 && index < ListedCount(); }
    // How many lines from `index` on, walking by `step`, have its size: 1 for a listed line, the default ones up to
    // the listed ones, and nothing for the default ones that run on without end.
    std::optional<std::int64_t> SameSizeAhead(std::int64_t index, int step) const {
        if (InList(index)) return 1;
        if (step > 0 && index < 0) return -index;
        if (step < 0 && index >= ListedCount()) return index - ListedCount() + 1;
        return std::nullopt;
    }

    std::vector<int> Listed;
    int Default;
};

} // namespace

int TZtGridAxis::Size(int index, int client) const {
    return LineSizes(*this, client)[index];
}

int TZtGridAxis::CountVisible(int start, int client) const {
    const LineSizes sizes(*this, client);
    std::int64_t available = client - sizes.Sum(0, Fixed);
    const std::int64_t from = start >= 0 ? start : -std::int64_t{start};
    return Narrow(sizes.Fit(available, from, start >= 0 ? 1 : -1, Unlimited, Count));
}

int TZtGridAxis::At(int pos, int client) const {
    const LineSizes sizes(*this, client);
    std::int64_t left = pos;
    const std::int64_t fixed = sizes.Fit(left, 0, 1, Fixed, Count);
    if (fixed < Fixed) return Narrow(fixed);
    return Narrow(First + sizes.Fit(left, First, 1, Unlimited, Count));
}

std::int64_t TZtGridAxis::Offset(int index, int client) const {
    const LineSizes sizes(*this, client);
    return sizes.Sum(0, Fixed) + sizes.Sum(First, std::int64_t{index} - First);
}

QRect TZtGrid::ClientRect() const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QRect area = contentsRect();
    return QRect(area.topLeft(), QSize(std::max(area.width() - bar, 0), std::max(area.height() - bar, 0)));
}

int TZtGrid::ClientExtent(TZtGridInputDirection dir) const {
    return dir == ztidHorz ? ClientRect().width() : ClientRect().height();
}

int TZtGrid::ColWidth(int ACol) const {
    return ColAxis.Size(ACol, ClientExtent(ztidHorz));
}
int TZtGrid::RowHeight(int ARow) const {
    return RowAxis.Size(ARow, ClientExtent(ztidVert));
}
int TZtGrid::CountVisibleCols(int start) const {
    return ColAxis.CountVisible(start, ClientExtent(ztidHorz));
}
int TZtGrid::CountVisibleRows(int start) const {
    return RowAxis.CountVisible(start, ClientExtent(ztidVert));
}
int TZtGrid::ColAt(int x) const {
    return ColAxis.At(x, ClientExtent(ztidHorz));
}
int TZtGrid::RowAt(int y) const {
    return RowAxis.At(y, ClientExtent(ztidVert));
}

bool TZtGrid::CellRect(int ACol, int ARow, int& X, int& Y, int& W, int& H) const {
    const auto wholly = [](const TZtGridAxis& axis, int i) {
        return axis.First <= i && i < std::int64_t{axis.First} + axis.Visible && i < axis.Count;
    };
    if (!wholly(ColAxis, ACol) || !wholly(RowAxis, ARow)) return false;
    X = Narrow(ColAxis.Offset(ACol, ClientExtent(ztidHorz)));
    Y = Narrow(RowAxis.Offset(ARow, ClientExtent(ztidVert)));
    W = ColWidth(ACol);
    H = RowHeight(ARow);
    return true;
}

void TZtGrid::SetColCount(int v) {
    SetColState(v, FixedColCount(), true, true, true, true, Col(), LeftCol());
}

void TZtGrid::SetRowCount(int v) {
    SetRowState(v, FixedRowCount(), true, true, true, true, Row(), TopRow());
}

void TZtGrid::SetFixedColCount(int v) {
    SetColState(ColCount(), v, true, true, true, true, v, v);
}
void TZtGrid::SetFixedRowCount(int v) {
    SetRowState(RowCount(), v, true, true, true, true, v, v);
}

void TZtGrid::SetLeftCol(int v) {
    SetColState(ColCount(), FixedColCount(), true, true, false, true, Col(), v);
}
void TZtGrid::SetTopRow(int v) {
    SetRowState(RowCount(), FixedRowCount(), true, true, false, true, Row(), v);
}

void TZtGrid::MoveTo(TPoint Cell, bool ClampToView, bool Force) {
    if (ClampToView) {
        // At most one line past the view, so a drag beyond an edge scrolls step by step.
        const auto nearView = [](const TZtGridAxis& axis, int i) {
            return IntClamp(i, axis.First - 1, Narrow(std::int64_t{axis.First} + axis.Visible));
        };
        Cell = {nearView(ColAxis, Cell.X), nearView(RowAxis, Cell.Y)};
    }
    const bool colChanged = SetColState(ColCount(), FixedColCount(), false, false, true, false, Cell.X, LeftCol());
    const bool rowChanged = SetRowState(RowCount(), FixedRowCount(), false, false, true, false, Cell.Y, TopRow());
    if (colChanged || rowChanged || Force) {
        Redisplay();
        DoSelect();
    }
}

bool TZtGrid::SetColState(int NewCount, int NewFixed, bool FireSelect, bool Repaint, bool EnsureVisible,
                          bool AllowNoCell, int NewCol, int NewLeft) {
    return SetAxisState(ztidHorz, NewCount, NewFixed, FireSelect, Repaint, EnsureVisible, AllowNoCell, NewCol, NewLeft);
}

bool TZtGrid::SetRowState(int NewCount, int NewFixed, bool FireSelect, bool Repaint, bool EnsureVisible,
                          bool AllowNoCell, int NewRow, int NewTop) {
    return SetAxisState(ztidVert, NewCount, NewFixed, FireSelect, Repaint, EnsureVisible, AllowNoCell, NewRow, NewTop);
}

bool TZtGrid::SetAxisState(TZtGridInputDirection dir, int newCount, int newFixed, bool fireSelect, bool repaint,
                           bool ensureVisible, bool allowNoCell, int newCurrent, int newFirst) {
    TZtGridAxis& axis = Axis(dir);
    const int client = ClientExtent(dir);
    TZtGridAxis next = axis;
    next.Count = std::max(newCount, 0);
    // A negative fixed count would let the current line and the scroll origin leave the grid.
    next.Fixed = std::clamp(newFixed, 0, next.Count);
    next.Current = IntClamp(newCurrent, allowNoCell ? -1 : next.Fixed, next.Count - 1);
    int first = newFirst;
    if (ensureVisible) {
        first = IntClamp(first, next.Fixed, next.Count - 1);
        int visible = next.CountVisible(first, client);
        if (std::int64_t{first} + visible - 1 < next.Current) {
            // Scroll so that the current line is the last one wholly visible.
            visible = next.CountVisible(-next.Current, client);
            first = next.Current - visible + 1;
        }
        first = std::min(first, next.Current);
    }
    next.First = IntClamp(first, next.Fixed, next.Count - 1);

    const bool countChanged = next.Count != axis.Count;
    const bool fixedChanged = next.Fixed != axis.Fixed;
    const bool firstChanged = next.First != axis.First;
    // An unsaved edit counts as leaving the cell, so that it gets stored.
    const bool currentChanged = next.Current != axis.Current || (EditorShown() && EditorModified());
    const int oldCurrent = axis.Current;

    axis.Count = next.Count;
    axis.Fixed = next.Fixed;
    axis.First = next.First;
    axis.Visible = axis.CountVisible(axis.First, client);
    UpdateScrollBar(dir);
    // The current line still is the old one, so the editor commits to the cell being left.
    if (firstChanged || currentChanged) ShowEditor(false);

    // Only a move back into the grid offers the last line for removal: in a grid of fixed lines alone the lower
    // bound lies past the end, and dropping a line there would leave the fixed lines beyond the count.
    bool removed = false;
    if (next.Current < oldCurrent && oldCurrent == axis.Count - 1) {
        int result = 0;
        if (OnRemove) OnRemove(this, dir, result);
        if (result > 0) {
            --axis.Count;
            axis.Visible = axis.CountVisible(axis.First, client);
            UpdateScrollBar(dir);
            removed = true;
        }
    }
    axis.Current = next.Current;

    const bool changed = countChanged || fixedChanged || firstChanged || currentChanged || removed;
    if (changed && repaint) Redisplay();
    // Rows report only a move of the view or of the current row; columns report every change.
    if (fireSelect && (dir == ztidHorz ? changed : firstChanged || currentChanged)) DoSelect();
    return changed;
}

void TZtGrid::UpdateScrollBars(Qt::Orientations Which) {
    if (Which & Qt::Horizontal) UpdateScrollBar(ztidHorz);
    if (Which & Qt::Vertical) UpdateScrollBar(ztidVert);
}

// In units of lines. Qt's maximum is the last position of the thumb, so the page is taken off the range.
void TZtGrid::UpdateScrollBar(TZtGridInputDirection dir) {
    const TZtGridAxis& axis = Axis(dir);
    QScrollBar* bar = ScrollBar(dir);
    const int last = axis.Count - 1;
    const int page = std::clamp(axis.Visible, 0, std::max(axis.Count - axis.First, 0));
    bar->setRange(axis.Fixed, std::max(axis.Fixed, last - page + 1));
    bar->setPageStep(page);
    bar->setValue(axis.First);
    bar->setEnabled(page < last - axis.Fixed + 1);
}

void TZtGrid::SetColWidths(const QString& v) {
    ColAxis.Sizes = v;
    SizesChanged(ztidHorz);
}

void TZtGrid::SetRowHeights(const QString& v) {
    RowAxis.Sizes = v;
    SizesChanged(ztidVert);
}

void TZtGrid::SetDefColWidth(int v) {
    ColAxis.DefSize = std::max(v, 1);
    SizesChanged(ztidHorz);
}

void TZtGrid::SetDefRowHeight(int v) {
    RowAxis.DefSize = std::max(v, 1);
    SizesChanged(ztidVert);
}

void TZtGrid::SetScaleAbleCol(bool v) {
    ColAxis.ScaleAble = v;
    SizesChanged(ztidHorz);
}

void TZtGrid::SetScaleAbleRow(bool v) {
    RowAxis.ScaleAble = v;
    SizesChanged(ztidVert);
}

void TZtGrid::SizesChanged(TZtGridInputDirection dir) {
    TZtGridAxis& axis = Axis(dir);
    axis.Visible = axis.CountVisible(axis.First, ClientExtent(dir));
    UpdateScrollBar(dir);
    Redisplay();
}

void TZtGrid::Redisplay() {
    SendMessage(this, WM_GRIDEDITOR, 0, 0);
    update();
    if (OptionSet & ztgoAlwaysShowEditor) PostMessage(this, WM_GRIDEDITOR, 1, 0);
}

void TZtGrid::resizeEvent(QResizeEvent* event) {
    MessageWindow<QFrame>::resizeEvent(event);
    SizeChanged();
}

// Proportional widths and what fits depend on the client area, so a new size recounts both axes.
void TZtGrid::SizeChanged() {
    LayoutScrollBars();
    SendMessage(this, WM_GRIDEDITOR, 0, 0);
    ColAxis.Visible = CountVisibleCols(LeftCol());
    RowAxis.Visible = CountVisibleRows(TopRow());
    UpdateScrollBars(Qt::Horizontal | Qt::Vertical);
    update();
}

// The bars sit inside the border, right of and below the client area; they stay shown when disabled.
void TZtGrid::LayoutScrollBars() {
    const QRect area = contentsRect();
    const QRect client = ClientRect();
    VertBar->setGeometry(client.right() + 1, area.top(), area.right() - client.right(), client.height());
    HorzBar->setGeometry(area.left(), client.bottom() + 1, client.width(), area.bottom() - client.bottom());
}
