#pragma once

#include "Canvas.h"
#include "Messages.h"

#include <QImage>
#include <QKeyCombination>
#include <QLineEdit>
#include <cstdint>
#include <functional>

class QToolButton;
class TZtEdit;

// The edit sends itself this message to run its button's action; whoever sends it does the same.
constexpr int WM_EDITBUTTON = WM_USER - 1;

enum TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };

// Which built-in picture the button shows; gtCustom keeps the glyph it has.
enum TZtEditGlyphType : std::uint8_t { gtCustom, gtDown, gtRight, gtMore, gtArrowDown, gtArrowRight };

// May replace a stored value before it becomes the text of an edit or the caption of a label.
using TZtDecodeEvent = std::function<void(QWidget* Sender, QString& Value)>;

// A stored value and the event that may change it before it becomes a control's text.
struct TZtEncodedValue {
    QString Encoded;
    TZtDecodeEvent OnDecode;

    QString Decoded(QWidget* sender) const {
        QString value = Encoded;
        if (OnDecode) OnDecode(sender, value);
        return value;
    }
};
using TZtEditEvent = std::function<void(TZtEdit* Sender)>;

// The built-in picture of a glyph type as a 1-bit image: black pixels (1) on white (0). Null for gtCustom.
QImage GlyphImage(TZtEditGlyphType type);

// A single-line edit with a small push button inside its right end. The button runs OnButtonClick when it is
// clicked, when its shortcut is pressed in the edit, and, with AutoEnter, when the empty edit receives the focus.
// The text can be loaded from a stored value through Encoded and OnDecode, which leaves the edit unmodified.
class TZtEdit : public MessageWindow<QLineEdit> {
public:
    explicit TZtEdit(QWidget* parent = nullptr);

    // Typed text stops this many pixels before the right edge, clear of the button.
    int ButtonWidth() const;
    void SetButtonWidth(int v);
    // Whether the button may act: DoButton asks only this. The button control is enabled while this is set and the
    // edit is enabled.
    bool ButtonEnabled() const { return ButtonOn; }
    void SetButtonEnabled(bool v);
    TAlignment Alignment() const { return Align; }
    void SetAlignment(TAlignment v);
    TZtEditGlyphType GlyphType() const { return Glyph; }
    void SetGlyphType(TZtEditGlyphType v);
    // The picture on the button; white pixels are transparent. Setting one makes the glyph type gtCustom.
    const QImage& ButtonGlyph() const { return GlyphPicture; }
    void SetButtonGlyph(const QImage& v);
    // The stored value; setting it (or OnDecode) loads the text anew.
    const QString& Encoded() const { return Stored.Encoded; }
    void SetEncoded(const QString& v);
    void SetOnDecode(TZtDecodeEvent v);
    // False only while a click on the button moves the focus into the edit, so that AutoEnter keeps still.
    bool AutoEnterArmed() const { return Armed; }
    // The button control itself, for its look, hint, cursor and action.
    QToolButton* Button() const { return ButtonControl; }
    // Background colour, and font with the text colour.
    void SetColor(TColor v);
    void SetFont(const TFont& v);

    // Runs OnButtonClick through WM_EDITBUTTON, unless ButtonEnabled is off; a disabled edit does not stop it.
    void DoButton();

    bool AutoEnter = false;
    // Matched with Shift, Ctrl and Alt exactly as given.
    QKeyCombination ButtonShortCut{Qt::AltModifier, Qt::Key_Down};
    TZtEditEvent OnButtonClick;

protected:
    void WndProc(int msg, std::int32_t wParam, std::int32_t lParam) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // The button's shortcut runs the button; true when the key was consumed and the edit box must not see it.
    virtual bool KeyDown(const QKeyEvent& event);
    // A focus change inside the window, as against the window's own activation or a popup coming and going.
    static bool WithinWindow(const QFocusEvent& event);

private:
    void ButtonClick();
    void Decode();
    void EnterAction();
    void PlaceButton();
    void ShowGlyph(const QImage& glyph);
    void SetPaletteColor(QPalette::ColorRole role, TColor color);
    QRect ClientArea() const;

    QToolButton* ButtonControl;
    bool ButtonOn = true;
    bool Armed = true;
    // The focus came with a mouse press that has not reached the edit or its button yet.
    bool EnterOnPress = false;
    TAlignment Align = taLeftJustify;
    TZtEditGlyphType Glyph = gtCustom;
    QImage GlyphPicture;
    TZtEncodedValue Stored;
};
