/*
 * Builds and runs the SQL for the group trees of the address book tables. A group's code is its
 * parent's code plus one character, so a code is also the path to its group, and a whole subtree
 * is found by comparing prefixes. Groups (UserType '0') and contacts (UserType '1') share a table,
 * and a contact carries the code of its group. The query builders insert the table name as given;
 * the functions that run SQL here check it with IsBookTable first.
 */
#include "shell/groups/GroupCodes.h"

#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "public/ado/AdoTransaction.h"

#include <algorithm>
#include <set>

namespace groups {
namespace {

// Direct children are one character longer and start with the code. For "ab" the values are 3, 2
// and "ab"; for an empty code the length is 1, which gives the top level.
const QString kChildren = QStringLiteral("length(GroupID)=? and substr(GroupID,1,?)=?");
// Also matches the row with the code itself. An empty code matches all rows whose GroupID is not
// null. LIKE would not do, as it reads % and _ in a code as wildcards.
const QString kSubtree = QStringLiteral("substr(GroupID,1,?)=?");

AdoParams ChildParams(const QString& code)
{
    const auto length = static_cast<int32_t>(code.size());
    return {CAdoVariant(int32_t(length + 1)), CAdoVariant(length), CAdoVariant(code)};
}

AdoParams SubtreeParams(const QString& code)
{
    return {CAdoVariant(static_cast<int32_t>(code.size())), CAdoVariant(code)};
}

QString Tail(const QString& tail)
{
    return tail.isEmpty() ? QString() : QLatin1Char(' ') + tail;
}

}  // namespace

// A table name cannot be bound as a parameter and goes into the SQL text, so only these exact,
// case-sensitive names are let through.
bool IsBookTable(const QString& table)
{
    static const QStringList tables = {QStringLiteral("users"),    QStringLiteral("paddress"),
                                       QStringLiteral("gaddress"), QStringLiteral("kaddress"),
                                       QStringLiteral("caddress"), QStringLiteral("saddress")};
    return tables.contains(table);
}

// The tail comes last in the SQL, so values for its placeholders must be appended after the ones
// returned here, as SiblingNameTaken does.
Query ChildGroupsQuery(const QString& table, const QString& code, const QString& columns, const QString& tail)
{
    return {QStringLiteral("select %1 from %2 where UserType='0' and %3%4").arg(columns, table, kChildren, Tail(tail)),
            ChildParams(code)};
}

// The strict length test leaves out the group itself. The length is bound twice, once for that
// test and once for the prefix.
Query DescendantGroupsQuery(const QString& table, const QString& code, const QString& columns, const QString& tail)
{
    const auto length = static_cast<int32_t>(code.size());
    return {QStringLiteral("select %1 from %2 where UserType='0' and length(GroupID)>? and %3%4")
                .arg(columns, table, kSubtree, Tail(tail)),
            {CAdoVariant(length), CAdoVariant(length), CAdoVariant(code)}};
}

// Sorting by code length puts each parent before its children, so a tree can be built in one pass.
// The inner query fetches CreateTime only for the sorting, and the outer one drops it. Wrapping
// adds no placeholders, so the parameters stay valid.
Query GroupTreeQuery(const QString& table, const QString& code)
{
    Query q = DescendantGroupsQuery(table, code, QStringLiteral("GroupID, Name, UserID, CreateTime"));
    q.sql = QStringLiteral("select GroupID, Name, UserID from (%1) order by length(GroupID), CreateTime").arg(q.sql);
    return q;
}

Query SubtreeQuery(const QString& table, const QString& code, const QString& columns, const QString& tail)
{
    return {QStringLiteral("select %1 from %2 where %3%4").arg(columns, table, kSubtree, Tail(tail)), SubtreeParams(code)};
}

Query SubtreeContactsQuery(const QString& table, const QString& code, const QString& columns)
{
    // Without a condition on GroupID this also finds contacts whose GroupID is null, which the
    // prefix test would miss.
    if (code.isEmpty())
        return {QStringLiteral("select %1 from %2 where UserType='1'").arg(columns, table), {}};
    return {QStringLiteral("select %1 from %2 where %3 and UserType='1'").arg(columns, table, kSubtree),
            SubtreeParams(code)};
}

// Takes only contacts directly in the group: equal length and equal prefix together mean the same
// code.
Query GroupContactsQuery(const QString& table, const QString& code, const QString& columns)
{
    return {QStringLiteral("select %1 from %2 where UserType='1' and length(GroupID)=? and substr(GroupID,1,?)=? "
                           "order by UserID")
                .arg(columns, table),
            {CAdoVariant(static_cast<int32_t>(code.size())), CAdoVariant(static_cast<int32_t>(code.size())),
             CAdoVariant(code)}};
}

// Takes the lowest free character, so the code of a deleted group is used again. If the first and
// third characters are taken, the result is the parent's code plus the second. The children must
// be those of this parent: only the character after the parent's length is looked at.
std::optional<QString> FreeChildCode(const QString& parent, const QStringList& childCodes)
{
    if (childCodes.size() >= kMaxChildGroups)
        return std::nullopt;
    const qsizetype at = parent.size();
    std::set<char16_t> used;
    for (const QString& child : childCodes) {
        if (child.size() > at)
            used.insert(child.at(at).unicode());
    }
    char16_t c = kFirstCodeChar;
    // Ends after at most as many steps as there are children, so c stays below kFirstCodeChar +
    // kMaxChildGroups.
    while (used.count(c))
        ++c;
    return parent + QChar(c);
}

// An empty list means no children; nullopt means a table name not allowed or a failed query.
// Callers must keep the two apart, or a failure would look like a free first code.
std::optional<QStringList> ChildGroupCodes(CAdoConnection& db, const QString& table, const QString& code)
{
    if (!IsBookTable(table))
        return std::nullopt;
    const Query q = ChildGroupsQuery(table, code, QStringLiteral("GroupID"));
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return std::nullopt;
    QStringList codes;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString child;
        rs.GetValueString(0, child);
        codes.append(child);
    }
    // Each code once, in order.
    std::sort(codes.begin(), codes.end());
    // unique removes only neighbours, hence the sort. Duplicates left in would count towards the
    // limit in FreeChildCode.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// Only proposes a code and reserves nothing: until a row with it is inserted, a second call gives
// the same one. *code is written only when the result is Made.
ChildCodeResult NextChildGroupCode(CAdoConnection& db, const QString& table, const QString& parent, QString* code)
{
    if (parent.size() >= kMaxParentCodeChars)
        return ChildCodeResult::Full;
    const std::optional<QStringList> children = ChildGroupCodes(db, table, parent);
    if (!children)
        return ChildCodeResult::Failed;
    const std::optional<QString> made = FreeChildCode(parent, *children);
    if (!made)
        return ChildCodeResult::Full;
    if (code)
        *code = *made;
    return ChildCodeResult::Made;
}

std::optional<QString> MakeChildGroupCode(CAdoConnection& db, const QString& table, const QString& parent,
                                          QObject* promptParent)
{
    QString code;
    switch (NextChildGroupCode(db, table, parent, &code)) {
    case ChildCodeResult::Made:
        return code;
    case ChildCodeResult::Full:
        platform::Prompts::MessageBox(promptParent, kGroupsFullText, QStringLiteral("错误"), platform::MB_ICONWARNING);
        return std::nullopt;
    // Only a full group is reported to the user here; after a failed query the caller just gets
    // nullopt.
    case ChildCodeResult::Failed:
        break;
    }
    return std::nullopt;
}

std::optional<QString> GroupRowCode(CAdoConnection& db, const QString& table, int32_t userId)
{
    if (!IsBookTable(table))
        return std::nullopt;
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(QStringLiteral("select GroupID from %1 where UserID=? and UserType='0'").arg(table),
                     {CAdoVariant(userId)})
        || rs.IsEOF())
        return std::nullopt;
    QString code;
    if (!rs.GetValueString(0, code) || code.isEmpty())
        return std::nullopt;
    return code;
}

