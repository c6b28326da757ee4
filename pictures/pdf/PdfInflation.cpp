/*
 * Walks the objects that one page draws from and pipes each stream's decoded data into a counter
 * that throws once the total passes the limit. CheckInflatedStreams opens the document with qpdf
 * and starts CountStreams from the page's contents, its resources and its annotation appearances.
 * All three share one seen set and one counter, so a stream reached twice is counted once and the
 * limit covers them together. Every failure leaves as a PictureError.
 */
#include "PdfInflation.h"

#include "PictureImages.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <set>

namespace {

// Thrown from inside qpdf's piping to stop decoding early; only CheckInflatedStreams catches it.
struct TooMuch {};

// Counts the bytes that pass and gives up once there are more than Most.
class InflatedCount : public Pipeline {
public:
    explicit InflatedCount(std::int64_t most) : Pipeline("inflated count", nullptr), Most(most) {}

    void write(unsigned char const*, size_t length) override {
        Count += static_cast<std::int64_t>(length);
        // The data itself is discarded, and throwing at the first write past Most stops decoding
        // before the rest is produced.
        if (Count > Most) throw TooMuch{};
    }
    void finish() override {}

private:
    std::int64_t Count = 0;
    std::int64_t Most;
};

// Every stream object reaches, each once, leaving out images and the links back up to pages.
void CountStreams(QPDFObjectHandle object, std::set<QPDFObjGen>& seen, InflatedCount& count) {
    // An indirect object is marked before its contents are visited, so cycles through references
    // end here.
    if (object.isIndirect() && !seen.insert(object.getObjGen()).second) return;
    if (object.isStream()) {
        QPDFObjectHandle dictionary = object.getDict();
        // An image is skipped with its dictionary, so its own streams are not counted either.
        if (dictionary.getKey("/Subtype").isNameAndEquals("/Image")) return;
        // A stream that does not inflate whole counts as far as it does.
        object.pipeStreamData(&count, 0, qpdf_dl_generalized);
        // The stream's dictionary can name further streams, such as a form's resources.
        CountStreams(dictionary, seen, count);
    } else if (object.isDictionary()) {
        for (const std::string& key : object.getKeys())
            if (key != "/Parent" && key != "/P") CountStreams(object.getKey(key), seen, count);
    } else if (object.isArray()) {
        for (QPDFObjectHandle& item : object.getArrayAsVector())
            CountStreams(item, seen, count);
    }
}

} // namespace

void CheckInflatedStreams(const QByteArray& pdf, const QByteArray& password, int pageIndex, std::int64_t most) {
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("page", pdf.constData(), static_cast<size_t>(pdf.size()), password.constData());
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(document).getAllPages();
        if (pageIndex < 0 || static_cast<std::size_t>(pageIndex) >= pages.size())
            throw PictureError("the document has no such page");
        QPDFPageObjectHelper page = pages[static_cast<std::size_t>(pageIndex)];
        std::set<QPDFObjGen> seen;
        InflatedCount count(most);
        CountStreams(page.getObjectHandle().getKey("/Contents"), seen, count);
        // getAttribute finds resources inherited from the page tree too; false leaves a shared
        // dictionary uncopied.
        CountStreams(page.getAttribute("/Resources", false), seen, count);
        for (QPDFAnnotationObjectHelper& annotation : page.getAnnotations())
            CountStreams(annotation.getObjectHandle().getKey("/AP"), seen, count);
    } catch (const TooMuch&) {
        throw PictureError("the page's streams inflate beyond the memory limit");
    } catch (const PictureError&) {
        // The missing page's error is kept as it is, not rewrapped by the branch below.
        throw;
    } catch (const std::exception& e) {
        // qpdf's errors in reading the document become a PictureError with qpdf's message.
        throw PictureError(e.what());
    }
}
