#include "HeifCanvases.h"

#include "CodedSizes.h"
#include "PictureImages.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::uint32_t FourCc(const char (&name)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[0])) << 24 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[1])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[2])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(name[3]));
}

[[noreturn]] void Damaged() {
    throw PictureError("the item table of the HEIF file is damaged");
}

// Big-endian fields read one after another.
class Fields {
public:
    explicit Fields(Bytes bytes) : Rest(bytes) {}

    std::uint64_t Read(std::size_t size) {
        if (size > Rest.size()) Damaged();
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value = value << 8 | Rest[i];
        Rest = Rest.subspan(size);
        return value;
    }
    std::uint32_t Read32(std::size_t size) { return static_cast<std::uint32_t>(Read(size)); }
    // As libheif does, a field whose size the box gives is read only when it is 4 or 8 bytes long.
    std::uint64_t ReadSized(std::uint64_t size) { return size == 4 || size == 8 ? Read(size) : 0; }
    // A full box's version; its flags are skipped.
    int Version() {
        const auto version = static_cast<int>(Read(1));
        Read(3);
        return version;
    }

    Bytes Rest;
};

struct Box {
    std::uint32_t Type;
    Bytes Payload;
    std::size_t HeaderSize;
};

// The boxes laid end to end in bytes; one that runs past their end ends the list.
std::vector<Box> Boxes(Bytes bytes) {
    std::vector<Box> boxes;
    while (bytes.size() >= 8) {
        Fields header(bytes);
        std::uint64_t size = header.Read(4);
        const std::uint32_t type = header.Read32(4);
        std::uint64_t headerSize = 8;
        if (size == 1) {
            if (bytes.size() < 16) break;
            size = header.Read(8);
            headerSize = 16;
        } else if (size == 0) {
            size = bytes.size();
        }
        if (size < headerSize || size > bytes.size()) break;
        boxes.push_back({type, bytes.subspan(headerSize, size - headerSize), headerSize});
        bytes = bytes.subspan(size);
    }
    return boxes;
}

const Box* Find(const std::vector<Box>& boxes, std::uint32_t type) {
    const auto found = std::find_if(boxes.begin(), boxes.end(), [type](const Box& box) { return box.Type == type; });
    return found == boxes.end() ? nullptr : &*found;
}

std::optional<Bytes> Payload(const std::vector<Box>& boxes, std::uint32_t type) {
    const Box* box = Find(boxes, type);
    if (box == nullptr) return std::nullopt;
    return box->Payload;
}

struct Extent {
    std::uint64_t Offset;
    std::uint64_t Length;
};

struct Location {
    std::uint64_t Method; // 0: offsets in the file, 1: in the idat box
    std::uint64_t BaseOffset;
    std::vector<Extent> Extents;
};

struct ItemTable {
    std::map<std::uint32_t, std::uint32_t> Types;
    std::map<std::uint32_t, Location> Locations;
    Bytes Data;                                               // what an item in the idat box is read from
    std::multimap<std::uint32_t, std::uint32_t> Inputs;       // derived image -> the images it is made of
    std::multimap<std::uint32_t, std::uint32_t> Auxiliary;    // image -> its alpha, depth and other auxiliary images
    std::vector<Box> Properties;                              // the ipco box's, numbered from 1 by associations
    std::multimap<std::uint32_t, std::uint16_t> Associations; // item -> the numbers of its properties, in order
};

void ReadItemTypes(Bytes iinf, ItemTable& table) {
    Fields fields(iinf);
    fields.Read(fields.Version() == 0 ? 2 : 4); // the entry count; the entries are read to the box's end
    for (const Box& entry : Boxes(fields.Rest)) {
        if (entry.Type != FourCc("infe")) continue;
        Fields infe(entry.Payload);
        const int version = infe.Version();
        if (version < 2) continue; // no item type before version 2
        const std::uint32_t id = infe.Read32(version == 2 ? 2 : 4);
        infe.Read(2); // protection index
        table.Types.emplace(id, infe.Read32(4));
    }
}

