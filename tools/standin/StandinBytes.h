#pragma once
// Little-endian integers in request and reply bodies: a read past the end gives 0.
#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstring>

namespace standin {

inline int32_t IntAt(QByteArrayView body, qsizetype at)
{
    int32_t v = 0;
    if (at >= 0 && at + 4 <= body.size())
        std::memcpy(&v, body.data() + at, sizeof v);
    return v;
}

inline void PutInt(QByteArray& body, qsizetype at, int32_t value)
{
    std::memcpy(body.data() + at, &value, sizeof value);
}

}  // namespace standin
