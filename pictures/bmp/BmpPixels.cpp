/*
 * Turns a parsed DIB header and the file's bytes into an ARGB32 image. Uncompressed rows go
 * through the palette at 1 to 8 bits, or through the bit-field masks at 16, 24 and 32 bits, where
 * Channel scales each field to 0..255. RLE8 and RLE4 streams are played back by RleDecoder into an
 * image filled transparent first. Both paths place stored rows through ImageRow, which flips
 * bottom-up files. After plain decoding, an alpha channel that is zero everywhere is treated as
 * absent and the image is made opaque.
 */
#include "BmpPixels.h"

#include <bit>

namespace {

// One colour channel of a bit-field pixel, scaled from however many bits it has to 0..255.
class Channel {
public:
    // Shift is the position of the mask's lowest set bit and Max the channel's largest value; for
    // example, 0x7C00 gives Shift 10 and Max 31. Max's initializer reads Shift, which works only
    // because the members are declared in the order Mask, Shift, Max.
    explicit Channel(std::uint32_t mask)
        : Mask(mask), Shift(mask == 0 ? 0 : std::countr_zero(mask)), Max(mask >> Shift) {}

    bool Present() const { return Mask != 0; }

    int operator()(std::uint32_t pixel) const {
        // Max is zero only for an empty mask.
        if (Max == 0) return 0;
        // Rounds to nearest, and 64 bits keep the product from overflowing for a 32-bit mask. For
        // example, the 5-bit value 16 gives (16 × 255 + 15) / 31 = 132.
        return static_cast<int>((std::uint64_t{(pixel & Mask) >> Shift} * 255 + Max / 2) / Max);
    }

private:
    std::uint32_t Mask;
    int Shift;
    std::uint32_t Max;
};

class BitFieldFormat {
public:
    explicit BitFieldFormat(const std::array<std::uint32_t, 4>& masks)
        : Red(masks[0]), Green(masks[1]), Blue(masks[2]), Alpha(masks[3]) {}

    bool HasAlpha() const { return Alpha.Present(); }

    QRgb operator()(std::uint32_t pixel) const {
        return qRgba(Red(pixel), Green(pixel), Blue(pixel), HasAlpha() ? Alpha(pixel) : 255);
    }

private:
    Channel Red, Green, Blue, Alpha;
};

// The first byte is the least significant, so the 24-bit pixel 10 20 30 gives 0x302010 with blue
// in the low byte, as the default masks expect.
std::uint32_t LittleEndianPixel(const std::uint8_t* bytes, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = value << 8 | bytes[i];
    return value;
}

QRgb* ImageRow(QImage& image, const DibHeader& header, std::int64_t storedRow) {
    // Bottom-up files store the bottom row first, so with Height 10, stored row 0 lands on y 9.
    const std::int64_t y = header.TopDown ? storedRow : header.Height - 1 - storedRow;
    return reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)));
}

void DecodePaletteRow(const DibHeader& header, const std::uint8_t* source, QRgb* target) {
    const int bits = header.BitCount;
    const int indexMask = (1 << bits) - 1;
    for (std::int64_t x = 0; x < header.Width; ++x) {
        const std::int64_t bit = x * bits;
        // Pixels are packed from the most significant bit. At 4 bits, x 0 shifts by 4 to take the
        // high nibble and x 1 by 0 to take the low one; at 1 bit, x 3 shifts by 4.
        const int index = source[bit / 8] >> (8 - bits - bit % 8) & indexMask;
        target[x] = header.Palette[index];
    }
}

void DecodeBitFieldRow(const DibHeader& header, const BitFieldFormat& format, const std::uint8_t* source,
                       QRgb* target) {
    // This gives 2, 3 or 4 bytes a pixel; 16-bit and 24-bit pixels go through the default masks
    // unless the file gives its own.
    const int size = header.BitCount / 8;
    for (std::int64_t x = 0; x < header.Width; ++x)
        target[x] = format(LittleEndianPixel(source + x * size, size));
}

bool AllTransparent(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(row[x]) != 0) return false;
    }
    return true;
}

void MakeOpaque(QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xFF000000;
    }
}

