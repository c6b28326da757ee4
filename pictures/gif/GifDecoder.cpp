/*
 * Decodes a GIF held in memory through giflib's read callback, then walks its records in file
 * order. Extensions set the graphics control that governs the next image block, and image blocks
 * are drawn onto one canvas until a block with a delay ends the first frame. Every later block is
 * still decoded and its colour indices checked, so a damaged or cut file is refused wherever the
 * damage lies. The canvas is whitened first only when the first block would not cover all of it.
 */
#include "GifDecoder.h"

#include "PictureImages.h"

#include <QByteArrayView>
#include <QPainter>
#include <cstring>
#include <gif_lib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct GifSource {
    QByteArrayView Bytes;
    qsizetype Position = 0;
};

// Giflib's read callback hands out at most size bytes from Position and returns how many it gave.
// Near the file's end it returns fewer, and 0 once every byte is read.
int ReadSource(GifFileType* gif, GifByteType* buffer, int size) {
    auto& source = *static_cast<GifSource*>(gif->UserData);
    const auto count = static_cast<int>(std::min<qsizetype>(size, source.Bytes.size() - source.Position));
    std::memcpy(buffer, source.Bytes.data() + source.Position, static_cast<std::size_t>(count));
    source.Position += count;
    return count;
}

struct CloseGif {
    void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
};
using OpenGif = std::unique_ptr<GifFileType, CloseGif>;

// The message is what alone when GifErrorString gives null for the code; otherwise giflib's text
// follows after a colon.
[[noreturn]] void Fail(const char* what, int giflibError) {
    const char* reason = GifErrorString(giflibError);
    throw PictureError(std::string(what) + (reason ? std::string(": ") + reason : std::string()));
}

// The rows of an image block in the order the file stores them.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y)
            rows.push_back(y);
        return rows;
    }
    // Example: a height of 10 gives rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    constexpr int Starts[] = {0, 4, 2, 1};
    constexpr int Steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int y = Starts[pass]; y < height; y += Steps[pass])
            rows.push_back(y);
    return rows;
}

// The canvas of the first frame, built block by block.
class FirstFrame {
public:
    // The canvas has the logical screen's size, which DecodeGif has already checked against
    // memoryLimit.
    FirstFrame(GifFileType* gif, std::int64_t memoryLimit)
        : Gif(gif), Canvas(NewPictureImage(gif->SWidth, gif->SHeight, QImage::Format_RGB32, memoryLimit)) {}

    // Reads the whole file: the blocks of the first frame drawn, those after it decoded only to prove them whole.
    QImage Read() {
        for (;;) {
            GifRecordType record = UNDEFINED_RECORD_TYPE;
            if (DGifGetRecordType(Gif, &record) == GIF_ERROR) Fail("damaged GIF file", Gif->Error);
            switch (record) {
            case IMAGE_DESC_RECORD_TYPE:
                ReadImage();
                break;
            case EXTENSION_RECORD_TYPE:
                ReadExtension();
                break;
            case TERMINATE_RECORD_TYPE:
                // A file that ends before any image block is refused rather than returned as a
                // blank canvas.
                if (!HasImage) throw PictureError("the GIF file holds no picture");
                return Canvas;
            default:
                throw PictureError("damaged GIF file");
            }
        }
    }

private:
    void ReadExtension() {
        int code = 0;
        GifByteType* data = nullptr;
        if (DGifGetExtension(Gif, &code, &data) == GIF_ERROR) Fail("damaged GIF extension", Gif->Error);
        // data[0] is the sub-block's length and the bytes after it its content. The remaining
        // sub-blocks are then read until giflib gives null, leaving the reader at the next record.
        if (code == GRAPHICS_EXT_FUNC_CODE && data != nullptr &&
            DGifExtensionToGCB(data[0], data + 1, &Control) == GIF_ERROR)
            throw PictureError("damaged GIF graphics control");
        while (data != nullptr)
            if (DGifGetExtensionNext(Gif, &data) == GIF_ERROR) Fail("damaged GIF extension", Gif->Error);
    }

