#pragma once

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <optional>

// A Windows metafile checked before the player sees it: headers that make sense and records that tile the file
// up to the end record.
struct WmfFile {
    // The file up to its end record, with the sizes in its header that the player trusts (the file's size and
    // its largest record) recomputed from the records.
    QByteArray Bytes;
    // The size in pixels (at 96 per inch) of the placeable header's frame, when the file has that header.
    std::optional<QSizeF> FrameSize;
    // That frame in logical units, when the file sets no window extent of its own: then it is the window, as
    // Windows plays a placeable file.
    std::optional<QRectF> DefaultWindow;
};

// Raises MetafileFailure (Damaged) for a broken file.
WmfFile ReadWmf(const QByteArray& file);