std::optional<QString> GroupRowName(CAdoConnection& db, const QString& table, const QString& code)
{
    if (!IsBookTable(table) || code.isEmpty())
        return std::nullopt;
    CAdoRecordSet rs(&db);
    // The index finds the candidates (it folds case); the code itself must match exactly.
    if (!rs.OpenWith(QStringLiteral("select GroupID, Name from %1 where GroupID=? and UserType='0'").arg(table),
                     {CAdoVariant(code)}))
        return std::nullopt;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString found, name;
        rs.GetValueString(0, found);
        if (found != code)
            continue;
        rs.GetValueString(1, name);
        return name;
    }
    return std::nullopt;
}

// Looks up each prefix in turn: for "abc" it asks for "a", "ab" and "abc", one query each. Levels
// without a group row are left out, and a path that is too long loses its end.
QString GroupPathText(CAdoConnection& db, const QString& table, const QString& caption, const QString& code)
{
    QString path = caption;
    for (qsizetype n = 1; n <= code.size(); ++n) {
        if (const std::optional<QString> name = GroupRowName(db, table, code.left(n)))
            path += QLatin1Char('\\') + *name;
    }
    return path.left(kMaxPathChars);
}

// Passing the group's own code lets it keep its name when it is edited. False also comes back when
// the query could not run.
bool SiblingNameTaken(CAdoConnection& db, const QString& table, const QString& parentCode, const QString& name,
                      const QString& ownCode)
{
    if (!IsBookTable(table))
        return false;
    Query q = ChildGroupsQuery(table, parentCode, QStringLiteral("GroupID"), QStringLiteral("and Name=?"));
    q.params.append(CAdoVariant(name));
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params))
        return false;
    for (; !rs.IsEOF(); rs.MoveNext()) {
        QString code;
        rs.GetValueString(0, code);
        if (code != ownCode)
            return true;
    }
    return false;
}

