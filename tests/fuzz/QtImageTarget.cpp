#include "FuzzSupport.h"
#include "PictureChecks.h"
#include "PictureFile.h"
#include "QtImageDecoder.h"

// The input through Qt's reader of each format the program reads with Qt.
void FuzzQtImage(FuzzInput input) {
    const QByteArray bytes = Bytes(input);
    for (QtImageFormat format : {QtImageFormat::Png, QtImageFormat::Gif, QtImageFormat::Tiff, QtImageFormat::WebP}) {
        try {
            CheckDecoded(DecodeWithQt(bytes, format, FuzzMemoryLimit));
        } catch (const PictureError&) {
        }
    }
}
