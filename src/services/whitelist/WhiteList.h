#pragma once
// The enterprise's white list on the server: the requests of the white-list dialog (2118
// query, 2119 edit, 2120 upload), the readers of their replies, and the set of numbers an
// import gathers for the upload. Little-endian, texts UTF-16LE zero-terminated in their fields.
#include "platform/SystemTime.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;

namespace whitelist {

// Request 2118. Mode 0 asks for the totals only, mode 1 for the totals and one number.
struct WhiteQueryRequest {
    int32_t Mode;
    int32_t CorpID;
    int32_t UserID;
    char16_t Mobile[32];
    char Reserved[128];
};
static_assert(sizeof(WhiteQueryRequest) == 204);
static_assert(offsetof(WhiteQueryRequest, Mobile) == 12);
static_assert(offsetof(WhiteQueryRequest, Reserved) == 76);

// Reply 2118.
struct WhiteQueryReply {
    int32_t Result;         // 1 success
    int32_t Mode;           // 1 when a number was asked for
    char Reserved1[8];
    char16_t Asked[32];     // the number asked for
    int32_t Total;
    int32_t Passed;
    int32_t Pending;
    int32_t RecordKey;      // positive when the number is on the list
    char16_t Recorded[32];  // the number as the list holds it
    int32_t State;          // 1 passed, else pending
    SYSTEMTIME Joined;
    char Reserved2[128];
};
static_assert(sizeof(WhiteQueryReply) == 308);
static_assert(offsetof(WhiteQueryReply, Asked) == 16);
static_assert(offsetof(WhiteQueryReply, Total) == 80);
static_assert(offsetof(WhiteQueryReply, Passed) == 84);
static_assert(offsetof(WhiteQueryReply, Pending) == 88);
static_assert(offsetof(WhiteQueryReply, RecordKey) == 92);
static_assert(offsetof(WhiteQueryReply, Recorded) == 96);
static_assert(offsetof(WhiteQueryReply, State) == 160);
static_assert(offsetof(WhiteQueryReply, Joined) == 164);
static_assert(offsetof(WhiteQueryReply, Reserved2) == 180);
// The bytes a 2118 reply must hold to be read (the 128 bytes after the join date are not).
inline constexpr qsizetype kQueryReplyReadBytes = offsetof(WhiteQueryReply, Reserved2);

// Request 2119.
enum WhiteEditOperation : int32_t { EDIT_RESET = 0, EDIT_DELETE = 1, EDIT_ADD = 2 };
struct WhiteEditRequest {
    int32_t CorpID;
    int32_t UserID;
    int32_t Operation;
    int32_t RecordKey;      // the key of the last successful query; 0 for add
    char16_t Mobile[32];
    char Reserved[128];
};
static_assert(sizeof(WhiteEditRequest) == 208);
static_assert(offsetof(WhiteEditRequest, RecordKey) == 12);
static_assert(offsetof(WhiteEditRequest, Mobile) == 16);
static_assert(offsetof(WhiteEditRequest, Reserved) == 80);

// Request 2120: this head, then `Count` numbers of wchar[16] each.
struct WhiteUploadHead {
    int32_t CorpID;
    int32_t UserID;
    int32_t ReReport;       // 1: numbers already on the list are reported again
    int32_t Total;          // numbers of the whole upload
    int32_t First;          // index of this batch's first number
    int32_t Count;
    char Reserved[128];
};
static_assert(sizeof(WhiteUploadHead) == 152);
static_assert(offsetof(WhiteUploadHead, First) == 16);
static_assert(offsetof(WhiteUploadHead, Count) == 20);
inline constexpr int kUploadNumberChars = 16;
inline constexpr int kUploadBatch = 128;

// What replies 2119 and 2120 carry.
struct WhiteEditReply {
    int32_t result = 0;
    int32_t operation = 0;
    int32_t total = 0;
    int32_t passed = 0;
    int32_t pending = 0;
};
struct WhiteUploadReply {
    int32_t result = 0;
    int32_t next = 0;       // index at which the next batch starts
    int32_t accepted = 0;
    int32_t refused = 0;
};

QByteArray MakeQueryRequest(int32_t corpId, int32_t userId, int32_t mode, const QString& mobile);
QByteArray MakeEditRequest(int32_t corpId, int32_t userId, int32_t operation, int32_t recordKey, const QString& mobile);
class UploadSet;
// The batch of `count` numbers of `numbers` from `first` on (ascending order).
QByteArray MakeUploadRequest(int32_t corpId, int32_t userId, bool reReport, int32_t total, int32_t first,
                             int32_t count, const UploadSet& numbers);

// The replies, read only when the body holds every field read (2118: 180 bytes, the rest of
// the record zero; 2119: 100; 2120: 32); nothing otherwise.
std::optional<WhiteQueryReply> ReadQueryReply(QByteArrayView body);
std::optional<WhiteEditReply> ReadEditReply(QByteArrayView body);
std::optional<WhiteUploadReply> ReadUploadReply(QByteArrayView body);

// An imported number as the upload takes it: blanks, CR, LF, tabs and both quotes removed,
// then normalised; empty when the result is not a valid number.
QString CleanImportedNumber(QStringView raw);

// The numbers gathered for an upload: ascending, without duplicates, kept across imports.
// A cleaned number holds at most 15 characters, each a digit or '+', so it is kept packed in
// one 64-bit word (4 bits a character, most significant first, zero past its end): words
// compare like their numbers' UTF-16 code units, and a million numbers need no allocation
// each. The words are sorted when the numbers are first read after an add.
class UploadSet {
public:
    // Adds one imported number (cleaned as above). With `blacklist` given, a number an enabled
    // row of the local blacklist holds is left out. True when the set grew.
    bool Add(QStringView raw, CAdoConnection* blacklist);
    int Count() const { return int(m_words.size()); }
    // The number at `index` in ascending order; empty when index is out of range.
    QString At(int index) const;

private:
    bool Insert(uint64_t word);
    void Grow();

    mutable std::vector<uint64_t> m_words;   // every number once, sorted when m_sorted
    mutable bool m_sorted = true;
    std::vector<uint64_t> m_slots;           // open-addressing table of the words (0: free)
};

}  // namespace whitelist
