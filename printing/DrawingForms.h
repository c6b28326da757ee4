#pragma once

#include <QByteArray>
#include <functional>
#include <memory>

struct VectorDrawing;

// The pages of drawings as form XObjects of a PDF being written. A form carries the page's own content and every
// object it uses, copied from the drawing's document by qpdf, so text stays text, fonts stay embedded and images
// keep their resolution. It draws the page as a viewer shows it (its CropBox, turned by its /Rotate) over the unit
// square, y upwards, as an image object does, and clips to it. A drawing's objects go into the document once,
// however many pages place it.
class DrawingForms {
public:
    // Hands out the next object number of the document.
    using ObjectNumbers = std::function<int()>;
    // Writes object `number`: `object` is its value, or a stream's dictionary followed by `stream`.
    using ObjectWriter =
        std::function<void(int number, const QByteArray& object, const QByteArray& stream, bool hasStream)>;

    DrawingForms(ObjectNumbers reserve, ObjectWriter write);

    // The object number of the form of the drawing's page, written at the first call for the drawing. Raises
    // PrinterError when the drawing's document cannot be read.
    int FormOf(const std::shared_ptr<const VectorDrawing>& drawing);

private:
    ObjectNumbers Reserve;
    ObjectWriter Write;
    std::shared_ptr<const VectorDrawing> Written; // the drawing of WrittenForm; holding it keeps the pointer unique
    int WrittenForm = 0;
};
