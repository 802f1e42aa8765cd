/*
 * Manages stored phrases grouped in categories, and lets the user pick one when the dialog is used
 * for choosing. DoModal reloads the categories from the database, selecting a category makes
 * LoadPhrases fill the phrase list, and accept keeps the text of the selected phrase. Each row
 * carries its database id, and a change reaches the list only after the database call has
 * succeeded. Two flags steer this: m_loadingCategories silences selection changes caused by the
 * code itself, and m_phrasesLoaded blocks phrase edits while no category's phrases are shown.
 */
#include "sms/boxes/ui/DLG_SmsDY.h"

#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"
#include "public/ado/AdoRecordSet.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QHeaderView>
#include <QVBoxLayout>

using platform::Prompts;
using namespace sms::boxes;

namespace {

const QString kChoosePhrase = QStringLiteral("你必须要从左边列表选择一条记录！");
const QString kChooseCategory = QStringLiteral("你必须要从短语类别列表选择一条记录！");
const QString kEmptyText = QStringLiteral("输入的短语内容不能为空，请输入!");

CReportCtrl* MakeList(QWidget* parent, int id, const QString& columns)
{
    auto* list = new CReportCtrl(parent);
    platform::SetControlId(list, id);
    list->SubclassHeader();
    list->SetColumns(columns);
    list->SetGridLines(true);
    // Rows 18 pixels high.
    list->View()->verticalHeader()->setDefaultSectionSize(18);
    list->View()->verticalHeader()->setMinimumSectionSize(18);
    return list;
}

QPushButton* MakeButton(QWidget* parent, int id, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    platform::SetControlId(b, id);
    // Push buttons inside a QDialog are auto-default unless told otherwise, and pressing Enter
    // could then trigger an add or delete button.
    b->setAutoDefault(false);
    return b;
}

// Reverses the uint32_t cast made when the id was stored, so a negative id survives: -5 is stored
// as 4294967291 and comes back as -5.
int32_t RowId(const CReportCtrl* list, int row)
{
    return int32_t(uint32_t(list->GetItemData(row)));
}

}  // namespace

DLG_SmsDY::DLG_SmsDY(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("常用短语"));
    auto* layout = new QVBoxLayout(this);
    auto* panes = new QHBoxLayout;

    auto* left = new QVBoxLayout;
    m_categories = MakeList(this, IDC_CATEGORIES, kCategoryColumns);
    left->addWidget(m_categories, 1);
    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(MakeButton(this, IDC_ADD_CATEGORY, QStringLiteral("添 加")));
    leftButtons->addWidget(MakeButton(this, IDC_MODIFY_CATEGORY, QStringLiteral("修 改")));
    leftButtons->addWidget(MakeButton(this, IDC_DELETE_CATEGORY, QStringLiteral("删 除")));
    left->addLayout(leftButtons);

    auto* right = new QVBoxLayout;
    m_phrases = MakeList(this, IDC_PHRASES, kPhraseColumns);
    right->addWidget(m_phrases, 1);
    auto* rightButtons = new QHBoxLayout;
    rightButtons->addWidget(MakeButton(this, IDC_ADD, QStringLiteral("添 加")));
    rightButtons->addWidget(MakeButton(this, IDC_MODIFY, QStringLiteral("修 改")));
    rightButtons->addWidget(MakeButton(this, IDC_DELETE, QStringLiteral("删 除")));
    right->addLayout(rightButtons);

    panes->addLayout(left, 2);
    panes->addLayout(right, 3);
    layout->addLayout(panes, 1);

    auto* buttons = platform::OkCancelButtons(this, 1, 2, Qt::Horizontal, &m_ok);
    m_ok->setText(QStringLiteral("选 择(&S)"));
    if (QPushButton* cancel = platform::GetDlgItem<QPushButton>(this, 2))
        cancel->setText(QStringLiteral("取 消(&C)"));
    layout->addWidget(buttons);
    resize(560, 380);

    // Looks the button up by its control id, so it may be used only after the buttons above have
    // been created.
    auto click = [this](int id, void (DLG_SmsDY::*slot)()) {
        connect(platform::GetDlgItem<QPushButton>(this, id), &QPushButton::clicked, this, slot);
    };
    click(IDC_ADD, &DLG_SmsDY::OnAddPhrase);
    click(IDC_MODIFY, &DLG_SmsDY::OnModifyPhrase);
    click(IDC_DELETE, &DLG_SmsDY::OnDeletePhrase);
    click(IDC_ADD_CATEGORY, &DLG_SmsDY::OnAddCategory);
    click(IDC_MODIFY_CATEGORY, &DLG_SmsDY::OnModifyCategory);
    click(IDC_DELETE_CATEGORY, &DLG_SmsDY::OnDeleteCategory);
    connect(m_categories, &CReportCtrl::SelectionChanged, this, &DLG_SmsDY::LoadPhrases);
    // A double-click picks the phrase when the dialog is used for choosing and opens it for
    // editing otherwise.
    connect(m_phrases, &CReportCtrl::ItemDoubleClicked, this, [this](int row, int) {
        if (row < 0)
            return;
        if (m_choosing)
            accept();
        else
            OnModifyPhrase();
    });
}

