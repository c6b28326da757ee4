/*
 * Decodes the input as ICO; PictureError passes, and any decoded picture gets CheckDecoded.
 */
#include "FuzzSupport.h"
#include "IcoDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzIco(FuzzInput input) {
    try {
        CheckDecoded(DecodeIco(Bytes(input), FuzzMemoryLimit));
    } catch (const PictureError&) {
    }
}
