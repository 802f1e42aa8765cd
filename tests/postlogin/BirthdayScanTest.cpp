// The birthday scan over a personal book whose birthdays are stored in several forms: the
// window's ends, a window across the new year, and stored texts that are not real dates.
#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/postlogin/BirthdayScan.h"

#include <gtest/gtest.h>

namespace {

TEST(BirthdayScan, WindowsFindEveryStoredFormAndWrapAcrossTheYear)
{
    const QString path = testenv::Path(QStringLiteral("birthdays.dat"));
    CAdoConnection db;
    ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
    ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
    CAdoRecordSet rs(&db);
    ASSERT_TRUE(rs.OpenWith(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("paddress"))), {}));
    // The seven rows cover one edge each: 丁 is stored without separators, 戊 holds a day that does
    // not exist, and 庚 falls one day after the window that ends on 01.05.
    const std::pair<const char*, const char*> contacts[] = {
        {"甲", "1990-12-25 00:00:00"}, {"乙", "1985-01-05 00:00:00"}, {"丙", "1970-03-12 00:00:00"},
        {"丁", "19880312"},            {"戊", "1990-02-30 00:00:00"}, {"己", "2000-12-31 00:00:00"},
        {"庚", "1999-01-06 00:00:00"},
    };
    for (const auto& [name, birthday] : contacts) {
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into paddress (UserType, GroupID, Name, Birthday) values ('1', '(', ?, ?)"),
                                {CAdoVariant(QString::fromUtf8(name)), CAdoVariant(QString::fromLatin1(birthday))}));
    }
    // A window is start month, start day, end month, end day, with no year in it. Each row is
    // flattened to name and MM.DD, so one comparison checks the match, the parsed day and the
    // order.
    const auto names = [&](birthday::BirthdayWindow window) {
        QStringList out;
        for (const birthday::BirthdayRow& r : birthday::FindBirthdayRows(&db, window, false, true))
            out << r.name + QLatin1Char(' ') + r.monthDay;
        return out;
    };
    EXPECT_EQ(names({3, 12, 3, 12}), (QStringList{"丙 03.12", "丁 03.12"}));
    // The start lies after the end, so the window runs 12.25 to 12.31 and then 01.01 to 01.05. The
    // rows come back in insertion order, not by date: 乙 precedes 己.
    EXPECT_EQ(names({12, 25, 1, 5}), (QStringList{"甲 12.25", "乙 01.05", "己 12.31"}));
    EXPECT_EQ(names({2, 28, 3, 1}), QStringList());   // 02.30 is no day
    // The whole year finds six of the seven rows, as 02.30 matches no window, not even this one.
    EXPECT_EQ(names({1, 1, 12, 31}).size(), 6);
}

}  // namespace
