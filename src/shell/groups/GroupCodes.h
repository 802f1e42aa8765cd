#pragma once
// The group codes of the books and of the account table, written once for all of them.
//
// Each table (users, paddress, gaddress, kaddress, caddress, saddress) keeps its tree of
// groups flat: a group row's GroupID spells its path from the top, one character a level, so a
// child's code is its parent's code plus one character ('(' to 'Y', the child's index + 40) and
// a group's subtree is every row whose code begins with the group's code. Codes are compared
// here by their bound length and substr(), never as LIKE patterns, so no character of a code
// can act as a wildcard.
#include "public/ado/AdoVariant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class CAdoConnection;
class QObject;

namespace groups {

inline constexpr char16_t kFirstCodeChar = u'(';
inline constexpr int kMaxChildGroups = 50;
// A group whose code is this long gets no child groups (a book is at most 13 levels deep).
inline constexpr int kMaxParentCodeChars = 13;
// Room for a code in a GroupRecord field (16 characters with the terminator).
inline constexpr int kMaxCodeChars = 15;

inline const QString kGroupsFullText = QStringLiteral("对不起，组的数量已满，此目录下已不能新建用户组!");

// The tables that hold groups ("users", "paddress", "gaddress", "kaddress", "caddress",
// "saddress"); no other name is ever put into a statement.
bool IsBookTable(const QString& table);

// A statement with the values for its placeholders.
struct Query {
    QString sql;
    AdoParams params;
};

// The group rows one level below `code` (one character longer and beginning with it); with an
// empty code the book's top groups. `columns` and `tail` (ordering) go into the statement as
// given: callers pass constants.
Query ChildGroupsQuery(const QString& table, const QString& code, const QString& columns,
                       const QString& tail = QString());
// Every group row below `code` at any depth (not the group `code` itself).
Query DescendantGroupsQuery(const QString& table, const QString& code, const QString& columns,
                            const QString& tail = QString());
// The groups below `code` as a tree is filled from them: GroupID, Name and UserID, every level
// before the next, each level's groups oldest first. A read-only walk: the rows come from a
// subquery, which the record set steps as it goes instead of keeping their row ids.
Query GroupTreeQuery(const QString& table, const QString& code);
// Every row of the subtree of `code`: the group row, the groups below it and their contacts.
Query SubtreeQuery(const QString& table, const QString& code, const QString& columns, const QString& tail = QString());
// The contacts (UserType '1') of the subtree of `code`; with an empty code every contact of
// the book, those without a group included.
Query SubtreeContactsQuery(const QString& table, const QString& code, const QString& columns);
// The contacts of exactly the group `code`, by UserID.
Query GroupContactsQuery(const QString& table, const QString& code, const QString& columns);

// The smallest free child code of `parent` given the codes of its children: the parent's code
// followed by the first character from '(' up that no child has right after the parent's code.
// Nothing when there are 50 or more children.
std::optional<QString> FreeChildCode(const QString& parent, const QStringList& childCodes);

// The codes of the child groups of `code` (each once, in code order); nothing when the query
// cannot run.
std::optional<QStringList> ChildGroupCodes(CAdoConnection& db, const QString& table, const QString& code);

enum class ChildCodeResult { Made, Full, Failed };
// The code for a new child group of `parent`: Full when the parent's code has 13 or more
// characters or it has 50 child groups, Failed when the table cannot be read.
ChildCodeResult NextChildGroupCode(CAdoConnection& db, const QString& table, const QString& parent, QString* code);

// The same for the add-group commands: a full parent is refused with
// "对不起，组的数量已满，此目录下已不能新建用户组!" (caption "错误", warning icon).
std::optional<QString> MakeChildGroupCode(CAdoConnection& db, const QString& table, const QString& parent,
                                          QObject* promptParent = nullptr);

// The code of the group row with this UserID; nothing when there is no such row, its code is
// empty, or the query fails.
std::optional<QString> GroupRowCode(CAdoConnection& db, const QString& table, int32_t userId);
// The name of the group row with exactly this code; nothing when there is none.
std::optional<QString> GroupRowName(CAdoConnection& db, const QString& table, const QString& code);

// The path text of a group: the caption, then for every prefix of the code from one character
// to the whole code a backslash and the name of the group row with that code (a prefix
// without a row adds nothing): "公用通讯录\a\b". At most 255 characters.
QString GroupPathText(CAdoConnection& db, const QString& table, const QString& caption, const QString& code);
inline constexpr int kMaxPathChars = 255;

// True when a group below `parentCode` other than the group `ownCode` bears `name`; the
// comparison is the column's (without regard to case). False when the query cannot run.
bool SiblingNameTaken(CAdoConnection& db, const QString& table, const QString& parentCode, const QString& name,
                      const QString& ownCode);

// Gives every row of the subtree of `oldCode` the code `newCode` followed by the rest of its
// own code, in one UPDATE inside one transaction. The rows changed, or -1 (nothing changed)
// when a code is empty or the statement fails.
int MoveSubtree(CAdoConnection& db, const QString& table, const QString& oldCode, const QString& newCode);
// Deletes the subtree of a non-empty code (the group, its groups and their contacts); the rows
// deleted, or -1.
int DeleteSubtree(CAdoConnection& db, const QString& table, const QString& code);
// The length of the longest code in the subtree of `code`; -1 when the query fails.
int LongestSubtreeCode(CAdoConnection& db, const QString& table, const QString& code);

}  // namespace groups
