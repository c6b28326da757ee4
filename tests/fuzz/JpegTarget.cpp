#include "FuzzSupport.h"
#include "JpegDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzJpeg(FuzzInput input) {
    try {
        const LoadedPicture picture = DecodeJpeg(Bytes(input), FuzzMemoryLimit);
        if (!picture.Held) return CheckDecoded(picture.Image);
        // A held picture decodes its parts on request; those further down enter the file where the reduced copy's
        // decode recorded the state of the Huffman decoder.
        const QRect whole(QPoint(0, 0), picture.Size());
        CheckDecoded(picture.Held->Reduced(whole, QSize(1, 1)).Image);
        const QSize spot(64, 64);
        for (const QPoint& corner : {QPoint(0, 0), whole.center(), whole.bottomRight() - QPoint(63, 63)})
            CheckDecoded(picture.Held->Pixels(QRect(corner, spot).intersected(whole)));
    } catch (const PictureError&) {
    }
}
