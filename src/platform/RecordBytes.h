#pragma once
// Fixed-size records that travel as bytes (packets, files): made zero-filled, read from bytes
// whose length is checked first, and written out whole. Only for trivially copyable records
// declared with their size and offsets checked.
#include <QByteArray>
#include <QByteArrayView>
#include "platform/WholeCharacters.h"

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
// offsets: written byte-wise, and read through a char16_t pointer only where the field is
// aligned for one. ReadWide stops at the first NUL or the field's end; WriteWide zero-fills
// the field and cuts the text to chars - 1 units (or, with `terminate` false, may fill the
// whole field) by whole characters as the user sees them.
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
    // The text's length, found byte-wise; the decoder then reads the units in place when the
    // field is aligned, else from a copy (on the stack for fields of everyday width).
    const auto* bytes = static_cast<const unsigned char*>(field);
    size_t n = 0;
    while (n < chars && (bytes[2 * n] | bytes[2 * n + 1]) != 0)
        ++n;
    if (chars == 0)
        return QString();
    if (n == 0)
        return QString::fromUtf16(u"", 0);
    if (reinterpret_cast<std::uintptr_t>(field) % alignof(char16_t) == 0)
        return QString::fromUtf16(static_cast<const char16_t*>(field), qsizetype(n));
    char16_t local[256];
    std::vector<char16_t> heap;
    char16_t* units = local;
    if (n > std::size(local)) {
        heap.resize(n);
        units = heap.data();
    }
    std::memcpy(units, field, n * sizeof(char16_t));
    return QString::fromUtf16(units, qsizetype(n));
}

inline void WriteWide(void* field, size_t chars, const QString& text, bool terminate = true)
{
    if (chars == 0)
        return;
    std::memset(field, 0, chars * sizeof(char16_t));
    const size_t room = terminate ? chars - 1 : chars;
    // A text longer than the field is cut before a character, never through one.
    const size_t n = size_t(WholeCharactersLength(text, qsizetype(room)));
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
