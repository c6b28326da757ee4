#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"
#include "QtImageDecoder.h"
#include "tiff/TiffDecoder.h"

// The input through each raster reader that decodes a whole file in memory: Qt's readers and libtiff.
void FuzzQtImage(FuzzInput input) {
    const QByteArray bytes = Bytes(input);
    for (QtImageFormat format : {QtImageFormat::Png, QtImageFormat::Gif, QtImageFormat::WebP}) {
        try {
            CheckDecoded(DecodeWithQt(bytes, format, FuzzMemoryLimit));
        } catch (const PictureError&) {
        }
    }
    try {
        CheckDecoded(DecodeTiff(bytes, FuzzMemoryLimit));
    } catch (const PictureError&) {
    }
}
