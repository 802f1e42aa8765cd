/*
 * Builds the member contact form from field tables and moves data between it and one
 * SAddressRecord. Text and date fields are given as byte offsets into the record that Record()
 * exposes, while the sex list holds an index and needs FillExtra and TakeExtra to convert it.
 * SetContact loads a record and remembers its mobile number, which Checks later compares with the
 * edited one before it looks for a duplicate. In AddAndClear the page stores the record and the
 * form is reset for the next member.
 */
#include "books/customer/ui/DLG_User_ModifyS.h"

#include "books/customer/SAddress.h"
#include "books/customer/ui/CFSAddress.h"
#include "books/ui/EditorFields.h"
#include "platform/ControlId.h"
#include "shell/WideField.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

using custbook::EditorDate;
using custbook::EditorText;

// Input limits are those of the form, but never more than the record's field holds (电话 31,
// Email and 地址 47 characters).
#define PRAVLEN_SLOT(id, label, limit, member, digits)                                                          \
    EditorText{id, label, std::min<int>(limit, int(std::size(SAddressRecord{}.member)) - 1),                   \
               offsetof(SAddressRecord, member), std::size(SAddressRecord{}.member), digits}
const EditorText kFirstTexts[] = {PRAVLEN_SLOT(DLG_User_ModifyS::IDC_BH, u"客户编号", 15, BH, false),
                                  PRAVLEN_SLOT(DLG_User_ModifyS::IDC_NAME, u"客户姓名", 23, Name, false),
                                  PRAVLEN_SLOT(DLG_User_ModifyS::IDC_NICKNAME, u"昵称", 23, NickName, false)};
// Kept apart from kFirstTexts because the constructor adds the sex list and the dates between the
// two. 电话 asks for 49 characters, but its field takes 31 and a terminator, so the input stops at
// 31.
const EditorText kLastTexts[] = {PRAVLEN_SLOT(DLG_User_ModifyS::IDC_TEL, u"电话", 49, Tel, false),
                                 PRAVLEN_SLOT(DLG_User_ModifyS::IDC_MOBILE, u"手机", 15, Mobile, true),
                                 PRAVLEN_SLOT(DLG_User_ModifyS::IDC_EMAIL, u"Email", 49, Email, false),
                                 PRAVLEN_SLOT(DLG_User_ModifyS::IDC_ADDR, u"地址", 49, Addr, false),
                                 PRAVLEN_SLOT(DLG_User_ModifyS::IDC_YWY, u"业务员", 23, YWY, false),
                                 PRAVLEN_SLOT(DLG_User_ModifyS::IDC_PRICE, u"金 额", 8, Price, true)};
#undef PRAVLEN_SLOT
const EditorDate kMemberDates[] = {{DLG_User_ModifyS::IDC_BIRTHDAY, u"生日", offsetof(SAddressRecord, Birthday)},
                             {DLG_User_ModifyS::IDC_IN_DATE, u"入会日期", offsetof(SAddressRecord, InDate)},
                             {DLG_User_ModifyS::IDC_OUT_DATE, u"截止日期", offsetof(SAddressRecord, OutDate)}};

// The values are positional and must keep the order EditorLayout expects. The remark limit of 49
// is passed as it stands, without the cut to the field size that the text tables apply.
custbook::EditorLayout MemberLayout()
{
    return {DLG_User_ModifyS::IDD,
            QStringLiteral("客户通讯录用户信息"),
            QStringLiteral("备 注"),
            DLG_User_ModifyS::IDC_BZ,
            49,
            offsetof(SAddressRecord, BZ),
            std::size(SAddressRecord{}.BZ),
            DLG_User_ModifyS::IDC_PATH,
            DLG_User_ModifyS::IDC_THIS_LIST,
            DLG_User_ModifyS::IDC_WHOLE_BOOK,
            false};
}

}  // namespace

DLG_User_ModifyS::DLG_User_ModifyS(CFSAddress* page, QWidget* parent)
    : custbook::CustomerEditor(parent ? parent : page, MemberLayout()), m_page(page)
{
    // The page serves as parent when none is given. The order of the Add calls is the order in
    // which the fields reach the base editor.
    for (const EditorText& s : kFirstTexts)
        AddText(s);
    m_sex = books::MakeSexList(this);
    platform::SetControlId(m_sex, IDC_SEX);
    AddControl(QStringLiteral("性 别"), m_sex);
    for (const EditorDate& s : kMemberDates)
        AddDate(s);
    for (const EditorText& s : kLastTexts)
        AddText(s);
    FinishLayout();
    // Must come after m_sex is set, since FillExtra dereferences it, and in this constructor's
    // body, where virtual calls from the base reach this class's overrides.
    Fill();
}

void DLG_User_ModifyS::SetContact(const SAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    // Taken from the record as passed in, before any editing, so that Checks can tell a changed
    // number from the member's own.
    m_originalMobile = shell::GetWide(record.Mobile);
    SetModes(path, add, find);
}

void DLG_User_ModifyS::FillExtra()
{
    m_sex->setCurrentIndex(books::SexIndex(shell::GetWide(m_record.Sex)));
}

void DLG_User_ModifyS::TakeExtra()
{
    // The record holds the text and not the list index; FillExtra does the reverse with SexIndex.
    shell::SetWide(m_record.Sex, books::SexText(m_sex->currentIndex()));
}

std::vector<custbook::EditorCheck> DLG_User_ModifyS::Checks()
{
    CAdoConnection* db = m_page ? m_page->Database() : nullptr;
    const QString mobile = shell::GetWide(m_record.Mobile);
    // The table is queried only with a database at hand and a number that MobileChanged reports as
    // changed, so an unchanged number is not reported as taken by the member's own row. Without a
    // database, taken stays false.
    const bool taken = db && custbook::MobileChanged(mobile, m_originalMobile) &&
                       custbook::MobileTaken(*db, QStringLiteral("saddress"), mobile);
    return custbook::MemberChecks(m_record, taken);
}

void DLG_User_ModifyS::AddAndClear()
{
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next member: number, nickname, salesperson, amount and the rest stay.
    m_originalMobile.clear();
    ClearText(IDC_NAME);
    ClearText(IDC_MOBILE);
    ClearDate(IDC_BIRTHDAY);
    ClearDate(IDC_IN_DATE);
    ClearDate(IDC_OUT_DATE);
    Edit(IDC_NAME)->setFocus();
}
