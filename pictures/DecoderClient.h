#pragma once

#include "PictureFile.h"
#include "decoder/Protocol.h"

#include <QString>
#include <cstdint>
#include <stop_token>

// Decodes a picture file of the given kind in the decoder program, a separate process under limits of memory and
// time, so that a fault of a third-party decoder (an abort, a crash, a runaway allocation) ends only that process:
// into a 32-bit image (white where it is transparent or draws nothing) and, for an SVG or a metafile, its drawing
// as a PDF page of the same area. Its fault, timeout or refusal, a picture whose bitmap or drawing would exceed
// memoryLimit, and a stop request, which ends the decoder at once ("cancelled"), raise PictureError.
LoadedPicture DecodeInDecoder(const QString& path, DecoderKind kind, std::int64_t memoryLimit,
                              std::stop_token stop = {});
