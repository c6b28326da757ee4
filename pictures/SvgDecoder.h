#pragma once

#include "PictureFile.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>

typedef struct _RsvgHandle RsvgHandle;

// Renders an SVG file held in memory with librsvg into an RGB32 image over white, at the size its width and height
// (or, where they are missing or relative, its viewBox) give at 96 pixels per inch. The file's own path, when given,
// lets it draw files it names that lie in its folder or below; without it, it draws no file at all, and never one
// from the network. The same drawing comes as a one-page PDF of the same size too, for printing from its vectors.
// Raises PictureError for a file librsvg cannot read or draw, one that gives no size, and, before
// allocating, one whose bitmap or PDF document would exceed memoryLimit.
LoadedPicture RenderSvg(const QByteArray& file, const QString& path, std::int64_t memoryLimit);

// What RenderSvg does with a document librsvg has read: draws it stretched over the whole image, a premultiplied
// ARGB32 image of any size...
void DrawSvgDocument(RsvgHandle* handle, QImage& image);
// ...and on the page of a PDF document that covers the same area at 96 pixels per inch (SvgPageSize), with text,
// paths and embedded images as they are. Raises PictureError when librsvg or cairo fail, or the document would grow
// longer than memoryLimit bytes.
QByteArray SvgDocumentAsPdf(RsvgHandle* handle, QSize pixels, std::int64_t memoryLimit);
QSizeF SvgPageSize(QSize pixels);
