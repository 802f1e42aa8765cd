/*
 * Turns a box query into one SQL statement and streams its rows to a callback, and removes a box
 * together with its recipients. Conditions are added to a where clause the caller has already
 * begun. The question marks are positional, so each condition must add its values in the order of
 * its marks.
 */
#include "sms/boxes/BoxList.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

namespace sms::boxes {

void AppendBoxConditions(const BoxQuery& query, const QString& textColumn, QString& sql, AdoParams& params)
{
    if (query.since) {
        sql += QStringLiteral(" and b.CreateTime>=?");
        params << CAdoVariant(query.since->toString(QStringLiteral("yyyy-MM-dd")));
    }
    if (!query.search)
        return;
    if (query.search->useDates) {
        sql += QStringLiteral(" AND b.CreateTime>=? AND b.CreateTime<=?");
        // The upper bound carries a time because a bare 2024-05-03 would sort before 2024-05-03
        // 10:00:00 and lose that day's boxes.
        params << CAdoVariant(query.search->from.toString(QStringLiteral("yyyy-MM-dd")))
               << CAdoVariant(query.search->to.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59"));
    }
    if (!query.search->text.isEmpty()) {
        sql += QStringLiteral(" AND ") + textColumn + QStringLiteral(" like ? escape '\\'");
        params << CAdoVariant(QLatin1Char('%') + EscapeLike(query.search->text) + QLatin1Char('%'));
    }
}

bool ReadBoxes(CAdoConnection& db, const BoxQuery& query, const std::function<void(const BoxRow&)>& row)
{
    // The left join keeps a box without recipients, and ifnull turns its missing count into 0.
    QString sql = QStringLiteral(
        "select b.BoxID, b.CreateTime, b.Msg, b.Timer, ifnull(c.n, 0) from smsbox b "
        "left join (select BoxID, count(*) as n from smsitem group by BoxID) c on c.BoxID=b.BoxID "
        "where b.BoxType=?");
    AdoParams params{CAdoVariant(QString::number(query.boxType))};
    AppendBoxConditions(query, QStringLiteral("b.Msg"), sql, params);
    sql += QStringLiteral(" order by b.CreateTime, b.BoxID");

    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, params))
        return false;
    BoxRow r;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        rs.GetCollect(0, r.boxId);
        // One row object serves all records, so both times are cleared first; a box without a
        // schedule must not show the timer of the box before it.
        r.created = COleDateTime::Null();
        r.timer = COleDateTime::Null();
        rs.GetCollect(1, r.created);
        rs.GetCollect(3, r.timer);
        rs.GetValueString(2, r.msg);
        rs.GetCollect(4, r.recipients);
        row(r);
    }
    return true;
}

bool DeleteBox(CAdoConnection& db, int32_t boxId)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    const AdoParams id{CAdoVariant(boxId)};
    // Commit is reached only when both deletes ran. Row counts are not checked, so true does not
    // prove that the box existed.
    const bool ran = db.Execute(QStringLiteral("delete from smsitem where BoxID=?"), id)
                     && db.Execute(QStringLiteral("delete from smsbox where BoxID=?"), id);
    return ran && transaction.Commit();
}

}  // namespace sms::boxes
