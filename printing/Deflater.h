#pragma once

#include <QByteArray>
#include <zlib.h>

// A raw deflater that appends to a growing buffer. With the rows filtered, zlib's second level packs a photo within a
// few percent of its default level, at a fifth of the time, and a little tighter than its first at about the same
// speed.
class Deflater {
public:
    static constexpr int Level = 2;

    explicit Deflater(qsizetype expected);
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
    ~Deflater();

    // Starts the output with the last bits (fewer than 8) of a stream that this one continues.
    void Prime(int bits, int value);
    // The bytes that the data added after them may refer back to (at most 32 KiB of them).
    void SetDictionary(const unsigned char* bytes, uInt size);
    void Add(const unsigned char* bytes, qsizetype size, int flush);
    QByteArray Take();

private:
    z_stream Stream{};
    QByteArray Output;
    qsizetype Used = 0;
};

// Raw deflate blocks made into a zlib stream: zlib's header for a 32 KiB window at a fast level before them, and
// the Adler-32 of what they inflate to after them.
QByteArray ZlibStreamStart();
void EndZlibStream(QByteArray& stream, uLong adler);
