/*
 * Picks a loader from a table by the name's lower-case extension and passes it the path, page,
 * memory limit, stop token and purpose. JPEG, BMP, ICO and PDF are decoded in this process from
 * bytes that ReadPictureBytes reads within the limit; the other kinds go to the decoder program
 * through DecodeInDecoder. PNG may also keep its file beside the pixels, and SVG takes its true
 * size from its drawing. LoadPictureFile first refuses anything that is not a non-empty file, so
 * every loader sees at least one byte.
 */
#include "PictureFile.h"

#include "BmpDecoder.h"
#include "DecodedOnRequest.h"
#include "DecoderClient.h"
#include "HugePages.h"
#include "IcoDecoder.h"
#include "JpegDecoder.h"
#include "PngStream.h"
#include "pdf/PdfReader.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace {

// Used when sysconf cannot report the physical memory: 1 GiB.
constexpr std::int64_t FallbackMemoryLimit = std::int64_t{1} << 30;

using PictureLoader = LoadedPicture (*)(const QString& path, const PageChoice& page, std::int64_t memoryLimit,
                                        std::stop_token stop, LoadFor purpose);

// A format of our own code, decoded here from the file's bytes.
template <QImage (*Decode)(const QByteArray&, std::int64_t)>
LoadedPicture LoadDecoded(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token, LoadFor) {
    // Only the image is filled in; no file is kept beside it for copying when printed.
    return {Decode(ReadPictureBytes(path, memoryLimit), memoryLimit), {}};
}

LoadedPicture LoadJpeg(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token,
                       LoadFor purpose) {
    return DecodeJpeg(ReadPictureBytes(path, memoryLimit), memoryLimit, purpose);
}

// A format whose third-party decoder reads hostile data: read by the decoder program, whose fault ends only itself.
template <DecoderKind Kind>
LoadedPicture LoadInDecoder(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token stop,
                            LoadFor) {
    return DecodeInDecoder(path, Kind, memoryLimit, std::move(stop));
}

// Printed from the file's own compressed rows where they are the pixels and memory holds the file beside them; the
// command line, printing only, then never decodes them unless the assembly map asks for them.
LoadedPicture LoadPng(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token stop,
                      LoadFor purpose) {
    QByteArray file = ReadPictureBytes(path, memoryLimit);
    const std::optional<PngSamples> samples = CopyablePngSamples(file);
    // A PNG whose rows cannot be copied is decoded like any other kind, and its file is not kept.
    if (!samples) return DecodeInDecoder(path, DecoderKind::Png, memoryLimit, std::move(stop));
    LoadedPicture picture;
    // Printing only: the size is checked now, but the decode is deferred until the pixels are
    // asked for, and it runs without the caller's stop token.
    if (purpose == LoadFor::PrintingOnly) {
        CheckPictureSize(samples->Width, samples->Height, memoryLimit);
        picture.Held = std::make_shared<DecodedOnRequest>(QSize(samples->Width, samples->Height), [path, memoryLimit] {
            return DecodeInDecoder(path, DecoderKind::Png, memoryLimit, {}).Image;
        });
    } else {
        picture = DecodeInDecoder(path, DecoderKind::Png, memoryLimit, std::move(stop));
        // The file is kept only when image and file fit in the limit together. With a 100 MB limit
        // and a 30 MB file, an 80 MB image exceeds the 70 MB left, so the picture comes back
        // without PngFile.
        if (picture.Image.sizeInBytes() > memoryLimit - file.size()) return picture;
    }
    picture.PngFile = std::move(file);
    return picture;
}

// Drawn to the physical size its author gave it.
LoadedPicture LoadSvg(const QString& path, const PageChoice&, std::int64_t memoryLimit, std::stop_token stop, LoadFor) {
    LoadedPicture picture = DecodeInDecoder(path, DecoderKind::Svg, memoryLimit, std::move(stop));
    // An SVG answer must carry a drawing, since its physical size is read from the drawing's page
    // size.
    if (!picture.Drawing) throw PictureError("the decoder sent no drawing");
    picture.TrueSize = picture.Drawing->PageSize;
    return picture;
}

