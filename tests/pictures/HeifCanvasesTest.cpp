#include "HeifCanvases.h"
#include "FormatBuilders.h"
#include "HeifDecoder.h"
#include "PictureFile.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

struct Item {
    std::uint16_t Id;
    const char* Type;
    QByteArray Data; // kept in the idat box
};

struct Reference {
    const char* Type;
    std::uint16_t From;
    std::vector<std::uint16_t> To;
};

void Append(QByteArray& bytes, std::uint64_t value, int size) {
    for (int shift = 8 * (size - 1); shift >= 0; shift -= 8)
        bytes.append(static_cast<char>(value >> shift & 0xFF));
}

QByteArray MakeBox(const char* type, const QByteArray& payload) {
    QByteArray box;
    Append(box, 8 + payload.size(), 4);
    return box + type + payload;
}

QByteArray FullBox(const char* type, int version, const QByteArray& payload) {
    QByteArray header;
    Append(header, static_cast<std::uint64_t>(version) << 24, 4);
    return MakeBox(type, header + payload);
}

// A HEIF file of the given items, each item's data in the idat box, and no coded pixels.
QByteArray HeifItems(std::uint16_t primary, const std::vector<Item>& items, const std::vector<Reference>& references) {
    QByteArray pitm, iinf, iloc, idat, iref;
    Append(pitm, primary, 2);
    Append(iinf, items.size(), 2);
    Append(iloc, 0x4400, 2); // 4-byte offsets and lengths, no base offset
    Append(iloc, items.size(), 2);
    for (const Item& item : items) {
        QByteArray infe;
        Append(infe, item.Id, 2);
        Append(infe, 0, 2);
        iinf += FullBox("infe", 2, infe + item.Type + QByteArray(1, '\0'));
        Append(iloc, item.Id, 2);
        Append(iloc, 1, 2); // in the idat box
        Append(iloc, 0, 2);
        Append(iloc, 1, 2);
        Append(iloc, idat.size(), 4);
        Append(iloc, item.Data.size(), 4);
        idat += item.Data;
    }
    for (const Reference& reference : references) {
        QByteArray payload;
        Append(payload, reference.From, 2);
        Append(payload, reference.To.size(), 2);
        for (std::uint16_t to : reference.To)
            Append(payload, to, 2);
        iref += MakeBox(reference.Type, payload);
    }
    QByteArray handler(8, '\0');
    handler += "pict" + QByteArray(13, '\0');
    const QByteArray meta = FullBox("hdlr", 0, handler) + FullBox("pitm", 0, pitm) + FullBox("iinf", 0, iinf) +
                            FullBox("iloc", 1, iloc) + MakeBox("idat", idat) + FullBox("iref", 0, iref);
    return MakeBox("ftyp", QByteArray("heic") + QByteArray(4, '\0') + "mif1heic") + FullBox("meta", 0, meta);
}

QByteArray Grid(std::uint32_t width, std::uint32_t height, bool wideFields = false, int tiles = 1) {
    QByteArray data;
    Append(data, 0, 1);
    Append(data, wideFields ? 1 : 0, 1);
    Append(data, 0, 1);         // rows - 1
    Append(data, tiles - 1, 1); // columns - 1
    Append(data, width, wideFields ? 4 : 2);
    Append(data, height, wideFields ? 4 : 2);
    return data;
}

QByteArray Overlay(std::uint32_t width, std::uint32_t height) {
    QByteArray data(10, '\0'); // version, flags, four fill values
    Append(data, width, 2);
    Append(data, height, 2);
    Append(data, 0, 4); // the offset of its one image
    return data;
}

std::vector<std::pair<std::int64_t, std::int64_t>> Sizes(const QByteArray& file) {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    for (const HeifCanvas& canvas : HeifDerivedCanvases(
             {reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())}))
        sizes.emplace_back(canvas.Width, canvas.Height);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

using SizeList = std::vector<std::pair<std::int64_t, std::int64_t>>;