void ReadLocations(Bytes iloc, ItemTable& table) {
    Fields fields(iloc);
    const int version = fields.Version();
    const std::uint64_t sizes = fields.Read(2);
    const std::uint64_t offsetSize = sizes >> 12 & 0xF;
    const std::uint64_t lengthSize = sizes >> 8 & 0xF;
    const std::uint64_t baseOffsetSize = sizes >> 4 & 0xF;
    const std::uint64_t indexSize = version > 1 ? sizes & 0xF : 0;
    const std::uint64_t items = fields.Read(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < items; ++i) {
        const std::uint32_t id = fields.Read32(version < 2 ? 2 : 4);
        Location location{};
        if (version >= 1) location.Method = fields.Read(2) & 0xF;
        fields.Read(2); // data reference index
        location.BaseOffset = fields.ReadSized(baseOffsetSize);
        const std::uint64_t extents = fields.Read(2);
        for (std::uint64_t e = 0; e < extents; ++e) {
            if (version >= 1) fields.ReadSized(indexSize);
            const std::uint64_t offset = fields.ReadSized(offsetSize);
            location.Extents.push_back({offset, fields.ReadSized(lengthSize)});
        }
        table.Locations.emplace(id, std::move(location));
    }
}

void ReadReferences(Bytes iref, ItemTable& table) {
    Fields fields(iref);
    const std::size_t idSize = fields.Version() == 0 ? 2 : 4;
    // Like libheif, reads the references one after another whatever size their headers give.
    while (!fields.Rest.empty()) {
        if (fields.Read(4) == 1) fields.Read(8);
        const std::uint32_t type = fields.Read32(4);
        if (type == FourCc("uuid")) fields.Read(16);
        const std::uint32_t from = fields.Read32(idSize);
        const std::uint64_t count = fields.Read(2);
        for (std::uint64_t i = 0; i < count && !fields.Rest.empty(); ++i) {
            const std::uint32_t to = fields.Read32(idSize);
            if (type == FourCc("dimg")) table.Inputs.emplace(from, to);
            if (type == FourCc("auxl")) table.Auxiliary.emplace(to, from);
        }
    }
}

void ReadAssociations(Bytes ipma, ItemTable& table) {
    Fields fields(ipma);
    const int version = fields.Version();
    const bool wideIndices = (ipma[3] & 1) != 0;
    const std::uint64_t entries = fields.Read(4);
    for (std::uint64_t e = 0; e < entries; ++e) {
        const std::uint32_t id = fields.Read32(version < 1 ? 2 : 4);
        const std::uint64_t count = fields.Read(1);
        for (std::uint64_t a = 0; a < count; ++a) {
            const std::uint64_t association = fields.Read(wideIndices ? 2 : 1);
            table.Associations.emplace(id, association & (wideIndices ? 0x7FFF : 0x7F));
        }
    }
}

// The first bytes of an item's data, up to count; none when an extent lies outside its source, which libheif
// refuses before decoding anything.
std::vector<std::uint8_t> ItemHead(const ItemTable& table, Bytes file, std::uint32_t id, std::size_t count) {
    const auto found = table.Locations.find(id);
    if (found == table.Locations.end() || found->second.Method > 1) return {};
    const Location& location = found->second;
    const Bytes source = location.Method == 0 ? file : table.Data;
    std::vector<std::uint8_t> head;
    for (const Extent& extent : location.Extents) {
        if (location.BaseOffset > source.size() || extent.Offset > source.size() - location.BaseOffset) return {};
        const Bytes data = source.subspan(location.BaseOffset + extent.Offset);
        if (extent.Length > data.size()) return {};
        const std::size_t taken = std::min<std::uint64_t>(extent.Length, count - head.size());
        head.insert(head.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(taken));
        if (head.size() == count) break;
    }
    return head;
}

// The payload of the item's first property of the given type.
std::optional<Bytes> Property(const ItemTable& table, std::uint32_t id, std::uint32_t type) {
    const auto [first, last] = table.Associations.equal_range(id);
    for (auto association = first; association != last; ++association) {
        const std::size_t index = association->second;
        if (index >= 1 && index <= table.Properties.size() && table.Properties[index - 1].Type == type)
            return table.Properties[index - 1].Payload;
    }
    return std::nullopt;
}

// The sizes that the parameter sets of a coded item declare: libheif gives its decoder the item's configuration
// property, then its data.
void AddCodedCanvases(const ItemTable& table, Bytes file, std::uint32_t id, std::uint32_t type,
                      std::vector<HeifCanvas>& canvases) {
    const bool hevc = type == FourCc("hvc1");
    if (!hevc && type != FourCc("av01")) return;
    const std::optional<Bytes> configuration = Property(table, id, hevc ? FourCc("hvcC") : FourCc("av1C"));
    if (!configuration) return;
    const std::vector<std::uint8_t> data = ItemHead(table, file, id, file.size());
    for (const CodedSize& size : hevc ? HevcCodedSizes(*configuration, data) : Av1CodedSizes(*configuration, data))
        canvases.push_back({size.Width, size.Height, true});
}

