/*
 * Decodes the input as HEIF within FuzzMemoryLimit; PictureError passes, and decoded pictures are
 * checked.
 */
#include "FuzzSupport.h"
#include "HeifDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzHeif(FuzzInput input) {
    try {
        CheckDecoded(DecodeHeif(Bytes(input), FuzzMemoryLimit));
    } catch (const PictureError&) {
    }
}
