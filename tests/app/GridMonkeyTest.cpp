/*
 * Drives one grid of the main window with random steps and checks the geometry of all three grids
 * after every step. The fixture loads a 1000 x 800 picture, types 150 into cell (1, 1), shows and
 * activates the window and focuses the grid named by the test parameter. Act picks either a user
 * step (keys, clicks, drags, double clicks, wheel, scroll bars) or a program step (count and
 * position setters, or values typed into the table), weighted by how many switch cases lead to
 * each. Settle then runs queued work and pending deletions before GridFault, which joins the
 * per-axis checks of AxisView with the cell checks of CellFault, where an empty string means no
 * fault. StepWatchdog is started anew before each step with the step's seed and number.
 */
#include "../grid/GridTestSupport.h"
#include "MainWindowFixture.h"
#include "StepWatchdog.h"
#include "ZtGridInplaceEditor.h"

#include <QApplication>
#include <QWheelEvent>
#include <functional>
#include <random>
#include <sstream>
#include <string>

// Thousands of random keys, clicks, drags, wheel steps and count changes on each grid of the window, with the grid
// geometry checked after every step. A failure names the seed; MOZAIKON_MONKEY_SEED=<seed> replays the run.

namespace {

// Counted per test instance, so each of the three grids is driven for this many steps.
constexpr int StepsPerGrid = 3000;
// The time limit handed to StepWatchdog for each step.
constexpr std::chrono::seconds StepLimit{10};

// Without the variable the same default seed is used on every run, so runs repeat; a value that is
// not a number parses to 0 through toUInt.
unsigned Seed() {
    const QByteArray text = qgetenv("MOZAIKON_MONKEY_SEED");
    return text.isEmpty() ? 20261216u : text.toUInt();
}

// One direction of a grid as its state, its sizes and its scroll bar show it.
struct AxisView {
    const char* Name;
    // Recounted is the visible count the grid computes afresh from First, and Client is the length
    // of the client area in pixels along this axis.
    int Count, Fixed, First, Visible, Current, Recounted, Client;
    // Gives the pixel size of a line; it is also called for the line just past the view, which may
    // be at or beyond Count.
    std::function<int(int)> Size;
    // Points into the grid and is not owned.
    const QScrollBar* Bar;

