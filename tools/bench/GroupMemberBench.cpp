// bench_GroupMemberBench [numbers]: 100,000 numbers (by default) added one by one to the group
// settings dialog's member list through AddMember (the number cleaned and checked, the
// duplicate test, the row written), beside inserting the same numbers into a hash set in the
// same run. Best of three. Target: within 3x of the hash set.
#include "BenchSupport.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/RecordBytes.h"
#include "services/groupmsg/dialogs/ui/DLG_WLBox_Group_Modify.h"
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
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;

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

    double add = 1e30, set = 1e30;
    for (int run = 0; run < 3; ++run) {
        DLG_WLBox_Group_Modify dialog;
        dialog.SetGroup(nullptr, record, 2, nullptr, 0, {});
        dialog.OpenGroup();
        QElapsedTimer t;
        t.start();
        for (const RecipientRecord& r : records)
            dialog.AddMember(r, -1);
        add = std::min(add, bench::Ms(t));
        if (dialog.MemberCount() != count) {
            std::fprintf(stderr, "AddMember kept %d of %d numbers\n", dialog.MemberCount(), count);
            return 1;
        }
        dialog.hide();

        t.restart();
        QSet<QString> hash;
        for (const QString& n : numbers)
            hash.insert(n);
        set = std::min(set, bench::Ms(t));
        if (hash.size() != count)
            return 1;
    }
    std::printf("AddMember of %d numbers: %.1f ms; hash set: %.1f ms; ratio %.2f (target 3)\n", count, add, set,
                add / set);
    return 0;
}
