#include "JpegScanMap.h"

#include "JpegRestarts.h"
#include "PictureFile.h"

#include <string>

// libjpeg-turbo's internal interfaces: the MCU decoder that the map watches, and the IDCT it leaves out.
#include <jpegint.h>

namespace {

// The file's first bit that the decoder has not used: it has read the bytes before `read` and holds `unread` bits of
// them. A data byte 0xFF is stored followed by a 0x00, which carries no bits.
std::uint64_t FirstUnreadBit(const unsigned char* file, std::size_t read, int unread) {
    std::size_t at = read;
    int bits = unread;
    while (bits > 0 && at > 0) {
        at -= at >= 2 && file[at - 1] == 0x00 && file[at - 2] == 0xFF ? 2 : 1;
        bits -= 8;
    }
    return std::uint64_t{at} * 8 + static_cast<std::uint64_t>(-bits);
}

struct Mapping {
    const unsigned char* File = nullptr;
    std::vector<JpegMcuStart>* Starts = nullptr;
    boolean (*DecodeMcu)(j_decompress_ptr, JBLOCKROW*) = nullptr;
};

void Record(const jpeg_decompress_struct& info, const Mapping& mapping) {
    const JpegEntropyState state = EntropyStateOf(info);
    mapping.Starts->push_back(
        {FirstUnreadBit(mapping.File, static_cast<std::size_t>(info.src->next_input_byte - mapping.File),
                        state.BitCount),
         state.LastDc});
}

boolean RecordingDecodeMcu(j_decompress_ptr info, JBLOCKROW* blocks) {
    const auto& mapping = *static_cast<const Mapping*>(info->client_data);
    Record(*info, mapping);
    return mapping.DecodeMcu(info, blocks);
}

void SkipBlock(j_decompress_ptr, jpeg_component_info*, JCOEFPTR, JSAMPARRAY, JDIMENSION) {}

// Decodes every MCU of jpeg, its header read, without the IDCT, recording where each starts and where the last ends.
bool DecodeScan(JpegDecompressor* jpeg, Mapping* mapping) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_decompress_struct& info = jpeg->Info;
    info.raw_data_out = TRUE;
    info.client_data = mapping;
    jpeg_start_decompress(&info);
    for (int c = 0; c < info.num_components; ++c)
        info.idct->inverse_DCT[c] = SkipBlock;
    mapping->DecodeMcu = info.entropy->decode_mcu;
    info.entropy->decode_mcu = RecordingDecodeMcu;
    // The rows handed to libjpeg are never written: the IDCT that would write them is left out.
    static JSAMPLE nowhere[1];
    JSAMPROW rows[MAX_SAMP_FACTOR * DCTSIZE];
    for (JSAMPROW& row : rows)
        row = nowhere;
    JSAMPARRAY components[MAX_COMPONENTS];
    for (JSAMPARRAY& component : components)
        component = rows;
    const auto rowsPerCall = static_cast<JDIMENSION>(info.max_v_samp_factor * DCTSIZE);
    while (info.output_scanline < info.output_height)
        jpeg_read_raw_data(&info, components, rowsPerCall);
    Record(info, *mapping);
    return true;
}

} // namespace

bool CanMapJpegScan(const jpeg_decompress_struct& header) {
    return !header.progressive_mode && !header.arith_code && header.restart_interval == 0 &&
           header.comps_in_scan == header.num_components && header.data_precision == 8 && HuffmanStateReadable();
}

std::int64_t JpegScanMap::BytesFor(std::int64_t mcus) {
    return (mcus + 1) * static_cast<std::int64_t>(sizeof(JpegMcuStart));
}

JpegScanMap::JpegScanMap(const QByteArray& file, std::int64_t memoryLimit) {
    JpegDecompressor jpeg;
    if (!ReadJpegHeader(&jpeg, &file, memoryLimit)) throw PictureError(jpeg.Errors.Message);
    const jpeg_decompress_struct& info = jpeg.Info;
    // A one-component scan has MCUs of one block, whatever the sampling factors say.
    const bool interleaved = info.num_components > 1;
    PerRow = static_cast<int>(interleaved ? (info.image_width + JpegMcuSize(info).width() - 1) /
                                                static_cast<JDIMENSION>(JpegMcuSize(info).width())
                                          : info.comp_info[0].width_in_blocks);
    Rows = static_cast<int>(interleaved ? (info.image_height + JpegMcuSize(info).height() - 1) /
                                              static_cast<JDIMENSION>(JpegMcuSize(info).height())
                                        : info.comp_info[0].height_in_blocks);
    const std::int64_t mcus = std::int64_t{PerRow} * Rows;
    if (BytesFor(mcus) > memoryLimit)
        throw PictureError("not enough memory to print the picture: the map of its " + std::to_string(mcus) +
                           " MCUs exceeds the " + std::to_string(memoryLimit >> 20) + " MB allowed");
    Starts.reserve(static_cast<std::size_t>(mcus + 1));
    Mapping mapping{reinterpret_cast<const unsigned char*>(file.constData()), &Starts};
    if (!DecodeScan(&jpeg, &mapping)) throw PictureError(jpeg.Errors.Message);
    if (static_cast<std::int64_t>(Starts.size()) != mcus + 1)
        throw PictureError("the picture's data holds another number of MCUs than its size needs");
}
