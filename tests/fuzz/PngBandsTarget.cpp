#include "FuzzSupport.h"
#include "PictureImages.h"
#include "PngBands.h"
#include "PngFiles.h"
#include "png/PngDecoder.h"

// A PNG file printed from its own compressed rows: where libpng decodes the file too, every band decodes to the
// same rows.
void FuzzPngBands(FuzzInput input) {
    const QByteArray file = Bytes(input);
    try {
        PngBands bands(file, FuzzMemoryLimit);
        QImage whole;
        try {
            whole = DecodePng(file, FuzzMemoryLimit);
        } catch (const PictureError&) {
        }
        const QSize size = bands.Size();
        const int channels = CopyablePngSamples(file)->Channels; // a file PngBands took has them
        const int h = size.height();
        for (const auto& [first, count] : {std::pair{0, h}, {h / 2, h - h / 2}, {h / 3, 1}}) {
            const QByteArray band = bands.Band(first, count);
            if (whole.isNull()) continue;
            const QImage rows = DecodePng(PngOfRows(size.width(), count, channels, band), FuzzMemoryLimit);
            FuzzCheck(rows == whole.copy(0, first, size.width(), count), "a band decodes to the file's rows");
        }
    } catch (const PictureError&) {
    }
}
