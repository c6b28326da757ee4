#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The picture sizes that the parameter sets of a coded image of a HEIF file declare: its decoder allocates pictures
// of those sizes, whatever size the file says the image has.
struct CodedSize {
    std::int64_t Width;
    std::int64_t Height;
};

// Of an HEVC image: the sequence parameter sets among the NAL units of its hvcC configuration, then among those of
// its data (each behind a 4-byte length). Raises PictureError for a configuration whose structure is cut short;
// parameter sets that are themselves cut short are left out (the decoder refuses them).
std::vector<CodedSize> HevcCodedSizes(std::span<const std::uint8_t> configuration, std::span<const std::uint8_t> data);

// Of an AV1 image: the largest frame of each sequence header among the OBUs of its av1C configuration, then among
// those of its data. Sequence headers cut short are left out.
std::vector<CodedSize> Av1CodedSizes(std::span<const std::uint8_t> configuration, std::span<const std::uint8_t> data);
