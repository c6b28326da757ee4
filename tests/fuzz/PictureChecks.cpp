#include "PictureChecks.h"

#include "FuzzSupport.h"
#include "MetafileLoader.h"
#include "PictureFile.h"
#include "metafile/HelperCommand.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

void CheckDecoded(const QImage& picture) {
    FuzzCheck(picture.format() == QImage::Format_RGB32, "a decoded picture has 32-bit pixels");
    FuzzCheck(std::int64_t{picture.width()} * picture.height() * 4 <= FuzzMemoryLimit,
              "a decoded picture fits the memory limit");
}

void LoadMetafileInput(const QByteArray& bytes, const QString& extension) {
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.") + extension);
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "the input is written to a file");
    file.close();

    HelperCommand command = DefaultHelperCommand();
    command.Timeout = std::chrono::seconds(10);
    command.CpuSeconds = 5;
    try {
        CheckDecoded(RunMetafileHelper(command, path, extension == u"emf" ? MetafileKind::Emf : MetafileKind::Wmf,
                                       FuzzMemoryLimit));
    } catch (const PictureError&) {
    }
}
