#include "EmfRenderer.h"
#include "Failure.h"
#include "GifDecoder.h"
#include "HeifDecoder.h"
#include "Picture.h"
#include "PictureImages.h"
#include "PngDecoder.h"
#include "Protocol.h"
#include "QtImageDecoder.h"
#include "SharedPicture.h"
#include "SvgDecoder.h"
#include "TiffDecoder.h"
#include "WmfRenderer.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// mozaikon-decoder: decodes one picture file for the program, which starts it for each file under limits of memory
// and time, so that a fault in a third-party decoder (an abort, a crash, a runaway allocation) cannot harm the
// program. Request and answer: see Protocol.h.

namespace {

// The whole file; one larger than the memory limit is refused before it is read.
QByteArray ReadWholeFile(const QString& path, std::int64_t memoryLimit) {
    QFile file(path);
    if (file.size() > memoryLimit) throw PictureError("the file is larger than the memory limit");
    if (!file.open(QIODevice::ReadOnly)) throw PictureError("cannot open the file");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) throw PictureError("cannot read the file");
    return bytes;
}

std::optional<DecoderKind> KindNamed(const char* name) {
    for (std::size_t i = 0; i < std::size(DecoderProtocol::KindNames); ++i)
        if (std::strcmp(name, DecoderProtocol::KindNames[i]) == 0) return static_cast<DecoderKind>(i);
    return std::nullopt;
}

// Draws a metafile straight into the memory file, its drawing beside it.
void DrawMetafile(DecoderKind kind, const QString& path, std::int64_t memoryLimit, char* programName) {
    // Fonts come through Qt; no display is needed. Qt sees only the program's name, never the file's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {programName, nullptr};
    QGuiApplication application(qtArgc, qtArgv);
    QByteArray file;
    try {
        file = ReadWholeFile(path, memoryLimit);
    } catch (const PictureError& error) {
        ThrowDamaged(error.what());
    }
    MetafileDrawing drawing = kind == DecoderKind::Emf ? RenderEmf(file, memoryLimit) : RenderWmf(file, memoryLimit);
    FinishPicture(drawing.Picture);
    HandOverDrawing(drawing.Pdf, drawing.PageSize);
}

// Decodes a raster or SVG file with its library into the memory file: straight where the decoder makes its picture
// with NewPictureImage, by a copy otherwise.
void DecodeRaster(DecoderKind kind, const QString& path, std::int64_t memoryLimit) {
    const QByteArray file = ReadWholeFile(path, memoryLimit);
    SetPictureAllocator(FirstImageShared);
    switch (kind) {
    case DecoderKind::Png:
        return HandOver(DecodePng(file, memoryLimit));
    case DecoderKind::Gif:
        return HandOver(DecodeGif(file, memoryLimit));
    case DecoderKind::Tiff:
        return HandOver(DecodeTiff(file, memoryLimit));
    case DecoderKind::Webp:
        return HandOver(DecodeWebp(file, memoryLimit));
    // The SVG's own path: it may draw files that lie in its folder or below.
    case DecoderKind::Svg: {
        const LoadedPicture svg = RenderSvg(file, path, memoryLimit);
        HandOver(svg.Image);
        return HandOverDrawing(svg.Drawing->Pdf, svg.Drawing->PageSize);
    }
    case DecoderKind::Heif:
        return HandOver(DecodeHeif(file, memoryLimit));
    case DecoderKind::Emf:
    case DecoderKind::Wmf:
        break;
    }
    std::terminate();
}

// Standard input to its end: the request, as long as a request can be.
std::string ReadRequest() {
    constexpr std::size_t MaxRequestBytes = 64 * 1024;
    std::string request;
    char buffer[4096];
    while (request.size() <= MaxRequestBytes) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0 && errno != EINTR) return {};
        if (got > 0) request.append(buffer, static_cast<std::size_t>(got));
    }
    return request;
}

// The fields of a request, each ended by a NUL byte; none when the last is not ended.
std::vector<std::string> RequestFields(const std::string& request) {
    std::vector<std::string> fields;
    for (std::size_t start = 0; start < request.size();) {
        const std::size_t end = request.find('\0', start);
        if (end == std::string::npos) return {};
        fields.push_back(request.substr(start, end - start));
        start = end + 1;
    }
    return fields;
}

int Refuse(DecoderProtocol::ExitCode code, const char* reason) {
    std::fprintf(stderr, "mozaikon-decoder: %s\n", reason);
    return code;
}

} // namespace

#ifdef MOZAIKON_ADDRESS_SANITIZER
// The leak check is for our code. Fontconfig, under librsvg's text, keeps its caches until the process ends;
// libxml2 leaves the value of an entity it was parsing when librsvg stops it (each one seen here).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libxml2.so\n";
}
#endif

int main(int argc, char** argv) {
    using namespace DecoderProtocol;
    if (argc != 1) return Refuse(BadArguments, "usage: mozaikon-decoder, with its request on standard input");
    const std::string request = ReadRequest();
    // Started ahead for a load that never came: the program has ended.
    if (request.empty()) return BadArguments;
    const std::vector<std::string> fields = RequestFields(request);
    if (fields.size() != 3) return Refuse(BadArguments, "bad request");
    const std::optional<DecoderKind> kind = KindNamed(fields[0].c_str());
    std::int64_t memoryLimit = 0;
    const char* limitEnd = fields[2].data() + fields[2].size();
    const auto [end, parseError] = std::from_chars(fields[2].data(), limitEnd, memoryLimit);
    if (!kind || parseError != std::errc() || end != limitEnd || memoryLimit <= 0)
        return Refuse(BadArguments, "bad request");
    struct stat pictureFile {};
    if (::fstat(PictureDescriptor, &pictureFile) != 0) return Refuse(BadArguments, "no memory file for the picture");

    const QString path = QFile::decodeName(QByteArray::fromStdString(fields[1]));
    try {
        if (*kind == DecoderKind::Emf || *kind == DecoderKind::Wmf)
            DrawMetafile(*kind, path, memoryLimit, argv[0]);
        else
            DecodeRaster(*kind, path, memoryLimit);
        return Success;
    } catch (const MetafileFailure& failure) {
        return Refuse(failure.Code, failure.what());
    } catch (const PictureError& error) {
        WriteReason(error.what());
        return Refuse(Refused, error.what());
    } catch (const std::bad_alloc&) {
        WriteReason("not enough memory for the picture");
        return Refuse(Refused, "out of memory");
    }
}
