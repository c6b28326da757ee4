/*
 * Turns what a user types into the output table into printer dots and keeps the table's rows
 * consistent with one another. OSetValue parses a cell, converts it to dots and posts
 * WM_CELLCHANGED. CellChanged writes that row and derives the rows that depend on it, posting them
 * with a negative row number. Chained messages never post back the way they came, so chains end.
 * For example, a typed printable width posts the right margin, and that margin posts the printable
 * width once more, which stops. Overflowing arithmetic is skipped silently.
 */
#include "UMain.h"

#include "Platform.h"
#include "TypedNumber.h"

#include <QCheckBox>
#include <cmath>

namespace {

constexpr long double MMPerInch = MillimetresPerInch;

// These helpers return nothing when the 32-bit result would overflow, and callers then skip the
// message they would have posted.
std::optional<std::int32_t> CheckedProduct(std::int32_t a, std::int32_t b) {
    std::int32_t product = 0;
    if (__builtin_mul_overflow(a, b, &product)) return std::nullopt;
    return product;
}

std::optional<std::int32_t> CheckedDifference(std::int32_t a, std::int32_t b) {
    std::int32_t difference = 0;
    if (__builtin_sub_overflow(a, b, &difference)) return std::nullopt;
    return difference;
}

// a / b rounded half away from zero; nothing for a zero divisor or a result beyond 32 bits.
std::optional<std::int32_t> RoundedQuotient(long double a, long double b) {
    if (b == 0) return std::nullopt;
    return TryRoundInt(static_cast<double>(a / b));
}

} // namespace

void TFMain::SetLengthRow(int R, int Dots) {
    SetTableRow(O, R, DotsText(Dots, AxisOf(R)));
}

void TFMain::SetResolutionRow(int R, int Ppi) {
    SetTableRow(O, R, ResolutionText(Ppi));
}

// In the dots column the value passes straight through. A resolution in column 2 is already per
// inch, and in column 1 it is multiplied by 2.54, so 100 per centimetre becomes 254 per inch. The
// final division by 10000 rounds n to whole dots.
std::optional<std::int32_t> TFMain::TypedValueToDots(int ACol, int ARow, Fixed4 V) const {
    Fixed4 n = V;
    if (ACol != 3) {
        if (ARow == 3 || ARow == 4) {
            if (ACol == 1) {
                const auto perInch = RoundHalfEven(V * MMPerInch / 10);
                if (!perInch) return std::nullopt;
                n = *perInch;
            }
        } else {
            // Through whole hundredths of a millimetre, as the printer converts lengths.
            const auto millionthsOfMM =
                ACol == 1 ? RoundHalfEven(static_cast<long double>(V) * 1000) : RoundHalfEven(V * MMPerInch * 100);
            if (!millionthsOfMM) return std::nullopt;
            // Example: 2.5 cm gives 25 000 000 millionths and then 2500 hundredths of a
            // millimetre; 1 inch gives 25 400 000 and then 2540.
            const auto hundredthsOfMM = TryRoundInt(static_cast<double>(*millionthsOfMM / 10000.0L));
            const int dpi = AxisOf(ARow) == 1 ? PInfo.PixelsPerInchX() : PInfo.PixelsPerInchY();
            // A length is refused here when its hundredths of a millimetre times the axis's
            // printer resolution overflow 32 bits.
            if (!hundredthsOfMM || !CheckedProduct(*hundredthsOfMM, dpi)) return std::nullopt;
            const int hundredthsOfDot =
                AxisOf(ARow) == 1 ? PInfo.MMToDotsX(*hundredthsOfMM) : PInfo.MMToDotsY(*hundredthsOfMM);
            n = static_cast<Fixed4>(hundredthsOfDot) * 100;
        }
    }
    return TryRoundInt(static_cast<double>(n / 10000.0L));
}

void TFMain::OSetValue(TZtGrid*, int ACol, int ARow, QString& Value) {
    // The dots column of the resolution rows and of row 13 takes no typing: the text is erased and
    // nothing is posted.
    if (ACol == 3 && (ARow == 3 || ARow == 4 || ARow == 13)) {
        Value.clear();
        return;
    }
    Fixed4 v = 0;
    // A blank cell counts as 0. Text that is no number also goes on as 0 but beeps, and the
    // command-line run counts that beep as a refusal.
    if (!IsBlank(Value)) {
        if (const auto parsed = ParseTypedNumber(Value))
            v = *parsed;
        else
            Application().Beep();
    }
    const auto dots = TypedValueToDots(ACol, ARow, v);
    if (!dots) {
        // Beyond what the tables hold in dots: refused like a text that is no number, but the cell keeps the value
        // it had, since 0 was not posted either.
        Application().Beep();
        Value = O->GetCell(ACol, ARow);
        return;
    }
    Value = ShortNumberText(v);
    PostMessage(this, WM_CELLCHANGED, *dots, ARow);
}

