#pragma once

#include <QImage>
#include <QString>

// Writes an opaque picture as an 8-bit RGB PNG at zlib's default level, its pixel data in one IDAT chunk, as
// optimizers write it: the command-line peers read small chunks in a time that grows with their square.
void WritePhotoPng(const QString& path, const QImage& picture);
