#include "JpegLib.h"

namespace {

// libjpeg's default error_exit ends the process; this one jumps back to the call that set Jump instead.
[[noreturn]] void FailJpeg(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->Message);
    std::longjmp(errors->Jump, 1);
}

void OnJpegMessage(j_common_ptr info, int level) {
    if (level >= 0) return; // trace messages
    ++info->err->num_warnings;
    if (MeansDamagedPixels(info->err->msg_code)) FailJpeg(info);
}

} // namespace

// Warnings that mean the entropy-coded data was cut or corrupt. Others leave the pixels intact and are ignored: stray
// bytes between segments (common in camera files), an unknown JFIF version or Adobe transform code, a bad ICC profile.
bool MeansDamagedPixels(int code) {
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_BOGUS_PROGRESSION:
        return true;
    default:
        return false;
    }
}

void RouteJpegErrors(jpeg_common_struct& info, JpegErrors& errors) {
    info.err = jpeg_std_error(&errors.Manager);
    errors.Manager.error_exit = FailJpeg;
    errors.Manager.emit_message = OnJpegMessage;
}

QSize JpegMcuSize(const jpeg_decompress_struct& info, int denominator) {
    return QSize(info.max_h_samp_factor * DCTSIZE / denominator, info.max_v_samp_factor * DCTSIZE / denominator);
}

void SkipJpegInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* manager = info->src;
    while (count > static_cast<long>(manager->bytes_in_buffer)) {
        count -= static_cast<long>(manager->bytes_in_buffer);
        manager->fill_input_buffer(info);
    }
    manager->next_input_byte += count;
    manager->bytes_in_buffer -= static_cast<std::size_t>(count);
}

QSize JpegScanMcuSize(const jpeg_decompress_struct& info) {
    return info.comps_in_scan == 1 ? QSize(DCTSIZE, DCTSIZE) : JpegMcuSize(info);
}

namespace {

// Called under the caller's jump point.
void ReadHeader(JpegDecompressor* jpeg, std::int64_t memoryLimit) {
    jpeg->Info.mem->max_memory_to_use = static_cast<long>(memoryLimit);
    jpeg_save_markers(&jpeg->Info, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&jpeg->Info, TRUE);
}

} // namespace

bool ReadJpegHeader(JpegDecompressor* jpeg, const QByteArray* file, std::int64_t memoryLimit) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_create_decompress(&jpeg->Info);
    jpeg_mem_src(&jpeg->Info, reinterpret_cast<const unsigned char*>(file->constData()),
                 static_cast<unsigned long>(file->size()));
    ReadHeader(jpeg, memoryLimit);
    return true;
}

bool ReadJpegHeader(JpegDecompressor* jpeg, jpeg_source_mgr* source, std::int64_t memoryLimit) {
    if (setjmp(jpeg->Errors.Jump)) return false;
    jpeg_create_decompress(&jpeg->Info);
    jpeg->Info.src = source;
    ReadHeader(jpeg, memoryLimit);
    return true;
}