DibPixels DecodePlain(const DibHeader& header, const LittleEndianBytes& bytes, std::int64_t bitsOffset,
                      std::int64_t memoryLimit) {
    const std::int64_t rowBytes = header.RowBytes();
    // Counts the rows by dividing the bytes left by rowBytes, so Height times rowBytes is never
    // formed. A positive Width and a bit count of at least 1 make rowBytes at least 4.
    if (!bytes.Holds(bitsOffset, 0) || header.Height > (bytes.Size() - bitsOffset) / rowBytes)
        throw PictureError("the BMP has fewer pixels than its header says");

    DibPixels pixels{NewPictureImage(header.Width, header.Height, QImage::Format_ARGB32, memoryLimit)};
    const BitFieldFormat format(header.Masks);
    for (std::int64_t row = 0; row < header.Height; ++row) {
        const std::uint8_t* source = bytes.At(bitsOffset + row * rowBytes, rowBytes);
        QRgb* target = ImageRow(pixels.Image, header, row);
        if (header.BitCount <= 8)
            DecodePaletteRow(header, source, target);
        else
            DecodeBitFieldRow(header, format, source, target);
    }
    // Writers that never set alpha leave it zero; such a picture is meant to be opaque, not invisible.
    if (format.HasAlpha()) {
        // UsesAlpha is left false when the masks carry no alpha.
        pixels.UsesAlpha = !AllTransparent(pixels.Image);
        if (!pixels.UsesAlpha) MakeOpaque(pixels.Image);
    }
    return pixels;
}

// Plays back RLE8 or RLE4 codes. Pixels the codes skip stay transparent, and pixels past the right or top edge are
// dropped, so a damaged stream can neither write outside the image nor wrap onto the next row.
class RleDecoder {
public:
    RleDecoder(const DibHeader& header, const LittleEndianBytes& bytes, std::int64_t offset, QImage& image)
        : Header(header), Bytes(bytes), Offset(offset), Image(image) {}

    void Run() {
        // Stops when Row reaches Height or at an end-of-bitmap code, and raises when the stream
        // runs out first.
        while (Row < Header.Height) {
            if (!Bytes.Holds(Offset, 2)) throw PictureError("the RLE pixels end before the picture does");
            const int count = Bytes.U8(Offset);
            const int code = Bytes.U8(Offset + 1);
            Offset += 2;
            if (count > 0)
                PutRun(count, code);
            else if (!Escape(code))
                return;
        }
    }

private:
    // Handles the escape code after a zero count; false at the end of the bitmap.
    bool Escape(int code) {
        switch (code) {
        case 0: // end of row
            X = 0;
            ++Row;
            return true;
        case 1: // end of bitmap
            return false;
        case 2: // move right and up
            // The two delta bytes are read through U8, which raises if the stream ends inside
            // them.
            X += Bytes.U8(Offset);
            Row += Bytes.U8(Offset + 1);
            Offset += 2;
            return true;
        default:
            // Codes 3 and up start a literal run of that many pixels.
            PutLiteral(code);
            return true;
        }
    }

    void PutRun(int count, int value) {
        for (int i = 0; i < count; ++i)
            Put(Header.Encoding == DibEncoding::Rle4 ? Nibble(value, i) : value);
    }

    // A run of count pixels stored one by one, padded to an even number of bytes.
    void PutLiteral(int count) {
        // RLE4 packs two pixels a byte, so a literal of 5 pixels takes 3 bytes plus 1 pad byte,
        // and Offset advances by 4.
        const std::int64_t size = Header.Encoding == DibEncoding::Rle4 ? (count + 1) / 2 : count;
        const std::uint8_t* values = Bytes.At(Offset, size);
        for (int i = 0; i < count; ++i)
            Put(Header.Encoding == DibEncoding::Rle4 ? Nibble(values[i / 2], i) : values[i]);
        Offset += size + size % 2;
    }

    // The first pixel of a pair is the high nibble.
    static int Nibble(int pair, int i) { return i % 2 == 0 ? pair >> 4 : pair & 0x0F; }

    void Put(int index) {
        // X still advances past the right edge, so the rest of that row stays off the image until
        // an end-of-row code.
        if (X < Header.Width && Row < Header.Height) ImageRow(Image, Header, Row)[X] = Header.Palette[index];
        ++X;
    }

    // These are references, so a decoder must not outlive the header, bytes and image it was
    // given; DecodeDibPixels uses it as a temporary within one statement.
    const DibHeader& Header;
    const LittleEndianBytes& Bytes;
    std::int64_t Offset;
    QImage& Image;
    std::int64_t X = 0;
    std::int64_t Row = 0; // counted from the bottom, as the codes run
};

} // namespace

DibPixels DecodeDibPixels(const DibHeader& header, const LittleEndianBytes& bytes, std::int64_t bitsOffset,
                          std::int64_t memoryLimit) {
    if (header.Encoding == DibEncoding::Plain) return DecodePlain(header, bytes, bitsOffset, memoryLimit);
    // Compressed bitmaps get no alpha check, so UsesAlpha stays false for them.
    DibPixels pixels{NewPictureImage(header.Width, header.Height, QImage::Format_ARGB32, memoryLimit)};
    pixels.Image.fill(Qt::transparent);
    RleDecoder(header, bytes, bitsOffset, pixels.Image).Run();
    return pixels;
}
