#pragma once

// libjpeg with errors that come back to the caller instead of ending the process. For the JPEG decoder, the
// encoder and the block copier only.

#include <QByteArray>
#include <QSize>
#include <QtGlobal>
#include <csetjmp>
#include <cstdint>
#include <cstdio>

// jpeglib.h first: jerror.h lists some messages only when jpeglib.h's configuration enables them.
#include <jpeglib.h>

#include <jerror.h>

struct JpegErrors {
    jpeg_error_mgr Manager; // first: libjpeg hands back a pointer to it
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Whether a libjpeg warning means that the entropy-coded data was cut or corrupt, so that pixels were guessed.
bool MeansDamagedPixels(int code);

// Points info at errors, so that any libjpeg failure jumps back to errors.Jump with the message in errors.Message.
// Warnings that mean damaged entropy-coded data fail too.
void RouteJpegErrors(jpeg_common_struct& info, JpegErrors& errors);

// A libjpeg decompressor or compressor whose failures come back to the caller; destroyed with it.
template <typename LibjpegStruct> class JpegObject {
public:
    JpegObject() { RouteJpegErrors(reinterpret_cast<jpeg_common_struct&>(Info), Errors); }
    JpegObject(const JpegObject&) = delete;
    JpegObject& operator=(const JpegObject&) = delete;
    ~JpegObject() { jpeg_destroy(reinterpret_cast<j_common_ptr>(&Info)); }

    LibjpegStruct Info{};
    JpegErrors Errors{};
};

using JpegDecompressor = JpegObject<jpeg_decompress_struct>;
using JpegCompressor = JpegObject<jpeg_compress_struct>;

// RGB32 pixels in memory order, so that libjpeg reads and writes them straight from and into a QImage.
constexpr J_COLOR_SPACE JpegRgb32Space = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? JCS_EXT_BGRX : JCS_EXT_XRGB;

// The pixels of libjpeg's MCU where a scan holds every component (its iMCU): the largest sampling factors in
// blocks, at the output scale 1 / denominator. libjpeg decodes and crops in these units.
QSize JpegMcuSize(const jpeg_decompress_struct& info, int denominator = 1);
// The pixels of one MCU of the scan of a file of one scan, which restart intervals and MCU rows count: a scan of one
// component has MCUs of one block, whatever its sampling factors say.
QSize JpegScanMcuSize(const jpeg_decompress_struct& info);

// Skips count bytes of a source that hands its input over in pieces through its fill_input_buffer, as libjpeg's
// skip_input_data must.
void SkipJpegInput(j_decompress_ptr info, long count);

// The functions that call libjpeg run it under a jump point and return false when it failed. They hold no object
// with a destructor (longjmp would skip it); what must be destroyed lives in the caller.

// Reads the header of file (kept alive by the caller), saving its APP1 segments. libjpeg's own buffers are bounded
// by memoryLimit (a progressive file keeps all its coefficients).
bool ReadJpegHeader(JpegDecompressor* jpeg, const QByteArray* file, std::int64_t memoryLimit);
// The same from source, which the caller keeps alive until jpeg ends.
bool ReadJpegHeader(JpegDecompressor* jpeg, jpeg_source_mgr* source, std::int64_t memoryLimit);
