#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"
#include "QtImageDecoder.h"
#include "gif/GifDecoder.h"
#include "tiff/TiffDecoder.h"

// The input through each raster reader that decodes a whole file in memory: Qt's readers, libtiff and giflib.
void FuzzQtImage(FuzzInput input) {
    const QByteArray bytes = Bytes(input);
    for (QtImageFormat format : {QtImageFormat::Png, QtImageFormat::WebP}) {
        try {
            CheckDecoded(DecodeWithQt(bytes, format, FuzzMemoryLimit));
        } catch (const PictureError&) {
        }
    }
    for (auto decode : {DecodeTiff, DecodeGif}) {
        try {
            CheckDecoded(decode(bytes, FuzzMemoryLimit));
        } catch (const PictureError&) {
        }
    }
}