// Replaces the prefix in one statement, for the group, its subgroups and their contacts alike.
// Moving "ab" to "x" turns "ab" into "x" and "abcd" into "xcd". The caller must see to it that
// newCode is free. Returns the number of rows changed, or -1 on failure.
int MoveSubtree(CAdoConnection& db, const QString& table, const QString& oldCode, const QString& newCode)
{
    if (!IsBookTable(table) || oldCode.isEmpty() || newCode.isEmpty())
        return -1;
    CAdoTransaction transaction(db);
    if (!transaction.IsOpen())
        return -1;
    int32_t changed = 0;
    const auto length = static_cast<int32_t>(oldCode.size());
    // The parameters follow the placeholders in the text: the two of the set clause come before
    // the two of kSubtree.
    const bool ok = db.Execute(QStringLiteral("update %1 set GroupID=?||substr(GroupID,?) where %2").arg(table, kSubtree),
                               {CAdoVariant(newCode), CAdoVariant(int32_t(length + 1)), CAdoVariant(length),
                                CAdoVariant(oldCode)},
                               &changed)
                    != nullptr;
    if (!ok || !transaction.Commit())
        return -1;
    return changed;
}

// Deletes the group's own row, its subgroups and all their contacts. An empty code is refused
// because its prefix test would match every row that has a GroupID.
int DeleteSubtree(CAdoConnection& db, const QString& table, const QString& code)
{
    if (!IsBookTable(table) || code.isEmpty())
        return -1;
    int32_t deleted = 0;
    if (!db.Execute(QStringLiteral("delete from %1 where %2").arg(table, kSubtree), SubtreeParams(code), &deleted))
        return -1;
    return deleted;
}

// Contacts count too, as they carry their group's code. With a longest code of 5, moving "abc" to
// "x" would leave 5 - 3 + 1 = 3.
int LongestSubtreeCode(CAdoConnection& db, const QString& table, const QString& code)
{
    if (!IsBookTable(table))
        return -1;
    const Query q = SubtreeQuery(table, code, QStringLiteral("max(length(GroupID))"));
    CAdoRecordSet rs(&db);
    if (!rs.OpenWith(q.sql, q.params) || rs.IsEOF())
        return -1;
    // max() over no rows still yields one row, holding null, so IsEOF alone does not show that
    // nothing matched.
    int32_t longest = -1;
    return rs.GetCollect(0, longest) ? longest : -1;
}

}  // namespace groups
