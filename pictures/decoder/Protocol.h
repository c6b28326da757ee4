#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// How the program and its decoder talk. The program starts mozaikon-decoder, where it can ahead of the load it
// serves, with the request on its standard input (KIND, ABSOLUTE-PATH, MEMORY-LIMIT-IN-BYTES, each ended by a NUL) and
// with an empty memory file open as descriptor PictureDescriptor. The decoder sizes that file to PixelsOffset +
// Width x Height x 4 bytes and puts the picture in it: a PictureHeader at its start and, from PixelsOffset on,
// Width x Height pixels, rows top down, each a 32-bit 0xffRRGGBB word in the machine's byte order (both ends run on
// the same machine). Once the decoder has exited with Success, the program maps the file as its bitmap, so that the
// picture is in memory once and never copied. A drawing (SVG, EMF, WMF) comes beside its bitmap: a one-page PDF
// document whose page covers the same area as the picture, the pixels' end being its start in the file; a
// DrawingHeader at DrawingHeaderOffset gives its length and its page's size, both 0 for a picture without a drawing.
// The drawing is no longer than the memory limit. A decoder that refuses the file exits with one of the codes below;
// with Refused, the memory file holds the reason as UTF-8 text instead of a picture.
// The kinds of file the decoder reads.
enum class DecoderKind { Emf, Wmf, Png, Gif, Tiff, Webp, Svg, Heif };

namespace DecoderProtocol {

// Each kind's name as the first argument gives it, in DecoderKind's order.
inline constexpr const char* KindNames[] = {"emf", "wmf", "png", "gif", "tiff", "webp", "svg", "heif"};

inline constexpr std::array<char, 4> Magic{'M', 'Z', 'M', 'F'};

struct PictureHeader {
    std::array<char, 4> Magic;
    std::uint32_t Width;
    std::uint32_t Height;
};
static_assert(sizeof(PictureHeader) == 12);

struct DrawingHeader {
    std::uint64_t Bytes;
    double PageWidth; // in points
    double PageHeight;
};
static_assert(sizeof(DrawingHeader) == 24);

inline constexpr int PictureDescriptor = 3;
inline constexpr std::size_t DrawingHeaderOffset = 16;
// Where the pixels start: past the header, aligned for the vector instructions that draw them.
inline constexpr std::size_t PixelsOffset = 64;
static_assert(DrawingHeaderOffset + sizeof(DrawingHeader) <= PixelsOffset);
// The longest reason the program reads back.
inline constexpr std::size_t MaxReasonBytes = 1024;

enum ExitCode : int {
    Success = 0,
    BadArguments = 2,
    Damaged = 3,     // not a metafile, or one whose structure is broken
    Unsupported = 4, // a valid metafile that the decoder cannot draw (EMF+ records only)
    TooLarge = 5,    // the picture would not fit the memory limit or a drawing surface
    Refused = 6,     // a raster or SVG file that its library refused, for the reason given
};

} // namespace DecoderProtocol
