#include "FuzzSupport.h"
#include "JpegDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

void FuzzJpeg(FuzzInput input) {
    try {
        const LoadedPicture picture = DecodeJpeg(Bytes(input), FuzzMemoryLimit);
        if (!picture.Held) return CheckDecoded(picture.Image);
        // A held picture decodes its parts on request.
        const QRect whole(QPoint(0, 0), picture.Size());
        CheckDecoded(picture.Held->Reduced(whole, QSize(1, 1)).Image);
        CheckDecoded(picture.Held->Pixels(whole.intersected(QRect(0, 0, 64, 64))));
    } catch (const PictureError&) {
    }
}
