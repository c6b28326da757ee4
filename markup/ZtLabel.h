#pragma once

#include "ZtComp.h"
#include "ZtGLib.h"

#include <QLabel>
#include <cstdint>
#include <optional>

enum TZtLabelStyle : std::uint8_t { ztlsNormal, ztlsRaised, ztlsLowered };

// A label whose caption is a markup text. Raised and lowered captions, and every caption of a disabled label, get a
// shadow pass in the button-highlight colour one pixel off the caption. The label never resizes itself to its text.
class TZtLabel : public QLabel {
public:
    explicit TZtLabel(QWidget* parent = nullptr);

    TZtHorzAlign Alignment() const { return HorzAlign; }
    void SetAlignment(TZtHorzAlign v);
    TZtVertAlign Layout() const { return VertAlign; }
    void SetLayout(TZtVertAlign v);
    // Stored only: the caption is drawn the same either way.
    bool Rotated() const { return RotatedOn; }
    void SetRotated(bool v);
    TZtLabelStyle Style() const { return LabelStyle; }
    void SetStyle(TZtLabelStyle v);
    // The stored value; setting it (or OnDecode) makes the decoded value the caption.
    const QString& Encoded() const { return Stored.Encoded; }
    void SetEncoded(const QString& v);
    void SetOnDecode(TZtDecodeEvent v);

    // Draws the caption onto canvas over the client area, shadow pass first.
    void PaintTo(Canvas& canvas);

    TFont Font;
    TColor Color = clBtnFace;
    // Leaves the background unpainted.
    bool Transparent = false;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Decode();
    // How far the shadow pass lies off the caption, or nothing when there is none.
    std::optional<TPoint> ShadowOffset() const;

    TZtHorzAlign HorzAlign = zthaLeft;
    TZtVertAlign VertAlign = ztvaTop;
    bool RotatedOn = false;
    TZtLabelStyle LabelStyle = ztlsNormal;
    TZtEncodedValue Stored;
};
