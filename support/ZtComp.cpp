#include "ZtComp.h"

#include "QtCanvas.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <algorithm>
#include <initializer_list>
#include <utility>

namespace {

// A picture drawn as rows of '#' (black) and '.' (white).
QImage Picture(std::initializer_list<const char*> rows) {
    const int width = static_cast<int>(std::char_traits<char>::length(*rows.begin()));
    QImage image(width, static_cast<int>(rows.size()), QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, row[x] == '#' ? 1 : 0);
        ++y;
    }
    return image;
}

QIcon GlyphIcon(const QImage& glyph) {
    QPixmap pixmap = QPixmap::fromImage(glyph);
    pixmap.setMask(pixmap.createMaskFromColor(Qt::white));
    return QIcon(pixmap);
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
    switch (alignment) {
    case taRightJustify:
        return Qt::AlignRight | Qt::AlignVCenter;
    case taCenter:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

} // namespace

QImage GlyphImage(TZtEditGlyphType type) {
    switch (type) {
    case gtDown:
        return Picture({"#######.", ".#####..", "..###...", "...#...."});
    case gtRight:
        return Picture({".#....", ".##...", ".###..", ".####.", ".###..", ".##...", ".#...."});
    case gtMore:
        return Picture({"........", "........", "........", "........", "........", ".#.#.#..", ".#.#.#.."});
    case gtArrowDown:
        return Picture({"#.....#.", ".#...#..", "..#.#...", "#..#..#.", ".#...#..", "..#.#...", "...#...."});
    case gtArrowRight:
        return Picture({"#..#...", ".#..#..", "..#..#.", "...#..#", "..#..#.", ".#..#..", "#..#...", "......."});
    default:
        return QImage();
    }
}

TZtEdit::TZtEdit(QWidget* parent) : MessageWindow<QLineEdit>(parent), ButtonControl(new QToolButton(this)) {
    ButtonControl->setAutoRaise(true);
    ButtonControl->setFocusPolicy(Qt::NoFocus);
    ButtonControl->setCursor(Qt::ArrowCursor);
    connect(ButtonControl, &QToolButton::clicked, this, [this] { ButtonClick(); });
    // The press reaches the button after it gave the edit the focus; the click that follows is the action.
    connect(ButtonControl, &QToolButton::pressed, this, [this] { EnterOnPress = false; });
    SetButtonWidth(0);
    SetAlignment(taLeftJustify);
    SetButtonEnabled(true);
}

int TZtEdit::ButtonWidth() const {
    return ButtonControl->width();
}

void TZtEdit::SetButtonWidth(int v) {
    ButtonControl->resize(std::max(v, 0), ButtonControl->height());
    const QMargins margins = textMargins();
    setTextMargins(margins.left(), margins.top(), ButtonWidth(), margins.bottom());
    PlaceButton();
}

// A disabled edit disables its button by itself; enabling the edit again leaves a button disabled here alone.
void TZtEdit::SetButtonEnabled(bool v) {
    ButtonOn = v;
    ButtonControl->setEnabled(v);
}

void TZtEdit::SetAlignment(TAlignment v) {
    Align = v;
    setAlignment(ToQtAlignment(v));
}

void TZtEdit::SetGlyphType(TZtEditGlyphType v) {
    Glyph = v;
    if (v != gtCustom) ShowGlyph(GlyphImage(v));
}

void TZtEdit::SetButtonGlyph(const QImage& v) {
    Glyph = gtCustom;
    ShowGlyph(v);
}

void TZtEdit::ShowGlyph(const QImage& glyph) {
    GlyphPicture = glyph;
    ButtonControl->setIconSize(glyph.size());
    ButtonControl->setIcon(GlyphIcon(glyph));
}

void TZtEdit::SetEncoded(const QString& v) {
    Stored.Encoded = v;
    Decode();
}

void TZtEdit::SetOnDecode(TZtDecodeEvent v) {
    Stored.OnDecode = std::move(v);
    Decode();
}

void TZtEdit::Decode() {
    setText(Stored.Decoded(this));
    update();
    setModified(false);
}

void TZtEdit::SetColor(TColor v) {
    SetPaletteColor(QPalette::Base, v);
}

void TZtEdit::SetFont(const TFont& v) {
    setFont(ToQFont(v));
    SetPaletteColor(QPalette::Text, v.Color);
}

void TZtEdit::SetPaletteColor(QPalette::ColorRole role, TColor color) {
    QPalette colours = palette();
    colours.setColor(role, ToQColor(color));
    setPalette(colours);
}

void TZtEdit::DoButton() {
    if (ButtonOn) SendMessage(this, WM_EDITBUTTON, 0, 0);
}

void TZtEdit::WndProc(int msg, std::int32_t, std::int32_t) {
    if (msg == WM_EDITBUTTON && OnButtonClick) OnButtonClick(this);
}

// Taking the focus here is no entry of the user's, so AutoEnter keeps still and the click alone acts.
void TZtEdit::ButtonClick() {
    if (!hasFocus() && isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) {
        Armed = false;
        setFocus(Qt::OtherFocusReason);
        Armed = true;
    }
    DoButton();
}

void TZtEdit::EnterAction() {
    if (AutoEnter && Armed && text().isEmpty()) DoButton();
}

bool TZtEdit::WithinWindow(const QFocusEvent& event) {
    return event.reason() != Qt::ActiveWindowFocusReason && event.reason() != Qt::PopupFocusReason;
}

void TZtEdit::focusInEvent(QFocusEvent* event) {
    MessageWindow<QLineEdit>::focusInEvent(event);
    if (!WithinWindow(*event)) return;
    // A mouse press gives the focus before the edit or its button sees the press; which of them it reaches
    // decides whether this is an entry into the text or a click on the button.
    if (event->reason() == Qt::MouseFocusReason && QApplication::mouseButtons() != Qt::NoButton) {
        EnterOnPress = true;
        return;
    }
    EnterAction();
}

void TZtEdit::mousePressEvent(QMouseEvent* event) {
    if (std::exchange(EnterOnPress, false)) EnterAction();
    MessageWindow<QLineEdit>::mousePressEvent(event);
}

void TZtEdit::keyPressEvent(QKeyEvent* event) {
    if (KeyDown(*event))
        event->accept();
    else
        MessageWindow<QLineEdit>::keyPressEvent(event);
}

// Consumed even when the button is disabled, so that the shortcut never reaches the edit box.
bool TZtEdit::KeyDown(const QKeyEvent& event) {
    const Qt::KeyboardModifiers shiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    if (event.key() != ButtonShortCut.key() ||
        (event.modifiers() & shiftState) != (ButtonShortCut.keyboardModifiers() & shiftState))
        return false;
    DoButton();
    return true;
}

void TZtEdit::resizeEvent(QResizeEvent* event) {
    MessageWindow<QLineEdit>::resizeEvent(event);
    PlaceButton();
}

void TZtEdit::PlaceButton() {
    const QRect client = ClientArea();
    ButtonControl->setGeometry(client.right() + 1 - ButtonWidth(), client.top(), ButtonWidth(), client.height());
}

// Inside the frame, where the text is.
QRect TZtEdit::ClientArea() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
}
