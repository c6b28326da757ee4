#include "EmfRenderer.h"
#include "Failure.h"
#include "Picture.h"
#include "WmfRenderer.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

// mozaikon-metafile: draws one enhanced or Windows metafile for the program, which starts it for each file
// under limits of memory and time, so that a fault in the metafile libraries cannot harm the program.
// Arguments and answer: see Protocol.h.

namespace {

QByteArray ReadWholeFile(const char* path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly)) ThrowDamaged("cannot open the file");
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) ThrowDamaged("cannot read the file");
    return bytes;
}

int Refuse(MetafileProtocol::ExitCode code, const char* reason) {
    std::fprintf(stderr, "mozaikon-metafile: %s\n", reason);
    return code;
}

} // namespace

#ifdef MOZAIKON_ADDRESS_SANITIZER
// Fontconfig, under librsvg's text, keeps its caches until the process ends; the leak check is for our code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
    if (argc != 4) return Refuse(MetafileProtocol::BadArguments, "usage: mozaikon-metafile emf|wmf PATH MEMORY-LIMIT");
    const bool emf = std::strcmp(argv[1], MetafileProtocol::EmfKind) == 0;
    const bool wmf = std::strcmp(argv[1], MetafileProtocol::WmfKind) == 0;
    std::int64_t memoryLimit = 0;
    const char* limitEnd = argv[3] + std::strlen(argv[3]);
    const auto [end, parseError] = std::from_chars(argv[3], limitEnd, memoryLimit);
    if (!(emf || wmf) || parseError != std::errc() || end != limitEnd || memoryLimit <= 0)
        return Refuse(MetafileProtocol::BadArguments, "bad arguments");
    struct stat pictureFile {};
    if (::fstat(MetafileProtocol::PictureDescriptor, &pictureFile) != 0)
        return Refuse(MetafileProtocol::BadArguments, "no memory file for the picture");

    // Fonts come through Qt; no display is needed. Qt sees only the program's name, never the file's.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);

    try {
        const QByteArray file = ReadWholeFile(argv[2]);
        QImage picture = emf ? RenderEmf(file, memoryLimit) : RenderWmf(file, memoryLimit);
        FinishPicture(picture);
        return MetafileProtocol::Success;
    } catch (const MetafileFailure& failure) {
        return Refuse(failure.Code, failure.what());
    } catch (const std::bad_alloc&) {
        return Refuse(MetafileProtocol::TooLarge, "out of memory");
    }
}
