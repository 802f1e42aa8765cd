#pragma once
// Fixed-size records that travel as bytes (packets, files): made zero-filled, read from bytes
// whose length is checked first, and written out whole. Only for trivially copyable records
// declared with their size and offsets checked.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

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

// Wide text fields (UTF-16, `chars` characters) of packed records, which may lie at odd
// offsets: read and written byte-wise, never through a char16_t pointer. ReadWide stops at
// the first NUL or the field's end; WriteWide zero-fills the field and cuts the text to
// chars - 1 characters (or, with `terminate` false, may fill the whole field).
// The little-endian 32-bit integer at `at`; 0 when the bytes end before it.
inline int32_t ReadInt32(QByteArrayView bytes, qsizetype at)
{
    int32_t v = 0;
    if (at >= 0 && at + qsizetype(sizeof v) <= bytes.size())
        std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

// Writes a little-endian 32-bit integer at `at` of bytes at least that long.
inline void PutInt32(QByteArray& bytes, qsizetype at, int32_t value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

inline QString ReadWide(const void* field, size_t chars)
{
    std::vector<char16_t> text(chars);
    if (chars)
        std::memcpy(text.data(), field, chars * sizeof(char16_t));
    const auto end = std::find(text.begin(), text.end(), u'\0');
    return QString::fromUtf16(text.data(), end - text.begin());
}

inline void WriteWide(void* field, size_t chars, const QString& text, bool terminate = true)
{
    if (chars == 0)
        return;
    std::memset(field, 0, chars * sizeof(char16_t));
    const size_t room = terminate ? chars - 1 : chars;
    const size_t n = std::min<size_t>(room, static_cast<size_t>(text.size()));
    if (n)
        std::memcpy(field, text.utf16(), n * sizeof(char16_t));
}

}  // namespace platform

// A wide member of a packed record, by its record type and member name.
#define PRAVLEN_WIDE(record, type, member) \
    ::platform::ReadWide(reinterpret_cast<const char*>(&(record)) + offsetof(type, member), \
                         sizeof(type::member) / sizeof(char16_t))
#define PRAVLEN_SET_WIDE(record, type, member, text) \
    ::platform::WriteWide(reinterpret_cast<char*>(&(record)) + offsetof(type, member), \
                          sizeof(type::member) / sizeof(char16_t), (text))
