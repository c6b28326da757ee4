#include "FuzzSupport.h"
#include "metafile/EmfFile.h"
#include "metafile/Failure.h"
#include "metafile/WmfFile.h"

#include <optional>

namespace {

std::optional<WmfFile> ReadWmfIfValid(const QByteArray& file) {
    try {
        return ReadWmf(file);
    } catch (const MetafileFailure&) {
        return std::nullopt;
    }
}

void CheckEmf(const QByteArray& file) {
    try {
        const EmfFile emf = ReadEmf(file, FuzzMemoryLimit);
        FuzzCheck(emf.Records.size() <= file.size(), "the EMF records lie within the file");
        FuzzCheck(emf.Size.width() >= 1 && emf.Size.height() >= 1 &&
                      std::int64_t{emf.Size.width()} * emf.Size.height() * 4 <= FuzzMemoryLimit,
                  "an EMF picture has pixels within the memory limit");
    } catch (const MetafileFailure&) {
    }
}

void CheckWmf(const QByteArray& file) {
    const std::optional<WmfFile> wmf = ReadWmfIfValid(file);
    if (!wmf) return;
    // What the player gets must pass the same checks unchanged.
    const std::optional<WmfFile> again = ReadWmfIfValid(wmf->Bytes);
    FuzzCheck(again && again->Bytes == wmf->Bytes && again->FrameSize == wmf->FrameSize &&
                  again->DefaultWindow == wmf->DefaultWindow,
              "a checked WMF reads back as itself");
}

} // namespace

// The helper's own checks of a file, in this process, before any converter sees it. Every input goes through
// both readers: each refuses what is not of its kind.
void FuzzMetafileHeaders(FuzzInput input) {
    const QByteArray file = Bytes(input);
    CheckEmf(file);
    CheckWmf(file);
}
