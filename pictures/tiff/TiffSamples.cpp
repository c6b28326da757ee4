/*
 * Reads a TIFF picture's samples at full precision and composites them over white into RGB32, for
 * layouts that libtiff's RGBA reader would round. LayoutOf turns the tags into a SampleLayout, and
 * BandReader decodes one band of strips or tiles at a time into a buffer held to the memory limit.
 * UnpackRow turns each stored row into floats from 0 to 1, and ToRow and OverWhite turn those
 * floats into pixels. ReadFullPrecision drives them band by band from the top, so beside the image
 * only one band of decoded blocks and one row of floats are held.
 */
#include "TiffSamples.h"

#include "PictureImages.h"

#include <QFloat16>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace {

struct SampleLayout {
    std::uint16_t Bits = 0;
    std::uint16_t Format = SAMPLEFORMAT_UINT;
    std::uint16_t SamplesPerPixel = 1;
    int Colours = 1;       // 1 grey or palette, 3 RGB, 4 CMYK
    bool Inverted = false; // white is zero
    int Alpha = -1;        // the sample that holds the alpha, or -1
    // Associated alpha means the colour samples are already multiplied by it.
    bool Associated = false;
    bool Separate = false; // one plane per sample
    // A palette picture's colour map: red, green and blue, 2 ^ Bits entries of 16 bits each.
    const std::uint16_t* Palette[3] = {nullptr, nullptr, nullptr};
    // Floating-point samples: the values shown as black and white.
    double Lowest = 0.0;
    // Without SMinSampleValue and SMaxSampleValue tags, 0.0 is shown as black and 1.0 as white.
    double Highest = 1.0;
};

// Integer widths from 1 to 25 are cut from a 32-bit word, which holds a 25-bit sample at any bit
// offset since 7 + 25 = 32; widths of 32 and 64 bits are read whole. Floats must be 16, 32 or 64
// bits.
bool SupportedSamples(std::uint16_t bits, std::uint16_t format) {
    switch (format) {
    case SAMPLEFORMAT_UINT:
    case SAMPLEFORMAT_INT:
        return (bits >= 1 && bits <= 25) || bits == 32 || bits == 64;
    case SAMPLEFORMAT_IEEEFP:
        return bits == 16 || bits == 32 || bits == 64;
    }
    return false;
}

// Returns none when there is no photometric tag, the photometric kind is unknown, the ink set is
// not CMYK, a palette is not unsigned or exceeds 16 bits or lacks its map, there are too few
// samples for the colours, or the sample width is unsupported.
std::optional<SampleLayout> LayoutOf(TIFF* tiff) {
    std::uint16_t photometric = 0;
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
    SampleLayout layout;
    std::uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &layout.Bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &layout.Format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &layout.SamplesPerPixel);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    layout.Separate = planar == PLANARCONFIG_SEPARATE;
    switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
        layout.Inverted = true;
        break;
    case PHOTOMETRIC_MINISBLACK:
        break;
    case PHOTOMETRIC_RGB:
        layout.Colours = 3;
        break;
    case PHOTOMETRIC_PALETTE:
        if (layout.Format != SAMPLEFORMAT_UINT || layout.Bits > 16 ||
            !TIFFGetField(tiff, TIFFTAG_COLORMAP, &layout.Palette[0], &layout.Palette[1], &layout.Palette[2]))
            return std::nullopt;
        break;
    case PHOTOMETRIC_SEPARATED: {
        std::uint16_t inks = INKSET_CMYK;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inks);
        if (inks != INKSET_CMYK) return std::nullopt;
        layout.Colours = 4;
        break;
    }
    default:
        return std::nullopt;
    }
    // An RGB file with only 2 samples per pixel, for example, is refused, since OverWhite reads 3
    // colour samples.
    if (layout.SamplesPerPixel < layout.Colours || !SupportedSamples(layout.Bits, layout.Format)) return std::nullopt;
    if (layout.Format == SAMPLEFORMAT_IEEEFP) {
        TIFFGetField(tiff, TIFFTAG_SMINSAMPLEVALUE, &layout.Lowest);
        TIFFGetField(tiff, TIFFTAG_SMAXSAMPLEVALUE, &layout.Highest);
        // The negated test also refuses equal values and NaN, so UnpackRow's scale of 1 / (Highest
        // - Lowest) stays finite.
        if (!(layout.Highest > layout.Lowest)) return std::nullopt;
    }
    std::uint16_t extras = 0;
    std::uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extras, &kinds);
    // Only the first extra sample is considered, and only when a sample exists beyond the colours;
    // it then sits right after them, as sample 3 of RGBA or sample 4 of CMYK with alpha.
    if (extras > 0 && layout.SamplesPerPixel > layout.Colours &&
        (kinds[0] == EXTRASAMPLE_ASSOCALPHA || kinds[0] == EXTRASAMPLE_UNASSALPHA)) {
        // Any other kind of extra sample is left unused, and the picture is treated as opaque.
        layout.Alpha = layout.Colours;
        layout.Associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    }
    return layout;
}

