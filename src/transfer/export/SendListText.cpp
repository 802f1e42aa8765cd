/*
 * Cuts the text of a send list into records and turns a record into a recipient, and tells which
 * list columns the kinds of send list offer. The field ids tie the two halves together: 0 is the
 * name and 1 the number in all kinds.
 */
#include "transfer/export/SendListText.h"

#include "foundation/TextHelpers.h"

namespace transfer {

QList<QStringView> SplitLfRecords(QStringView text)
{
    QList<QStringView> records;
    qsizetype start = 0;
    while (start < text.size()) {
        const qsizetype lf = text.indexOf(u'\n', start);
        // The LF stays in its record: "a\nb" gives "a\n" and "b", and a final LF adds no empty
        // record. The records are views, so the text must outlive them.
        const qsizetype end = lf < 0 ? text.size() : lf + 1;
        records.append(text.sliced(start, end - start));
        start = end;
    }
    return records;
}

RecipientRecord RecipientFromRecord(QStringView record, const QList<int>& ids)
{
    QString text = record.toString();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // Missing trailing fields read as empty.
    const QStringList fields = text.split(QLatin1Char(','));
    QString values[4];
    for (qsizetype i = 0; i < ids.size(); ++i) {
        const int id = ids[i];
        // A skipped id still uses up its field, since fields are matched by position i.
        if (id < 0 || id > 3)
            continue;
        QString v = i < fields.size() ? fields[i] : QString();
        TrimSpaces(v);
        v.remove(QLatin1Char('\r'));
        v.remove(QLatin1Char('\n'));
        v.remove(QLatin1Char('\t'));
        values[id] = v;
    }
    // The nickname (id 2) is passed ahead of the number (id 1), so the arguments are not in id
    // order.
    return MakeRecipient(values[0], values[2], values[1], {}, values[3]);
}

QList<SendListField> SendListFields(int kind)
{
    switch (kind) {
    case 2:
        return {{0, QStringLiteral("姓 名"), 0}, {1, QStringLiteral("传真号码"), 1}};
    case 3:
        return {{0, QStringLiteral("姓 名"), 0}, {1, QStringLiteral("手机号码"), 2}};
    case 4:
        return {{0, QStringLiteral("姓 名"), 0}, {1, QStringLiteral("手机号码"), 1}};
    default:
        return {{0, QStringLiteral("姓 名"), 0},
                {1, QStringLiteral("手机号码"), 2},
                {2, QStringLiteral("昵 称"), 1},
                {3, QStringLiteral("备 注"), 5}};
    }
}

}  // namespace transfer
