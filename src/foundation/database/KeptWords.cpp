// What the login tells of an apply of the kept store, and the store's own reasons.
#include "foundation/database/KeptStore.h"

#include <QStringList>

namespace foundation::kept {

// Why the kept store failed, when the driver tells nothing of its own (%1: the file).
const QString kNotOpenedWhy = QStringLiteral("无法打开上次退出时保留的文件（%1）");
const QString kNotReadWhy = QStringLiteral("无法读取上次退出时保留的文件（%1）");
const QString kNotWrittenWhy = QStringLiteral("无法写入上次退出时保留的文件（%1）");
const QString kNotRemovedWhy = QStringLiteral("无法删除上次退出时保留的文件（%1）");
// Given when a store the key cannot read could not be renamed either; OpenStoreAt then stops with
// that file still in its place and makes no new one.
const QString kNotMovedAsideWhy = QStringLiteral("上次退出时保留的文件无法读取，也无法改名保留（%1）");
const QString kOtherShapeWhy = QStringLiteral("上次退出时保留的文件格式不符，也无法改名保留（%1）");
const QString kOldNotMovedWhy = QStringLiteral("无法将旧版本保留的文件移入新的保留文件（%1）");
// Holds no %1, unlike the reasons above: AttachStore passes it on without a path.
const QString kDatabaseNotOpenedWhy = QStringLiteral("本地数据库无法打开");
const QString kDatabaseNotWrittenWhy = QStringLiteral("本地数据库正被其他程序占用或无法写入");
const QString kRefusedWhy = QStringLiteral("数据库拒绝了该记录");

}  // namespace foundation::kept

namespace foundation {

// The same notices in the same order, as bare texts: whether each is a warning is lost here.
QStringList KeptResultsMessages(const KeptResultsOutcome& outcome, bool retriedInSession)
{
    QStringList texts;
    for (const KeptNotice& notice : KeptResultsNotices(outcome, retriedInSession))
        texts << notice.text;
    return texts;
}

std::vector<KeptNotice> KeptResultsNotices(const KeptResultsOutcome& outcome, bool retriedInSession)
{
    std::vector<KeptNotice> notices;
    // The warnings, gathered as texts; the records read and stored are told as information.
    QStringList texts;
    // Turns the texts gathered so far into warnings (true) and empties the list, so that a second
    // call does not tell them twice.
    const auto flush = [&] {
        for (const QString& text : texts)
            notices.push_back({text, true});
        texts.clear();
    };
    if (!outcome.oldUnreadable.isEmpty())
        texts << kKeptResultsOldUnreadableText.arg(outcome.oldUnreadable.join(QStringLiteral("\r\n")));
    if (!outcome.damagedKeptAs.isEmpty())
        texts << kKeptResultsDamagedText.arg(outcome.damagedKeptAs);
    // The count goes in before the place, so a percent sign in the path is never taken for a
    // marker still to be filled.
    if (outcome.setAside > 0)
        texts << kKeptResultsSetAsideText.arg(outcome.setAside).arg(outcome.setAsideIn);
    if (!outcome.otherShape.isEmpty())
        texts << kKeptResultsOtherShapeText.arg(outcome.otherShape);
    // Flushed here so that the warnings above stand before the information notice that follows.
    flush();
    if (outcome.storedBeside > 0)
        notices.push_back({kKeptResultsBesideText.arg(outcome.storedBeside).arg(outcome.beside), false});
    // Records left, and those the database refused named (20 at most, then their count).
    const auto left = [&](const QString& text, int n, const QString& why, const QStringList& named, const QString& list,
                          const QString& separator, const QString& more) {
        if (n <= 0)
            return;
        constexpr qsizetype kNamed = 20;
        QString told = text.arg(n).arg(why);
        if (!named.isEmpty()) {
            // With 23 names, the first 20 are joined and the ending gives 23, the full count and
            // not the 3 left out.
            QString names = named.mid(0, kNamed).join(separator);
            if (named.size() > kNamed)
                names += more.arg(named.size());
            told += list.arg(names);
        }
        texts << told;
    };
    // `left` counts the received records too: with left 5 and leftReceived 2, this tells of 3 and
    // the next call of 2. A count of zero adds no text.
    left(retriedInSession ? kKeptResultsLeftSoonText : kKeptResultsLeftText, outcome.left - outcome.leftReceived,
         outcome.error, outcome.leftNumbers, kKeptResultsLeftNumbersText, QStringLiteral("、"), QStringLiteral("等%1个"));
    left(retriedInSession ? kKeptReceivedLeftSoonText : kKeptReceivedLeftText, outcome.leftReceived,
         outcome.receivedError, outcome.leftRecords, kKeptReceivedLeftRecordsText, QStringLiteral("\r\n"),
         QStringLiteral("\r\n等%1条"));
    // Told only when no record is left, since the texts above already carry the error otherwise.
    if (outcome.left == 0 && !outcome.stuck.isEmpty()) {
        texts << (retriedInSession ? kKeptResultsStuckSoonText : kKeptResultsStuckText).arg(outcome.stuck, outcome.error);
    }
    // Without this second flush the texts gathered since the first would be dropped.
    flush();
    return notices;
}

QString KeptReceivedText(const KeptReceived& record)
{
    // The start of the text, on one line.
    constexpr qsizetype kStart = 20;
    // Line breaks and runs of blanks become single blanks before the length is measured: 25
    // characters are cut to 20 and the ellipsis, while 20 stay whole.
    QString text = record.text.simplified();
    if (text.size() > kStart)
        text = text.left(kStart) + QStringLiteral("…");
    // One arg call fills all three places at once, so a "%1" inside the sender or text stays as it
    // is.
    return kKeptReceivedLineText.arg(record.what, record.sender, text);
}

}  // namespace foundation