float Clamped(float value) {
    // The negated comparison sends NaN to 0 along with negatives; values above 1 become 1.
    return !(value > 0.0F) ? 0.0F : value > 1.0F ? 1.0F : value;
}

template <typename Raw> Raw Native(const std::uint8_t* at) {
    Raw raw;
    // memcpy reads a sample at any byte offset, whatever its alignment.
    std::memcpy(&raw, at, sizeof raw);
    return raw;
}

// libtiff hands samples of 16, 24, 32 and 64 bits in the machine's byte order, other widths as a bit stream, most
// significant bit first. The row has 4 readable bytes past its end.
void UnpackRow(const SampleLayout& layout, const std::uint8_t* row, std::size_t count, float* out) {
    // One loop per sample width, so that the compiler sees each whole.
    auto each = [&](std::size_t size, auto sample) {
        for (std::size_t i = 0; i < count; ++i)
            out[i] = sample(row + size * i, i);
    };
    const int bits = layout.Bits;
    if (layout.Format == SAMPLEFORMAT_IEEEFP) {
        const double lowest = layout.Lowest;
        const double scale = 1.0 / (layout.Highest - layout.Lowest);
        auto scaled = [&](double value) { return static_cast<float>((value - lowest) * scale); };
        if (bits == 16)
            each(2, [&](const std::uint8_t* at, std::size_t) { return scaled(float(Native<qfloat16>(at))); });
        else if (bits == 32)
            each(4, [&](const std::uint8_t* at, std::size_t) { return scaled(Native<float>(at)); });
        else
            each(8, [&](const std::uint8_t* at, std::size_t) { return scaled(Native<double>(at)); });
        return;
    }
    // Signed samples run from the most negative (black) to the most positive (white): offset by half the range.
    const std::uint64_t signBit = layout.Format == SAMPLEFORMAT_INT ? std::uint64_t{1} << (bits - 1) : 0;
    // Integers are scaled by 1 / (2^bits - 1), so the largest value of any width maps to 1.0: 255
    // at 8 bits, 4095 at 12.
    const double scale = 1.0 / (std::ldexp(1.0, bits) - 1.0);
    // Exact enough in single precision for samples of up to 32 bits.
    const auto narrowScale = static_cast<float>(scale);
    const auto narrowSign = static_cast<std::uint32_t>(signBit);
    // XOR with the sign bit shifts two's complement by half the range: at 16 bits, -32768 (0x8000)
    // becomes 0 and 32767 becomes 65535.
    auto scaled = [&](std::uint32_t raw) { return static_cast<float>(raw ^ narrowSign) * narrowScale; };
    switch (bits) {
    case 8:
        each(1, [&](const std::uint8_t* at, std::size_t) { return scaled(*at); });
        break;
    case 16:
        each(2, [&](const std::uint8_t* at, std::size_t) { return scaled(Native<std::uint16_t>(at)); });
        break;
    case 24:
        each(3, [&](const std::uint8_t* at, std::size_t) {
            // A 24-bit sample is built by hand from three bytes in machine order, since no 3-byte
            // integer type exists.
            return scaled(std::endian::native == std::endian::little ? at[0] | at[1] << 8 | at[2] << 16
                                                                     : at[0] << 16 | at[1] << 8 | at[2]);
        });
        break;
    case 32:
        each(4, [&](const std::uint8_t* at, std::size_t) { return scaled(Native<std::uint32_t>(at)); });
        break;
    case 64:
        // 64-bit samples use the double scale and the full sign bit, since the narrowed copies
        // hold only 32 bits.
        each(8, [&](const std::uint8_t* at, std::size_t) {
            return static_cast<float>(static_cast<double>(Native<std::uint64_t>(at) ^ signBit) * scale);
        });
        break;
    default:
        // A size of 0 passes the row start to the lambda, which locates the sample from its index
        // instead.
        each(0, [&](const std::uint8_t*, std::size_t i) {
            const std::size_t bit = i * bits;
            const std::uint8_t* at = row + bit / 8;
            const std::uint32_t word = std::uint32_t{at[0]} << 24 | at[1] << 16 | at[2] << 8 | at[3];
            // For 12 bits, sample 1 starts at bit 12, in byte 1: the word from bytes 1 to 4 is
            // shifted left by 4 to drop sample 0's bits, then right by 20 to keep 12. The fourth
            // byte may lie past the row, which the spare bytes allow.
            return scaled((word << (bit % 8)) >> (32 - bits));
        });
        break;
    }
}

