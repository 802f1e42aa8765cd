#pragma once
// "客户通讯录用户信息": the car-dealer contact editor in add, change and find mode. In add mode
// every accepted contact is stored on the page at once and the dialog stays open with the car
// data kept; in find mode the fields are the terms and nothing is checked.
#include "books/customer/KAddress.h"

#include <QDialog>

#include <map>

class CFKAddress;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QLabel;

class DLG_User_ModifyK : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 216, IDC_NAME = 1373, IDC_MOBILE = 1384, IDC_BIRTHDAY = 1380, IDC_PATH = 1390, IDC_BZ = 1389,
        IDC_THIS_LIST = 1426, IDC_WHOLE_BOOK = 1427
    };

    explicit DLG_User_ModifyK(CFKAddress* page, QWidget* parent = nullptr);

    void SetContact(const KAddressRecord& record, const QString& path, bool add = true, bool find = false);
    KAddressRecord GetContact() const { return m_record; }
    bool WholeBook() const { return m_wholeBook; }
    int DoModal() { return exec(); }

    QLineEdit* Edit(int id) const;
    QDateEdit* Date(int id) const;

public slots:
    void accept() override;

private:
    void Fill();
    void TakeFields();

    CFKAddress* m_page;
    KAddressRecord m_record{};
    QString m_originalMobile;
    QString m_path;
    bool m_add = true;
    bool m_find = false;
    bool m_wholeBook = false;
    std::map<int, QLineEdit*> m_edits;
    std::map<int, QDateEdit*> m_dates;
    QPlainTextEdit* m_bz = nullptr;
    QLineEdit* m_pathEdit = nullptr;
    QLabel* m_pathLabel = nullptr;
    QRadioButton* m_thisList = nullptr;
    QRadioButton* m_wholeBookButton = nullptr;
    QPushButton* m_ok = nullptr;
};
