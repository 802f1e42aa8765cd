#pragma once
// The public address book's page (page 34): the contacts of one group of gaddress, the local
// copy of the book the server keeps. Mobile numbers are listed masked for an account with
// hidden numbers; a row whose request is pending shows the lock image.
#include "books/GAddressRecord.h"
#include "books/ui/BookPage.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <functional>

class CFGAddress2 : public CBookPage {
    Q_OBJECT
public:
    enum : int { IDD = 295, IDC_LIST = 1570 };
    static inline const QString kFullText =
        QStringLiteral("你的公用通讯录容量已达上限，不能继续添加，请联系服务提供商！");

    explicit CFGAddress2(QWidget* parent = nullptr);
    ~CFGAddress2() override;

    // Lists the contacts of the group whose row has this UserID (-1, or any value of 0 or less:
    // those without a group).
    // False when the group row cannot be read (the list stays empty).
    bool ShowGroup(int userId) override;

    // True when the book is full: every row of gaddress, groups too, counted against the
    // account's capacity (0 refuses every addition). With `showMessage` the user is told.
    bool CheckCapacity(bool showMessage);

    // Sends a new contact to the server as 2097 (UserID 0, UserType "1", the current group's
    // code, now), or hands it to the sender set with SetContactSender. Refused (false, nothing
    // sent) when the book is full or the request cannot go out; the caller then keeps what was
    // typed.
    bool AddContact(const GAddressRecord& record);
    using ContactSender = std::function<bool(CFGAddress2& page, const GAddressRecord& record)>;
    static void SetContactSender(ContactSender sender);

    // Gives a row the lock image while a request about it is pending, or its own image again.
    bool SetRowLocked(int row, bool locked);
    bool IsRowLocked(int row) const;

    // The account's capacity and hidden-number state (the main frame's; 500 and shown without one).
    int Capacity() const;

    // ---- Changes asked of the server (their replies change gaddress and the list).
    static inline const QString kLockedText = QStringLiteral("正录被锁定，请等待服务器返回后再操作!");
    static inline const QString kLockedCaption = QStringLiteral("锁定中");
    static inline const QString kNotFoundText = QStringLiteral("对不起，没有找到相应的记录，请重新查询！");
    // Where requests go (the main frame's SendRequest unless set, e.g. by tests).
    using RequestSender = std::function<bool(uint32_t code, QByteArray body)>;
    static void SetRequestSender(RequestSender sender);
    // Registers the page's reply handler and the contact editor's add with the main frame.
    void AttachServer();

    // A locked row shows the lock message and gives true.
    bool RefuseLocked(int row);
    // Locks the row and sends 2096 with the edited contact; false when the row is locked.
    bool SendModify(int row, const GAddressRecord& edited);
    // Asks "确实要删除选中的用户吗？"; on Yes locks every selected row and sends 44.
    bool DeleteSelected();
    // The contacts (UserType '1') whose switched-on fields contain `text` literally, in the
    // current group or the whole book; tells the user when none is found. Returns the rows.
    enum FindField : unsigned {
        FIND_NAME = 1, FIND_NICKNAME = 2, FIND_SEX = 4, FIND_LTD = 8, FIND_JOB = 16, FIND_TEL = 32,
        FIND_MOBILE = 64, FIND_EMAIL = 128, FIND_BZ = 256, FIND_ALL = 511
    };
    int Search(const QString& text, unsigned fields, bool wholeBook);
    // Copy and cut keep the selected contacts; false when nothing was kept.
    bool CopySelected(bool cut);
    int CopyBufferCount() const { return int(m_copyBuffer.size()); }
    bool IsCut() const { return m_cut; }
    // Sends 49 into the current group; false when refused (nothing sent).
    bool Paste();
    // The reply handler: 1 for 2096, 2097, 44, 45, 49; 0 otherwise (29 and 43 ignored).
    int OnServerReply(uint32_t code, QByteArrayView body);

protected:
    bool MaskNumbers() const override;

private:
    bool Send(uint32_t code, QByteArray body);
    bool SendAdd(const GAddressRecord& contact);
    bool ValidListRow(int row) const;
    int32_t CorpId() const;
    int RowOfUser(int row, int32_t userId) const;
    void RewriteRow(int row, const GAddressRecord& record);
    int AppendContactRow(const GAddressRecord& record);
    void OnModifyReply(QByteArrayView body);
    void OnAddReply(QByteArrayView body);
    void OnDeleteReply(QByteArrayView body);
    void OnGroupReply(QByteArrayView body);
    void OnPasteReply(QByteArrayView body);

    QList<GAddressRecord> m_copyBuffer;   // the contacts copied or cut, whole
    bool m_cut = false;
    int m_copySourceUserId = 0;
    QString m_copySourceCode;
};
