#include "books/customer/ui/DLG_User_ModifyC.h"

#include "books/customer/ui/CFCAddress.h"
#include "shell/WideField.h"

namespace {

#define PRAVLEN_SLOT(id, label, limit, member, digits, section) \
    CCustomerEditor::TextSlot{id, label, limit, offsetof(CAddressRecord, member), std::size(CAddressRecord{}.member), digits, section}
#define PRAVLEN_DATE(id, label, member, section) CCustomerEditor::DateSlot{id, label, offsetof(CAddressRecord, member), section}
CCustomerEditor::Layout CarOwnerLayout()
{
    CCustomerEditor::TextSlot plate = PRAVLEN_SLOT(1443, u"车  牌", 8, CarNum, false, 0);
    plate.hint = u"(如:粤A12345)";
    return {DLG_User_ModifyC::IDD,
            {PRAVLEN_SLOT(1442, u"车  主", 31, Name, false, 0), plate,
             PRAVLEN_SLOT(1448, u"车  型", 30, CarType, false, 0), PRAVLEN_SLOT(1449, u"发动机号", 20, FDJNum, false, 0),
             PRAVLEN_SLOT(1450, u"底盘号", 20, DPNum, false, 0),
             PRAVLEN_SLOT(1470, u"姓名", 30, LXR, false, 1),     PRAVLEN_SLOT(1451, u"手机", 12, Mobile, true, 1),
             PRAVLEN_SLOT(1452, u"电话", 30, Tel, false, 1),     PRAVLEN_SLOT(1453, u"地址", 49, Addr, false, 1),
             PRAVLEN_SLOT(1454, u"邮编", 6, Postcode, true, 1),  PRAVLEN_SLOT(1455, u"单位", 49, Corp, false, 1),
             PRAVLEN_SLOT(1472, u"姓名", 30, LXR2, false, 2),    PRAVLEN_SLOT(1460, u"手机", 12, Mobile2, true, 2),
             PRAVLEN_SLOT(1462, u"电话", 30, Tel2, false, 2),    PRAVLEN_SLOT(1464, u"地址", 49, Addr2, false, 2),
             PRAVLEN_SLOT(1466, u"邮编", 6, Postcode2, true, 2), PRAVLEN_SLOT(1468, u"单位", 49, Corp2, false, 2)},
            {PRAVLEN_DATE(1445, u"购车日期", BuyDate, 0), PRAVLEN_DATE(1447, u"保险日期", BXDate, 0),
             PRAVLEN_DATE(1444, u"生日", Birthday, 1), PRAVLEN_DATE(1446, u"生日", Birthday2, 2)},
            {QStringLiteral("联系人1"), QStringLiteral("联系人2")},
            u"备  注",
            DLG_User_ModifyC::IDC_BZ,
            250,
            offsetof(CAddressRecord, BZ),
            std::size(CAddressRecord{}.BZ),
            DLG_User_ModifyC::IDC_PATH,
            DLG_User_ModifyC::IDC_THIS_LIST,
            DLG_User_ModifyC::IDC_WHOLE_BOOK};
}
#undef PRAVLEN_SLOT
#undef PRAVLEN_DATE

}  // namespace

DLG_User_ModifyC::DLG_User_ModifyC(CFCAddress* page, QWidget* parent)
    : CCustomerEditor(CarOwnerLayout(), parent ? parent : page), m_page(page)
{
    Fill(&m_record, QString(), m_add, m_find);
}

void DLG_User_ModifyC::SetContact(const CAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    m_original = custbook::OriginalOf(record);
    Fill(&m_record, path, add, find);
}

void DLG_User_ModifyC::accept()
{
    CAddressRecord edited = m_record;
    Take(&edited);
    if (m_find) {
        m_record = edited;
        EndFind();
        return;
    }
    if (!PassChecks(custbook::CarOwnerChecks(m_page ? m_page->Database() : nullptr, edited, m_original)))
        return;
    m_record = edited;
    if (!m_add) {
        QDialog::accept();
        return;
    }
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next car: the owner, the plate and contact 1's mobile are no longer the
    // stored values (the plate stays in the form), contact 1's birthday starts empty.
    shell::SetWide(m_record.Name, u"");
    shell::SetWide(m_record.CarNum, u"");
    shell::SetWide(m_record.Mobile, u"");
    m_original = custbook::OriginalOf(m_record);
    ReadyForNext(IDC_NAME, IDC_MOBILE, IDC_BIRTHDAY);
}
