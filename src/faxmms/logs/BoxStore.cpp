/*
 * Reads the saved fax or MMS boxes with their recipient counts and deletes a box together with its
 * recipients. One query per kind feeds a shared loop that hands each box to a callback; the first
 * four columns are the same for both kinds, and the later ones differ.
 */
#include "faxmms/logs/BoxStore.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

namespace faxmms::logs {

QString FileNameOf(const QString& path)
{
    // lastIndexOf gives -1 when nothing is found, so max picks the later separator of either kind:
    // "C:\a/b.tif" has them at 2 and 4 and gives "b.tif".
    const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return at < 0 ? path : path.mid(at + 1);
}

bool ReadMediaBoxes(CAdoConnection& db, LogKind kind, const sms::boxes::BoxQuery& query,
                    const std::function<void(const MediaBoxRow&)>& row)
{
    const bool fax = kind == LogKind::Fax;
    // The left join keeps boxes without recipients, whose count then reads 0 through ifnull.
    QString sql = fax ? QStringLiteral("select b.BoxID, b.CreateTime, b.Title, ifnull(c.n, 0), b.FileName1, b.FileName2, "
                                       "b.FileName3, b.FileName4, b.FileName5 from faxbox b left join (select BoxID, "
                                       "count(*) as n from faxitem group by BoxID) c on c.BoxID=b.BoxID where b.BoxType=?")
                      : QStringLiteral("select b.BoxID, b.CreateTime, b.Title, ifnull(c.n, 0), ifnull(b.mmSize, 0), "
                                       "b.Timer from mmsbox b left join (select BoxID, count(*) as n from mmsitem group "
                                       "by BoxID) c on c.BoxID=b.BoxID where b.BoxType=?");
    AdoParams params{CAdoVariant(QString::number(query.boxType))};
    // Conditions and their values are added after BoxType and before the order by, so the marks
    // and params stay in step.
    sms::boxes::AppendBoxConditions(query, QStringLiteral("b.Title"), sql, params);
    sql += QStringLiteral(" order by b.CreateTime, b.BoxID");

    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, params))
        return false;
    MediaBoxRow r;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // r is reused for all boxes, so both times are reset; a fax box's timer stays null.
        r.created = COleDateTime::Null();
        r.timer = COleDateTime::Null();
        rs.GetCollect(0, r.boxId);
        rs.GetCollect(1, r.created);
        rs.GetValueString(2, r.title);
        rs.GetCollect(3, r.recipients);
        if (fax) {
            for (int i = 0; i < 5; ++i) {
                QString name;
                rs.GetValueString(4 + i, name);
                // FileName1 to FileName5 are columns 4 to 8.
                r.files[size_t(i)] = FileNameOf(name);
            }
        } else {
            rs.GetCollect(4, r.size);
            rs.GetCollect(5, r.timer);
        }
        // The callback gets a reference to the reused row and must copy what it wants to keep.
        row(r);
    }
    return true;
}

bool DeleteMediaBox(CAdoConnection& db, LogKind kind, int32_t boxId)
{
    const bool fax = kind == LogKind::Fax;
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    const AdoParams id{CAdoVariant(boxId)};
    // The second delete is skipped when the first fails; without a commit the transaction rolls
    // back, so a box never loses only half its data.
    const bool ran =
        db.Execute(fax ? QStringLiteral("delete from faxbox where BoxID=?") : QStringLiteral("delete from mmsbox where BoxID=?"), id)
        && db.Execute(fax ? QStringLiteral("delete from faxitem where BoxID=?")
                          : QStringLiteral("delete from mmsitem where BoxID=?"),
                      id);
    return ran && transaction.Commit();
}

}  // namespace faxmms::logs
