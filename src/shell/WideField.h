#pragma once
// Fixed wide-character fields of records (char16_t[N], UTF-16LE, zero-terminated within the
// array). Writing truncates to N - 1 units by whole characters as the user sees them (never
// through a surrogate pair, a flag, an emoji sequence or a letter and its marks), terminates and
// zero-fills the rest; reading stops at the terminator or at the end of the array.
#include <QString>
#include <QStringView>

#include <algorithm>
#include <cstddef>

namespace shell {

void SetWide(char16_t* field, size_t n, QStringView text);

// The field's text in place, without a copy: valid while the field is.
inline QStringView WideView(const char16_t* field, size_t n)
{
    return QStringView(field, static_cast<qsizetype>(std::find(field, field + n, char16_t(0)) - field));
}

inline QString GetWide(const char16_t* field, size_t n)
{
    return WideView(field, n).toString();
}

// True when the field holds its terminator.
inline bool IsTerminated(const char16_t* field, size_t n)
{
    return std::find(field, field + n, char16_t(0)) != field + n;
}

template <size_t N>
void SetWide(char16_t (&field)[N], QStringView text)
{
    SetWide(field, N, text);
}

template <size_t N>
QString GetWide(const char16_t (&field)[N])
{
    return GetWide(field, N);
}

template <size_t N>
QStringView WideView(const char16_t (&field)[N])
{
    return WideView(field, N);
}

template <size_t N>
bool IsTerminated(const char16_t (&field)[N])
{
    return IsTerminated(field, N);
}

}  // namespace shell
