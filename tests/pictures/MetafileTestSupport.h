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
