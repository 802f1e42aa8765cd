// The car-owner reminder scans over a caddress table: who gets a row, the inspection month of
// a plate and the insurance reminder date in ordinary and leap years.
#include "TestEnv.h"
#include "foundation/database/Schema.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "services/forms/CarReminders.h"

#include <gtest/gtest.h>

using forms::CarReminderRow;

namespace {

// Gives each test an empty caddress table in a database file of its own, so the expected lists can
// be compared whole.
class CarBook : public testing::Test {
protected:
    void SetUp() override
    {
        static int made = 0;
        const QString path = testenv::Path(QStringLiteral("cars%1.dat").arg(++made));
        ASSERT_TRUE(CAdoConnection::CreateDB(path, QStringLiteral("pw")));
        ASSERT_TRUE(db.ConnectAccess(path, QStringLiteral("pw")));
        CAdoRecordSet rs(&db);
        ASSERT_TRUE(rs.OpenWith(dbschema::CreateTableSql(*dbschema::FindTable(QStringLiteral("caddress"))), {}));
    }
    // The contact names are built from the plate, with 甲 for the first mobile and 乙 for the
    // second, so an output line shows which of the two numbers produced it. Without an insurance
    // date the column is bound as NULL.
    void Car(const QString& plate, const QString& mobile, const QString& mobile2, const char* insuranceEnds = nullptr)
    {
        CAdoRecordSet rs(&db);
        ASSERT_TRUE(rs.OpenWith(QStringLiteral("insert into caddress (UserType, CarNum, LXR, Mobile, LXR2, Mobile2, BXDate, BZ) "
                                               "values ('1', ?, ?, ?, ?, ?, ?, ?)"),
                                {CAdoVariant(plate), CAdoVariant(plate + QStringLiteral("甲")), CAdoVariant(mobile),
                                 CAdoVariant(plate + QStringLiteral("乙")), CAdoVariant(mobile2),
                                 insuranceEnds ? CAdoVariant(QString::fromLatin1(insuranceEnds)) : CAdoVariant(nullptr),
                                 CAdoVariant(QStringLiteral("备注"))}));
    }
    // Joins contact, plate, mobile, due date and remark with bars, so one comparison covers both
    // the fields and the row order.
    static QStringList Lines(const std::vector<CarReminderRow>& rows)
    {
        QStringList out;
        for (const CarReminderRow& r : rows)
            out << QStringList{r.contact, r.carNum, r.mobile, r.due, r.remark}.join(QLatin1Char('|'));
        return out;
    }
    CAdoConnection db;
};

// The digits 0, 1 and 2 stand for months 10, 11 and 12, and the others for themselves. Characters
// after the eighth are ignored. A shorter plate or a non-digit there gives 0, which is no month.
TEST(CarPlate, TheEighthCharacterNamesTheInspectionMonth)
{
    const std::pair<QString, int> plates[] = {
        {QStringLiteral("ABCDEFG1"), 11}, {QStringLiteral("ABCDEFG0"), 10}, {QStringLiteral("ABCDEFG2"), 12},
        {QStringLiteral("ABCDEFG3X"), 3}, {QStringLiteral("ABCDEFG9"), 9},  {QStringLiteral("ABCDEFG"), 0},
        {QStringLiteral("ABCDEFGX"), 0},  {QString(), 0},
    };
    for (const auto& [plate, month] : plates)
        EXPECT_EQ(forms::InspectionMonth(plate), month) << plate.toStdString();
}

TEST_F(CarBook, InspectionsGiveOneRowPerLongMobile)
{
    Car(QStringLiteral("粤B123451"), QStringLiteral("13800000001"), QStringLiteral("13800000002"));   // both
    Car(QStringLiteral("粤B123461"), QStringLiteral("138000"), QStringLiteral(""));                  // neither
    Car(QStringLiteral("粤B123471"), QStringLiteral("123"), QStringLiteral("13800000003"));          // the second
    Car(QStringLiteral("粤B12345"), QStringLiteral("13800000004"), QString());                        // seven characters
    Car(QStringLiteral("粤B123485"), QStringLiteral("13800000005"), QString());                      // May
    // The two numbers are the first and last month, both included. A plate ending in 1 is due in
    // November, shown as the first of that month, and a car with two long mobiles gives two rows.
    EXPECT_EQ(Lines(forms::FindInspectionDue(&db, 11, 12)),
              (QStringList{QStringLiteral("粤B123451甲|粤B123451|13800000001|11.01|备注"),
                           QStringLiteral("粤B123451乙|粤B123451|13800000002|11.01|备注"),
                           QStringLiteral("粤B123471乙|粤B123471|13800000003|11.01|备注")}));
    // Widening the range to March adds only the May plate, making four rows. The seven-character
    // plate still has no month and stays out.
    EXPECT_EQ(Lines(forms::FindInspectionDue(&db, 3, 12)).size(), 4);
}

TEST_F(CarBook, InsuranceRemindersCountRealCalendarDays)
{
    Car(QStringLiteral("A1"), QStringLiteral("13800000001"), QString(), "2023-03-15 00:00:00");
    Car(QStringLiteral("B2"), QStringLiteral("13800000002"), QString(), "2024-03-15 00:00:00");   // leap year
    Car(QStringLiteral("C3"), QStringLiteral("13800000003"), QString(), "2024-04-01 00:00:00");   // outside March
    Car(QStringLiteral("D4"), QStringLiteral("13800000004"), QString(), "2023-02-30 00:00:00");   // no such day
    struct Case {
        int days;
        QStringList lines;
    };
    // Twenty days before 15 March is 23 February in 2023 but 24 February in 2024, because of the
    // 29th; seven days before stays inside March and is alike in both years. The remark carries
    // the end date here, not the stored note.
    const Case cases[] = {
        {7, {QStringLiteral("A1甲|A1|13800000001|03.08|03.15"), QStringLiteral("B2甲|B2|13800000002|03.08|03.15")}},
        {20, {QStringLiteral("A1甲|A1|13800000001|02.23|03.15"), QStringLiteral("B2甲|B2|13800000002|02.24|03.15")}},
    };
    // Months 3 to 3 select by the end date, not the reminder date: the 20-day reminders fall in
    // February and are still listed. The 30 February entry must be dropped; rolled over to 2 March
    // it would turn up here.
    for (const Case& c : cases)
        EXPECT_EQ(Lines(forms::FindInsuranceDue(&db, 3, 3, c.days)), c.lines) << c.days;
}

}  // namespace
