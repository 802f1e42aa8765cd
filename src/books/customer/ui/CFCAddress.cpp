#include "books/customer/ui/CFCAddress.h"

#include "books/customer/CustomerText.h"
#include "books/customer/ui/DLG_User_ModifyC.h"
#include "books/server/ui/DLG_User_Log.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/Prompt.h"
#include "public/ado/AdoConnection.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "shell/login/Rights.h"
#include "shell/session/ui/FuncView.h"
#include "transfer/import/ui/DLG_User_InportP2.h"

#include <QMenu>

namespace {
using platform::Prompts;
}  // namespace

CFCAddress::CFCAddress(QWidget* parent)
    : CCustomerPage(QStringLiteral("caddress"), custbook::kCarOwnerColumns, IDC_LIST,
                    {ID_ADD, ID_ADD_GROUP, ID_MODIFY, ID_DELETE, ID_SEND_SMS, ID_COPY, ID_CUT, ID_PASTE, ID_FIND,
                     ID_IMPORT, ID_EXPORT, ID_REFRESH},
                    parent)
{
}

void CFCAddress::AppendContact(const CAddressRecord& c)
{
    AppendRow(custbook::CarOwnerListTexts(c), books::IMAGE_UNKNOWN, c.UserID);
}

bool CFCAddress::InsertContact(const CAddressRecord& record, bool addToList)
{
    CAdoConnection* db = Database();
    if (!db)
        return false;
    const auto id = custbook::InsertCAddress(*db, record);
    if (!id)
        return false;
    if (addToList) {
        CAddressRecord shown = record;
        shown.UserID = *id;
        AppendContact(shown);
    }
    return true;
}

CAddressRecord CFCAddress::ReadContact(int32_t userId) const
{
    CAdoConnection* db = Database();
    return db ? custbook::ReadCAddress(*db, userId) : custbook::EmptyCAddress();
}

bool CFCAddress::OnOwnCommand(int id)
{
    if (id != ID_CONTACT_LOG && id != ID_CONTACT_LOG2)
        return false;
    OnContactLog(id == ID_CONTACT_LOG2);
    return true;
}

void CFCAddress::AddOwnItems(QMenu* menu, bool any)
{
    AddCommand(menu, QStringLiteral(" 收发日志... "), ID_CONTACT_LOG, any);
    AddCommand(menu, any ? QStringLiteral(" 收发日志2... ") : QStringLiteral(" 收发日志... "), ID_CONTACT_LOG2, any);
    menu->addSeparator();
}

void CFCAddress::AddGroupNode(const QString& name, int parentUserId, int newUserId)
{
    if (CFuncView* tree = FuncView())
        tree->AddCAddressGroup(name, parentUserId, newUserId);
}

void CFCAddress::OnAddContact()
{
    if (m_searchResult)
        return;
    CAddressRecord car = custbook::EmptyCAddress();
    shell::SetWide(car.UserType, u"1");
    shell::SetWide(car.GroupID, m_groupCode);
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(car, m_groupPath, true, false);
    dialog.DoModal();
}

void CFCAddress::OnModifyContact()
{
    CAdoConnection* db = Database();
    const QList<int> rows = m_list->GetSelectedRows();
    if (!db || rows.isEmpty())
        return;
    const int row = rows.first();
    const CAddressRecord car = custbook::ReadCAddress(*db, int32_t(m_list->GetItemData(row)));
    if (!car.Name[0])
        return;
    QString path;
    GetGroupPath(path, custbook::FieldText(car.GroupID));
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(car, path, false, false);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    const CAddressRecord edited = dialog.GetContact();
    const QStringList texts = custbook::CarOwnerListTexts(edited);
    for (int column = 0; column < texts.size(); ++column)
        m_list->SetItemText(row, column + 1, texts[column]);
    custbook::UpdateCAddress(*db, edited);
}

