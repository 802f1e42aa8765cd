/*
 * Builds the white-list requests, reads their replies and gathers the numbers of an upload. A raw
 * number is cleaned, checked against the blacklist if one is given, and packed into a 64-bit word;
 * a hash table then refuses duplicates and a list keeps the words. MakeUploadRequest reads that
 * list by sorted index, so numbers added between two batches would shift the indexes of the later
 * ones.
 */
#include "services/whitelist/WhiteList.h"

#include "foundation/TextHelpers.h"
#include "platform/RecordBytes.h"
#include "services/blacklist/BackTable.h"

#include <algorithm>
#include <cstring>

namespace whitelist {

namespace {

// A cleaned number's characters as 4-bit codes, '+' and the digits in their UTF-16 order, 0
// ending the number.
constexpr int kCharBits = 4;
// The first character takes the top four bits (shift 60). A fifteenth one lands at shift 4, so the
// lowest four bits stay zero and end even the longest number.
constexpr int kTopShift = 64 - kCharBits;

// '+' gives 1 and '0' to '9' give 2 to 11, which leaves 0 free as the end mark. The input must be
// cleaned: 'A' would give 19, more than four bits hold, and spill into the character before it.
uint64_t CharCode(char16_t c)
{
    return c == u'+' ? 1 : uint64_t(c - u'0') + 2;
}

char16_t CodeChar(uint64_t code)
{
    return code == 1 ? u'+' : char16_t(u'0' + (code - 2));
}

// The word of a cleaned number (1 to 15 characters, each a digit or '+').
uint64_t Pack(QStringView number)
{
    // "13" has the codes 3 and 5 and becomes 0x3500000000000000; "130" adds a 2 behind them and so
    // sorts after it.
    uint64_t word = 0;
    int shift = kTopShift;
    for (const QChar c : number) {
        word |= CharCode(c.unicode()) << shift;
        shift -= kCharBits;
    }
    return word;
}

QString Unpack(uint64_t word)
{
    // A word holds at most sixteen codes, which just fit; the length is passed on, so no
    // terminator is needed.
    char16_t text[kUploadNumberChars];
    qsizetype length = 0;
    for (int shift = kTopShift; shift >= 0; shift -= kCharBits) {
        const uint64_t code = (word >> shift) & 0xF;
        if (code == 0)
            break;
        text[length++] = CodeChar(code);
    }
    return QString::fromUtf16(text, length);
}

// mask is the table size minus one, and the size must be a power of two. An 11-character number
// leaves the lowest 20 bits of the word and of the product zero, so the slot is taken from bit 32
// upwards.
size_t SlotOf(uint64_t word, size_t mask)
{
    return size_t((word * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
}

int32_t IntAt(QByteArrayView body, qsizetype at)
{
    // Copied bytewise because the field may lie unaligned in the body. The caller has checked the
    // size.
    int32_t value = 0;
    std::memcpy(&value, body.data() + at, sizeof value);
    return value;
}

}  // namespace

QByteArray MakeQueryRequest(int32_t corpId, int32_t userId, int32_t mode, const QString& mobile)
{
    auto r = platform::ZeroRecord<WhiteQueryRequest>();
    r.Mode = mode;
    r.CorpID = corpId;
    r.UserID = userId;
    platform::WriteWide(r.Mobile, 32, mobile);
    return platform::RecordBytes(r);
}

QByteArray MakeEditRequest(int32_t corpId, int32_t userId, int32_t operation, int32_t recordKey, const QString& mobile)
{
    auto r = platform::ZeroRecord<WhiteEditRequest>();
    r.CorpID = corpId;
    r.UserID = userId;
    r.Operation = operation;
    r.RecordKey = recordKey;
    platform::WriteWide(r.Mobile, 32, mobile);
    return platform::RecordBytes(r);
}

QByteArray MakeUploadRequest(int32_t corpId, int32_t userId, bool reReport, int32_t total, int32_t first,
                             int32_t count, const UploadSet& numbers)
{
    // Bounds the body: a count of 200 becomes 128, giving 152 + 128 * 32 = 4248 bytes.
    count = std::clamp(count, 0, kUploadBatch);
    auto head = platform::ZeroRecord<WhiteUploadHead>();
    head.CorpID = corpId;
    head.UserID = userId;
    head.ReReport = reReport ? 1 : 0;
    head.Total = total;
    head.First = first;
    head.Count = count;
    QByteArray body = platform::RecordBytes(head);
    const qsizetype slot = kUploadNumberChars * qsizetype(sizeof(char16_t));
    body.resize(body.size() + count * slot, '\0');
    // Taken after the resize, which may move the buffer.
    char* at = body.data() + sizeof(WhiteUploadHead);
    for (int i = 0; i < count; ++i, at += slot)
        platform::WriteWide(at, kUploadNumberChars, numbers.At(first + i));
    return body;
}

std::optional<WhiteQueryReply> ReadQueryReply(QByteArrayView body)
{
    if (body.size() < kQueryReplyReadBytes)
        return std::nullopt;
    auto r = platform::ZeroRecord<WhiteQueryReply>();
    // Copies 180 to 308 bytes; anything beyond the record is ignored.
    std::memcpy(&r, body.data(), size_t(std::min<qsizetype>(body.size(), sizeof r)));
    return r;
}

std::optional<WhiteEditReply> ReadEditReply(QByteArrayView body)
{
    if (body.size() < 100)
        return std::nullopt;
    // The last field starts at 96 and ends at byte 100, the size required above.
    return WhiteEditReply{IntAt(body, 0), IntAt(body, 4), IntAt(body, 88), IntAt(body, 92), IntAt(body, 96)};
}

std::optional<WhiteUploadReply> ReadUploadReply(QByteArrayView body)
{
    if (body.size() < 32)
        return std::nullopt;
    return WhiteUploadReply{IntAt(body, 0), IntAt(body, 16), IntAt(body, 24), IntAt(body, 28)};
}

QString CleanImportedNumber(QStringView raw)
{
    QString number;
    number.reserve(raw.size());
    for (const QChar c : raw) {
        switch (c.unicode()) {
        case u' ': case u'\r': case u'\n': case u'\t': case u'\'': case u'"': break;
        default: number.append(c);
        }
    }
    NormalizeMobile(&number);
    // An empty number, or one longer than its slot in the upload, cannot be reported.
    if (number.isEmpty() || number.size() >= kUploadNumberChars || !IsValidNumber(number))
        return {};
    return number;
}

bool UploadSet::Add(QStringView raw, CAdoConnection* blacklist)
{
    const QString number = CleanImportedNumber(raw);
    if (number.isEmpty())
        return false;
    // Asked with the cleaned number, the same form that is uploaded. A null connection skips the
    // check.
    if (blacklist && blacklist::IsBlacklisted(blacklist, number))
        return false;
    return Insert(Pack(number));
}

bool UploadSet::Insert(uint64_t word)
{
    // At most half the slots are used, so the probe below meets a free one and ends. The first
    // insert makes 64 slots; the 33rd word (33 * 2 = 66) doubles them to 128.
    if ((m_words.size() + 1) * 2 > m_slots.size())
        Grow();
    const size_t mask = m_slots.size() - 1;
    size_t slot = SlotOf(word, mask);
    while (m_slots[slot] != 0) {
        if (m_slots[slot] == word)
            return false;
        slot = (slot + 1) & mask;
    }
    m_slots[slot] = word;
    // Numbers that arrive in ascending order keep the flag set and need no sort later.
    if (m_sorted && !m_words.empty() && word < m_words.back())
        m_sorted = false;
    m_words.push_back(word);
    return true;
}

void UploadSet::Grow()
{
    std::vector<uint64_t> table(std::max<size_t>(64, m_slots.size() * 2), 0);
    const size_t mask = table.size() - 1;
    // The mask has changed, so each word gets a new slot. The words are already distinct, and none
    // is 0, since a non-empty number has a non-zero top code.
    for (const uint64_t word : m_slots) {
        if (word == 0)
            continue;
        size_t slot = SlotOf(word, mask);
        while (table[slot] != 0)
            slot = (slot + 1) & mask;
        table[slot] = word;
    }
    m_slots = std::move(table);
}

QString UploadSet::At(int index) const
{
    if (index < 0 || size_t(index) >= m_words.size())
        return {};
    // Sorting on the first read costs one sort for a whole import instead of one for each number
    // added.
    if (!m_sorted) {
        std::sort(m_words.begin(), m_words.end());
        m_sorted = true;
    }
    return Unpack(m_words[size_t(index)]);
}

}  // namespace whitelist
