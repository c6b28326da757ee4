#pragma once

#include <QByteArray>
#include <QtEndian>
#include <cstdint>

// Fields of a metafile; the caller has checked that offset + the field's size lies within bytes.
inline std::uint16_t U16At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<std::uint16_t>(bytes.constData() + offset);
}
inline std::int16_t I16At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<std::int16_t>(bytes.constData() + offset);
}
inline std::uint32_t U32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<std::uint32_t>(bytes.constData() + offset);
}
inline std::int32_t I32At(const QByteArray& bytes, qsizetype offset) {
    return qFromLittleEndian<std::int32_t>(bytes.constData() + offset);
}
