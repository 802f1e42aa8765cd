#pragma once
// The stand-in's public address books, one per enterprise, and its answer to the public-book
// download (code 2095). The books come from the enterprise's "publicBook" object of the data
// file:
//
//   "publicBook": {
//     "pieceSize": 1000,                      // records per reply piece (default 1000)
//     "groups":   [ { "userId": 11, "code": "(", "name": "销售部", "remark": "" } ],
//     "contacts": [ { "userId": 101, "group": "(", "name": "张三", "nickName": "小张",
//                     "sex": "男", "birthday": "1990-02-28", "company": "", "job": "",
//                     "addr": "", "tel": "", "fax": "", "mobile": "13800000001",
//                     "email": "", "qq": "", "remark": "" } ] }
//
// and an account may be confined to one group of the book by "publicGroup": <group userId>
// in its account object. Groups come before contacts in the download, each list in its order.
#include "shell/postlogin/GAddressRecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace standin {

class StandIn;
struct Reply;

struct PublicBook {
    QList<GAddressRecord> rows;    // groups and contacts in download order
    int pieceSize = 1000;
    bool migrationNeeded = false;  // a download is answered -100 until a migration request

    void AddGroup(int32_t userId, const QString& code, const QString& name, const QString& remark = {});
    void AddContact(int32_t userId, const QString& group, const QString& name, const QString& mobile);
    const GAddressRecord* FindGroup(int32_t userId) const;
    // The rows an account confined to the group `groupUserId` sees (<= 0: the whole book):
    // the group's own row and everything below its code.
    QList<GAddressRecord> VisibleTo(int32_t groupUserId) const;
};

// A contact of a generated book: "客户<n>" with mobile "139<n, 8 digits>", group by group.
PublicBook GeneratePublicBook(int groups, int contacts);

class PublicBookDirectory {
public:
    // The books and account confinements of every enterprise of a data file ({"enterprises":
    // [{"corpId": .., "publicBook": {..}, "accounts": [{"userId": .., "publicGroup": ..}]}]}).
    static std::optional<PublicBookDirectory> FromJson(const QByteArray& json, QString* error = nullptr);
    static std::optional<PublicBookDirectory> Load(const QString& path, QString* error = nullptr);

    void SetBook(int32_t corpId, PublicBook book);
    PublicBook* Book(int32_t corpId);
    // The public-book group an account is confined to; 0 for the whole book.
    void SetAccountGroup(int32_t userId, int32_t groupUserId);
    int32_t AccountGroup(int32_t userId) const;

    // Every reply packet to one 2095 request: the pieces of the download (mode 0) or the
    // migration's answers. An unknown enterprise gets an empty book.
    QList<QByteArray> AnswerSync(QByteArrayView requestBody, uint32_t userId);
    // The enterprise whose book the account last downloaded (0: none yet).
    int32_t CorpOfUser(uint32_t userId) const;

private:
    std::map<uint32_t, int32_t> m_userCorps;
    std::map<int32_t, PublicBook> m_books;
    std::map<int32_t, int32_t> m_accountGroups;
};

// Answers every request 2095 from the directory, piece by piece.
void InstallPublicBook(StandIn& server, std::shared_ptr<PublicBookDirectory> books);

}  // namespace standin
