#include "DrawingForms.h"

#include "Printer.h"
#include "VectorDrawing.h"

#include <QCoreApplication>
#include <algorithm>
#include <map>
#include <new>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <vector>

namespace {

// Enough digits that a matrix scaling a page metres wide to the unit square stays exact to far below a dot; never in
// exponent notation, which PDF has not.
QByteArray Real(double value) {
    QByteArray text = QByteArray::number(value, 'f', 12);
    while (text.endsWith('0'))
        text.chop(1);
    if (text.endsWith('.')) text.chop(1);
    return text == "-0" ? QByteArray("0") : text;
}

QByteArray Bytes(const std::shared_ptr<Buffer>& buffer) {
    if (!buffer) return {};
    return QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), static_cast<qsizetype>(buffer->getSize()));
}

QByteArray Deflated(const QByteArray& data) {
    Pl_Buffer packed("deflated");
    Pl_Flate flate("deflate", &packed, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.constData()), static_cast<size_t>(data.size()));
    flate.finish();
    return Bytes(packed.getBufferSharedPointer());
}

QPDFObjectHandle::Rectangle Normalized(const QPDFObjectHandle::Rectangle& r) {
    return {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
}

// What a viewer shows of the page: its CropBox within its MediaBox.
QPDFObjectHandle::Rectangle VisibleBox(QPDFPageObjectHelper& page) {
    const QPDFObjectHandle::Rectangle media = Normalized(page.getMediaBox().getArrayAsRectangle());
    const QPDFObjectHandle::Rectangle crop = Normalized(page.getCropBox().getArrayAsRectangle());
    const QPDFObjectHandle::Rectangle box{std::max(media.llx, crop.llx), std::max(media.lly, crop.lly),
                                          std::min(media.urx, crop.urx), std::min(media.ury, crop.ury)};
    if (box.urx <= box.llx || box.ury <= box.lly) throw std::runtime_error("the page shows nothing");
    return box;
}

// The page's turn clockwise, as viewers take it: a multiple of 90 degrees, anything else none.
int Rotation(QPDFPageObjectHelper& page) {
    QPDFObjectHandle rotate = page.getAttribute("/Rotate", false);
    if (!rotate.isInteger()) return 0;
    const long long degrees = ((rotate.getIntValue() % 360) + 360) % 360;
    return degrees % 90 == 0 ? static_cast<int>(degrees) : 0;
}

// Maps the page's space onto the unit square, y upwards, so that the box, turned clockwise by rotation, fills it.
QByteArray UnitSquareMatrix(const QPDFObjectHandle::Rectangle& box, int rotation) {
    const double w = box.urx - box.llx, h = box.ury - box.lly;
    // Rows of [a b c d e f]: x' = a x + c y + e, y' = b x + d y + f, before scaling to the square.
    double m[6] = {1, 0, 0, 1, -box.llx, -box.lly};
    double shownWidth = w, shownHeight = h;
    if (rotation == 90) {
        m[0] = 0, m[1] = -1, m[2] = 1, m[3] = 0, m[4] = -box.lly, m[5] = box.urx;
        shownWidth = h, shownHeight = w;
    } else if (rotation == 180) {
        m[0] = -1, m[1] = 0, m[2] = 0, m[3] = -1, m[4] = box.urx, m[5] = box.ury;
    } else if (rotation == 270) {
        m[0] = 0, m[1] = 1, m[2] = -1, m[3] = 0, m[4] = box.ury, m[5] = -box.llx;
        shownWidth = h, shownHeight = w;
    }
    QByteArray text = "[";
    for (int i = 0; i < 6; ++i)
        text += Real(m[i] / (i % 2 == 0 ? shownWidth : shownHeight)) + (i < 5 ? " " : "]");
    return text;
}

// Writes objects of a qpdf document into ours under numbers of ours, each once, whatever refers to it.
class ObjectCopier {
public:
    ObjectCopier(const DrawingForms::ObjectNumbers& reserve, const DrawingForms::ObjectWriter& write)
        : Reserve(reserve), Write(write) {}

    // The value as PDF text, a reference if it is an object of its own; the objects it refers to are written by
    // WriteReferenced.
    QByteArray Text(QPDFObjectHandle value) { return value.isIndirect() ? Reference(value) : Value(value); }

    QByteArray Value(QPDFObjectHandle value) {
        if (value.isArray()) {
            QByteArray text = "[";
            for (const QPDFObjectHandle& item : value.getArrayAsVector())
                text += Text(item) + ' ';
            return text + ']';
        }
        if (value.isDictionary()) return "<< " + Entries(value) + ">>";
        const std::string scalar = value.unparse();
        return QByteArray(scalar.data(), static_cast<qsizetype>(scalar.size()));
    }

    // The dictionary's entries as PDF text, but for those named in `left`.
    QByteArray Entries(QPDFObjectHandle dictionary, std::initializer_list<const char*> left = {}) {
        QByteArray text;
        for (const std::string& key : dictionary.getKeys()) {
            if (std::find(left.begin(), left.end(), key) != left.end()) continue;
            const std::string name = QPDFObjectHandle::newName(key).unparse();
            text +=
                QByteArray(name.data(), static_cast<qsizetype>(name.size())) + ' ' + Text(dictionary.getKey(key)) + ' ';
        }
        return text;
    }

    // Writes a stream: its dictionary's entries and its data, deflated when it has no filter of its own.
    void WriteStream(int number, const QByteArray& entries, QByteArray data, bool filtered) {
        QByteArray dictionary = "<< " + entries;
        if (!filtered) {
            data = Deflated(data);
            dictionary += "/Filter /FlateDecode ";
        }
        Write(number, dictionary + "/Length " + QByteArray::number(data.size()) + " >>", data, true);
    }

    void WriteReferenced() {
        // Writing an object may refer to more; they join the queue.
        for (std::size_t i = 0; i < Pending.size(); ++i) {
            auto [number, object] = Pending[i];
            if (!object.isStream()) {
                Write(number, Value(object), {}, false);
                continue;
            }
            QPDFObjectHandle dictionary = object.getDict();
            // The raw data, still in its filters (and decrypted): images and fonts go in as they are.
            WriteStream(number, Entries(dictionary, {"/Length"}), Bytes(object.getRawStreamData()),
                        dictionary.hasKey("/Filter"));
        }
    }

private:
    QByteArray Reference(QPDFObjectHandle object) {
        if (object.isNull()) return "null"; // a reference to nothing
        const auto [found, added] = Numbers.try_emplace(object.getObjGen(), 0);
        if (added) {
            found->second = Reserve();
            Pending.emplace_back(found->second, object);
        }
        return QByteArray::number(found->second) + " 0 R";
    }

    const DrawingForms::ObjectNumbers& Reserve;
    const DrawingForms::ObjectWriter& Write;
    std::map<QPDFObjGen, int> Numbers;
    std::vector<std::pair<int, QPDFObjectHandle>> Pending;
};

} // namespace

