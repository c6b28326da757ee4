#include "FuzzSupport.h"
#include "JpegDecoder.h"
#include "PictureChecks.h"
#include "PictureFile.h"

namespace {

// The magnifier shows the file's own pixels: a part that was entered part-way down, where the reduced copy's decode
// recorded the state of the Huffman decoder, equals the same part decoded from the top.
void CheckSpot(PixelSource& held, const QByteArray& file, const QRect& spot) {
    const QImage shown = held.Pixels(spot);
    CheckDecoded(shown);
    QImage fromTop;
    try {
        fromTop = DecodeJpegPart(file, 1, spot, FuzzMemoryLimit);
    } catch (const PictureError&) {
        return;
    }
    FuzzCheck(shown == fromTop, "a part entered part-way down equals the same part decoded from the top");
}

} // namespace

void FuzzJpeg(FuzzInput input) {
    const QByteArray file = Bytes(input);
    try {
        const LoadedPicture picture = DecodeJpeg(file, FuzzMemoryLimit);
        if (!picture.Held) return CheckDecoded(picture.Image);
        const QRect whole(QPoint(0, 0), picture.Size());
        CheckDecoded(picture.Held->Reduced(whole, QSize(1, 1)).Image);
        const QSize spot(64, 64);
        for (const QPoint& corner : {QPoint(0, 0), whole.center(), whole.bottomRight() - QPoint(63, 63)})
            CheckSpot(*picture.Held, file, QRect(corner, spot).intersected(whole));
    } catch (const PictureError&) {
    }
}
