#pragma once
// The text file of a send list read back (its text as platform/TextFile.h decodes it): records
// ended by LF (read whole at any length), fields split at ",", each field trimmed and stripped
// of CR, LF and TAB.
#include "shell/sendlist/RecipientRecord.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace transfer {

// The records of the file's text: split after every LF; a last record without LF counts.
QList<QStringView> SplitLfRecords(QStringView text);
// One record: CR and LF removed, then the i-th field goes to the i-th id of `ids` (0 name,
// 1 number, 2 nickname, 3 memo), each cut to its field.
RecipientRecord RecipientFromRecord(QStringView record, const QList<int>& ids);
// The columns of the send list each id of a kind exports: kind 2 fax, 3 MMS, 4 group
// members, any other the SMS list. Pairs of (id, title, column).
struct SendListField {
    int id;
    QString title;
    int column;
};
QList<SendListField> SendListFields(int kind);

}  // namespace transfer