    void ReadImage() {
        if (DGifGetImageDesc(Gif) == GIF_ERROR) Fail("damaged GIF image", Gif->Error);
        const GifImageDesc& desc = Gif->Image;
        const ColorMapObject* colours = desc.ColorMap ? desc.ColorMap : Gif->SColorMap;
        if (colours == nullptr) throw PictureError("a GIF image without a colour table");
        // The block's rectangle is intersected with the canvas, so a block lying partly outside
        // draws only its inside part.
        const QRect area = QRect(desc.Left, desc.Top, desc.Width, desc.Height) & Canvas.rect();
        if (!HasImage) WhitenUnlessCovered(area);
        HasImage = true;
        // Only a block of the first frame that is disposed to previous needs the pixels under it
        // saved, for EndBlock to put back.
        const QImage before = FrameShown || Control.DisposalMode != DISPOSE_PREVIOUS ? QImage() : Canvas.copy(area);

        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        for (const int row : RowOrder(desc.Height, desc.Interlace)) {
            if (DGifGetLine(Gif, line.data(), desc.Width) == GIF_ERROR) Fail("damaged GIF pixels", Gif->Error);
            // Every row is checked, even after the frame is shown, so an index past the colour
            // table refuses the file instead of reading beyond Colors.
            for (const GifPixelType index : line)
                if (index >= colours->ColorCount) throw PictureError("a GIF pixel outside its colour table");
            const int y = desc.Top + row;
            if (FrameShown || y < area.top() || y > area.bottom()) continue;
            auto* pixels = reinterpret_cast<QRgb*>(Canvas.scanLine(y));
            for (int x = area.left(); x <= area.right(); ++x) {
                // line holds the block's row from its own left edge, so canvas column x lies at x
                // - desc.Left.
                const GifPixelType index = line[static_cast<std::size_t>(x - desc.Left)];
                if (index == Control.TransparentColor) continue;
                const GifColorType& colour = colours->Colors[index];
                pixels[x] = qRgb(colour.Red, colour.Green, colour.Blue);
            }
        }
        if (!FrameShown) EndBlock(area, before);
        // A graphics control applies only to the block that follows it. Later blocks without one
        // get no transparency, no delay and no disposal.
        Control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }

    // The canvas starts white, unless the first block paints every pixel of it and is kept: then nothing of the
    // white would be seen, and the bitmap is written once.
    void WhitenUnlessCovered(const QRect& area) {
        // Example: a first block of the canvas's full size, with no transparent colour and
        // disposal other than previous, skips the fill.
        if (area != Canvas.rect() || Control.TransparentColor != NO_TRANSPARENT_COLOR ||
            Control.DisposalMode == DISPOSE_PREVIOUS)
            Canvas.fill(Qt::white);
    }

    // A block shown for a while is the end of the first frame; one shown for no time is disposed of before the next.
    void EndBlock(const QRect& area, const QImage& before) {
        // A block with a delay stays as drawn, and its disposal is never applied. FrameShown then
        // stops all later drawing.
        if (Control.DelayTime > 0) {
            FrameShown = true;
            return;
        }
        if (Control.DisposalMode == DISPOSE_BACKGROUND) {
            QPainter(&Canvas).fillRect(area, Qt::white);
        } else if (Control.DisposalMode == DISPOSE_PREVIOUS) {
            QPainter(&Canvas).drawImage(area.topLeft(), before);
        }
    }

    GifFileType* Gif;
    QImage Canvas;
    GraphicsControlBlock Control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    bool HasImage = false;
    // Once set, ReadImage only decodes and checks later blocks.
    bool FrameShown = false;
};

} // namespace

QImage DecodeGif(const QByteArray& file, std::int64_t memoryLimit) {
    GifSource source{file, 0};
    int error = 0;
    const OpenGif gif(DGifOpen(&source, ReadSource, &error));
    if (!gif) Fail("cannot read the GIF header", error);
    // An oversize canvas is refused here, before FirstFrame allocates it.
    CheckPictureSize(gif->SWidth, gif->SHeight, memoryLimit);
    return FirstFrame(gif.get(), memoryLimit).Read();
}