void TFMain::CellChanged(std::int32_t W, std::int32_t L) {
    // A negative row marks a message posted by this method itself, and its absolute value is the
    // row.
    const bool chained = L < 0;
    const std::int64_t row = std::abs(static_cast<std::int64_t>(L));
    if (row < 1 || row > 13) return;
    const int R = static_cast<int>(row);
    const int axis = AxisOf(R);
    const bool proportional = CBProp->isChecked();

    if (R == 3 || R == 4) {
        SetResolutionRow(R, W);
        // Example: with DpiX 600 and DpiY 300, DpiRatio[1] is 0.5, so 200 pixels per inch across
        // gives 100 down.
        if (proportional)
            if (const auto partner = TryRoundInt(static_cast<double>(W * State.DpiRatio[axis])))
                SetResolutionRow(R == 3 ? 4 : 3, *partner);
        // The printed size in dots is pixels times printer dpi divided by pixels per inch. For
        // example, 3000 pixels at 600 dpi and 300 per inch give 6000 dots, posted to row 1 (row 2
        // for row 4).
        if (!chained)
            if (const auto size = CheckedProduct(State.PictureSize[axis], State.Dpi[axis]))
                if (const auto printed = RoundedQuotient(*size, W))
                    PostMessage(this, WM_CELLCHANGED, *printed, -(R - 2));
    } else {
        SetLengthRow(R, W);
        switch (R) {
        case 1:
        case 2:
            // The partner follows the picture's proportions: row 1 uses AspectHW, so a 6000-dot
            // width of a 4:3 picture gives a height of 4500.
            if (proportional)
                if (const auto partner = TryRoundInt(static_cast<double>(W * State.Aspect[axis])))
                    SetLengthRow(R == 1 ? 2 : 1, *partner);
            if (!chained)
                if (const auto size = CheckedProduct(State.Dpi[axis], State.PictureSize[axis]))
                    if (const auto ppi = RoundedQuotient(*size, W)) PostMessage(this, WM_CELLCHANGED, *ppi, -(R + 2));
            break;
        case 7:
        case 9:
            if (const auto width = CheckedDifference(ReadTableInt(1, 3), ReadTableInt(17, 3)))
                if (const auto printable = CheckedDifference(*width, ReadTableInt(19, 3)))
                    PostMessage(this, WM_CELLCHANGED, *printable, -11);
            break;
        case 8:
        case 10:
            if (const auto height = CheckedDifference(ReadTableInt(2, 3), ReadTableInt(18, 3)))
                if (const auto printable = CheckedDifference(*height, ReadTableInt(20, 3)))
                    PostMessage(this, WM_CELLCHANGED, *printable, -12);
            break;
        case 11:
        case 12:
            // The opposite margin is the paper length from G minus the first margin minus the new
            // printable length. For example, paper of 5100 dots, a left margin of 300 and a
            // printable width of 4500 leave 300 for row 9.
            if (!chained)
                if (const auto rest =
                        CheckedDifference(TrimToInt(G->GetCell(3, R - 10)), TrimToInt(O->GetCell(3, R - 4))))
                    if (const auto margin = CheckedDifference(*rest, W))
                        PostMessage(this, WM_CELLCHANGED, *margin, -(R - 2));
            break;
        case 13:
            PostScaleFromMarkerDistance(W);
            break;
        default:
            break;
        }
    }
    // Only messages posted from OSetValue ask for a recount, and any chained messages were queued
    // before it.
    if (!chained) PostMessage(this, WM_RECALCSHEETS, -1, -1);
}

void TFMain::PostScaleFromMarkerDistance(std::int32_t W) {
    const std::int64_t dx = std::abs(static_cast<std::int64_t>(State.Markers[1].x) - State.Markers[0].x);
    const std::int64_t dy = std::abs(static_cast<std::int64_t>(State.Markers[1].y) - State.Markers[0].y);
    const std::int64_t q = dx * dx + dy * dy; // a 32-bit value in the tables' arithmetic
    if (q == 0 || q > std::numeric_limits<std::int32_t>::max()) return;
    // Example: markers 180 and 240 pixels apart give q 90 000, a distance of 300 pixels. A typed
    // 1200 dots then makes 4 dots per pixel, so a 2000 x 1500 picture posts 8000 and 6000 as
    // unchained messages for rows 1 and 2.
    const long double dotsPerPixel = W / std::sqrt(static_cast<long double>(q));
    const auto width = TryRoundInt(static_cast<double>(State.PictureWidth() * dotsPerPixel));
    const auto height = TryRoundInt(static_cast<double>(State.PictureHeight() * dotsPerPixel));
    if (width) PostMessage(this, WM_CELLCHANGED, *width, 1);
    if (height) PostMessage(this, WM_CELLCHANGED, *height, 2);
}

void TFMain::UpdateMarkerDistance() {
    QString text = QStringLiteral("?\t?");
    try {
        const long double pictureDx = std::abs(static_cast<long double>(State.Markers[1].x) - State.Markers[0].x);
        const long double pictureDy = std::abs(static_cast<long double>(State.Markers[1].y) - State.Markers[0].y);
        if (State.PictureWidth() != 0 && State.PictureHeight() != 0 && State.DpiX() != 0 && State.DpiY() != 0) {
            // The row's dots are divided per picture pixel and then by the printer's dpi. The
            // first output column shows d times 2.54, the second shows d itself.
            const long double dx = ReadTableInt(11, 3) * pictureDx / State.PictureWidth() / State.DpiX();
            const long double dy = ReadTableInt(12, 3) * pictureDy / State.PictureHeight() / State.DpiY();
            const long double d = std::sqrt(dx * dx + dy * dy);
            text = FormatFixed4(RoundCents(static_cast<double>(d * MMPerInch / 10)), 2) + u'\t' +
                   FormatFixed4(RoundCents(static_cast<double>(d)), 2);
        }
    } catch (const InvalidOperation&) {
        text = QStringLiteral("?\t?");
    }
    QStringList& rows = O->Rows();
    // The list is padded so that row 13 exists. The row is then rewritten directly as a
    // tab-separated label and two values, which posts no message.
    while (rows.size() <= 13)
        rows.append(QString());
    rows[13] = O->GetCell(0, 13) + u'\t' + text;
    O->update();
}
