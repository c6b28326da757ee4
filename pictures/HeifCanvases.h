#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct HeifCanvas {
    std::int64_t Width;
    std::int64_t Height;
};

// The canvases of the grids and overlays that decoding a HEIF file's primary image (and its alpha) builds, read from
// the items' own headers. libheif allocates each canvas from that header, which need not agree with the size the
// file declares for the image, so a bound on memory has to check these too. Items whose data cannot be found are
// left out (libheif refuses them); raises PictureError for a damaged item table.
std::vector<HeifCanvas> HeifDerivedCanvases(std::span<const std::uint8_t> file);