LoadedPicture LoadPdf(const QString& path, const PageChoice& page, std::int64_t memoryLimit, std::stop_token, LoadFor) {
    return LoadPdfPage(ReadPictureBytes(path, memoryLimit), page, memoryLimit);
}

struct PictureKind {
    QLatin1StringView Extension; // in lower case
    PictureLoader Load;
};

// The extensions are distinct, so each maps to one loader. Spellings of one format (jpg/jpeg,
// tif/tiff, heic/heif) share a loader.
constexpr PictureKind PictureKinds[] = {
    {QLatin1StringView("jpg"), LoadJpeg},
    {QLatin1StringView("jpeg"), LoadJpeg},
    {QLatin1StringView("bmp"), LoadDecoded<DecodeBmp>},
    {QLatin1StringView("ico"), LoadDecoded<DecodeIco>},
    {QLatin1StringView("emf"), LoadInDecoder<DecoderKind::Emf>},
    {QLatin1StringView("wmf"), LoadInDecoder<DecoderKind::Wmf>},
    {QLatin1StringView("png"), LoadPng},
    {QLatin1StringView("gif"), LoadInDecoder<DecoderKind::Gif>},
    {QLatin1StringView("tif"), LoadInDecoder<DecoderKind::Tiff>},
    {QLatin1StringView("tiff"), LoadInDecoder<DecoderKind::Tiff>},
    {QLatin1StringView("webp"), LoadInDecoder<DecoderKind::Webp>},
    {QLatin1StringView("svg"), LoadSvg},
    {QLatin1StringView("heic"), LoadInDecoder<DecoderKind::Heif>},
    {QLatin1StringView("heif"), LoadInDecoder<DecoderKind::Heif>},
    {QLatin1StringView("pdf"), LoadPdf},
};

const PictureKind* KindOf(const QString& path) {
    // The suffix is the text after the last dot: "scan.TIFF" gives "tiff", and a name without a
    // dot gives an empty suffix, which matches no entry.
    const QString extension = QFileInfo(path).suffix().toLower();
    for (const PictureKind& kind : PictureKinds)
        if (extension == kind.Extension) return &kind;
    return nullptr;
}

} // namespace

QByteArray ReadPictureBytes(const QString& path, std::int64_t memoryLimit) {
    QFile file(path);
    // Checked before opening, so an oversized file is refused before any memory is taken.
    if (file.size() > memoryLimit) throw PictureError("the file is larger than the memory limit");
    if (!file.open(QIODevice::ReadOnly)) throw PictureError("cannot open the file");
    QByteArray bytes(file.size(), Qt::Uninitialized);
    AdviseHugePages(bytes.data(), static_cast<std::size_t>(bytes.size()));
    const qint64 read = file.read(bytes.data(), bytes.size());
    if (read < 0) throw PictureError("cannot read the file");
    // A file that shrank since its size was read keeps only the bytes actually read.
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
    // sysconf returns -1 when it cannot answer.
    if (pages <= 0 || pageSize <= 0) return FallbackMemoryLimit;
    // For example, 4,194,304 pages of 4096 bytes (16 GiB) give a limit of 4 GiB.
    return std::int64_t{pages} * pageSize / 4;
}

LoadedPicture LoadPictureFile(const QString& path, std::int64_t memoryLimit, std::stop_token stop) {
    // The first page, with no password, loaded for showing.
    return LoadPictureFile(path, PageChoice{}, memoryLimit, std::move(stop));
}

LoadedPicture LoadPictureFile(const QString& path, const PageChoice& page, std::int64_t memoryLimit,
                              std::stop_token stop, LoadFor purpose) {
    const QFileInfo info(path);
    // Directories, missing paths and empty files are refused before any loader is chosen.
    if (!info.isFile()) throw PictureError("not a file");
    if (info.size() == 0) throw PictureError("the file is empty");
    const PictureKind* kind = KindOf(path);
    if (kind == nullptr) throw PictureError("unsupported file name extension");
    return kind->Load(path, page, memoryLimit, std::move(stop), purpose);
}
