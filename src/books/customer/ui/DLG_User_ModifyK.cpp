/*
 * Edits one dealer contact through a form built from two tables that map controls to members of
 * KAddressRecord. SetContact loads the record and remembers its mobile number, which Checks later
 * uses to decide whether the number must be looked up in the book. AddAndClear inserts the
 * accepted record through the page and empties the personal fields so that the next contact can be
 * typed.
 */
#include "books/customer/ui/DLG_User_ModifyK.h"

#include "books/customer/ui/CFKAddress.h"
#include "shell/WideField.h"

#include <QLineEdit>

namespace {

using custbook::EditorDate;
using custbook::EditorText;

// Offset and array length are taken from KAddressRecord itself, so they follow a changed member;
// the limit is a separate number and does not.
#define PRAVLEN_SLOT(id, label, limit, member, digits) \
    EditorText{id, label, limit, offsetof(KAddressRecord, member), std::size(KAddressRecord{}.member), digits}
// The constructor adds the rows in this order. The last value of a row is true only for the mobile
// number and the postcode.
const EditorText kTexts[] = {
    PRAVLEN_SLOT(1373, u"姓  名", 31, Name, false),        PRAVLEN_SLOT(1376, u"车  牌", 8, CarNum, false),
    PRAVLEN_SLOT(1161, u"省  份", 6, Province, false),     PRAVLEN_SLOT(1384, u"手机", 11, Mobile, true),
    PRAVLEN_SLOT(1385, u"电话", 19, Tel, false),           PRAVLEN_SLOT(1170, u"身份证号", 18, SFZ, false),
    PRAVLEN_SLOT(1386, u"地址", 49, Addr, false),          PRAVLEN_SLOT(1392, u"单位", 49, Corp, false),
    PRAVLEN_SLOT(1387, u"邮编", 6, Postcode, true),        PRAVLEN_SLOT(1183, u"购车省份", 6, BuyProvince, false),
    PRAVLEN_SLOT(1184, u"购车城市", 15, BuyCity, false),   PRAVLEN_SLOT(1185, u"车  型", 15, CarType, false),
    PRAVLEN_SLOT(1187, u"发动机号", 8, FDJNum, false),     PRAVLEN_SLOT(1188, u"底盘号", 17, DPNum, false),
    PRAVLEN_SLOT(1190, u"生产编码", 6, SCNum, false),      PRAVLEN_SLOT(1177, u"服务站代码", 5, FWNum, false),
    PRAVLEN_SLOT(1180, u"服务站名称", 12, FWName, false)};
#undef PRAVLEN_SLOT
// Dates carry no limit or array length, just the control id, the label and the offset of the
// member.
const EditorDate kDates[] = {{1380, u"生  日", offsetof(KAddressRecord, Birthday)},
                             {1172, u"购车日期", offsetof(KAddressRecord, BuyDate)},
                             {1175, u"登记日期", offsetof(KAddressRecord, RegDate)},
                             {1193, u"生产日期", offsetof(KAddressRecord, SCDate)}};

custbook::EditorLayout KEditorLayout()
{
    // Matched to EditorLayout by position; the 49 belongs to the remark field, whose offset and
    // array length follow it.
    return {DLG_User_ModifyK::IDD,
            QStringLiteral("客户通讯录用户信息"),
            QStringLiteral("备注"),
            DLG_User_ModifyK::IDC_BZ,
            49,
            offsetof(KAddressRecord, BZ),
            std::size(KAddressRecord{}.BZ),
            DLG_User_ModifyK::IDC_PATH,
            DLG_User_ModifyK::IDC_THIS_LIST,
            DLG_User_ModifyK::IDC_WHOLE_BOOK,
            true};
}

}  // namespace

DLG_User_ModifyK::DLG_User_ModifyK(CFKAddress* page, QWidget* parent)
    : custbook::CustomerEditor(parent ? parent : page, KEditorLayout()), m_page(page)
{
    for (const EditorText& s : kTexts)
        AddText(s);
    for (const EditorDate& s : kDates)
        AddDate(s);
    // Both tables must have been added by now, and the form is filled only after its layout is
    // finished.
    FinishLayout();
    Fill();
}

void DLG_User_ModifyK::SetContact(const KAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    // Kept as loaded, so that an unchanged number can be told from a new one. The array length
    // goes along to bound the read.
    m_originalMobile = shell::GetWide(record.Mobile, std::size(record.Mobile));
    SetModes(path, add, find);
}

std::vector<custbook::EditorCheck> DLG_User_ModifyK::Checks()
{
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    // The order saves work: the kaddress table is queried only if there is a database and the
    // number needs checking. Without a database the number counts as free and the other checks
    // still run.
    const bool taken = db && custbook::MobileNeedsCheck(m_record, m_originalMobile) &&
                       custbook::MobileTaken(*db, QStringLiteral("kaddress"),
                                             shell::GetWide(m_record.Mobile, std::size(m_record.Mobile)));
    return custbook::DealerChecks(m_record, taken);
}

void DLG_User_ModifyK::AddAndClear()
{
    // Inserted first, because the clearing below empties fields of the record being stored.
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next contact of the same car data.
    m_originalMobile.clear();
    ClearText(IDC_NAME);
    ClearText(IDC_MOBILE);
    ClearDate(IDC_BIRTHDAY);
    // The name is the first field to be typed for the next contact.
    Edit(IDC_NAME)->setFocus();
}
