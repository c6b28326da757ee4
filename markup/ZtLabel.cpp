/*
 * Draws a label's caption as markup text. Setters store a value and ask for a repaint; setting the
 * encoded value or its decode handler also turns the stored value into the caption. Painting goes
 * through PaintTo, which may draw a shadow pass first and then the caption itself.
 */
#include "ZtLabel.h"

#include "QtCanvas.h"

#include <utility>

TZtLabel::TZtLabel(QWidget* parent) : QLabel(parent) {
    // The caption is markup, never Qt's rich text.
    setTextFormat(Qt::PlainText);
}

void TZtLabel::SetAlignment(TZtHorzAlign v) {
    HorzAlign = v;
    update();
}

void TZtLabel::SetLayout(TZtVertAlign v) {
    VertAlign = v;
    update();
}

void TZtLabel::SetRotated(bool v) {
    RotatedOn = v;
    update();
}

void TZtLabel::SetStyle(TZtLabelStyle v) {
    LabelStyle = v;
    update();
}

void TZtLabel::SetEncoded(const QString& v) {
    Stored.Encoded = v;
    Decode();
}

void TZtLabel::SetOnDecode(TZtDecodeEvent v) {
    Stored.OnDecode = std::move(v);
    Decode();
}

// Replaces the caption with the stored value's decoded form, then repaints.
void TZtLabel::Decode() {
    setText(Stored.Decoded(this));
    update();
}

std::optional<TPoint> TZtLabel::ShadowOffset() const {
    // Disabled is checked first, so a disabled raised label is shadowed down-right like a lowered
    // one.
    if (!isEnabled() || LabelStyle == ztlsLowered) return TPoint{1, 1};
    if (LabelStyle == ztlsRaised) return TPoint{-1, -1};
    return std::nullopt;
}

void TZtLabel::PaintTo(Canvas& canvas) {
    canvas.Font = Font;
    RenderParams params;
    InitRenderParams(params);
    if (!Transparent) params.BackColor = Color;
    const TRect client{0, 0, width(), height()};
    if (const std::optional<TPoint> offset = ShadowOffset()) {
        params.ShiftX = offset->X;
        params.ShiftY = offset->Y;
        canvas.Font.Color = clBtnHighlight;
        // With nullptr as the font, the canvas font keeps the highlight colour set just above.
        DrawMarkupText(canvas, client, text(), nullptr, HorzAlign, VertAlign, wordWrap(), &params);
        // The background is in place; the main pass must not paint over the shadow.
        params.BackColor = clNone;
    }
    // Reset so the main pass lands on the client area itself.
    params.ShiftX = 0;
    params.ShiftY = 0;
    DrawMarkupText(canvas, client, text(), &Font, HorzAlign, VertAlign, wordWrap(), &params);
}

void TZtLabel::paintEvent(QPaintEvent*) {
    QtCanvas canvas(this);
    PaintTo(canvas);
}