DrawingForms::DrawingForms(ObjectNumbers reserve, ObjectWriter write)
    : Reserve(std::move(reserve)), Write(std::move(write)) {}

int DrawingForms::FormOf(const std::shared_ptr<const VectorDrawing>& drawing) {
    if (drawing == Written) return WrittenForm;
    try {
        QPDF source;
        source.setSuppressWarnings(true);
        source.processMemoryFile("drawing", drawing->Pdf.constData(), static_cast<size_t>(drawing->Pdf.size()),
                                 drawing->Password.constData());
        QPDFPageDocumentHelper pages(source);
        std::vector<QPDFPageObjectHelper> all = pages.getAllPages();
        if (drawing->PageIndex < 0 || static_cast<std::size_t>(drawing->PageIndex) >= all.size())
            throw std::runtime_error("the document has no such page");
        // Annotations go on paper as viewers print them; a page's resources shared with others go in only as far
        // as this page uses them.
        pages.flattenAnnotations(an_print);
        pages.pushInheritedAttributesToPage();
        QPDFPageObjectHelper page = pages.getAllPages()[static_cast<std::size_t>(drawing->PageIndex)];
        page.removeUnreferencedResources();

        const QPDFObjectHandle::Rectangle box = VisibleBox(page);
        Pl_Buffer content("content");
        page.pipeContents(&content);

        // The page's transparency group, if any, stays behind: it concerns blending on that page, and without it a
        // drawing with no transparency of its own leaves the document free of any, which spoolers print best.
        ObjectCopier copier(Reserve, Write);
        QByteArray entries = "/Type /XObject /Subtype /Form /BBox [" + Real(box.llx) + ' ' + Real(box.lly) + ' ' +
                             Real(box.urx) + ' ' + Real(box.ury) + "] /Matrix " +
                             UnitSquareMatrix(box, Rotation(page)) + ' ';
        QPDFObjectHandle resources = page.getAttribute("/Resources", false);
        if (!resources.isNull()) entries += "/Resources " + copier.Text(resources) + ' ';
        const int form = Reserve();
        copier.WriteStream(form, entries, Bytes(content.getBufferSharedPointer()), false);
        copier.WriteReferenced();
        Written = drawing;
        WrittenForm = form;
        return form;
    } catch (const PrinterError&) {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& error) {
        throw PrinterError(
            QCoreApplication::translate("PrinterError", "Не удалось прочитать рисунок картинки для печати."),
            error.what());
    }
}
