#include "Picture.h"

#include "Failure.h"

#include <QRgb>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The largest side that cairo's image surfaces and Qt's raster engine draw.
constexpr double MaxSide = 32767;
constexpr double BytesPerPixel = 4;

// The memory file's pixels, once mapped.
uchar* SharedPixels = nullptr;

} // namespace

QSize PictureSize(double width, double height, std::int64_t memoryLimit) {
    const double w = std::round(width);
    const double h = std::round(height);
    if (!(w >= 1 && h >= 1)) ThrowDamaged("the picture is smaller than a pixel");
    if (w > MaxSide || h > MaxSide)
        throw MetafileFailure(MetafileProtocol::TooLarge, "the picture is too wide or tall");
    if (w * h * BytesPerPixel > static_cast<double>(memoryLimit))
        throw MetafileFailure(MetafileProtocol::TooLarge, "the picture exceeds the memory limit");
    return {static_cast<int>(w), static_cast<int>(h)};
}

QImage WhitePicture(QSize size, QImage::Format format) {
    using namespace MetafileProtocol;
    const auto bytesPerLine = static_cast<qsizetype>(size.width()) * 4;
    const auto fileSize = static_cast<off_t>(PixelsOffset + static_cast<std::size_t>(bytesPerLine) * size.height());
    // Reserved whole now: memory that runs out while drawing would stop the helper with a bus error.
    if (::fallocate(PictureDescriptor, 0, 0, fileSize) != 0)
        throw MetafileFailure(TooLarge, "not enough memory for the picture");
    void* file =
        ::mmap(nullptr, static_cast<std::size_t>(fileSize), PROT_READ | PROT_WRITE, MAP_SHARED, PictureDescriptor, 0);
    if (file == MAP_FAILED) throw MetafileFailure(TooLarge, "not enough memory for the picture");
    const PictureHeader header{Magic, static_cast<std::uint32_t>(size.width()),
                               static_cast<std::uint32_t>(size.height())};
    std::memcpy(file, &header, sizeof header);
    SharedPixels = static_cast<uchar*>(file) + PixelsOffset;
    QImage picture(SharedPixels, size.width(), size.height(), bytesPerLine, format);
    picture.fill(Qt::white);
    return picture;
}

void FinishPicture(QImage& picture) {
    // A copy of the picture would never reach the program.
    if (picture.constBits() != SharedPixels) throw std::logic_error("the picture left the shared memory");
    for (int y = 0; y < picture.height(); ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            pixels[x] |= 0xff000000u;
    }
}
