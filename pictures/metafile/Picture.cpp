#include "Picture.h"

#include "Failure.h"

#include <QRgb>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The largest side that cairo's image surfaces and Qt's raster engine draw.
constexpr double MaxSide = 32767;
constexpr double BytesPerPixel = 4;

void WriteAll(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) throw std::runtime_error("cannot write the picture");
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
}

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
    QImage picture(size, format);
    if (picture.isNull()) throw MetafileFailure(MetafileProtocol::TooLarge, "not enough memory for the picture");
    picture.fill(Qt::white);
    return picture;
}

void WritePicture(const QImage& picture) {
    const MetafileProtocol::PictureHeader header{MetafileProtocol::Magic, static_cast<std::uint32_t>(picture.width()),
                                                 static_cast<std::uint32_t>(picture.height())};
    WriteAll(&header, sizeof header);
    // Raster operations may leave the alpha byte of a 32-bit pixel anything; the protocol promises opaque pixels.
    std::vector<QRgb> row(static_cast<std::size_t>(picture.width()));
    for (int y = 0; y < picture.height(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (std::size_t x = 0; x < row.size(); ++x)
            row[x] = pixels[x] | 0xff000000u;
        WriteAll(row.data(), row.size() * sizeof(QRgb));
    }
}
