/*
 * Edits one car-owner record through a form described by tables. Each table row ties a control to
 * a member of CAddressRecord by its offset, and the constructor feeds the tables to
 * CustomerEditor, which works on m_record through Record(). SetContact loads a record and keeps a
 * snapshot of its original values for Checks; AddAndClear stores an accepted record and prepares
 * the form for the next one.
 */
#include "books/customer/ui/DLG_User_ModifyC.h"

#include "books/customer/ui/CFCAddress.h"
#include "shell/WideField.h"

#include <QLineEdit>

namespace {

using custbook::EditorDate;
using custbook::EditorText;

// The offset and the array length follow the record's declaration, but the input limit is typed by
// hand. Whoever shortens a member must check its limit as well, for instance the 30 given for
// CarType.
#define PRAVLEN_SLOT(id, label, limit, member, digits) \
    EditorText{id, label, limit, offsetof(CAddressRecord, member), std::size(CAddressRecord{}.member), digits}
// Stays defined until after the constructor, which uses it for the two birthdays.
#define PRAVLEN_DATE(id, label, member) EditorDate{id, label, offsetof(CAddressRecord, member)}
const EditorText kCarTexts[] = {PRAVLEN_SLOT(1442, u"车  主", 31, Name, false),
                                PRAVLEN_SLOT(1443, u"车  牌", 8, CarNum, false),
                                PRAVLEN_SLOT(1448, u"车  型", 30, CarType, false),
                                PRAVLEN_SLOT(1449, u"发动机号", 20, FDJNum, false),
                                PRAVLEN_SLOT(1450, u"底盘号", 20, DPNum, false)};
const EditorDate kCarDates[] = {PRAVLEN_DATE(1445, u"购车日期", BuyDate), PRAVLEN_DATE(1447, u"保险日期", BXDate)};
// The two contact tables hold the same six fields in the same order, with separate ids and the
// second set of members. They are kept apart from the car's table so that a heading can go before
// each.
const EditorText kContact1[] = {PRAVLEN_SLOT(1470, u"姓名", 30, LXR, false),   PRAVLEN_SLOT(1451, u"手机", 12, Mobile, true),
                                PRAVLEN_SLOT(1452, u"电话", 30, Tel, false),   PRAVLEN_SLOT(1453, u"地址", 49, Addr, false),
                                PRAVLEN_SLOT(1454, u"邮编", 6, Postcode, true), PRAVLEN_SLOT(1455, u"单位", 49, Corp, false)};
const EditorText kContact2[] = {PRAVLEN_SLOT(1472, u"姓名", 30, LXR2, false),   PRAVLEN_SLOT(1460, u"手机", 12, Mobile2, true),
                                PRAVLEN_SLOT(1462, u"电话", 30, Tel2, false),   PRAVLEN_SLOT(1464, u"地址", 49, Addr2, false),
                                PRAVLEN_SLOT(1466, u"邮编", 6, Postcode2, true), PRAVLEN_SLOT(1468, u"单位", 49, Corp2, false)};
#undef PRAVLEN_SLOT

custbook::EditorLayout Layout()
{
    // The values are matched to EditorLayout by position, so a change to that struct's order has
    // to be repeated here.
    return {DLG_User_ModifyC::IDD,
            QStringLiteral("客户通讯录用户信息"),
            QStringLiteral("备  注"),
            DLG_User_ModifyC::IDC_BZ,
            250,
            offsetof(CAddressRecord, BZ),
            std::size(CAddressRecord{}.BZ),
            DLG_User_ModifyC::IDC_PATH,
            DLG_User_ModifyC::IDC_THIS_LIST,
            DLG_User_ModifyC::IDC_WHOLE_BOOK,
            true};
}

}  // namespace

DLG_User_ModifyC::DLG_User_ModifyC(CFCAddress* page, QWidget* parent)
    : custbook::CustomerEditor(parent ? parent : page, Layout()), m_page(page)
{
    for (const EditorText& s : kCarTexts)
        AddText(s);
    // Has to follow the loop above, which adds the plate field with id 1443.
    Edit(IDC_CARNUM)->setPlaceholderText(QStringLiteral("(如:粤A12345)"));
    for (const EditorDate& s : kCarDates)
        AddDate(s);
    AddHeading(QStringLiteral("联系人1"));
    for (const EditorText& s : kContact1)
        AddText(s);
    AddDate(PRAVLEN_DATE(IDC_BIRTHDAY, u"生日", Birthday));
    AddHeading(QStringLiteral("联系人2"));
    for (const EditorText& s : kContact2)
        AddText(s);
    AddDate(PRAVLEN_DATE(IDC_BIRTHDAY2, u"生日", Birthday2));
    // Comes after the last field has been added, and Fill comes after it.
    FinishLayout();
    Fill();
}
#undef PRAVLEN_DATE

void DLG_User_ModifyC::SetContact(const CAddressRecord& record, const QString& path, bool add, bool find)
{
    m_record = record;
    // Taken from the record as loaded, before any editing, so that Checks can compare the edited
    // values with the stored ones.
    m_original = custbook::OriginalOf(record);
    SetModes(path, add, find);
}

std::vector<custbook::EditorCheck> DLG_User_ModifyC::Checks()
{
    return custbook::CarOwnerChecks(m_page ? m_page->Database() : nullptr, m_record, m_original);
}

// The record is inserted before anything is cleared, since the clearing works on the same
// m_record.
void DLG_User_ModifyC::AddAndClear()
{
    if (m_page)
        m_page->InsertContact(m_record, true);
    // Ready for the next car: the owner, the plate and contact 1's mobile are no longer the
    // stored values (the plate stays in the form), contact 1's birthday starts empty.
    shell::SetWide(m_record.CarNum, u"");
    ClearText(IDC_NAME);
    ClearText(IDC_MOBILE);
    ClearDate(IDC_BIRTHDAY);
    // Must come after the clearing. If 粤A12345 was just stored, the record's plate is now empty
    // while the form still shows it, so the snapshot holds an empty plate and the same plate
    // entered again counts as a change.
    m_original = custbook::OriginalOf(m_record);
    Edit(IDC_NAME)->setFocus();
}
