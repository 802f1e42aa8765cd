// bench_GroupMemberBench [numbers]: 100,000 numbers (by default) added one by one to the group
// settings dialog's member list through AddMember (the number cleaned and checked, the
// duplicate test, the row written), beside the same work done plainly in the same run: the
// number taken from the record with its blanks removed, checked as eleven digits from 1, a hash
// set asked for duplicates and the row (name, number, state) appended to a CReportCtrl. Both
// lists are compared row by row in every round. Three rounds, alternating (fifteen for a small
// list), their medians compared. Target: within 2x of the plain work.
#include "BenchSupport.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"
#include "shell/WideField.h"
#include "shell/sendlist/RecipientRecord.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSet>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = bench::SizeArgument(argc, argv, 1, 100000);

    std::vector<RecipientRecord> records;
    QStringList numbers;
    records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const QString number = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
        numbers << number;
        records.push_back(MakeRecipient(QStringLiteral("成员%1").arg(i), {}, number, {}, {}));
    }
    auto record = platform::ZeroRecord<_ANS_WLBox_Group_SeeData>();
    record.State = 1;

    const auto plainNumber = [](const QString& n) {
        if (n.size() != 11 || n[0] != u'1')
            return false;
        for (QChar c : n) {
            if (c < u'0' || c > u'9')
                return false;
        }
        return true;
    };
    // Rounds alternating, their medians compared; every round's rows compared. A small list's
    // rounds take under a millisecond, where one burst of the machine's other work weighs more
    // than the work itself: fifteen rounds for it.
    const int rounds = count <= 10000 ? 15 : 3;
    std::vector<double> adds, sets;
    bool same = true;
    for (int run = 0; run < rounds; ++run) {
        DLG_WLBox_Group_Modify dialog;
        dialog.SetGroup(nullptr, record, 2, nullptr, 0, {});
        dialog.OpenGroup();
        CReportCtrl plain;
        plain.SetColumns(QStringLiteral("姓名,80;号码,110;状态,80;"));
        const auto path = [&] {
            QElapsedTimer t;
            t.start();
            for (const RecipientRecord& r : records)
                dialog.AddMember(r, -1);
            adds.push_back(bench::Ms(t));
            dialog.hide();
        };
        const auto baseline = [&] {
            QElapsedTimer t;
            t.start();
            QSet<QString> hash;
            static const QString kNormal = QStringLiteral("正常"), kBusy = QStringLiteral("在操作");
            for (const RecipientRecord& r : records) {
                QString number = shell::GetWide(r.Mobile);
                number.remove(QLatin1Char(' ')).remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char('\t'));
                if (!plainNumber(number) || hash.contains(number))
                    continue;
                hash.insert(number);
                plain.InsertItemEx(plain.GetItemCount(), shell::WideView(r.Name),
                                   {number, r.Status[0] == u'1' ? kNormal : kBusy});
            }
            sets.push_back(bench::Ms(t));
        };
        if (run % 2 == 0) {
            path();
            baseline();
        } else {
            baseline();
            path();
        }
        same = same && dialog.MemberCount() == count && bench::SameListRows(*dialog.List(), plain, 3);
    }
    bench::Verdict verdict("GroupMemberBench", count);
    verdict.Line(bench::MedianName("AddMember one by one", rounds, ", every row compared"), bench::Median(adds),
                 bench::Median(sets), same);
    return verdict.Exit();
}