// The 8-bit level of a value from 0 to 1.
int Level(float value) {
    // Adding 0.5 before truncation rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<int>(value * 255.0F + 0.5F);
}

// One pixel's samples (0 to 1) composited over white.
QRgb OverWhite(const SampleLayout& layout, const float* samples) {
    float rgb[3];
    if (layout.Palette[0]) {
        // The sample, already scaled to 0..1, is turned back into an index: at 4 bits, 1.0 gives
        // 15. Clamped keeps the index within the map's 2 ^ Bits entries.
        const auto index = static_cast<std::size_t>(Clamped(samples[0]) * float((1 << layout.Bits) - 1) + 0.5F);
        for (int c = 0; c < 3; ++c)
            rgb[c] = layout.Palette[c][index] / 65535.0F;
    } else if (layout.Colours == 4) {
        // CMYK is ink: each colour is (1 - C) times (1 - K), so half cyan with no black gives red
        // 0.5 and full green and blue.
        const float black = 1.0F - Clamped(samples[3]);
        for (int c = 0; c < 3; ++c)
            rgb[c] = (1.0F - Clamped(samples[c])) * black;
    } else {
        for (int c = 0; c < 3; ++c) {
            // Grey copies sample 0 into all three colours, and MinIsWhite flips it.
            const float value = Clamped(samples[layout.Colours == 3 ? c : 0]);
            rgb[c] = layout.Inverted ? 1.0F - value : value;
        }
    }
    if (layout.Alpha >= 0) {
        const float alpha = Clamped(samples[layout.Alpha]);
        for (float& value : rgb)
            value = Clamped((layout.Associated ? value : value * alpha) + 1.0F - alpha);
    }
    return qRgb(Level(rgb[0]), Level(rgb[1]), Level(rgb[2]));
}

// A row of pixels composited over white; opaque RGB, the common deep layout, without the general case's steps.
void ToRow(const SampleLayout& layout, const float* samples, std::uint32_t width, QRgb* line) {
    const int stride = layout.SamplesPerPixel;
    if (layout.Colours == 3 && layout.Alpha < 0) {
        for (std::uint32_t x = 0; x < width; ++x, samples += stride)
            line[x] = qRgb(Level(Clamped(samples[0])), Level(Clamped(samples[1])), Level(Clamped(samples[2])));
        return;
    }
    for (std::uint32_t x = 0; x < width; ++x, samples += stride)
        line[x] = OverWhite(layout, samples);
}

