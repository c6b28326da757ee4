/*
 * Decodes the input as a BMP; refusals pass, and decoded pictures must pass CheckDecoded.
 */
#include "BmpDecoder.h"
#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzBmp(FuzzInput input) {
    try {
        CheckDecoded(DecodeBmp(Bytes(input), FuzzMemoryLimit));
    } catch (const PictureError&) {
    }
}
