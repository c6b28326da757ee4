#pragma once

#include <QByteArray>
#include <QImage>
#include <cstdint>

// Renders an SVG file held in memory with Qt SVG into an RGB32 image over white, at the size its width and height
// (or, where they are missing or relative, its viewBox) give at 96 pixels per inch. Raises PictureError for a file Qt
// SVG cannot read, one that gives no size, and, before allocating, one whose bitmap would exceed memoryLimit.
QImage RenderSvg(const QByteArray& file, std::int64_t memoryLimit);
