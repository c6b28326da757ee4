#include "PictureFile.h"

#include "BmpDecoder.h"
#include "HeifDecoder.h"
#include "HugePages.h"
#include "IcoDecoder.h"
#include "JpegDecoder.h"
#include "MetafileLoader.h"
#include "QtImageDecoder.h"
#include "SvgDecoder.h"
#include "gif/GifDecoder.h"
#include "pdf/PdfReader.h"
#include "png/PngDecoder.h"
#include "tiff/TiffDecoder.h"

#include <QFile>
#include <QFileInfo>
#include <limits>
#include <unistd.h>

namespace {

constexpr std::int64_t BytesPerPixel = 4;
constexpr std::int64_t FallbackMemoryLimit = std::int64_t{1} << 30;

using PictureLoader = LoadedPicture (*)(const QString& path, const PageChoice& page, std::int64_t memoryLimit,
                                        std::stop_token stop);

// A format whose decoder reads the file's bytes.
template <QImage (*Decode)(const QByteArray&, std::int64_t)>
LoadedPicture LoadDecoded(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token) {
    return {Decode(ReadPictureBytes(path, memoryLimit), memoryLimit), {}};
}

LoadedPicture LoadJpeg(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token) {
    return DecodeJpeg(ReadPictureBytes(path, memoryLimit), memoryLimit);
}

LoadedPicture LoadEmf(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token) {
    return {LoadMetafile(path, MetafileKind::Emf, memoryLimit), {}};
}

LoadedPicture LoadWmf(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token) {
    return {LoadMetafile(path, MetafileKind::Wmf, memoryLimit), {}};
}

// Drawn at 96 pixels per inch of its own size.
LoadedPicture LoadSvg(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token) {
    LoadedPicture picture = RenderSvg(ReadPictureBytes(path, memoryLimit), path, memoryLimit);
    picture.TrueSize = picture.Drawing->PageSize;
    return picture;
}

LoadedPicture LoadPdf(const QString& path, const PageChoice& page, std::int64_t memoryLimit, std::stop_token) {
    return LoadPdfPage(ReadPictureBytes(path, memoryLimit), page, memoryLimit);
}

struct PictureKind {
    QLatin1StringView Extension; // in lower case
    PictureLoader Load;
};

constexpr PictureKind PictureKinds[] = {
    {QLatin1StringView("jpg"), LoadJpeg},
    {QLatin1StringView("jpeg"), LoadJpeg},
    {QLatin1StringView("bmp"), LoadDecoded<DecodeBmp>},
    {QLatin1StringView("ico"), LoadDecoded<DecodeIco>},
    {QLatin1StringView("emf"), LoadEmf},
    {QLatin1StringView("wmf"), LoadWmf},
    {QLatin1StringView("png"), LoadDecoded<DecodePng>},
    {QLatin1StringView("gif"), LoadDecoded<DecodeGif>},
    {QLatin1StringView("tif"), LoadDecoded<DecodeTiff>},
    {QLatin1StringView("tiff"), LoadDecoded<DecodeTiff>},
    {QLatin1StringView("webp"), LoadDecoded<DecodeWebp>},
    {QLatin1StringView("svg"), LoadSvg},
    {QLatin1StringView("heic"), LoadDecoded<DecodeHeif>},
    {QLatin1StringView("heif"), LoadDecoded<DecodeHeif>},
    {QLatin1StringView("pdf"), LoadPdf},
};

const PictureKind* KindOf(const QString& path) {
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const PictureKind& kind : PictureKinds)
        if (extension == kind.Extension) return &kind;
    return nullptr;
}

} // namespace

QByteArray ReadPictureBytes(const QString& path, std::int64_t memoryLimit) {
    QFile file(path);
    if (file.size() > memoryLimit) throw PictureError("the file is larger than the memory limit");
    if (!file.open(QIODevice::ReadOnly)) throw PictureError("cannot open the file");
    QByteArray bytes(file.size(), Qt::Uninitialized);
    AdviseHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0) throw PictureError("cannot read the file");
    bytes.truncate(read);
    bytes += file.readAll(); // what a file still being written gained meanwhile
    if (file.error() != QFileDevice::NoError) throw PictureError("cannot read the file");
    return bytes;
}

bool IsPictureFileName(const QString& path) {
    return KindOf(path) != nullptr;
}

std::int64_t PictureMemoryLimit() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return FallbackMemoryLimit;
    return std::int64_t{pages} * pageSize / 4;
}

void CheckPictureSize(std::int64_t width, std::int64_t height, std::int64_t memoryLimit) {
    if (width <= 0 || height <= 0) throw PictureError("the picture has no pixels");
    if (width > std::numeric_limits<int>::max() || height > std::numeric_limits<int>::max() ||
        width > memoryLimit / BytesPerPixel / height)
        throw PictureError("the picture is too large for the memory limit");
}

QImage NewPictureImage(std::int64_t width, std::int64_t height, QImage::Format format, std::int64_t memoryLimit) {
    CheckPictureSize(width, height, memoryLimit);
    QImage image(static_cast<int>(width), static_cast<int>(height), format);
    if (image.isNull()) throw PictureError("not enough memory for the picture");
    return image;
}

QImage FlattenOverWhite(QImage image) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            const int white = 255 * (255 - alpha);
            auto over = [&](int channel) { return (channel * alpha + white + 127) / 255; };
            row[x] = qRgb(over(qRed(row[x])), over(qGreen(row[x])), over(qBlue(row[x])));
        }
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

LoadedPicture LoadPictureFile(const QString& path, std::int64_t memoryLimit, std::stop_token stop) {
    return LoadPictureFile(path, PageChoice{}, memoryLimit, std::move(stop));
}

LoadedPicture LoadPictureFile(const QString& path, const PageChoice& page, std::int64_t memoryLimit,
                              std::stop_token stop) {
    const QFileInfo info(path);
    if (!info.isFile()) throw PictureError("not a file");
    if (info.size() == 0) throw PictureError("the file is empty");
    const PictureKind* kind = KindOf(path);
    if (kind == nullptr) throw PictureError("unsupported file name extension");
    return kind->Load(path, page, memoryLimit, std::move(stop));
}
