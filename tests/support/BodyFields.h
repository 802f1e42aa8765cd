#pragma once
// Little-endian fields of a request or reply body, read byte-wise.
#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace testbody {

inline int32_t Int(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

inline uint16_t Word(const QByteArray& body, qsizetype at)
{
    uint16_t v = 0;
    std::memcpy(&v, body.constData() + at, 2);
    return v;
}

}  // namespace testbody
