/*
 * Checks an enhanced metafile before the converter sees it. ReadHeader checks the header record
 * and reads its bounds, frame, declared size and the reference device's pixels per millimetre.
 * WalkRecords steps over the records up to the end record, noting whether any of them draws and
 * whether any comment carries EMF+ data. PictureArea picks the picture's area in device pixels.
 * ReadEmf runs these in that order, cuts the file to its declared size, and refuses a file that
 * draws with EMF+ records only.
 */
#include "EmfFile.h"

#include "Failure.h"
#include "LittleEndian.h"
#include "Picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr std::uint32_t HeaderType = 1;
constexpr std::uint32_t EndType = 14;
constexpr std::uint32_t CommentType = 70;
constexpr std::uint32_t Signature = 0x464D4520;         // " EMF"
constexpr std::uint32_t EmfPlusIdentifier = 0x2B464D45; // "EMF+"
constexpr qsizetype HeaderSize = 88;

// Records that put something on the page; the others set state, create objects or carry comments.
constexpr std::array<std::uint32_t, 48> DrawingTypes{
    2,  3,  4,  5,  6,  7,  8,  15, 41, 42, 43, 44, 45, 46, 47, 53, 54, 55, 56, 62, 63,  64,  71,  72,
    73, 74, 76, 77, 78, 79, 80, 81, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 96, 97, 108, 114, 116, 118};

struct Rect {
    std::int32_t Left, Top, Right, Bottom;
};

Rect RectAt(const QByteArray& bytes, qsizetype offset) {
    return {I32At(bytes, offset), I32At(bytes, offset + 4), I32At(bytes, offset + 8), I32At(bytes, offset + 12)};
}

struct Header {
    Rect Bounds;         // inclusive, in device pixels
    Rect Frame;          // inclusive, in hundredths of a millimetre
    std::uint32_t Bytes; // the file's declared size
    double PixelsPerMmX; // of the reference device
    double PixelsPerMmY;
};

Header ReadHeader(const QByteArray& file) {
    if (file.size() < HeaderSize) ThrowDamaged("the file is shorter than an EMF header");
    const std::uint32_t type = U32At(file, 0);
    const std::uint32_t size = U32At(file, 4);
    if (type != HeaderType || U32At(file, 40) != Signature) ThrowDamaged("not an enhanced metafile");
    const std::uint32_t bytes = U32At(file, 48);
    // The header record must be at least the fixed header, a whole number of 32-bit words, and no
    // longer than the file it declares.
    if (size < HeaderSize || size % 4 != 0 || size > bytes) ThrowDamaged("the header record has a wrong size");
    // This keeps the declared size within the bytes read, so the cut in ReadEmf stays in range.
    if (bytes > static_cast<std::uint64_t>(file.size())) ThrowDamaged("the file is shorter than its header declares");

    const std::uint32_t descriptionChars = U32At(file, 60);
    const std::uint32_t descriptionOffset = U32At(file, 64);
    // The sum is taken in 64 bits so that a huge character count cannot wrap around and pass the
    // check.
    if (descriptionOffset != 0 &&
        (descriptionOffset < HeaderSize || descriptionOffset + std::uint64_t{descriptionChars} * 2 > size))
        ThrowDamaged("the description lies outside the header");

    const std::int32_t deviceX = I32At(file, 72), deviceY = I32At(file, 76);
    const std::int32_t millimetresX = I32At(file, 80), millimetresY = I32At(file, 84);
    // Sizes of zero or below are refused so that the scales computed below are positive and
    // finite.
    if (deviceX <= 0 || deviceY <= 0 || millimetresX <= 0 || millimetresY <= 0)
        ThrowDamaged("the reference device has no size");
    return {RectAt(file, 8), RectAt(file, 24), bytes, double(deviceX) / millimetresX, double(deviceY) / millimetresY};
}

struct RecordSummary {
    bool Draws = false;
    bool HasEmfPlus = false;
};

RecordSummary WalkRecords(const QByteArray& records) {
    RecordSummary summary;
    qsizetype offset = 0;
    while (offset + 8 <= records.size()) {
        const std::uint32_t type = U32At(records, offset);
        const std::uint32_t size = U32At(records, offset + 4);
        // The size is compared with what remains rather than added to the offset, so a huge size
        // cannot overflow.
        if (size < 8 || size % 4 != 0 || size > records.size() - offset) ThrowDamaged("a record has a wrong size");
        // Offset 0 holds the header that ReadHeader already checked.
        if (offset > 0 && type == HeaderType) ThrowDamaged("a second header record");
        if (type == EndType) return summary;
        if (std::find(DrawingTypes.begin(), DrawingTypes.end(), type) != DrawingTypes.end()) summary.Draws = true;
        if (type == CommentType && size >= 16 && U32At(records, offset + 12) == EmfPlusIdentifier)
            summary.HasEmfPlus = true;
        offset += size;
    }
    // Running out of records without meeting the end record is damage.
    ThrowDamaged("the end record is missing");
}

double Area(const QRectF& r) {
    // An empty or inverted rectangle, such as a missed intersection, counts as no area.
    return r.isValid() ? r.width() * r.height() : 0;
}

// Where the picture lies in device pixels: the frame, or the bounds of the drawing when the frame is less than
// a pixel or leaves most of the drawing outside.
QRectF PictureArea(const Header& header) {
    // The frame is inclusive and in hundredths of a millimetre. With Left 0, Right 2499 and 4
    // pixels per millimetre, its width is 2500 × 4 / 100 = 100 pixels.
    const QRectF frame(header.Frame.Left * header.PixelsPerMmX / 100, header.Frame.Top * header.PixelsPerMmY / 100,
                       (double(header.Frame.Right) - header.Frame.Left + 1) * header.PixelsPerMmX / 100,
                       (double(header.Frame.Bottom) - header.Frame.Top + 1) * header.PixelsPerMmY / 100);
    const QRectF bounds(header.Bounds.Left, header.Bounds.Top, double(header.Bounds.Right) - header.Bounds.Left + 1,
                        double(header.Bounds.Bottom) - header.Bounds.Top + 1);
    // A frame that rounds to less than one pixel in either direction is not used.
    const bool framed = std::round(frame.width()) >= 1 && std::round(frame.height()) >= 1;
    // With 100 × 100 bounds and a frame covering only 40 × 100 of them, the overlap of 4000 is
    // below 5000, so the bounds win.
    if (framed && Area(frame.intersected(bounds)) >= Area(bounds) / 2) return frame;
    return bounds;
}

} // namespace

EmfFile ReadEmf(const QByteArray& file, std::int64_t memoryLimit) {
    const Header header = ReadHeader(file);
    // Bytes after the declared size are dropped.
    QByteArray records = file.first(header.Bytes);
    const RecordSummary summary = WalkRecords(records);
    // A file with EMF+ comments is still drawn when it also has ordinary drawing records.
    if (summary.HasEmfPlus && !summary.Draws)
        throw MetafileFailure(DecoderProtocol::Unsupported, "the file draws with EMF+ records only");
    const QRectF frame = PictureArea(header);
    return {std::move(records), frame, PictureSize(frame.width(), frame.height(), memoryLimit)};
}
