/*
 * Wraps a raw zlib deflate stream (negative window bits, so no header or checksum) that writes
 * into a QByteArray growing by half whenever it fills. It also supplies the header and the
 * big-endian Adler-32 that make raw blocks into a zlib stream.
 */
#include "Deflater.h"

#include <algorithm>
#include <new>

// At least 4096 bytes are reserved, so growing by half never starts from zero; an init failure is
// reported as bad_alloc.
Deflater::Deflater(qsizetype expected) : Output(std::max<qsizetype>(expected, 4096), Qt::Uninitialized) {
    if (deflateInit2(&Stream, Level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) throw std::bad_alloc();
}

Deflater::~Deflater() {
    deflateEnd(&Stream);
}

void Deflater::Prime(int bits, int value) {
    if (bits > 0 && deflatePrime(&Stream, bits, value) != Z_OK) throw std::bad_alloc();
}

void Deflater::SetDictionary(const unsigned char* bytes, uInt size) {
    if (deflateSetDictionary(&Stream, bytes, size) != Z_OK) throw std::bad_alloc();
}

void Deflater::Add(const unsigned char* bytes, qsizetype size, int flush) {
    // zlib counts in 32 bits.
    constexpr qsizetype Piece = qsizetype{1} << 30;
    // Input over 1 GiB goes in 1 GiB pieces without a flush; only the last piece carries the
    // caller's flush.
    for (; size > Piece; bytes += Piece, size -= Piece)
        Add(bytes, Piece, Z_NO_FLUSH);
    Stream.next_in = const_cast<unsigned char*>(bytes);
    Stream.avail_in = static_cast<uInt>(size);
    do {
        if (Used == Output.size()) Output.resize(Output.size() + Output.size() / 2);
        Stream.next_out = reinterpret_cast<unsigned char*>(Output.data() + Used);
        Stream.avail_out = static_cast<uInt>(std::min<qsizetype>(Output.size() - Used, 1 << 30));
        const uInt room = Stream.avail_out;
        if (deflate(&Stream, flush) == Z_STREAM_ERROR) throw std::bad_alloc();
        Used += room - Stream.avail_out;
    } while (Stream.avail_out == 0);
}

QByteArray Deflater::Take() {
    Output.truncate(Used);
    return std::move(Output);
}

QByteArray ZlibStreamStart() {
    return QByteArray("\x78\x5E", 2);
}

void EndZlibStream(QByteArray& stream, uLong adler) {
    // Most significant byte first.
    for (int shift = 24; shift >= 0; shift -= 8)
        stream += static_cast<char>((adler >> shift) & 0xFF);
}
