#pragma once
// The common phrases and their categories (tables smsdy and smsdytype). Every text is bound;
// each change reports whether its statement ran, so the lists on screen change only then.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class CAdoConnection;

namespace sms::boxes {

struct PhraseEntry {
    int32_t id = 0;
    QString text;   // the category's Title or the phrase's Msg
};

// Categories in table order; nothing when the query failed.
std::optional<std::vector<PhraseEntry>> ReadCategories(CAdoConnection& db);
// The phrases of one category in table order; nothing when the query failed.
std::optional<std::vector<PhraseEntry>> ReadPhrases(CAdoConnection& db, int32_t categoryId);

// The new row's DYID, or nothing when it was not stored.
std::optional<int32_t> AddCategory(CAdoConnection& db, const QString& title);
std::optional<int32_t> AddPhrase(CAdoConnection& db, int32_t categoryId, const QString& text);
bool RenameCategory(CAdoConnection& db, int32_t id, const QString& title);
bool ChangePhrase(CAdoConnection& db, int32_t id, const QString& text);
// The category and its phrases, in one transaction.
bool DeleteCategory(CAdoConnection& db, int32_t id);
bool DeletePhrase(CAdoConnection& db, int32_t id);

}  // namespace sms::boxes