    // What is wrong with it, or nothing.
    std::string Fault() const {
        std::ostringstream out;
        // True when at least one line lies past the fixed ones.
        const bool scrolled = Count > Fixed;
        if (Fixed < 0 || Fixed > Count) out << "fixed count outside [0, count]; ";
        // With scrolled lines First must lie in [Fixed, Count - 1]; with none it must equal Fixed,
        // for example 3 when Count and Fixed are both 3.
        if (scrolled ? First < Fixed || First > Count - 1 : First != Fixed) out << "first line out of range; ";
        // With no scrolled line the lower bound of the current line wins over the last line.
        if (Current != -1 && (Current < 0 || Current >= Count) && !(!scrolled && Current == Fixed))
            out << "current line outside the grid; ";
        // Catches a stored visible count that no longer matches the current sizes.
        if (Visible != Recounted) out << "visible count " << Visible << " where " << Recounted << " fit; ";
        // The lines in view fit beside the fixed ones, and the next one does not.
        std::int64_t available = Client;
        // Space left for scrolled lines is the client length minus every fixed line.
        for (int i = 0; i < Fixed; ++i)
            available -= Size(i);
        std::int64_t used = 0;
        for (int i = First; i < First + Visible; ++i)
            used += Size(i);
        // For example, with 100 pixels, one fixed line of 20 and lines of 30, Visible must be 2:
        // 60 pixels used, and a third line would need 90 of 80.
        const int next = Size(First + Visible);
        // An empty view is never over full, and a zero-size next line is never counted as one that
        // would fit.
        if (Visible > 0 && used > available)
            out << "the visible lines take " << used << " of " << available << " pixels; ";
        else if (next > 0 && used + next <= available)
            out << "one more line would fit; ";
        // The bar's range starts at the first scrolled line and its position is the first line in
        // view.
        if (Bar->minimum() != Fixed || Bar->value() != First) out << "scroll bar minimum or position off; ";
        // The maximum may stop short of the last line but must not pass it, or pass Fixed when
        // there are no scrolled lines.
        if (Bar->maximum() < First || Bar->maximum() > std::max(Fixed, Count - 1)) out << "scroll bar maximum off; ";
        // The bar is enabled exactly when some scrolled line lies hidden before or after the view.
        if (Bar->isEnabled() != (First > Fixed || First + Visible < Count))
            out << "scroll bar enabled although every scrolled line shows, or the reverse; ";
        const std::string fault = out.str();
        // The axis name is added only in front of a non-empty fault.
        return fault.empty() ? fault : std::string(Name) + ": " + fault;
    }
};

// The size function captures the grid by reference, so the view must not outlive it.
AxisView Columns(const TZtGrid& g) {
    return {"columns",
            g.ColCount(),
            g.FixedColCount(),
            g.LeftCol(),
            g.VisibleColCount(),
            g.Col(),
            g.CountVisibleCols(g.LeftCol()),
            g.ClientRect().width(),
            [&g](int i) { return g.ColWidth(i); },
            Bar(g, Qt::Horizontal)};
}

AxisView Rows(const TZtGrid& g) {
    return {"rows",
            g.RowCount(),
            g.FixedRowCount(),
            g.TopRow(),
            g.VisibleRowCount(),
            g.Row(),
            g.CountVisibleRows(g.TopRow()),
            g.ClientRect().height(),
            [&g](int i) { return g.RowHeight(i); },
            Bar(g, Qt::Vertical)};
}

// The cells in view report where they lie, hit-testing finds them there, and the open editor covers the current
// cell.
std::string CellFault(const TZtGrid& g) {
    std::ostringstream out;
    // The last line in view is clamped to the last line of the grid.
    const int lastCol = std::min(g.LeftCol() + g.VisibleColCount(), g.ColCount()) - 1;
    const int lastRow = std::min(g.TopRow() + g.VisibleRowCount(), g.RowCount()) - 1;
    int x, y, w, h;
    // Columns are checked on the top row, and only when a scrolled row exists to hold them; each
    // rectangle's middle must hit-test back to its column.
    for (int c = g.LeftCol(); c <= lastCol && g.RowCount() > g.FixedRowCount(); ++c) {
        if (!g.CellRect(c, g.TopRow(), x, y, w, h))
            out << "column " << c << " in view has no rectangle; ";
        else if (x + w > g.ClientRect().width() || (w > 0 && g.ColAt(x + w / 2) != c))
            out << "column " << c << " is not where its rectangle says; ";
    }
    // The same check for rows, on the left column and only when a scrolled column exists.
    for (int r = g.TopRow(); r <= lastRow && g.ColCount() > g.FixedColCount(); ++r) {
        if (!g.CellRect(g.LeftCol(), r, x, y, w, h))
            out << "row " << r << " in view has no rectangle; ";
        else if (y + h > g.ClientRect().height() || (h > 0 && g.RowAt(y + h / 2) != r))
            out << "row " << r << " is not where its rectangle says; ";
    }
    // A non-null editor means one is open on the current cell.
    if (const TZtGridInplaceEditor* editor = g.InplaceEditor()) {
        if (!g.CellRect(g.Col(), g.Row(), x, y, w, h)) {
            out << "the editor is open on a cell out of view; ";
        } else {
            // CellRect gives positions inside the client area, so they are shifted by its top-left
            // before being compared with the editor's geometry.
            const QRect cell(g.ClientRect().topLeft() + QPoint(x, y), QSize(w, h));
            if (!cell.contains(editor->geometry()) || editor->isHidden()) out << "the editor is not over its cell; ";
        }
    }
    return out.str();
}

std::string GridFault(const TZtGrid& g) {
    return Columns(g).Fault() + Rows(g).Fault() + CellFault(g);
}

// One random step: what it did, and whether it came from the user (keys, mouse, wheel) rather than from the program.
struct Action {
    std::string What;
    bool ByUser;
};

struct WindowGrid {
    const char* Name;
    // Pointer to the grid member of the window, so one fixture serves all three grids.
    TZtGrid* TFMain::*Grid;
};

// Lets gtest print the grid's name when it reports a parameter.
void PrintTo(const WindowGrid& grid, std::ostream* os) {
    *os << grid.Name;
}

class GridMonkey : public MainWindowTest, public ::testing::WithParamInterface<WindowGrid> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        StartWithPicture(1000, 800);
        // A poster of more sheets than the sheet grid shows at once.
        Type(1, 1, "150");
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
        // Picks the grid to drive through the parameter's member pointer.
        Grid = (*Window).*GetParam().Grid;
        Grid->setFocus();
        Settle();
    }

    // Posted deletions are delivered explicitly, so an editor closed during a step is gone before
    // the checks look for it.
    static void Settle() {
        RunQueue();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Both bounds are included.
    int Pick(int lo, int hi) { return std::uniform_int_distribution(lo, hi)(Random); }
    template <class T> T PickOf(std::initializer_list<T> items) { return items.begin()[Pick(0, items.size() - 1)]; }

    Qt::KeyboardModifiers PickModifiers() {
        // Three of the seven entries carry no modifier, so plain input is the most likely.
        return PickOf({Qt::KeyboardModifiers(), Qt::KeyboardModifiers(), Qt::KeyboardModifiers(),
                       Qt::KeyboardModifiers(Qt::ShiftModifier), Qt::KeyboardModifiers(Qt::ControlModifier),
                       Qt::ShiftModifier | Qt::ControlModifier, Qt::KeyboardModifiers(Qt::AltModifier)});
    }

    // Anywhere on the grid, its border and scroll bars, and a little beyond.
    QPoint PickPoint() { return {Pick(-10, Grid->width() + 10), Pick(-10, Grid->height() + 10)}; }

    static std::string Where(QPoint p) { return QStringLiteral("(%1,%2)").arg(p.x()).arg(p.y()).toStdString(); }

    void MoveMouse(QWidget* widget, QPoint p, Qt::KeyboardModifiers modifiers) {
        // The left button is reported as held, as during a drag, since both users of this send
        // moves between a press and a release.
        QMouseEvent move(QEvent::MouseMove, p, widget->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::LeftButton,
                         modifiers);
        QApplication::sendEvent(widget, &move);
    }

    Action PressKey() {
        const Qt::Key key =
            PickOf({Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Up,  Qt::Key_Down,      Qt::Key_PageUp, Qt::Key_PageDown,
                    Qt::Key_Home,   Qt::Key_End,    Qt::Key_Tab, Qt::Key_Backtab,   Qt::Key_Return, Qt::Key_Escape,
                    Qt::Key_Insert, Qt::Key_Delete, Qt::Key_F2,  Qt::Key_Backspace, Qt::Key_1,      Qt::Key_5,
                    Qt::Key_0,      Qt::Key_Period, Qt::Key_X});
        const Qt::KeyboardModifiers modifiers = PickModifiers();
        // Keys go where a person's would: into the editor while it is open.
        QWidget* target = Grid->InplaceEditor() ? static_cast<QWidget*>(Grid->InplaceEditor()) : Grid;
        QTest::keyClick(target, key, modifiers);
        return {"key " + QKeySequence(key | modifiers).toString().toStdString(), true};
    }

    Action Click() {
        const QPoint p = PickPoint();
        // The left button is twice as likely as the right.
        const Qt::MouseButton button = PickOf({Qt::LeftButton, Qt::LeftButton, Qt::RightButton});
        const Qt::KeyboardModifiers modifiers = PickModifiers();
        QTest::mouseClick(Grid, button, modifiers, p);
        return {"click " + Where(p) + (button == Qt::LeftButton ? "" : " right"), true};
    }

    Action Drag() {
        const Qt::KeyboardModifiers modifiers = PickModifiers();
        QPoint p = PickPoint();
        std::string what = "drag " + Where(p);
        QTest::mousePress(Grid, Qt::LeftButton, modifiers, p);
        // One to eight moves, and the release happens at the last point reached.
        for (int moves = Pick(1, 8); moves > 0; --moves) {
            p = PickPoint();
            MoveMouse(Grid, p, modifiers);
            what += ' ';
            what += Where(p);
        }
        QTest::mouseRelease(Grid, Qt::LeftButton, modifiers, p);
        return {what, true};
    }

    Action DoubleClickCell() {
        // Unlike PickPoint, the double click always lands inside the client area.
        const QPoint p = Grid->ClientRect().topLeft() +
                         QPoint(Pick(0, Grid->ClientRect().width() - 1), Pick(0, Grid->ClientRect().height() - 1));
        DoubleClick(*Grid, p);
        return {"double click " + Where(p), true};
    }

    Action Wheel() {
        // 120 is one common wheel notch, so the deltas cover half, one, two and three notches in
        // either direction.
        const int delta = PickOf({120, -120, 60, -60, 360, -240});
        const Qt::KeyboardModifiers modifiers =
            PickOf({Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ControlModifier)});
        const QPoint p = PickPoint();
        // Only the angle delta is set, and only vertically.
        QWheelEvent wheel(p, Grid->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Grid, &wheel);
        return {"wheel " + std::to_string(delta) + (modifiers.testFlag(Qt::ControlModifier) ? " with Ctrl" : ""), true};
    }

    // Clicks on the arrows and the trough, and drags of the thumb.
    Action UseScrollBar() {
        QScrollBar* bar = Bar(*Grid, Pick(0, 1) ? Qt::Horizontal : Qt::Vertical);
        const QPoint from(Pick(0, bar->width() - 1), Pick(0, bar->height() - 1));
        const std::string which = bar->orientation() == Qt::Horizontal ? "horizontal" : "vertical";
        if (Pick(0, 1)) {
            QTest::mouseClick(bar, Qt::LeftButton, {}, from);
            return {which + " scroll bar click " + Where(from), true};
        }
        // The end of a thumb drag may lie up to 20 pixels outside the bar.
        const QPoint to(Pick(-20, bar->width() + 20), Pick(-20, bar->height() + 20));
        QTest::mousePress(bar, Qt::LeftButton, {}, from);
        MoveMouse(bar, to, {});
        QTest::mouseRelease(bar, Qt::LeftButton, {}, to);
        return {which + " scroll bar drag " + Where(from) + " " + Where(to), true};
    }

    Action ChangeCounts() {
        // Negative values are allowed on purpose; integer division keeps -2 and -1 at 0, so column
        // counts range over 0 to 10 and fixed counts over 0 to 3.
        const int v = Pick(-2, 30);
        switch (Pick(0, 6)) {
        case 0:
            Grid->SetRowCount(v);
            return {"RowCount " + std::to_string(v), false};
        case 1:
            Grid->SetColCount(v / 3);
            return {"ColCount " + std::to_string(v / 3), false};
        case 2:
            Grid->SetFixedRowCount(v / 8);
            return {"FixedRowCount " + std::to_string(v / 8), false};
        case 3:
            Grid->SetFixedColCount(v / 8);
            return {"FixedColCount " + std::to_string(v / 8), false};
        case 4:
            Grid->SetTopRow(v);
            return {"TopRow " + std::to_string(v), false};
        case 5:
            Grid->SetLeftCol(v / 3);
            return {"LeftCol " + std::to_string(v / 3), false};
        default:
            Grid->MoveTo({v / 3, v}, true, true);
            return {"MoveTo " + std::to_string(v / 3) + "," + std::to_string(v), false};
        }
    }

    // A new value in the output table, which rebuilds the sheet grid.
    Action ChangeLayout() {
        const int col = Pick(1, 3);
        const int row = PickOf({1, 2, 5, 6, 7, 8, 9, 10});
        // Zero, negative, non-numeric, fractional and empty entries are mixed in with valid ones.
        const QString text = PickOf<QString>({"10", "45", "120", "0", "-4", "abc", "2.5", "0.3", "600", ""});
        Type(col, row, text);
        return {"type " + text.toStdString() + " into " + std::to_string(col) + "," + std::to_string(row), false};
    }

    Action Act() {
        // Keys take four of the twelve cases, count changes two, and every other kind one each.
        switch (Pick(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3:
            return PressKey();
        case 4:
            return Click();
        case 5:
            return Drag();
        case 6:
            return DoubleClickCell();
        case 7:
            return Wheel();
        case 8:
            return UseScrollBar();
        case 9:
        case 10:
            return ChangeCounts();
        default:
            return ChangeLayout();
        }
    }

    TZtGrid* Grid = nullptr;
    // Each test instance starts the generator from the same seed.
    std::mt19937 Random{Seed()};
};