DLG_SmsDY::~DLG_SmsDY()
{
    // A selection change raised while the dialog is torn down then makes LoadPhrases return before
    // it touches the lists.
    m_loadingCategories = true;
}

// Null without a record set, so each caller checks the result before using the database.
CAdoConnection* DLG_SmsDY::Database() const
{
    return m_rs ? m_rs->GetAdoConnection() : nullptr;
}

// The categories are read again at each run, so a dialog object that is reused shows the current
// database content.
int DLG_SmsDY::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2;
}

void DLG_SmsDY::OnInitDialog()
{
    if (!m_choosing)
        m_ok->setText(QStringLiteral("确 定(&O)"));
    // Clearing and filling the list may change the selection; with the flag set, LoadPhrases
    // ignores that instead of querying for a half-filled list.
    m_loadingCategories = true;
    m_categories->DeleteAllItems();
    if (CAdoConnection* db = Database()) {
        if (const auto categories = ReadCategories(*db)) {
            for (const PhraseEntry& c : *categories) {
                const int row = m_categories->InsertItem(m_categories->GetItemCount(), c.text);
                m_categories->SetItemData(row, CReportCtrl::ItemValue(uint32_t(c.id)));
            }
        }
    }
    // Must be cleared before SelectItem below, or the LoadPhrases call it sets off would return at
    // once and the phrases would stay empty. With no categories there is no selection to change,
    // so LoadPhrases is called directly to clear the phrase list.
    m_loadingCategories = false;
    if (m_categories->GetItemCount() > 0)
        m_categories->SelectItem(0);   // loads its phrases
    else
        LoadPhrases();
}

// Runs at each change of the category selection. With several categories selected it returns early
// and the phrases already shown stay; with none selected it empties the list and leaves
// m_phrasesLoaded false, which disables adding, changing and deleting phrases.
void DLG_SmsDY::LoadPhrases()
{
    if (m_loadingCategories || m_categories->GetSelectedCount() > 1)
        return;
    m_phrases->hide();
    m_phrases->DeleteAllItems();
    m_phrasesLoaded = false;
    const int row = m_categories->FindNextSelected(-1);
    if (row < 0) {
        m_phrases->show();
        return;
    }
    // Remembered because AddPhrase later files a new phrase under this category.
    m_category = RowId(m_categories, row);
    m_categoryText = QString::number(m_category);
    if (CAdoConnection* db = Database()) {
        if (const auto phrases = ReadPhrases(*db, m_category)) {
            for (const PhraseEntry& p : *phrases) {
                const int r = m_phrases->InsertItem(m_phrases->GetItemCount(), p.text);
                m_phrases->SetItemData(r, CReportCtrl::ItemValue(uint32_t(p.id)));
            }
        }
    }
    // Also set when the category has no phrases, so that the first one can be added to it.
    m_phrasesLoaded = true;
    m_phrases->show();
}

// Opens the category or the phrase editor, starting from text. It returns true and overwrites text
// only on OK; after a cancel the caller's string is unchanged and nothing may be written.
bool DLG_SmsDY::Edit(bool category, QString& text)
{
    if (category) {
        DLG_SmsDYType_Add editor(this);
        editor.SetText(text);
        if (editor.DoModal() != 1)
            return false;
        text = editor.GetText();
        return true;
    }
    DLG_SmsDY_Add editor(this);
    editor.SetText(text);
    if (editor.DoModal() != 1)
        return false;
    text = editor.GetText();
    return true;
}

void DLG_SmsDY::OnAddPhrase()
{
    CAdoConnection* db = Database();
    if (!m_phrasesLoaded || !db)
        return;
    QString text;
    if (!Edit(false, text))
        return;
    // The row is added only when the database returns the new id, which the row needs for later
    // changes and deletion.
    if (const auto id = AddPhrase(*db, m_category, text)) {
        const int row = m_phrases->InsertItem(m_phrases->GetItemCount(), text);
        m_phrases->SetItemData(row, CReportCtrl::ItemValue(uint32_t(*id)));
    }
}

void DLG_SmsDY::OnModifyPhrase()
{
    CAdoConnection* db = Database();
    if (!m_phrasesLoaded || !db)
        return;
    const int row = m_phrases->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, kChoosePhrase, QStringLiteral("错误"));
        return;
    }
    QString text = m_phrases->GetItemText(row, 0);
    // The key is taken before the editor opens, because a row number may no longer fit when the
    // editor closes.
    const CReportCtrl::RowKey key = m_phrases->GetRowKey(row);
    if (!Edit(false, text))
        return;
    // The phrase chosen, wherever its row is after the editor.
    const int now = m_phrases->FindRowKey(key);
    // If the phrase has left the list, now is negative and the database is not touched; otherwise
    // the row text follows only a successful update.
    if (now >= 0 && ChangePhrase(*db, RowId(m_phrases, now), text))
        m_phrases->SetItemText(now, 0, text);
}

