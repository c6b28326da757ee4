#pragma once

#include <QByteArray>
#include <cstdint>

// Raises PictureError when the streams that drawing a page reads whole (its content, its forms, patterns, fonts,
// glyph procedures, functions and annotation appearances; not its images, which are drawn as they are read) inflate
// to more than most bytes together: a few bytes of a PDF can inflate to gigabytes, which Poppler would parse into
// objects many times that size. Also when qpdf cannot read the document, whose drawing the printer takes through
// qpdf.
void CheckInflatedStreams(const QByteArray& pdf, const QByteArray& password, int pageIndex, std::int64_t most);