TEST_P(GridMonkey, RandomUseKeepsTheGeometryConsistent) {
    const unsigned seed = Seed();
    StepWatchdog watchdog(StepLimit);
    // All three grids are checked after every step, whichever one is driven, since a typed value
    // rebuilds the sheet grid.
    const std::pair<const char*, TZtGrid*> grids[] = {{"G", Window->G}, {"O", Window->O}, {"GSel", Window->GSel}};
    for (int step = 0; step < StepsPerGrid; ++step) {
        const std::string where = "seed " + std::to_string(seed) + ", step " + std::to_string(step);
        watchdog.Begin(where);
        // The current cell before the step, to tell whether the step moved it.
        const TPoint before{Grid->Col(), Grid->Row()};
        const Action action = Act();
        Settle();
        SCOPED_TRACE(where + ": " + action.What);
        for (const auto& [name, grid] : grids)
            ASSERT_EQ(GridFault(*grid), "") << "in " << name;
        // Whatever the user does, the current cell moves only onto scrolled lines.
        if (action.ByUser && TPoint{Grid->Col(), Grid->Row()} != before) {
            ASSERT_TRUE(Grid->ColCount() <= Grid->FixedColCount() || Grid->Col() >= Grid->FixedColCount())
                << "current column " << Grid->Col() << " is fixed";
            ASSERT_TRUE(Grid->RowCount() <= Grid->FixedRowCount() || Grid->Row() >= Grid->FixedRowCount())
                << "current row " << Grid->Row() << " is fixed";
        }
    }
}

// Each instance is named after its grid, as in
// Window/GridMonkey.RandomUseKeepsTheGeometryConsistent/O.
INSTANTIATE_TEST_SUITE_P(Window, GridMonkey,
                         ::testing::Values(WindowGrid{"G", &TFMain::G}, WindowGrid{"O", &TFMain::O},
                                           WindowGrid{"GSel", &TFMain::GSel}),
                         [](const ::testing::TestParamInfo<WindowGrid>& info) { return info.param.Name; });

} // namespace
