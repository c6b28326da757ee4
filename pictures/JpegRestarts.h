#pragma once

#include "JpegLib.h"

#include <QByteArray>
#include <QByteArrayView>
#include <vector>

// Where the entropy-coded data of a one-scan JPEG with restart markers can be entered part-way down: after a restart
// marker that ends a whole MCU row and after which a decoder expects RST0 again. The data from there on, behind the
// file's header with the height of the rows left, is a JPEG file of those rows.
class JpegRestartPoints {
public:
    struct Point {
        int Row = 0;          // the first pixel row of the picture after the point
        qsizetype Offset = 0; // where the data goes on in the file
    };

    JpegRestartPoints() = default;
    // The points of file, whose header info has read; none for a file without restart markers or of several scans.
    JpegRestartPoints(const QByteArray& file, const jpeg_decompress_struct& info);

    // The last point at or above row; row 0 and offset 0 (the whole file) when there is none.
    Point Before(int row) const;
    // The file's header up to its scan's data, saying that the picture is height rows high.
    QByteArray HeaderWithHeight(int height) const;
    // The rows from point on: the picture's height less point's row.
    int RowsFrom(const Point& point) const { return PictureHeight - point.Row; }

private:
    QByteArray Header;
    qsizetype HeightAt = 0;
    int PictureHeight = 0;
    std::vector<Point> Points;
};

// The rows of a file from one of its restart points on, given to libjpeg as a JPEG file of their own: the file's
// header saying how high they are, then the file's data from the point.
class JpegRestartEntry {
public:
    JpegRestartEntry(const QByteArray& file, const JpegRestartPoints& restarts, const JpegRestartPoints::Point& point);
    JpegRestartEntry(const JpegRestartEntry&) = delete;
    JpegRestartEntry& operator=(const JpegRestartEntry&) = delete;

    // Reads the header of those rows into jpeg, which must end before this entry; false when libjpeg fails.
    bool ReadHeader(JpegDecompressor* jpeg, std::int64_t memoryLimit);

private:
    static boolean FillInput(j_decompress_ptr info);
    static void SkipInput(j_decompress_ptr info, long count);

    jpeg_source_mgr Manager{}; // first: libjpeg hands back a pointer to it
    QByteArray Header;
    QByteArrayView Data;
    bool DataGiven = false;
};
