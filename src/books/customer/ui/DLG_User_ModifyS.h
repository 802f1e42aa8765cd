#pragma once
// "客户通讯录用户信息": the member editor in add, change and find mode. In add mode every
// accepted member is stored on the page at once and the dialog stays open, 客户姓名, 手机 and
// the dates cleared, the rest kept; in find mode the fields are the terms. Title and button
// texts are the same in every mode.
#include "books/CustomerRecords.h"
#include "books/customer/ui/CustomerEditor.h"

class CFSAddress;
class QComboBox;

class DLG_User_ModifyS : public custbook::CustomerEditor {
    Q_OBJECT
public:
    enum : int {
        IDD = 277, IDC_BH = 1374, IDC_NAME = 1377, IDC_NICKNAME = 1379, IDC_SEX = 1413, IDC_BIRTHDAY = 1383,
        IDC_IN_DATE = 1381, IDC_OUT_DATE = 1173, IDC_TEL = 1537, IDC_MOBILE = 1536, IDC_EMAIL = 1388,
        IDC_ADDR = 1538, IDC_YWY = 1178, IDC_PRICE = 1181, IDC_BZ = 1534, IDC_PATH = 1390, IDC_THIS_LIST = 1539,
        IDC_WHOLE_BOOK = 1540
    };

    explicit DLG_User_ModifyS(CFSAddress* page, QWidget* parent = nullptr);

    void SetContact(const SAddressRecord& record, const QString& path, bool add = true, bool find = false);
    SAddressRecord GetContact() const { return m_record; }
    QComboBox* SexList() const { return m_sex; }

protected:
    char* Record() override { return reinterpret_cast<char*>(&m_record); }
    void FillExtra() override;
    void TakeExtra() override;
    std::vector<custbook::EditorCheck> Checks() override;
    void AddAndClear() override;

private:
    CFSAddress* m_page;
    SAddressRecord m_record{};
    QString m_originalMobile;
    QComboBox* m_sex = nullptr;
};
