#pragma once

#include "JpegLib.h"

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>
#include <vector>

// The state of libjpeg's Huffman decoder between two MCUs: the bits it has read ahead and the last DC value of each
// component, from which the entropy-coded data goes on.
struct JpegEntropyState {
    std::uint64_t Bits = 0;
    int BitCount = 0;
    std::array<int, MAX_COMPS_IN_SCAN> LastDc{};
};

// Where the entropy-coded data of a one-scan JPEG can be entered part-way down, at the start of an MCU row: after a
// restart marker after which a decoder expects RST0 again, or, in a file without restart markers, where a decode
// from the top recorded the Huffman decoder's state. The data from there on, behind the file's header with the
// height of the rows left, is a JPEG file of those rows (with that state to resume from).
class JpegRestartPoints {
public:
    struct Point {
        int Row = 0;          // the first pixel row of the picture after the point
        qsizetype Offset = 0; // where the data goes on in the file
        std::optional<JpegEntropyState> Resume;
    };

    JpegRestartPoints() = default;
    // The restart points of file, whose header info has read; none for a file of several scans. A one-scan
    // Huffman-coded file without restart markers gets its points from RecordWhileDecoding, when recordStates and
    // the libjpeg-turbo that decodes it is one whose decoder state this program knows; by default, where
    // HuffmanResumeWorks().
    JpegRestartPoints(const QByteArray& file, const jpeg_decompress_struct& info);
    JpegRestartPoints(const QByteArray& file, const jpeg_decompress_struct& info, bool recordStates);

    // Records a point at each MCU row that jpeg, a decode of the whole file from the top just started, enters and
    // that has none yet. jpeg reads the file from memory and must end before these points do.
    void RecordWhileDecoding(jpeg_decompress_struct* jpeg, const QByteArray& file);

    // The last point at or above row; row 0 and offset 0 (the whole file) when there is none.
    Point Before(int row) const;
    // The file's header up to its scan's data, saying that the picture is height rows high.
    QByteArray HeaderWithHeight(int height) const;
    // The rows from point on: the picture's height less point's row.
    int RowsFrom(const Point& point) const { return PictureHeight - point.Row; }

private:
    static boolean RecordingDecodeMcu(j_decompress_ptr info, JBLOCKROW* blocks);
    void RecordRow(const jpeg_decompress_struct& info);

    QByteArray Header;
    qsizetype HeightAt = 0;
    int PictureHeight = 0;
    std::vector<Point> Points;
    bool Recording = false; // whether RecordWhileDecoding records
    // While recording: the decode's own MCU decoder, where the file starts, the MCUs decoded and their rows.
    boolean (*DecodeMcu)(j_decompress_ptr, JBLOCKROW*) = nullptr;
    QByteArrayView RecordedFile;
    std::int64_t McusDecoded = 0;
    int McuRowHeight = 0;
    int EntryHeight = 0; // points lie on multiples of it (libjpeg's rows of MCUs of all components)
};

// Whether resuming libjpeg-turbo's Huffman decoder where a decode from the top recorded its state gives what that
// decode gives, tried on a small picture made here: the rows from each recorded point on, decoded entered there,
// against the same rows decoded from the top. False when nothing was recorded. tamper, when given, changes each
// state before it is resumed, as a library whose decoder this program mirrors wrongly would.
bool ResumedDecodeMatches(void (*tamper)(JpegEntropyState&) = nullptr);

// The state of info's Huffman decoder between two MCUs, read where HuffmanStateReadable().
JpegEntropyState EntropyStateOf(const jpeg_decompress_struct& info);
// Whether this process's libjpeg-turbo keeps its Huffman decoder's state where EntropyStateOf reads it, as the resume
// check proves.
bool HuffmanStateReadable();

// ResumedDecodeMatches() for the libjpeg-turbo this process runs, tried at the first use, so that a library whose
// decoder state differs from the mirror here decodes from the top instead of putting wrong pixels on paper.
bool HuffmanResumeWorks();

// The rows of a file from one of its restart points on, given to libjpeg as a JPEG file of their own: the file's
// header saying how high they are, then the file's data from the point.
class JpegRestartEntry {
public:
    JpegRestartEntry(const QByteArray& file, const JpegRestartPoints& restarts, const JpegRestartPoints::Point& point);
    // header, a file's segments up to its scan's data, then data, which the caller keeps alive until this ends.
    JpegRestartEntry(const QByteArray& header, QByteArrayView data);
    JpegRestartEntry(const JpegRestartEntry&) = delete;
    JpegRestartEntry& operator=(const JpegRestartEntry&) = delete;

    // Reads the header of those rows into jpeg, which must end before this entry; false when libjpeg fails.
    bool ReadHeader(JpegDecompressor* jpeg, std::int64_t memoryLimit);
    // For a point with a state to resume from: makes jpeg, just started, resume from it.
    void ResumeAfterStart(jpeg_decompress_struct* jpeg);

private:
    static boolean FillInput(j_decompress_ptr info);
    static boolean ResumingDecodeMcu(j_decompress_ptr info, JBLOCKROW* blocks);

    jpeg_source_mgr Manager{}; // first: libjpeg hands back a pointer to it
    QByteArray Header;
    QByteArrayView Data;
    bool DataGiven = false;
    std::optional<JpegEntropyState> Resume;
    boolean (*DecodeMcu)(j_decompress_ptr, JBLOCKROW*) = nullptr;
};
