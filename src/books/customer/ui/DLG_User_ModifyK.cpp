#include "books/customer/ui/DLG_User_ModifyK.h"

#include "books/customer/ui/CFKAddress.h"
#include "shell/WideField.h"

namespace {

#define PRAVLEN_SLOT(id, label, limit, member, digits) \
    CCustomerEditor::TextSlot{id, label, limit, offsetof(KAddressRecord, member), std::size(KAddressRecord{}.member), digits, 0}
#define PRAVLEN_DATE(id, label, member) CCustomerEditor::DateSlot{id, label, offsetof(KAddressRecord, member), 0}
CCustomerEditor::Layout DealerLayout()
{
    return {DLG_User_ModifyK::IDD,
            {PRAVLEN_SLOT(1373, u"姓  名", 31, Name, false),      PRAVLEN_SLOT(1376, u"车  牌", 8, CarNum, false),
             PRAVLEN_SLOT(1161, u"省  份", 6, Province, false),   PRAVLEN_SLOT(1384, u"手机", 11, Mobile, true),
             PRAVLEN_SLOT(1385, u"电话", 19, Tel, false),         PRAVLEN_SLOT(1170, u"身份证号", 18, SFZ, false),
             PRAVLEN_SLOT(1386, u"地址", 49, Addr, false),        PRAVLEN_SLOT(1392, u"单位", 49, Corp, false),
             PRAVLEN_SLOT(1387, u"邮编", 6, Postcode, true),      PRAVLEN_SLOT(1183, u"购车省份", 6, BuyProvince, false),
             PRAVLEN_SLOT(1184, u"购车城市", 15, BuyCity, false), PRAVLEN_SLOT(1185, u"车  型", 15, CarType, false),
             PRAVLEN_SLOT(1187, u"发动机号", 8, FDJNum, false),   PRAVLEN_SLOT(1188, u"底盘号", 17, DPNum, false),
             PRAVLEN_SLOT(1190, u"生产编码", 6, SCNum, false),    PRAVLEN_SLOT(1177, u"服务站代码", 5, FWNum, false),
             PRAVLEN_SLOT(1180, u"服务站名称", 12, FWName, false)},
            {PRAVLEN_DATE(1380, u"生  日", Birthday), PRAVLEN_DATE(1172, u"购车日期", BuyDate),
             PRAVLEN_DATE(1175, u"登记日期", RegDate), PRAVLEN_DATE(1193, u"生产日期", SCDate)},
            {},
            u"备注",
            DLG_User_ModifyK::IDC_BZ,
            49,
            offsetof(KAddressRecord, BZ),
            std::size(KAddressRecord{}.BZ),
            DLG_User_ModifyK::IDC_PATH,
            DLG_User_ModifyK::IDC_THIS_LIST,
            DLG_User_ModifyK::IDC_WHOLE_BOOK};
}
#undef PRAVLEN_SLOT
#undef PRAVLEN_DATE

}  // namespace

DLG_User_ModifyK::DLG_User_ModifyK(CFKAddress* page, QWidget* parent)
    : CCustomerEditor(DealerLayout(), parent ? parent : page), m_page(page)
{
    Fill(&m_record, QString(), m_add, m_find);
}

void DLG_User_ModifyK::SetContact(const KAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    m_originalMobile = custbook::FieldText(record.Mobile);
    Fill(&m_record, path, add, find);
}

void DLG_User_ModifyK::accept()
{
    Take(&m_record);
    if (m_find) {
        EndFind();
        return;
    }
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    const bool taken = db && custbook::MobileNeedsCheck(m_record, m_originalMobile) &&
                       custbook::MobileTaken(*db, QStringLiteral("kaddress"), custbook::FieldText(m_record.Mobile));
    if (!PassChecks(custbook::DealerChecks(m_record, taken)))
        return;
    if (!m_add) {
        QDialog::accept();
        return;
    }
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next contact of the same car data.
    shell::SetWide(m_record.Name, u"");
    shell::SetWide(m_record.Mobile, u"");
    m_record.Birthday = SYSTEMTIME{};
    m_originalMobile.clear();
    ReadyForNext(IDC_NAME, IDC_MOBILE, IDC_BIRTHDAY);
}
