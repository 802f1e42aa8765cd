#pragma once
// What the send list looks up for each recipient it adds: whether the number is in the local
// blacklist (table Back, enabled rows) and, for name matching, the first contact of a book
// whose number ends with it. Each look-up binds the number; nothing from outside becomes SQL.
// For a bulk add the blacklist and the books' numbers are read once into memory.
#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <vector>

class CAdoConnection;

namespace sms {

struct MatchedContact {
    QString name;
    QString nickName;
    QString memo;
};

class RecipientLookup {
public:
    enum Book { Personal = 0, Public = 1 };

    explicit RecipientLookup(CAdoConnection* db = nullptr) : m_db(db) {}
    void SetDatabase(CAdoConnection* db);
    CAdoConnection* Database() const { return m_db; }

    // Reads the blacklist and the given books into memory; the look-ups then ask no query
    // until Release. What an earlier bulk add read is used again while the database is
    // unchanged since (no change on this connection, no commit by another one).
    void Preload(bool personal, bool publicBook);
    void Release() { m_preloaded = false; }
    // Forgets what was read.
    void Drop();
    bool Preloaded() const { return m_preloaded; }

    bool IsBlacklisted(const QString& number);
    // The first contact (in table order) of the book whose Mobile ends with `number`.
    bool Match(Book book, const QString& number, MatchedContact* contact);

private:
    // A book read for the look-ups: its numbers and contacts in table order, and for each length
    // of number asked about, the first contact (in table order) of each number's ending of that
    // length, made on the first look-up of that length.
    struct BookNumbers {
        std::vector<QString> numbers;
        std::vector<MatchedContact> contacts;
        std::map<qsizetype, QHash<QStringView, int>> byEnding;
    };
    const QHash<QStringView, int>& Endings(Book book, qsizetype length);
    static const char* Table(Book book) { return book == Personal ? "paddress" : "gaddress"; }
    void LoadBook(Book book);
    // Changes on this connection and commits of others: equal while nothing was written.
    QString Fingerprint();

    CAdoConnection* m_db = nullptr;
    bool m_preloaded = false;
    QSet<QString> m_blacklist;
    BookNumbers m_books[2];
    bool m_bookLoaded[2] = {false, false};
    bool m_blacklistLoaded = false;
    QString m_fingerprint;   // of the database when the sets above were read
};

}  // namespace sms
