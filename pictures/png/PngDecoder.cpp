#include "PngDecoder.h"

#include "JpegExif.h"
#include "PictureImages.h"
#include "RasterContainers.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <vector>

// libpng reports errors by longjmp. The functions that call it hold only plain data in their frames, so that the jump
// skips no destructor; everything with one lives in DecodePng, which calls them and throws on their failure.

namespace {

// libpng's row buffers (its own two of the file's row and ours of the expanded row, up to eight bytes a pixel each)
// counted as rows of the 32-bit bitmap: they and the bitmap stay within a fifth more than the bound, which a
// picture only a few rows high but very wide would exceed.
constexpr std::int64_t RowBuffersInBitmapRows = 8;

struct PngSource {
    const png_byte* Data;
    std::size_t Size;
    std::size_t Offset;
    char Error[256];
};

struct PngHeader {
    png_uint_32 Width;
    png_uint_32 Height;
    bool Interlaced;
    std::size_t RowBytes;
};

// Where one pass of the file's rows lands in the bitmap; a file that is not interlaced has one pass over it all.
struct PngPass {
    png_uint_32 Columns;
    png_uint_32 Rows;
    png_uint_32 FirstColumn;
    png_uint_32 ColumnStep;
    png_uint_32 FirstRow;
    png_uint_32 RowStep;
};

void ReadBytes(png_structp png, png_bytep out, std::size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (count > source->Size - source->Offset) png_error(png, "the file is cut short");
    std::memcpy(out, source->Data + source->Offset, count);
    source->Offset += count;
}

void KeepError(png_structp png, png_const_charp message) {
    auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(source->Error, sizeof source->Error, "libpng: %s", message);
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Reads the header and asks for every pixel as 16-bit RGBA: palette and low depths expanded, the colour key turned
// into alpha (libpng compares it with the samples at their own depth), grey made RGB, opaque files given alpha.
bool ReadHeader(png_structp png, png_infop info, PngHeader& header) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_expand_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFFFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    header.Width = png_get_image_width(png, info);
    header.Height = png_get_image_height(png, info);
    header.Interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header.RowBytes = png_get_rowbytes(png, info);
    return true;
}

// A 16-bit channel composited over white and rounded to 8 bits in one step.
int OverWhite(png_uint_32 channel, png_uint_32 alpha) {
    constexpr std::uint64_t Max = 65535;
    const std::uint64_t over = std::uint64_t{channel} * alpha + Max * (Max - alpha);
    return static_cast<int>((over * 255 * 2 + Max * Max) / (2 * Max * Max));
}

void StoreRow(const png_byte* row, const PngPass& pass, png_uint_32 rowInPass, uchar* bits, qsizetype bytesPerLine) {
    auto* out =
        reinterpret_cast<QRgb*>(bits + static_cast<qsizetype>(pass.FirstRow + rowInPass * pass.RowStep) * bytesPerLine);
    for (png_uint_32 column = 0; column < pass.Columns; ++column, row += 8) {
        const png_uint_32 alpha = png_get_uint_16(row + 6);
        out[pass.FirstColumn + column * pass.ColumnStep] =
            qRgb(OverWhite(png_get_uint_16(row), alpha), OverWhite(png_get_uint_16(row + 2), alpha),
                 OverWhite(png_get_uint_16(row + 4), alpha));
    }
}

// The passes in the order libpng gives their rows, those without pixels left out as libpng leaves them out.
int Passes(const PngHeader& header, PngPass (&passes)[7]) {
    if (!header.Interlaced) {
        passes[0] = {header.Width, header.Height, 0, 1, 0, 1};
        return 1;
    }
    int count = 0;
    for (png_uint_32 pass = 0; pass < 7; ++pass) {
        const PngPass each{PNG_PASS_COLS(header.Width, pass), PNG_PASS_ROWS(header.Height, pass),
                           PNG_PASS_START_COL(pass),          png_uint_32{1} << PNG_PASS_COL_SHIFT(pass),
                           PNG_PASS_START_ROW(pass),          png_uint_32{1} << PNG_PASS_ROW_SHIFT(pass)};
        if (each.Columns != 0 && each.Rows != 0) passes[count++] = each;
    }
    return count;
}

// Reads the rows pass by pass straight into the bitmap, then the rest of the file up to its end, checking it.
bool ReadPixels(png_structp png, png_infop info, const PngHeader& header, png_bytep row, uchar* bits,
                qsizetype bytesPerLine) {
    if (setjmp(png_jmpbuf(png))) return false;
    PngPass passes[7];
    const int count = Passes(header, passes);
    for (int pass = 0; pass < count; ++pass)
        for (png_uint_32 y = 0; y < passes[pass].Rows; ++y) {
            png_read_row(png, row, nullptr);
            StoreRow(row, passes[pass], y, bits, bytesPerLine);
        }
    png_read_end(png, info);
    return true;
}

class PngReader {
public:
    explicit PngReader(PngSource& source)
        : Png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, KeepError, IgnoreWarning)) {
        if (Png == nullptr) throw PictureError("libpng: not enough memory");
        Info = png_create_info_struct(Png);
        if (Info == nullptr) {
            png_destroy_read_struct(&Png, nullptr, nullptr);
            throw PictureError("libpng: not enough memory");
        }
        png_set_read_fn(Png, &source, ReadBytes);
    }
    ~PngReader() { png_destroy_read_struct(&Png, &Info, nullptr); }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    png_structp Png;
    png_infop Info = nullptr;
};

} // namespace

QImage DecodePng(const QByteArray& file, std::int64_t memoryLimit) {
    PngSource source{reinterpret_cast<const png_byte*>(file.constData()), static_cast<std::size_t>(file.size()), 0, {}};
    PngReader reader(source);
    // Every ancillary chunk but the colour key (tRNS, which libpng leaves out of "all") is skipped unread: nothing
    // else of them is shown (gamma, profiles and the background colour included), and a skipped chunk costs no
    // memory, whatever length it claims.
    png_set_keep_unknown_chunks(reader.Png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(reader.Png, static_cast<png_alloc_size_t>(memoryLimit));
    // The size is held to the memory bound below, not to libpng's default of a million pixels a side.
    png_set_user_limits(reader.Png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);

    PngHeader header{};
    if (!ReadHeader(reader.Png, reader.Info, header)) throw PictureError(source.Error);
    CheckPictureSize(header.Width, header.Height, memoryLimit);
    CheckPictureSize(header.Width, std::int64_t{header.Height} + RowBuffersInBitmapRows, memoryLimit / 5 * 6);
    QImage image = NewPictureImage(header.Width, header.Height, QImage::Format_RGB32, memoryLimit);
    std::vector<png_byte> row(header.RowBytes);
    if (!ReadPixels(reader.Png, reader.Info, header, row.data(), image.bits(), image.bytesPerLine()))
        throw PictureError(source.Error);
    return OrientedByExif(image, PngOrientation(file));
}
