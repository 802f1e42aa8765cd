#pragma once
// Fixed-size records that travel as bytes (packets, files): made zero-filled, read from bytes
// whose length is checked first, and written out whole. Only for trivially copyable records
// declared with their size and offsets checked.
#include <QByteArray>
#include <QByteArrayView>

#include <cstring>
#include <optional>
#include <type_traits>

namespace platform {

template <typename T>
T ZeroRecord()
{
    static_assert(std::is_trivially_copyable_v<T>);
    T record;
    std::memset(&record, 0, sizeof record);
    return record;
}

// The record at the start of `bytes`; nothing when fewer than sizeof(T) bytes are there.
template <typename T>
std::optional<T> ReadRecord(QByteArrayView bytes)
{
    static_assert(std::is_trivially_copyable_v<T>);
    if (bytes.size() < qsizetype(sizeof(T)))
        return std::nullopt;
    T record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

template <typename T>
QByteArray RecordBytes(const T& record)
{
    static_assert(std::is_trivially_copyable_v<T>);
    return QByteArray(reinterpret_cast<const char*>(&record), sizeof record);
}

}  // namespace platform