// The strips or tiles of one band of rows, decoded, and each of its rows as samples normalised to 0..1.
class BandReader {
public:
    // Each block is a whole strip or tile plus 4 spare bytes, and one block is kept for each
    // column of tiles in each plane, so a separate-plane RGB picture three tiles wide holds 9
    // blocks per band.
    BandReader(TIFF* tiff, const SampleLayout& layout, std::uint32_t width, std::uint32_t height,
               std::int64_t bufferLimit)
        : Tiff(tiff), Layout(layout), Width(width), Tiled(TIFFIsTiled(tiff)) {
        std::uint32_t blockHeight = height;
        std::uint64_t blockBytes = 0;
        if (Tiled) {
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &BlockWidth);
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &blockHeight);
            RowBytes = TIFFTileRowSize64(tiff);
            blockBytes = TIFFTileSize64(tiff);
        } else {
            BlockWidth = width;
            // Without a RowsPerStrip tag libtiff's default applies, which can exceed the height;
            // BlockRows is clipped to the height below.
            TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &blockHeight);
            RowBytes = TIFFScanlineSize64(tiff);
            blockBytes = TIFFStripSize64(tiff);
        }
        BlockRows = std::min(blockHeight, height);
        if (BlockWidth == 0 || BlockRows == 0 || RowBytes == 0 || blockBytes == 0)
            throw PictureError("the picture's strips or tiles are damaged");
        const std::uint64_t across = (width + std::uint64_t{BlockWidth} - 1) / BlockWidth;
        const std::uint64_t blocks = across * (layout.Separate ? layout.SamplesPerPixel : 1);
        // Dividing the limit, instead of multiplying the block size, keeps the test free of
        // overflow.
        if (blockBytes + 4 > static_cast<std::uint64_t>(bufferLimit) / blocks)
            throw PictureError("the picture is too large for the memory limit");
        BlockBytes = blockBytes + 4;
        Blocks.resize(blocks * BlockBytes);
        Samples.resize(BlockWidth);
    }

    std::uint32_t Rows() const { return BlockRows; }

    // Decodes the band whose first row is top and which holds rows rows of the picture.
    void Read(std::uint32_t top, std::uint32_t rows) {
        std::uint8_t* block = Blocks.data();
        for (int plane = 0; plane < Planes(); ++plane) {
            const auto sample = static_cast<std::uint16_t>(plane);
            // Blocks are laid out plane by plane, then left to right, the same order Unpack walks
            // them in.
            for (std::uint32_t left = 0; left < Width; left += BlockWidth, block += BlockBytes) {
                const auto size = static_cast<tmsize_t>(BlockBytes - 4);
                // TIFFComputeTile and TIFFComputeStrip find the block that holds row top for this
                // column and plane.
                const tmsize_t read =
                    Tiled ? TIFFReadEncodedTile(Tiff, TIFFComputeTile(Tiff, left, top, 0, sample), block, size)
                          : TIFFReadEncodedStrip(Tiff, TIFFComputeStrip(Tiff, top, sample), block, size);
                // Only the rows this band uses must decode, so a short last strip of 4 rows needs
                // 4 * RowBytes bytes, not the full strip.
                if (read < static_cast<tmsize_t>(RowBytes * rows)) throw PictureError("cannot decode the pixels");
            }
        }
    }

    // Row y of the band read last: Width pixels of SamplesPerPixel samples each.
    void Unpack(std::uint32_t y, float* pixels) {
        const std::uint8_t* block = Blocks.data();
        for (int plane = 0; plane < Planes(); ++plane) {
            for (std::uint32_t left = 0; left < Width; left += BlockWidth, block += BlockBytes) {
                // The last column of tiles may reach past the picture's width; only its columns
                // inside the picture are unpacked.
                const std::uint32_t columns = std::min(BlockWidth, Width - left);
                // Samples are interleaved in pixels, so plane p lands at offset p within each
                // pixel.
                float* out = pixels + std::size_t{left} * Layout.SamplesPerPixel + plane;
                const std::uint8_t* row = block + y * RowBytes;
                if (!Layout.Separate) {
                    UnpackRow(Layout, row, std::size_t{columns} * Layout.SamplesPerPixel, out);
                    continue;
                }
                // A separate plane holds one sample per pixel, so its row is unpacked into Samples
                // and spread at a stride of SamplesPerPixel.
                UnpackRow(Layout, row, columns, Samples.data());
                for (std::uint32_t x = 0; x < columns; ++x)
                    out[std::size_t{x} * Layout.SamplesPerPixel] = Samples[x];
            }
        }
    }