void DLG_SmsDY::OnDeletePhrase()
{
    CAdoConnection* db = Database();
    if (!m_phrasesLoaded || !db)
        return;
    const int row = m_phrases->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, kChoosePhrase, QStringLiteral("错误"));
        return;
    }
    // No dialog runs between finding the row and using it, so the row number can be used directly,
    // unlike in OnModifyPhrase.
    if (DeletePhrase(*db, RowId(m_phrases, row)))
        m_phrases->DeleteItem(row);
}

void DLG_SmsDY::OnAddCategory()
{
    CAdoConnection* db = Database();
    if (!db)
        return;
    QString title;
    if (!Edit(true, title))
        return;
    if (const auto id = AddCategory(*db, title)) {
        // Keeps a selection change caused by the insertion from reloading the phrases of the
        // category being shown.
        m_loadingCategories = true;
        const int row = m_categories->InsertItem(m_categories->GetItemCount(), title);
        m_categories->SetItemData(row, CReportCtrl::ItemValue(uint32_t(*id)));
        m_loadingCategories = false;
    }
}

// Works like OnModifyPhrase: the row key is taken before the editor opens and looked up again
// afterwards, so the rename goes to the category that was chosen. The missing selection is
// reported before the database is checked.
void DLG_SmsDY::OnModifyCategory()
{
    CAdoConnection* db = Database();
    const int row = m_categories->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, kChooseCategory, QStringLiteral("错误"));
        return;
    }
    if (!db)
        return;
    QString title = m_categories->GetItemText(row, 0);
    const CReportCtrl::RowKey key = m_categories->GetRowKey(row);
    if (!Edit(true, title))
        return;
    const int now = m_categories->FindRowKey(key);
    if (now >= 0 && RenameCategory(*db, RowId(m_categories, now), title))
        m_categories->SetItemText(now, 0, title);
}

void DLG_SmsDY::OnDeleteCategory()
{
    CAdoConnection* db = Database();
    const int row = m_categories->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, kChooseCategory, QStringLiteral("错误"));
        return;
    }
    if (!db || !DeleteCategory(*db, RowId(m_categories, row)))
        return;
    // The phrases shown belonged to it: they are gone too.
    m_categories->DeleteItem(row);
    // With no category selected any more, the phrase list is cleared and m_phrasesLoaded reset, so
    // a phrase cannot be added under the id still held in m_category.
    if (m_categories->GetSelectedCount() == 0) {
        m_phrases->DeleteAllItems();
        m_phrasesLoaded = false;
    }
}

// Without a selected phrase the dialog stays open. The text is copied to m_chosen before closing,
// so the result no longer depends on the list.
void DLG_SmsDY::accept()
{
    const int row = m_phrases->FindNextSelected(-1);
    if (row < 0) {
        Prompts::MessageBox(this, kChoosePhrase, QStringLiteral("错误"));
        return;
    }
    m_chosen = m_phrases->GetItemText(row, 0);
    QDialog::accept();
}

// QDialog sends both accept and reject through here. The flag silences selection changes while the
// dialog closes and is cleared afterwards, so that the object can be run again.
void DLG_SmsDY::done(int result)
{
    m_loadingCategories = true;
    QDialog::done(result);
    m_loadingCategories = false;
}

// ---------------------------------------------------------------------------------------

DLG_SmsDY_Add::DLG_SmsDY_Add(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑常用短语"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QPlainTextEdit(this);
    platform::SetControlId(m_edit, IDC_TEXT);
    platform::LimitText(m_edit, kMaxChars, QStringLiteral("常用短语"));
    layout->addWidget(m_edit, 1);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
    resize(360, 220);
}

void DLG_SmsDY_Add::SetText(const QString& text)
{
    // Cuts a longer stored phrase to the first kMaxChars characters, so the editor starts within
    // its own limit.
    m_edit->setPlainText(text.left(kMaxChars));
}

void DLG_SmsDY_Add::accept()
{
    const QString text = m_edit->toPlainText();
    // Only a completely empty text is refused; spaces or a line break alone pass. On refusal the
    // editor stays open and m_text is unchanged.
    if (text.isEmpty()) {
        Prompts::MessageBox(this, kEmptyText, QStringLiteral("输入有误"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_text = text;
    QDialog::accept();
}

DLG_SmsDYType_Add::DLG_SmsDYType_Add(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("编辑短语类别"));
    auto* layout = new QVBoxLayout(this);
    m_edit = new QLineEdit(this);
    platform::LimitText(m_edit, kMaxChars);
    platform::SetControlId(m_edit, IDC_TEXT);
    layout->addWidget(m_edit);
    layout->addWidget(platform::OkCancelButtons(this, 1, 2));
    setMinimumWidth(300);
}

void DLG_SmsDYType_Add::SetText(const QString& text)
{
    m_edit->setText(text);
}

// Follows the same rule as the phrase editor and shows the same message: an empty name keeps the
// dialog open, and GetText has the new name only after OK succeeds.
void DLG_SmsDYType_Add::accept()
{
    const QString text = m_edit->text();
    if (text.isEmpty()) {
        Prompts::MessageBox(this, kEmptyText, QStringLiteral("输入有误"), platform::MB_OK | platform::MB_ICONWARNING);
        return;
    }
    m_text = text;
    QDialog::accept();
}
