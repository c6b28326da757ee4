#pragma once

#include "JpegRestarts.h"
#include "PictureImages.h"
#include "PixelSource.h"
#include "ScaledPart.h"

#include <QByteArray>
#include <cstdint>

// A JPEG file shown as stored, held as its bytes instead of its decoded pixels. A reduced copy made at load by
// libjpeg's DCT scaling serves the preview; other pixels are decoded for the part asked only, at the coarsest DCT
// scale that gives enough of them, and the last part of each kind is kept for the next request.
class HeldJpeg : public PixelSource {
public:
    // The least size of the reduced copy, where the picture has that many pixels: the preview is 210 pixels wide
    // and about 300 high on the usual papers, either way round.
    static constexpr int PreviewSide = 300;

    // Reads file, 8-bit YCbCr or grey samples as CanCopyJpegBlocks accepts in a single scan, and makes the reduced
    // copy, or, loaded for printing only, leaves it until pixels are asked for. Raises PictureError when the file does
    // not decode whole or when the file, the reduced copy and libjpeg's buffers would exceed memoryLimit, which also
    // bounds what is held later.
    HeldJpeg(QByteArray file, std::int64_t memoryLimit, LoadFor purpose = LoadFor::Showing);

    QSize Size() const override { return PictureSize; }
    QImage Pixels(const QRect& area) override;
    ScaledPixels Reduced(const QRect& area, const QSize& least) override;

    // The bytes held: the file, the reduced copy and the parts kept.
    std::int64_t HeldBytes() const;
    // The scale of the reduced copy: 1 / ReducedDenominator().
    int ReducedDenominator() const { return CopyDenominator; }

private:
    using Part = ScaledPart;

    // kept, or, when it does not hold area at the scale 1 / denominator, kept replaced by a new part that holds
    // area and as much around it as grow (in pixels of the whole picture) adds on each side, or the whole rows of
    // that when asked, where memory allows; white where the file does not decode, nothing where memory does not
    // allow that.
    const Part& PartHolding(const QRect& area, int denominator, int grow, bool wholeRows, Part& kept);
    // Decodes the reduced copy at the scale 1 / CopyDenominator; raises PictureError as the constructor does.
    void MakeCopy();
    // The reduced copy, made now if the load left it; empty when the file does not decode or memory does not allow.
    const Part& ReducedCopy();
    // Makes the reduced copy anew at the finer scale 1 / denominator, when the file decodes and memory allows.
    void ReplaceCopy(int denominator);

    QByteArray File;
    std::int64_t MemoryLimit;
    QSize PictureSize;
    // So that a part far down is not decoded from the top.
    JpegRestartPoints Restarts;
    int CopyDenominator = 1;
    Part Copy;
    bool CopyRefused = false; // the file failed to decode when the copy was left to the first request
    Part KeptFull;
    Part KeptScaled;
};
