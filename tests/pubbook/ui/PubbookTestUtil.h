#pragma once
// Reading and writing the ints of request and reply bodies in the public book's tests.
#include <QByteArray>

#include <cstdint>
#include <cstring>

namespace pubbooktest {

inline int32_t IntAt(const QByteArray& body, qsizetype at)
{
    int32_t v = 0;
    std::memcpy(&v, body.constData() + at, 4);
    return v;
}

inline void PutInt(QByteArray& body, qsizetype at, int32_t v)
{
    std::memcpy(body.data() + at, &v, 4);
}

}  // namespace pubbooktest
