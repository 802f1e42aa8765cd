#pragma once
// The channel bindings of single numbers (kept on the platform only): the channel lists of
// reply 147 as the binding page reads them, and requests and replies 2015 to 2018.
#include "services/groupmsg/dialogs/ChannelRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace channels {

using groupmsg::_ANS_TDSet_Data;

// The header of reply 147 (result and channel record) and the size of one imported number.
inline constexpr int kHeaderBytes = groupmsg::kChannelBlockBytes;   // 298
inline constexpr int kInsDataBytes = 48;
inline constexpr int kInsNumberChars = 23;   // without the terminator
inline constexpr int kTDSetRequestBytes = 1000;
inline constexpr int kDeleteEntryBytes = 264;
inline constexpr int kListHeadBytes = 268;
inline constexpr int kMaxImport = 500;
inline const QString kDefaultChannelName = QStringLiteral("默认");

// One imported number.
struct _ANS_TDSet_InsData {
    char16_t Mobile[24];
};
static_assert(sizeof(_ANS_TDSet_InsData) == kInsDataBytes);

// The channel lists of the last reply 147: the header copy and the channels of every carrier,
// each list bounded by what the body holds.
class ChannelCatalog {
public:
    // Nothing for a body shorter than the header.
    static std::optional<ChannelCatalog> Read(QByteArrayView body);
    // The name of the first channel of `carrier` (0 mobile, 1 unicom, 2 PHS, 3 telecom) whose
    // id is `tag`; "默认" when none is.
    QString GetChannelName(QChar tag, int carrier) const;
    const QByteArray& Header() const { return m_header; }
    // The channel entries as they followed the header.
    const QByteArray& Entries() const { return m_entries; }
    const groupmsg::ChannelRuns& Runs() const { return m_runs; }

private:
    QByteArray m_header;
    QByteArray m_entries;
    groupmsg::ChannelRuns m_runs;
};

// The all-network text of a binding's field: '1' "非全网", '2' "全网", else "默认".
QString AllNetworkText(const _ANS_TDSet_Data& binding);
// "启用" for status 1, else "禁用".
QString StatusText(const _ANS_TDSet_Data& binding);

struct RowRef {
    int32_t bindId = 0;
    int32_t row = 0;
};

// A binding's template for an add or an import: status 1, tag "0000", all-network "0".
_ANS_TDSet_Data NewBinding(int32_t corpId);

QByteArray MakeListRequest(int32_t corpId, int32_t userId);   // 2015, 136 bytes
// 2016: the template at +4, count at +744, the numbers from +1000 (n = 0 with count 1 for a
// single add: `count` is what goes at +744).
QByteArray MakeAddRequest(const _ANS_TDSet_Data& binding, int32_t count, const std::vector<_ANS_TDSet_InsData>& numbers);
// 2017: the template at +4, n at +744, from +1000 n entries of 24 bytes.
QByteArray MakeModifyRequest(const _ANS_TDSet_Data& binding, const std::vector<RowRef>& rows);
// 2018: corp at +0, n at +8, from +268 n entries of 264 bytes.
QByteArray MakeDeleteRequest(int32_t corpId, const std::vector<RowRef>& rows);

// Reply 2015: the records the body holds (a count beyond the body is cut, a negative one is
// none).
std::vector<_ANS_TDSet_Data> ReadList(QByteArrayView body);
QByteArray MakeListReply(const std::vector<_ANS_TDSet_Data>& records);

struct ChangeReply {
    int32_t result = 0;
    _ANS_TDSet_Data record{};
    int32_t count = 0;
};
// Replies 2016 and 2017; nothing for a body under 1008 bytes.
std::optional<ChangeReply> ReadChange(QByteArrayView body);
QByteArray MakeChangeReply(int32_t result, const _ANS_TDSet_Data& record, int32_t count);

// Reply 2018 (and request 2018, same layout past +8): the entries the body holds.
std::vector<RowRef> ReadDeleteEntries(QByteArrayView body);
// Requests read back (the stand-in).
std::vector<_ANS_TDSet_InsData> ReadAddNumbers(QByteArrayView request);
std::vector<RowRef> ReadModifyEntries(QByteArrayView request);

}  // namespace channels
