#pragma once
// The recipients of a fax (2023) or MMS (2028) submission: MediaSubmitItem, the record that
// carries each recipient in the request and comes back once per recipient as its result.
// Building one batch from the rows of a send list, the per-recipient result codes, what a
// send list does with each result item and every text shown on the way.
#include "shell/sendlist/RecipientRecord.h"

#include <QByteArrayView>
#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace faxmms {

struct MediaSubmitItem {
    int32_t SendID;         // the platform's send identifier (result)
    int32_t Result;         // the per-recipient result code (result)
    int32_t Row;            // the recipient's row in the send list when sent, echoed (not used to find it)
    int32_t ItemID;         // the row's local ItemID, echoed
    char16_t SendNum[32];   // the number the platform sends from (result)
    char16_t Name[32];
    char16_t Mobile[32];
    uint8_t Reserved[32];
};
static_assert(sizeof(MediaSubmitItem) == 240);
static_assert(offsetof(MediaSubmitItem, Result) == 4);
static_assert(offsetof(MediaSubmitItem, Row) == 8);
static_assert(offsetof(MediaSubmitItem, ItemID) == 12);
static_assert(offsetof(MediaSubmitItem, SendNum) == 16);
static_assert(offsetof(MediaSubmitItem, Name) == 80);
static_assert(offsetof(MediaSubmitItem, Mobile) == 144);
static_assert(offsetof(MediaSubmitItem, Reserved) == 208);

enum class MediaKind { Fax, Mms };

// The row states as the list shows them.
inline const QString kStateUnsent = QStringLiteral("未发");
inline const QString kStateSubmitted = QStringLiteral("提交成功");
inline const QString kStateFailed = QStringLiteral("提交失败");
inline const QString kStateSent = QStringLiteral("发送成功");

// "1" for "提交成功" and "发送成功", "2" for "提交失败", else "0".
QString StateCode(QStringView stateText);
// "提交成功" for "1", "提交失败" for "2", else "未发".
QString StateText(QStringView stateCode);

// The counters of one submission run, reset when the run starts.
struct RunCounters {
    int submitted = 0;     // result codes 0 and 1
    int failed = 0;        // code 6
    int blacklisted = 0;   // numbers on the server's blocked list, never sent
};

// What a send list offers the batch builder and the result handler.
class ISubmitRows {
public:
    virtual ~ISubmitRows() = default;
    virtual int RowCount() const = 0;
    // The row as a RecipientRecord: name, number, group, state code, ItemID.
    virtual RecipientRecord ReadRow(int row) const = 0;
    virtual void SetStateText(int row, const QString& text) = 0;
    // The row that holds `itemId` now, wherever it stands; -1 when none does.
    virtual int RowOf(int32_t itemId) = 0;
};

// The items of the next batch: the rows of the ItemIDs in `order` from `*next` on, each found
// wherever it now stands; every ItemID visited moves `*next` on, and one no row holds any more
// is passed over. Rows in state "1" are skipped; a number in `blocked` makes its row "提交失败"
// and counts as blacklisted. An empty result: the list is finished.
// ItemIDs in `awaited` (an earlier request of theirs still awaits its answer) are passed over
// into `deferred`.
std::vector<MediaSubmitItem> BuildBatch(ISubmitRows& rows, const std::vector<int32_t>& order, size_t* next, int maxItems,
                                        const QSet<QString>& blocked, RunCounters& counters,
                                        const QSet<int32_t>& awaited = {}, std::vector<int32_t>* deferred = nullptr);
// The request item of one row, or nothing when the row is skipped (sent, or blocked: then
// marked "提交失败" and counted).
std::optional<MediaSubmitItem> TakeRow(ISubmitRows& rows, int row, const QSet<QString>& blocked, RunCounters& counters);

// One status record to be written by the list's status worker: the result item and the
// status character '1' or '2'.
struct ResultStatus {
    MediaSubmitItem item;
    char16_t status;
};

// What one submit reply did.
struct ReplyOutcome {
    bool stop = false;                   // the run stops
    QString message;                     // shown with caption "错误" and a warning icon when set
    std::vector<ResultStatus> statuses;  // to be queued, in order
    int taken = 0;                       // result items taken
};

// Handles a submit reply: the header's error code and count, then the result items in
// `items` (the bytes behind the header). Items are read only as far as the bytes hold whole
// ones; each marks the row of its ItemID wherever it now stands, and an ItemID no row holds
// changes no row (its result is still given). `serverText`: the MMS reply's text.
ReplyOutcome HandleSubmitReply(MediaKind kind, int32_t errorCode, int32_t count, QByteArrayView items,
                               const QString& serverText, ISubmitRows& rows, RunCounters& counters);

// The run summary: empty when no counter is above zero.
QString RunSummary(const RunCounters& counters);
// The text of a run stopped by result `code`.
QString StopText(MediaKind kind, int32_t code, int submitted, const QString& serverText, const QString& summary);

}  // namespace faxmms
