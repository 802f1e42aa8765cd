#include "books/customer/ui/DLG_User_InportC.h"

namespace {

constexpr custbook::TextDialogIds kIds{
    DLG_User_InportC::IDD,         DLG_User_InportC::IDC_FILE,       DLG_User_InportC::IDC_BROWSE,
    DLG_User_InportC::IDC_FIELDS,  DLG_User_InportC::IDC_ALL,        DLG_User_InportC::IDC_NONE,
    DLG_User_InportC::IDC_CHECK_DUPLICATES, DLG_User_InportC::IDC_FILE_GROUP, DLG_User_InportC::IDC_FIELD_GROUP,
    DLG_User_InportC::IDC_RECORD_SEPARATOR, DLG_User_InportC::IDC_FIELD_SEPARATOR};

}  // namespace

DLG_User_InportC::DLG_User_InportC(CBookPage* page) : custbook::CustomerTextDialog(kIds, page)
{
    SetBook(custbook::TextBook::CarOwner);
}

void DLG_User_InportC::SetTarget(CReportCtrl* list, int import, int book)
{
    m_list = list;
    SetBook(book == BOOK_MEMBER ? custbook::TextBook::Member : custbook::TextBook::CarOwner);
    SetMode(import != 0);
}

void DLG_User_InportC::RunImport()
{
    // Both books bring their files in through the import wizard: no page opens this dialog
    // for an import, and the button does nothing then.
}