void CFCAddress::OnFind()
{
    CAddressRecord terms = custbook::EmptyCAddress();
    shell::SetWide(terms.GroupID, m_groupCode);
    DLG_User_ModifyC dialog(this);
    dialog.SetContact(terms, m_groupPath, true, true);
    if (dialog.DoModal() != QDialog::Accepted)
        return;
    ShowGroup(m_groupUserId, custbook::CarOwnerFindFilter(dialog.GetContact()), dialog.WholeBook());
    if (m_list->GetItemCount() == 0)
        Prompts::MessageBox(this, kNotFoundText, QStringLiteral("信息"), platform::MB_OK | platform::MB_ICONINFORMATION);
}

std::vector<RecipientRecord> CFCAddress::SendEntries() const
{
    const QList<int> rows = m_list->GetSelectedRows();
    // Two entries a car; a car that is gone adds nothing, its two places stay empty at the end.
    std::vector<RecipientRecord> entries(size_t(rows.size()) * 2);
    size_t next = 0;
    for (int row : rows) {
        const CAddressRecord car = ReadContact(int32_t(m_list->GetItemData(row)));
        if (car.UserID == 0)
            continue;
        custbook::CarOwnerRecipients(car, entries[next], entries[next + 1]);
        next += 2;
    }
    return entries;
}

void CFCAddress::OnSendSms()
{
    if (!HasRight(UserRights::RIGHT_SEND, true))
        return;
    const std::vector<RecipientRecord> entries = SendEntries();
    if (CFuncView* tree = FuncView())
        tree->AddToSmsList(int(entries.size()), entries.data());
}

void CFCAddress::DragEntry(int32_t userId, RecipientRecord& entry)
{
    const CAddressRecord car = ReadContact(userId);
    shell::SetWide(entry.Name, custbook::FieldText(car.Name));
    shell::SetWide(entry.Mobile, custbook::FieldText(car.Mobile));
    shell::SetWide(entry.BZ, custbook::FieldText(car.BZ));
}

void CFCAddress::OnCopy(bool cut)
{
    if (!StartCopy(cut))
        return;
    m_clip.clear();
    for (int row : m_list->GetSelectedRows())
        m_clip.push_back(ReadContact(int32_t(m_list->GetItemData(row))));
}

void CFCAddress::OnPaste()
{
    CAdoConnection* db = Database();
    PasteInto<CAddressRecord>(
        m_clip, [db](const CAddressRecord& c) { return custbook::InsertCAddress(*db, c); },
        [this](const CAddressRecord& c) { AppendContact(c); });
}

std::vector<ImportFieldDesc> CFCAddress::ImportFields()
{
    static const char16_t* const kTitles[] = {u"车 主",  u"车 牌",  u"车 型",  u"发动机号", u"底盘号",  u"购车日期",
                                              u"保险日期", u"联系人1", u"手机1",  u"电话1",   u"地址1",   u"邮编1",
                                              u"单位1",  u"生日1",  u"联系人2", u"手机2",   u"电话2",   u"地址2",
                                              u"邮编2",  u"单位2",  u"生日2",  u"备注"};
    std::vector<ImportFieldDesc> fields;
    for (int id = 0; id < int(std::size(kTitles)); ++id)
        fields.push_back(MakeImportField(QString::fromUtf16(kTitles[id]), id));
    return fields;
}

void CFCAddress::OnImport()
{
    if (m_searchResult)
        return;
    std::vector<ImportFieldDesc> fields = ImportFields();
    DLG_User_InportP2 wizard(this);
    wizard.SetSink(this);
    if (!wizard.SetFields(fields.data(), int(fields.size()), IMPORT_CAR_OWNER_BOOK) || wizard.DoModal() != platform::IDOK)
        return;
    OnRefresh();
}

void CFCAddress::OnExport()
{
    // The car-owner and member export dialog is not part of the client yet: nothing to run.
}

void CFCAddress::OnContactLog(bool second)
{
    const QList<int> rows = m_list->GetSelectedRows();
    CAdoConnection* db = Database();
    if (rows.isEmpty() || !db)
        return;
    CAdoRecordSet rs(db);
    DLG_User_Log dialog(this);
    dialog.SetContact(&rs, m_list->GetItemText(rows.first(), second ? 7 : 5));
    dialog.DoModal();
}