TEST(HeifCanvases, TheGridsAndOverlaysThePrimaryImageIsBuiltFrom) {
    const Item tile{1, "hvc1", {}};
    const struct {
        const char* Name;
        QByteArray File;
        SizeList Expected;
    } cases[] = {
        {"grid", HeifItems(2, {tile, {2, "grid", Grid(300, 200)}}, {{"dimg", 2, {1}}}), {{300, 200}}},
        {"grid with 32-bit sizes",
         HeifItems(2, {tile, {2, "grid", Grid(70000, 5, true)}}, {{"dimg", 2, {1}}}),
         {{70000, 5}}},
        {"overlay", HeifItems(2, {tile, {2, "iovl", Overlay(640, 480)}}, {{"dimg", 2, {1}}}), {{640, 480}}},
        {"grid of grids",
         HeifItems(3, {tile, {2, "grid", Grid(10, 20)}, {3, "grid", Grid(30, 40, false, 2)}},
                   {{"dimg", 3, {2, 2}}, {"dimg", 2, {1}}}),
         {{10, 20}, {30, 40}}},
        {"identity of a grid",
         HeifItems(3, {tile, {2, "grid", Grid(10, 20)}, {3, "iden", {}}}, {{"dimg", 3, {2}}, {"dimg", 2, {1}}}),
         {{10, 20}}},
        {"alpha grid",
         HeifItems(1, {tile, {2, "grid", Grid(50, 60)}, {3, "hvc1", {}}}, {{"auxl", 2, {1}}, {"dimg", 2, {3}}}),
         {{50, 60}}},
        {"grid the primary is not made of", HeifItems(1, {tile, {2, "grid", Grid(50, 60)}}, {{"thmb", 2, {1}}}), {}},
        {"grid made of itself", HeifItems(2, {{2, "grid", Grid(7, 8)}}, {{"dimg", 2, {2}}}), {{7, 8}}},
        {"grid data too short", HeifItems(2, {tile, {2, "grid", Grid(300, 200).left(7)}}, {{"dimg", 2, {1}}}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Sizes(c.File), c.Expected);
    }
}

TEST(HeifCanvases, DamagedItemTablesAndDataOutsideTheFile) {
    const QByteArray file = HeifItems(2, {{1, "hvc1", {}}, {2, "grid", Grid(300, 200)}}, {{"dimg", 2, {1}}});
    QImage oneColour(8, 8, QImage::Format_RGB32);
    oneColour.fill(Qt::darkCyan);
    const qsizetype iloc = file.indexOf("iloc");
    QByteArray cutIloc = file;
    cutIloc[iloc + 4 + 4 + 3] = '\x05'; // claims 5 items
    EXPECT_THROW(Sizes(cutIloc), PictureError);

    QByteArray outside = file;
    outside[file.indexOf("idat") - 1 - 8 - 3] = '\x7F'; // the grid's data offset, far past the idat box
    EXPECT_EQ(Sizes(outside), SizeList());

    EXPECT_EQ(Sizes(file.left(file.indexOf("iloc"))), SizeList()) << "no item table at all";
    EXPECT_EQ(Sizes(HeifEncoded(oneColour)), (SizeList{{8, 8}}))
        << "libheif writes a picture smaller than its coder's block as a grid of one tile";
}

// The process's peak resident size, in bytes, from the kernel.
std::int64_t PeakResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// A 958-byte file whose grid claims 26482 x 26980 pixels while its image declares 8 x 8: libheif allocated the
// grid's canvas (4 GB at its peak) before it found that nothing fills it.
TEST(HeifCanvases, AGridLargerThanTheBoundIsRefusedBeforeDecoding) {
    QFile file(QStringLiteral(HEIF_REGRESSIONS_DIR "/grid-claiming-26482x26980-declared-8x8"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(Sizes(bytes), (SizeList{{26482, 26980}}));

    QFile clearPeak(QStringLiteral("/proc/self/clear_refs"));
    if (clearPeak.open(QIODevice::WriteOnly)) clearPeak.write("5"); // lets the peak start from here
    const std::int64_t peakBefore = PeakResident();
    try {
        DecodeHeif(bytes, std::int64_t{1} << 30);
        ADD_FAILURE() << "decoded";
    } catch (const PictureError& e) {
        EXPECT_STREQ(e.what(), "the picture is too large for the memory limit");
    }
    EXPECT_LT(PeakResident() - peakBefore, std::int64_t{256} << 20);
}

} // namespace
