/*
 * Reads and edits two linked tables, where a phrase's Type holds the DYID of its category. The
 * public functions supply the SQL and bound values, and most pass them to three local helpers for
 * reading, inserting and changing. Deleting a category touches both tables and so runs its own
 * transaction. Results separate failure from emptiness: a list with no rows is still a value,
 * while a failed query gives nullopt.
 */
#include "sms/boxes/Phrases.h"

#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

namespace sms::boxes {

namespace {

// The id comes from DYID in both tables; only the text column differs, so the caller names it.
// That column must appear in the select list of `sql`.
std::optional<std::vector<PhraseEntry>> ReadEntries(CAdoConnection& db, const QString& sql, const AdoParams& params,
                                                    const QString& textColumn)
{
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(sql, params))
        return std::nullopt;
    std::vector<PhraseEntry> out;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        PhraseEntry e;
        rs.GetCollect(QStringLiteral("DYID"), e.id);
        rs.GetValueString(textColumn, e.text);
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<int32_t> Insert(CAdoConnection& db, const QString& sql, const AdoParams& params, const QString& table)
{
    // The insert and the read of its id in one transaction, so no other row can come between.
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return std::nullopt;
    int32_t added = 0;
    // Exactly one added row counts as success; any other count leaves the transaction uncommitted
    // and returns nothing.
    if (db.Execute(sql, params, &added) && added == 1) {
        CAdoRecordSet rs(&db);
        int32_t id = 0;
        // The highest DYID is taken as the new row's id, which relies on new ids being higher than
        // existing ones. A table name cannot be bound, so it is put into the text; the callers
        // pass fixed names.
        if (rs.Open(QStringLiteral("select max(DYID) from %1").arg(table)) && !rs.IsEOF() && rs.GetCollect(0, id)) {
            // The query is closed before the commit, and the id is returned only once the commit
            // succeeded.
            rs.Close();
            if (transaction.Commit())
                return id;
        }
    }
    return std::nullopt;
}

bool Change(CAdoConnection& db, const QString& sql, const AdoParams& params)
{
    int32_t changed = 0;
    // A statement that runs but touches no row counts as a failure, so an unknown id gives false.
    return db.Execute(sql, params, &changed) && changed > 0;
}

}  // namespace

std::optional<std::vector<PhraseEntry>> ReadCategories(CAdoConnection& db)
{
    return ReadEntries(db, QStringLiteral("Select DYID, Title from smsdytype order by DYID"), {}, QStringLiteral("Title"));
}

std::optional<std::vector<PhraseEntry>> ReadPhrases(CAdoConnection& db, int32_t categoryId)
{
    // Type is bound as text here, in AddPhrase and in DeleteCategory; keep the three alike so that
    // they match the same rows.
    return ReadEntries(db, QStringLiteral("Select DYID, Msg from smsdy where Type=? order by DYID"),
                       {CAdoVariant(QString::number(categoryId))}, QStringLiteral("Msg"));
}

std::optional<int32_t> AddCategory(CAdoConnection& db, const QString& title)
{
    return Insert(db, QStringLiteral("insert into smsdytype (Title) values (?)"), {CAdoVariant(title)},
                  QStringLiteral("smsdytype"));
}

std::optional<int32_t> AddPhrase(CAdoConnection& db, int32_t categoryId, const QString& text)
{
    return Insert(db, QStringLiteral("insert into smsdy (Type, Msg) values (?, ?)"),
                  {CAdoVariant(QString::number(categoryId)), CAdoVariant(text)}, QStringLiteral("smsdy"));
}

bool RenameCategory(CAdoConnection& db, int32_t id, const QString& title)
{
    return Change(db, QStringLiteral("update smsdytype set Title=? where DYID=?"), {CAdoVariant(title), CAdoVariant(id)});
}

bool ChangePhrase(CAdoConnection& db, int32_t id, const QString& text)
{
    return Change(db, QStringLiteral("update smsdy set Msg=? where DYID=?"), {CAdoVariant(text), CAdoVariant(id)});
}

bool DeleteCategory(CAdoConnection& db, int32_t id)
{
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return false;
    int32_t gone = 0;
    // The category goes first and must exist: with an unknown id, `gone` stays 0 and the phrases
    // are not touched. The phrase count is not checked, so a category without phrases can be
    // deleted too.
    const bool ran = db.Execute(QStringLiteral("delete from smsdytype where DYID=?"), {CAdoVariant(id)}, &gone) && gone > 0
                     && db.Execute(QStringLiteral("delete from smsdy where Type=?"), {CAdoVariant(QString::number(id))});
    return ran && transaction.Commit();
}

bool DeletePhrase(CAdoConnection& db, int32_t id)
{
    return Change(db, QStringLiteral("delete from smsdy where DYID=?"), {CAdoVariant(id)});
}

}  // namespace sms::boxes
