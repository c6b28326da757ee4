#pragma once

#include <QImage>
#include <QString>
#include <cstdint>

enum class MetafileKind { Emf, Wmf };

// Renders an enhanced or a Windows metafile into a 32-bit image (white where it draws nothing). The file is
// decoded by a separate helper program under limits of memory and time; its crash, timeout or refusal, and
// a picture whose bitmap would exceed memoryLimit bytes, raise PictureError.
QImage LoadMetafile(const QString& path, MetafileKind kind, std::int64_t memoryLimit);
