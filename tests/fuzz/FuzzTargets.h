#pragma once

#include <cstdint>
#include <span>

// One fuzz input, and the function that takes it through the code under test. An entry returns for any input;
// a fault shows as a crash, a sanitizer report or a failed FuzzCheck.
using FuzzInput = std::span<const std::uint8_t>;
using FuzzEntry = void (*)(FuzzInput);

void FuzzJpeg(FuzzInput input);
void FuzzBmp(FuzzInput input);
void FuzzIco(FuzzInput input);
void FuzzEmf(FuzzInput input);
void FuzzWmf(FuzzInput input);
void FuzzQtImage(FuzzInput input);
void FuzzSvg(FuzzInput input);
void FuzzHeif(FuzzInput input);
void FuzzPdf(FuzzInput input);
void FuzzMetafileHeaders(FuzzInput input);
void FuzzMarkup(FuzzInput input);
void FuzzTypedNumber(FuzzInput input);
void FuzzFields(FuzzInput input);
void FuzzPngBands(FuzzInput input);
void FuzzJpegCopiedParts(FuzzInput input);

struct FuzzTarget {
    const char* Name; // of its fuzz program (fuzz_NAME) and of its folders in seeds/ and regressions/
    FuzzEntry Entry;
};

inline constexpr FuzzTarget FuzzTargets[] = {
    {"jpeg", FuzzJpeg},
    {"bmp", FuzzBmp},
    {"ico", FuzzIco},
    {"emf", FuzzEmf},
    {"wmf", FuzzWmf},
    {"qt_image", FuzzQtImage},
    {"svg", FuzzSvg},
    {"heif", FuzzHeif},
    {"pdf", FuzzPdf},
    {"metafile_headers", FuzzMetafileHeaders},
    {"markup", FuzzMarkup},
    {"typed_number", FuzzTypedNumber},
    {"fields", FuzzFields},
    {"png_bands", FuzzPngBands},
    {"jpeg_copied_parts", FuzzJpegCopiedParts},
};
