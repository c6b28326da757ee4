#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"
#include "QtImageDecoder.h"
#include "gif/GifDecoder.h"
#include "png/PngDecoder.h"
#include "tiff/TiffDecoder.h"

// The input through each raster reader that decodes a whole file in memory: libpng, Qt's WebP reader, libtiff and
// giflib.
void FuzzQtImage(FuzzInput input) {
    const QByteArray bytes = Bytes(input);
    for (auto decode : {DecodePng, DecodeWebp, DecodeTiff, DecodeGif}) {
        try {
            CheckDecoded(decode(bytes, FuzzMemoryLimit));
        } catch (const PictureError&) {
        }
    }
}
