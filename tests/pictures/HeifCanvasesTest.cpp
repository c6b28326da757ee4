#include "HeifCanvases.h"
#include "FormatBuilders.h"
#include "HeifDecoder.h"
#include "PictureFile.h"
#include "PictureTestSupport.h"

#include <QFile>
#include <bit>
#include <gtest/gtest.h>

namespace {

struct Item {
    std::uint16_t Id;
    const char* Type;
    QByteArray Data;            // kept in the idat box
    QByteArray Configuration{}; // its hvcC (av1C for av01) property, when not empty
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
    QByteArray pitm, iinf, iloc, idat, iref, ipco, ipma;
    int properties = 0;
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
        if (!item.Configuration.isEmpty()) {
            ipco += MakeBox(QByteArray(item.Type) == "av01" ? "av1C" : "hvcC", item.Configuration);
            Append(ipma, item.Id, 2);
            Append(ipma, 1, 1);
            Append(ipma, 0x80 | ++properties, 1);
        }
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
    QByteArray entries;
    Append(entries, properties, 4);
    const QByteArray iprp = MakeBox("iprp", MakeBox("ipco", ipco) + FullBox("ipma", 0, entries + ipma));
    return MakeBox("ftyp", QByteArray("heic") + QByteArray(4, '\0') + "mif1heic") + FullBox("meta", 0, meta + iprp);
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

// Writes bits, then a stop bit and zeros to a whole byte, and, for a NAL unit, its emulation prevention bytes.
class BitWriter {
public:
    void Bits(std::uint64_t value, int count) {
        for (int i = count - 1; i >= 0; --i)
            Written.push_back(i < 64 && (value >> i & 1) != 0); // wider fields are zeros above
    }
    void Number(std::uint64_t value) {
        const int length = std::bit_width(value + 1);
        Bits(0, length - 1);
        Bits(value + 1, length);
    }
    QByteArray Nal() const { return Ended(true); }
    QByteArray Obu() const { return Ended(false); }

private:
    QByteArray Ended(bool emulationPrevention) const {
        std::vector<bool> bits = Written;
        bits.push_back(true); // the stop bit
        while (bits.size() % 8 != 0)
            bits.push_back(false);
        QByteArray nal;
        int zeros = 0;
        for (std::size_t i = 0; i < bits.size(); i += 8) {
            int byte = 0;
            for (std::size_t b = 0; b < 8; ++b)
                byte = byte << 1 | bits[i + b];
            if (emulationPrevention && zeros >= 2 && byte <= 3) {
                nal.append('\x03');
                zeros = 0;
            }
            nal.append(static_cast<char>(byte));
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        return nal;
    }

    std::vector<bool> Written;
};

// An HEVC sequence parameter set of the given picture size, with sub-layers whose profile and level are present or
// not, and the chroma format (3 adds the flag of separate planes). Zero profile bits bring emulation prevention.
QByteArray SequenceParameters(std::uint32_t width, std::uint32_t height, std::vector<std::pair<bool, bool>> subLayers,
                              int chroma = 1) {
    BitWriter bits;
    bits.Bits(0, 4);
    bits.Bits(subLayers.size(), 3);
    bits.Bits(1, 1);
    bits.Bits(1, 8);  // profile 1
    bits.Bits(0, 80); // compatibility and constraint flags
    bits.Bits(90, 8); // level
    for (const auto& [profile, level] : subLayers) {
        bits.Bits(profile, 1);
        bits.Bits(level, 1);
    }
    if (!subLayers.empty()) bits.Bits(0, 2 * (8 - static_cast<int>(subLayers.size())));
    for (const auto& [profile, level] : subLayers)
        bits.Bits(0, (profile ? 88 : 0) + (level ? 8 : 0));
    bits.Number(0);
    bits.Number(chroma);
    if (chroma == 3) bits.Bits(0, 1);
    bits.Number(width);
    bits.Number(height);
    return QByteArray("\x42\x01") + bits.Nal();
}

// An hvcC property holding the given NAL units.
QByteArray Configuration(const std::vector<QByteArray>& units) {
    QByteArray configuration(22, '\0');
    configuration[0] = 1;
    Append(configuration, units.size(), 1);
    for (const QByteArray& unit : units) {
        Append(configuration, static_cast<std::uint8_t>(unit[0]) >> 1, 1);
        Append(configuration, 1, 2);
        Append(configuration, unit.size(), 2);
        configuration += unit;
    }
    return configuration;
}

// An AV1 sequence header OBU: a reduced still-picture header, or a full one with timing, a decoder model and two
// operating points, each field of which comes before the size.
QByteArray Av1SequenceHeader(std::uint32_t width, std::uint32_t height, bool reduced) {
    BitWriter bits;
    bits.Bits(0, 3); // profile
    bits.Bits(1, 1); // still picture
    bits.Bits(reduced, 1);
    if (reduced) {
        bits.Bits(8, 5); // level
    } else {
        bits.Bits(1, 1); // timing info
        bits.Bits(1001, 32);
        bits.Bits(60000, 32);
        bits.Bits(1, 1); // equal picture interval
        bits.Number(4);
        bits.Bits(1, 1); // decoder model: buffer delays of 10 bits
        bits.Bits(9, 5);
        bits.Bits(1000, 32);
        bits.Bits(4, 5);
        bits.Bits(4, 5);
        bits.Bits(1, 1); // initial display delay
        bits.Bits(1, 5); // two operating points
        for (int point = 0; point < 2; ++point) {
            bits.Bits(0x101, 12);
            bits.Bits(point == 0 ? 9 : 4, 5); // level; above 7 a tier follows
            if (point == 0) bits.Bits(1, 1);
            bits.Bits(1, 1); // its decoder model
            bits.Bits(0x2AA, 10);
            bits.Bits(0x155, 10);
            bits.Bits(1, 1);
            bits.Bits(point, 1); // its display delay
            if (point == 1) bits.Bits(3, 4);
        }
    }
    bits.Bits(15, 4); // 16 bits of width and height
    bits.Bits(15, 4);
    bits.Bits(width - 1, 16);
    bits.Bits(height - 1, 16);
    bits.Bits(0x5A5A5, 20); // fields that do not change the size
    const QByteArray payload = bits.Obu();
    QByteArray obu;
    Append(obu, 1 << 3 | 2, 1); // a sequence header with its size
    Append(obu, payload.size(), 1);
    return obu + payload;
}

const QByteArray TemporalDelimiter("\x12\x00", 2);

// An av1C property holding the given OBUs.
QByteArray Av1Configuration(const QByteArray& obus) {
    return QByteArray("\x81\x00\x0c\x00", 4) + obus;
}

// NAL units behind 4-byte lengths, as in an item's data.
QByteArray CodedData(const std::vector<QByteArray>& units) {
    QByteArray data;
    for (const QByteArray& unit : units) {
        Append(data, unit.size(), 4);
        data += unit;
    }
    return data;
}

std::vector<std::pair<std::int64_t, std::int64_t>> Sizes(const QByteArray& file) {
    std::vector<std::pair<std::int64_t, std::int64_t>> sizes;
    for (const auto& [width, height, coded] :
         HeifCanvases({reinterpret_cast<const std::uint8_t*>(file.constData()), static_cast<std::size_t>(file.size())}))
        sizes.emplace_back(width, height);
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
        {"coded picture",
         HeifItems(1, {{1, "hvc1", {}, Configuration({SequenceParameters(4000, 3000, {})})}}, {}),
         {{4000, 3000}}},
        {"coded picture with sub-layers and 4:4:4",
         HeifItems(1,
                   {{1,
                     "hvc1",
                     {},
                     Configuration({SequenceParameters(640, 480, {{true, false}, {false, true}, {true, true}}, 3)})}},
                   {}),
         {{640, 480}}},
        {"parameter sets in the coded data too",
         HeifItems(1,
                   {{1, "hvc1", CodedData({SequenceParameters(70000, 20, {{true, true}}), QByteArray("\x26\x01\xaf")}),
                     Configuration({QByteArray("\x40\x01\x0c"), SequenceParameters(64, 64, {})})}},
                   {}),
         {{64, 64}, {70000, 20}}},
        {"tiles of a grid",
         HeifItems(2, {{1, "hvc1", {}, Configuration({SequenceParameters(512, 512, {})})}, {2, "grid", Grid(512, 512)}},
                   {{"dimg", 2, {1}}}),
         {{512, 512}, {512, 512}}},
        {"coded picture the primary is not made of",
         HeifItems(1, {{1, "hvc1", {}, {}}, {2, "hvc1", {}, Configuration({SequenceParameters(9000, 9000, {})})}}, {}),
         {}},
        {"parameter set cut short",
         HeifItems(1, {{1, "hvc1", {}, Configuration({SequenceParameters(4000, 3000, {}).left(12)})}}, {}),
         {}},
        {"AV1, a reduced header",
         HeifItems(1, {{1, "av01", {}, Av1Configuration(Av1SequenceHeader(5000, 3000, true))}}, {}),
         {{5000, 3000}}},
        {"AV1, a full header in the data, and one in the configuration",
         HeifItems(1,
                   {{1, "av01", TemporalDelimiter + Av1SequenceHeader(640, 480, false),
                     Av1Configuration(Av1SequenceHeader(60000, 2, true))}},
                   {}),
         {{640, 480}, {60000, 2}}},
        {"AV1 header cut short",
         HeifItems(1, {{1, "av01", Av1SequenceHeader(640, 480, false).left(20), Av1Configuration({})}}, {}),
         {}},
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
    EXPECT_EQ(Sizes(HeifEncoded(oneColour)), (SizeList{{8, 8}, {64, 64}}))
        << "libheif writes a picture smaller than 64 x 64 as a grid of one tile coded at 64 x 64";
}

// Small files that make libheif allocate far more than the size their image declares: a 958-byte file whose grid
// claims 26482 x 26980 pixels while its image declares 8 x 8 (libheif allocated the grid's canvas, 4 GB at its peak,
// before it found that nothing fills it; in a second one, found later, the grid's data runs 7 bytes past the idat
// box, which libheif reads from the file behind it), and a 64 x 64 picture written by libheif whose sequence parameter
// set was made to say 16384 x 16384 (the decoder decoded that, 1.6 GB at the peak, in 12 s), and the same in AV1, whose
// sequence header was made to say so (815 MB at the peak before the decoder gave up).
TEST(HeifCanvases, PicturesLargerThanTheBoundAreRefusedBeforeDecoding) {
    const struct {
        const char* Name;
        SizeList Sizes;
    } files[] = {
        {"grid-claiming-26482x26980-declared-8x8", {{64, 64}, {26482, 26980}}},
        {"grid-read-past-its-idat-box", {{8, 8}, {64, 64}, {24681, 27759}}},
        {"coded-16384x16384-declared-64x64", {{16384, 16384}}},
        {"av1-coded-16384x16384-declared-64x64", {{16384, 16384}}},
    };
    for (const auto& [name, sizes] : files) {
        SCOPED_TRACE(name);
        QFile file(QStringLiteral(HEIF_REGRESSIONS_DIR "/") + name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_EQ(Sizes(bytes), sizes);

        const PeakMemoryGrowth peak;
        try {
            DecodeHeif(bytes, std::int64_t{256} << 20);
            ADD_FAILURE() << "decoded";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), "the picture is too large for the memory limit");
        }
        EXPECT_LT(peak.Bytes(), std::int64_t{256} << 20);
    }
}

// A grid whose canvas, as a 32-bit bitmap alone, fits the bound: libheif's planes of it and its RGB image come on
// top, so it is refused before decoding, and the same grid a quarter of the size loads within a fifth more than the
// bound.
TEST(HeifCanvases, AGridCountsItsPlanesBesideTheBitmap) {
    QImage eight(8, 8, QImage::Format_RGB32);
    eight.fill(Qt::darkCyan);
    const QByteArray encoded = HeifEncoded(eight); // a grid of one 64 x 64 tile, its data in the idat box
    const qsizetype grid = encoded.indexOf("idat") + 4;
    auto growing = [&](std::uint16_t side) {
        QByteArray bytes = encoded;
        for (const qsizetype at : {grid + 4, grid + 6}) {
            bytes[at] = static_cast<char>(side >> 8);
            bytes[at + 1] = static_cast<char>(side & 0xFF);
        }
        return bytes;
    };
    constexpr std::int64_t Bound = std::int64_t{64} << 20;
    constexpr int Side = 4000; // 61 MiB as a bitmap
    ASSERT_EQ(Sizes(growing(Side)), (SizeList{{64, 64}, {Side, Side}}));
    {
        const PeakMemoryGrowth peak;
        try {
            DecodeHeif(growing(Side), Bound);
            ADD_FAILURE() << "decoded";
        } catch (const PictureError& e) {
            EXPECT_STREQ(e.what(), "the picture is too large for the memory limit");
        }
        EXPECT_LT(peak.Bytes(), std::int64_t{4} << 20);
    }
    const PeakMemoryGrowth peak;
    try {
        DecodeHeif(growing(Side / 2), Bound);
    } catch (const PictureError&) {
        // libheif refuses a canvas its tiles do not fill, after it allocated the canvas
    }
    EXPECT_LT(peak.Bytes(), Bound * 6 / 5 + (std::int64_t{4} << 20));
}

} // namespace
