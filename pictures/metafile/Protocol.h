#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// How the program and its metafile helper talk. The program starts
//     mozaikon-metafile emf|wmf ABSOLUTE-PATH MEMORY-LIMIT-IN-BYTES
// with an empty memory file open as descriptor PictureDescriptor. The helper sizes that file to PixelsOffset +
// Width x Height x 4 bytes and draws the picture straight into it: a PictureHeader at its start and, from
// PixelsOffset on, Width x Height pixels, rows top down, each a 32-bit 0xffRRGGBB word in the machine's byte order
// (both ends run on the same machine). Once the helper has exited with Success, the program maps the file as its
// bitmap, so that the picture is in memory once and never copied. A helper that refuses the file exits with one of
// the codes below.
namespace MetafileProtocol {

inline constexpr char EmfKind[] = "emf";
inline constexpr char WmfKind[] = "wmf";

inline constexpr std::array<char, 4> Magic{'M', 'Z', 'M', 'F'};

struct PictureHeader {
    std::array<char, 4> Magic;
    std::uint32_t Width;
    std::uint32_t Height;
};
static_assert(sizeof(PictureHeader) == 12);

inline constexpr int PictureDescriptor = 3;
// Where the pixels start: past the header, aligned for the vector instructions that draw them.
inline constexpr std::size_t PixelsOffset = 64;

enum ExitCode : int {
    Success = 0,
    BadArguments = 2,
    Damaged = 3,     // not a metafile, or one whose structure is broken
    Unsupported = 4, // a valid file that the helper cannot draw (EMF+ records only)
    TooLarge = 5,    // the picture would not fit the memory limit or a drawing surface
};

} // namespace MetafileProtocol
