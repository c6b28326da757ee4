#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>
#include <gtest/gtest.h>

// Enough for the largest corpus pictures (14032 x 9921 pixels); far below what a huge frame asks for.
inline constexpr std::int64_t MetafileMemoryLimit = std::int64_t{1} << 30;

// EMF record types and WMF functions that the tests draw with.
inline constexpr std::uint32_t EmrRectangle = 43;
inline constexpr std::uint32_t EmrCreateBrushIndirect = 39;
inline constexpr std::uint32_t EmrSelectObject = 37;
inline constexpr std::uint32_t EmrComment = 70;
inline constexpr std::uint32_t EmrStretchDiBits = 81;
inline constexpr std::uint32_t EmrExtCreateFontIndirectW = 82;
inline constexpr std::uint32_t EmrExtTextOutA = 83;
inline constexpr std::uint32_t EmrExtTextOutW = 84;
inline constexpr std::uint16_t MetaSetMapMode = 0x0103;
inline constexpr std::uint16_t MetaSetWindowOrg = 0x020B;
inline constexpr std::uint16_t MetaSetWindowExt = 0x020C;
inline constexpr std::uint16_t MetaSetTextAlign = 0x012E;
inline constexpr std::uint16_t MetaCreateBrushIndirect = 0x02FC;
inline constexpr std::uint16_t MetaCreatePenIndirect = 0x02FA;
inline constexpr std::uint16_t MetaCreateFontIndirect = 0x02FB;
inline constexpr std::uint16_t MetaSelectObject = 0x012D;
inline constexpr std::uint16_t MetaRectangle = 0x041B;
inline constexpr std::uint16_t MetaExtFloodFill = 0x0548;
inline constexpr std::uint16_t MetaStretchDib = 0x0F43;
inline constexpr std::uint16_t MetaTextOut = 0x0521;
inline constexpr std::int16_t MmAnisotropic = 8;

// Whether the picture shows anything but white paper.
bool HasInk(const QImage& picture);

// One record of an enhanced metafile: its type and 32-bit parameters.
QByteArray EmfRecord(std::uint32_t type, const QList<std::int32_t>& parameters);

// An enhanced metafile: header, the records and an end record. Frame in hundredths of a millimetre and bounds
// in device pixels, both inclusive; the reference device is one pixel per millimetre.
QByteArray MakeEmf(const QRect& frame, const QRect& bounds, const QList<QByteArray>& records);

// One record of a Windows metafile: its function and 16-bit parameters, as stored (last argument first).
QByteArray WmfRecord(std::uint16_t function, const QList<std::int16_t>& parameters);

// A Windows metafile: a placeable header when unitsPerInch is not zero, the standard header, the records and an
// end record.
QByteArray MakeWmf(const QRect& frame, int unitsPerInch, const QList<QByteArray>& records);

// Writes hand-made files into a folder that lives as long as the test.
class MetafileFixture : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes);
    QTemporaryDir Dir;
};
