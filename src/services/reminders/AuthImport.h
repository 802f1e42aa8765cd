#pragma once
// Reading an authentication list from a txt or csv file: records end at a separator of the
// user's choice ("换行" for a line feed), fields at one character; the ticked fields name the
// file's columns from the left. The file's text is decoded as platform/TextFile.h tells; the
// separators are looked for in that text. A record is read whole, however long. Records without a mobile number are skipped; an empty name becomes "IP<n>"
// with the number of records taken before it.
#include "services/reminders/QueryRecords.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class QIODevice;

namespace reminders {

enum AuthField : int { FIELD_NAME = 0, FIELD_MOBILE = 1, FIELD_REMARK = 2 };

// The longest separator the dialog accepts, in characters.
constexpr int kMaxSeparatorChars = 7;

struct AuthImportOptions {
    QString recordSeparator;     // as typed; "换行" stands for a line feed
    QChar fieldSeparator = u',';
    std::vector<int> fields;     // AuthField values, file columns from the left
    bool allow = true;           // type of the entries: allow (1) or forbid (0)
};

// The separator text as it is searched for: "换行" becomes "\n".
QString RecordSeparatorText(const QString& typed);

// The entries read, in file order, kept compactly (their texts in one block); Entry(i) makes
// the record of entry i: status 1, the list's type, name, mobile number and remark.
class AuthEntryList {
public:
    size_t size() const { return m_spans.size(); }
    bool empty() const { return m_spans.empty(); }
    _ANS_QueryFilt_Data Entry(size_t i) const;
    void clear();

private:
    friend class AuthRecordParser;
    struct Span {
        size_t at;
        uint16_t name, mobile, remark;
    };
    std::vector<char16_t> m_text;
    std::vector<Span> m_spans;
    int32_t m_type = 0;
};

// Reads the whole device. `progress` (may be empty) gets the number of entries taken so far
// now and then, and once at the end; it runs on the reading thread. A set `cancel` stops the
// reading between records.
AuthEntryList ReadAuthEntries(QIODevice& file, const AuthImportOptions& options,
                              const std::function<void(int taken)>& progress = {},
                              const std::atomic<bool>* cancel = nullptr);

}  // namespace reminders
