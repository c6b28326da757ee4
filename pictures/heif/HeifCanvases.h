#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct HeifCanvas {
    std::int64_t Width;
    std::int64_t Height;
    // A picture as coded (HEVC or AV1): its decoder allocates whole coding blocks, and libheif codes a picture smaller
    // than 64 x 64 at that size, so it may be larger than the picture shown by less than 64 pixels a side.
    bool Coded = false;
};

// The sizes that decoding a HEIF file's primary image (and its alpha) allocates pictures of: the canvases of its
// grids and overlays and the sequence headers of its HEVC- and AV1-coded images, read from the items' own headers.
// libheif and its decoder allocate from those, which need not agree with the size the file declares for the image,
// so a bound on memory has to check them too. Items whose data cannot be found are left out (libheif refuses them);
// raises PictureError for a damaged item table.
std::vector<HeifCanvas> HeifCanvases(std::span<const std::uint8_t> file);