// The output size of a grid: version, flags, rows and columns, then width and height of 16 or 32 bits.
std::optional<HeifCanvas> GridCanvas(const std::vector<std::uint8_t>& head) {
    if (head.size() < 2) return std::nullopt;
    const std::size_t fieldSize = (head[1] & 1) != 0 ? 4 : 2;
    if (head.size() < 4 + 2 * fieldSize) return std::nullopt;
    Fields fields(Bytes(head).subspan(4));
    const auto width = static_cast<std::int64_t>(fields.Read(fieldSize));
    return HeifCanvas{width, static_cast<std::int64_t>(fields.Read(fieldSize))};
}

// The canvas of an overlay: version 0, flags, four fill values, then width and height of 16 or 32 bits.
std::optional<HeifCanvas> OverlayCanvas(const std::vector<std::uint8_t>& head) {
    if (head.size() < 2 || head[0] != 0) return std::nullopt;
    const std::size_t fieldSize = (head[1] & 1) != 0 ? 4 : 2;
    if (head.size() < 10 + 2 * fieldSize) return std::nullopt;
    Fields fields(Bytes(head).subspan(10));
    const auto width = static_cast<std::int64_t>(fields.Read(fieldSize));
    return HeifCanvas{width, static_cast<std::int64_t>(fields.Read(fieldSize))};
}

} // namespace

std::vector<HeifCanvas> HeifCanvases(Bytes file) {
    const std::optional<Bytes> metaBox = Payload(Boxes(file), FourCc("meta"));
    if (!metaBox || metaBox->size() < 4) return {};
    const std::vector<Box> meta = Boxes(metaBox->subspan(4));
    const std::optional<Bytes> pitm = Payload(meta, FourCc("pitm"));
    if (!pitm) return {};
    Fields primaryFields(*pitm);
    const std::uint32_t primary = primaryFields.Read32(primaryFields.Version() == 0 ? 2 : 4);

    ItemTable table;
    if (const auto iinf = Payload(meta, FourCc("iinf"))) ReadItemTypes(*iinf, table);
    if (const auto iloc = Payload(meta, FourCc("iloc"))) ReadLocations(*iloc, table);
    if (const auto iref = Payload(meta, FourCc("iref"))) ReadReferences(*iref, table);
    if (const auto iprp = Payload(meta, FourCc("iprp"))) {
        const std::vector<Box> properties = Boxes(*iprp);
        if (const auto ipco = Payload(properties, FourCc("ipco"))) table.Properties = Boxes(*ipco);
        if (const auto ipma = Payload(properties, FourCc("ipma"))) ReadAssociations(*ipma, table);
    }
    // libheif checks a read from the idat box against the box's size with its header, so the read may run on past
    // the box's payload into the file.
    if (const Box* idat = Find(meta, FourCc("idat"))) {
        const std::size_t start = static_cast<std::size_t>(idat->Payload.data() - file.data());
        table.Data = file.subspan(start, std::min(idat->Payload.size() + idat->HeaderSize, file.size() - start));
    }

    std::vector<HeifCanvas> canvases;
    std::set<std::uint32_t> seen;
    std::vector<std::uint32_t> waiting{primary};
    while (!waiting.empty()) {
        const std::uint32_t id = waiting.back();
        waiting.pop_back();
        if (!seen.insert(id).second) continue;
        const auto type = table.Types.find(id);
        std::optional<HeifCanvas> canvas;
        if (type != table.Types.end() && type->second == FourCc("grid"))
            canvas = GridCanvas(ItemHead(table, file, id, 12));
        if (type != table.Types.end() && type->second == FourCc("iovl"))
            canvas = OverlayCanvas(ItemHead(table, file, id, 18));
        if (canvas) canvases.push_back(*canvas);
        if (type != table.Types.end()) AddCodedCanvases(table, file, id, type->second, canvases);
        for (const auto* links : {&table.Inputs, &table.Auxiliary}) {
            const auto [first, last] = links->equal_range(id);
            for (auto link = first; link != last; ++link)
                waiting.push_back(link->second);
        }
    }
    return canvases;
}
