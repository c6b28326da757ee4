/*
 * Shared checks for decoded pictures, which must have 32-bit RGB pixels within the memory limit; a
 * metafile input is written to a temporary file and loaded through the decoder helper under time
 * and CPU limits.
 */
#include "PictureChecks.h"

#include "DecoderClient.h"
#include "DecoderCommand.h"
#include "FuzzSupport.h"
#include "PictureFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

void CheckDecoded(const QImage& picture) {
    FuzzCheck(picture.format() == QImage::Format_RGB32, "a decoded picture has 32-bit pixels");
    FuzzCheck(std::int64_t{picture.width()} * picture.height() * 4 <= FuzzMemoryLimit,
              "a decoded picture fits the memory limit");
}

void LoadMetafileInput(const QByteArray& bytes, const QString& extension) {
    // Static: one temporary directory serves the whole process, and each input truncates and
    // rewrites the same file in it.
    static const QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input.") + extension);
    QFile file(path);
    FuzzCheck(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size(),
              "the input is written to a file");
    file.close();

    DecoderCommand command = DefaultDecoderCommand();
    command.Timeout = std::chrono::seconds(10);
    command.CpuSeconds = 5;
    try {
        CheckDecoded(
            RunDecoder(command, path, extension == u"emf" ? DecoderKind::Emf : DecoderKind::Wmf, FuzzMemoryLimit)
                .Image);
    } catch (const PictureError&) {
    }
}
