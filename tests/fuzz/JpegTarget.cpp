#include "FuzzSupport.h"
#include "JpegDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzJpeg(FuzzInput input) {
    try {
        CheckDecoded(DecodeJpeg(Bytes(input), FuzzMemoryLimit).Image);
    } catch (const PictureError&) {
    }
}
