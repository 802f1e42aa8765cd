#pragma once
// The public address book's page (page 34): the contacts of one group of gaddress, the local
// copy of the book the server keeps. Mobile numbers are listed masked for an account with
// hidden numbers; a row whose request is pending shows the lock image.
#include "books/GAddressRecord.h"
#include "books/ui/BookPage.h"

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

    // Sends a new contact to the server. Refused (false, nothing sent) when the book is full
    // or no sender has been registered yet; the caller then keeps what was typed.
    bool AddContact(const GAddressRecord& record);
    using ContactSender = std::function<bool(CFGAddress2& page, const GAddressRecord& record)>;
    static void SetContactSender(ContactSender sender);

    // Gives a row the lock image while a request about it is pending, or its own image again.
    bool SetRowLocked(int row, bool locked);
    bool IsRowLocked(int row) const;

    // The account's capacity and hidden-number state (the main frame's; 500 and shown without one).
    int Capacity() const;

protected:
    bool MaskNumbers() const override;
};
