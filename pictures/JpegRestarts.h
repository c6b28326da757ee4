#pragma once

#include <QByteArray>
#include <vector>

struct jpeg_decompress_struct;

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

private:
    QByteArray Header;
    qsizetype HeightAt = 0;
    std::vector<Point> Points;
};
