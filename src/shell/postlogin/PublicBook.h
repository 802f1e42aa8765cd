#pragma once
// The public-book download (code 2095): the request, the pieces of its reply, and writing the
// rows of one piece into the local table gaddress.
//
// Reply body of one piece:
//   +16 pieces done, +20 pieces in all, +24 record count or a result (below),
//   +28 UserID of the public-book group the account may operate, +32 that group's code,
//   +224 count x 1316-byte GAddressRecord.
#include "shell/postlogin/GAddressRecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

class CAdoConnection;

namespace postlogin {

struct PublicBookSyncRequest {
    int32_t CorpID;
    int32_t Mode;              // PublicBookMode
    uint8_t Reserved[128];
};
static_assert(sizeof(PublicBookSyncRequest) == 136);
static_assert(offsetof(PublicBookSyncRequest, Mode) == 4);

enum PublicBookMode : int32_t {
    kPublicBookDownload = 0,   // send the book
    kPublicBookMigrate = 1,    // move the enterprise's book to the new version
};

// Results that stand in the count field.
enum PublicBookResult : int32_t {
    kMigrationNeeded = -100,
    kMigrationDone = -101,
    kAllowedGroupDeleted = -200,
};

struct PublicBookReplyHead {
    uint8_t Reserved0[16];
    int32_t PiecesDone;
    int32_t PiecesTotal;
    int32_t Count;                 // records in this piece, or a PublicBookResult
    int32_t AllowedGroupUserID;
    char16_t AllowedGroupCode[96];
};
static_assert(sizeof(PublicBookReplyHead) == 224);
static_assert(offsetof(PublicBookReplyHead, PiecesDone) == 16);
static_assert(offsetof(PublicBookReplyHead, PiecesTotal) == 20);
static_assert(offsetof(PublicBookReplyHead, Count) == 24);
static_assert(offsetof(PublicBookReplyHead, AllowedGroupUserID) == 28);
static_assert(offsetof(PublicBookReplyHead, AllowedGroupCode) == 32);

inline constexpr int kPublicBookHeadSize = sizeof(PublicBookReplyHead);
// The group code field of the records (and of the account's allowed group) holds at most
// this many characters.
inline constexpr int kGroupCodeChars = 15;

QByteArray MakePublicBookSyncRequest(int32_t corpId, int32_t mode);

// One piece as received, checked against the bytes that are really there. `records` points
// into the body it was parsed from, which must outlive it.
struct PublicBookPiece {
    int32_t piecesDone = 0;
    int32_t piecesTotal = 0;
    int32_t count = 0;                 // as the server sent it (records or a result)
    bool isResult = false;             // count is one of PublicBookResult
    int32_t allowedGroupUserId = 0;
    QString allowedGroupCode;
    QByteArrayView records;            // the whole records the body holds (at most count)
    int recordCount = 0;
    bool shortBody = false;            // the body held fewer records than the count said
};

// Record `i` (0 <= i < recordCount) of a piece.
GAddressRecord RecordAt(const PublicBookPiece& piece, int i);

// Nothing when the body is too short to carry the piece's numbers (28 bytes for a result,
// the 224-byte head for records).
std::optional<PublicBookPiece> ParsePublicBookPiece(QByteArrayView body);

// A piece's reply body as the server builds it (the stand-in and tests use it).
QByteArray MakePublicBookPiece(int32_t piecesDone, int32_t piecesTotal, int32_t allowedGroupUserId,
                               const QString& allowedGroupCode, const QByteArray& records);
QByteArray MakePublicBookResult(int32_t result);

struct StoreResult {
    int stored = 0;
    int failed = 0;
    bool committed = false;
    bool allowedGroupSeen = false;     // a record carried the allowed group's UserID
    QString allowedGroupName;
    QString failure;                   // why the first step that failed did (ado::ReasonOf)
};

// Adds one gaddress row per record of the piece, in one transaction, every value bound.
// `allowedGroupUserId` names the record whose Name is kept as the allowed group's name.
StoreResult StorePublicBookRows(CAdoConnection& db, const PublicBookPiece& piece, int32_t allowedGroupUserId);
// The name of the row `allowedGroupUserId` in the piece (the last such row), when it has one.
std::optional<QString> AllowedGroupNameIn(const PublicBookPiece& piece, int32_t allowedGroupUserId);

}  // namespace postlogin
