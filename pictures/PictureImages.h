#pragma once

#include <QImage>
#include <cstdint>
#include <stdexcept>

// What every decoder shares, in this process and in the decoder program.

// Raised when a picture file cannot be loaded; the message says why (for tests and diagnostics only).
class PictureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a picture is loaded for. Shown in the window, a damaged file is refused at once and the first preview is
// ready; printed only (from the command line), a JPEG held as its file, or a PNG printed from its own compressed
// rows, is read no further than its header, and its data is first read, and found damaged, when it is printed.
enum class LoadFor { Showing, PrintingOnly };

// A new image of width x height pixels in the given 32-bit format. Raises PictureError for a size that is zero or
// negative or whose bitmap would exceed memoryLimit, checked before anything is allocated.
QImage NewPictureImage(std::int64_t width, std::int64_t height, QImage::Format format, std::int64_t memoryLimit);

// Where NewPictureImage takes an image's pixels from: new memory of the image's own, unless another allocator is set
// (the decoder program puts them straight into the memory file it answers with). It returns a null image when the
// memory is not there.
using PictureAllocator = QImage (*)(int width, int height, QImage::Format format);
void SetPictureAllocator(PictureAllocator allocator);

// Raises PictureError unless a width x height 32-bit bitmap is a valid size within memoryLimit.
void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t memoryLimit);

// Composites an ARGB32 image over white (the paper) and returns it as RGB32.
QImage FlattenOverWhite(QImage image);