private:
    int Planes() const { return Layout.Separate ? Layout.SamplesPerPixel : 1; }

    TIFF* Tiff;
    SampleLayout Layout;
    std::uint32_t Width;
    bool Tiled;
    std::uint32_t BlockWidth = 0;
    std::uint32_t BlockRows = 0;
    std::uint64_t RowBytes = 0;
    std::uint64_t BlockBytes = 0; // with 4 bytes to spare for UnpackRow
    std::vector<std::uint8_t> Blocks;
    std::vector<float> Samples; // one row of one plane
};

} // namespace

std::int64_t TiffBufferLimit(std::int64_t memoryLimit) {
    // libtiff's single allocations and the band buffers may each use twice the bound; a bound
    // above half the int64 range is used as it is, because doubling it would overflow.
    return memoryLimit > std::numeric_limits<std::int64_t>::max() / 2 ? memoryLimit : 2 * memoryLimit;
}

bool HasFullPrecisionLayout(TIFF* tiff) {
    const std::optional<SampleLayout> layout = LayoutOf(tiff);
    if (!layout) return false;
    // What libtiff's RGBA reader converts exactly: unsigned grey of 1, 2, 4 or 8 bits and RGB of 8 bits.
    const int bits = layout->Bits;
    // A layout LayoutOf refuses goes to the RGBA reader. Otherwise 16-bit grey, 8-bit RGB with
    // alpha, CMYK, signed or float samples and 16-bit palettes are read at full precision, while
    // 8-bit grey, 8-bit RGB and 8-bit palettes with no extra samples are not.
    const bool exactInRgba =
        layout->Format == SAMPLEFORMAT_UINT && layout->SamplesPerPixel == layout->Colours &&
        (layout->Colours == 1 ? bits == 1 || bits == 2 || bits == 4 || bits == 8 : layout->Colours == 3 && bits == 8);
    return !exactInRgba;
}

QImage ReadFullPrecision(TIFF* tiff, std::int64_t memoryLimit) {
    // DecodeTiff calls this only after HasFullPrecisionLayout has returned true, which requires
    // LayoutOf to succeed.
    const SampleLayout layout = *LayoutOf(tiff);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    // The bitmap is allocated first, through NewPictureImage with the bound; the band buffers
    // follow, held to twice the bound.
    QImage image = NewPictureImage(width, height, QImage::Format_RGB32, memoryLimit);
    BandReader bands(tiff, layout, width, height, TiffBufferLimit(memoryLimit));
    std::vector<float> pixels(std::size_t{width} * layout.SamplesPerPixel);
    // Bands step by BlockRows, and the last one may be shorter: a picture 100 rows high in strips
    // of 32 is read as 32, 32, 32 and 4 rows.
    for (std::uint32_t top = 0; top < height; top += bands.Rows()) {
        const std::uint32_t rows = std::min(bands.Rows(), height - top);
        bands.Read(top, rows);
        for (std::uint32_t y = 0; y < rows; ++y) {
            bands.Unpack(y, pixels.data());
            ToRow(layout, pixels.data(), width, reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(top + y))));
        }
    }
    return image;
}
