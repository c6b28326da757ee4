#pragma once

// libjpeg with errors that come back to the caller instead of ending the process. For the JPEG decoder and the
// block copier only.

#include <QByteArray>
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

// Points info at errors, so that any libjpeg failure jumps back to errors.Jump with the message in errors.Message.
// Warnings that mean damaged entropy-coded data fail too.
void RouteJpegErrors(jpeg_common_struct& info, JpegErrors& errors);

class JpegDecompressor {
public:
    JpegDecompressor() { RouteJpegErrors(reinterpret_cast<jpeg_common_struct&>(Info), Errors); }
    JpegDecompressor(const JpegDecompressor&) = delete;
    JpegDecompressor& operator=(const JpegDecompressor&) = delete;
    ~JpegDecompressor() { jpeg_destroy_decompress(&Info); }

    jpeg_decompress_struct Info{};
    JpegErrors Errors{};
};

class JpegCompressor {
public:
    JpegCompressor() { RouteJpegErrors(reinterpret_cast<jpeg_common_struct&>(Info), Errors); }
    JpegCompressor(const JpegCompressor&) = delete;
    JpegCompressor& operator=(const JpegCompressor&) = delete;
    ~JpegCompressor() { jpeg_destroy_compress(&Info); }

    jpeg_compress_struct Info{};
    JpegErrors Errors{};
};

// The functions that call libjpeg run it under a jump point and return false when it failed. They hold no object
// with a destructor (longjmp would skip it); what must be destroyed lives in the caller.

// Reads the header of file (kept alive by the caller), saving its APP1 segments. libjpeg's own buffers are bounded
// by memoryLimit (a progressive file keeps all its coefficients).
bool ReadJpegHeader(JpegDecompressor* jpeg, const QByteArray* file, std::int64_t memoryLimit);
