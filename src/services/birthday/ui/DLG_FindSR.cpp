/*
 * Turns a birthday search into a filled SMS send list. OnFind passes the chosen window and books
 * to the main frame together with the report list that takes the results; the user can then remove
 * rows by menu or Delete key, and OnSend reads the remaining rows back as text for the send list.
 * The report list is the only store of the results here, so whoever fills it and whoever reads it
 * must agree on the column order. Deletion and hand-over are free functions taking the dialog and
 * the list as arguments, which lets another finder use them too.
 */
#include "services/birthday/ui/DLG_FindSR.h"

#include "books/ui/BookImages.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/MenuCommand.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"
#include "shell/session/ui/FuncView.h"
#include "shell/ui/CMainFrame.h"
#include "sms/ui/DLG_Send.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>

#include <vector>

using platform::Prompts;

// ---------------------------------------------------------------------------------------------
// DLG_FindSR_Send

DLG_FindSR_Send::DLG_FindSR_Send(QWidget* parent, int mode) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("发送生日祝福"));
    setFixedSize(400, 210);
    m_group = new QGroupBox(QStringLiteral("将要向列表中的用户发送生日祝福"), this);
    platform::SetControlId(m_group, IDC_GROUP);
    m_group->setGeometry(10, 8, 380, 150);
    m_text = new QPlainTextEdit(m_group);
    platform::SetControlId(m_text, IDC_TEXT);
    m_text->setReadOnly(true);
    m_text->setGeometry(10, 24, 360, 116);
    QDialogButtonBox* buttons = platform::OkCancelButtons(this, 1, 2);
    buttons->setGeometry(190, 166, 200, 32);

    // Any value other than the two reminder modes gets the birthday text, which the captions set
    // above already fit.
    switch (mode) {
    case MODE_INSPECTION:
        m_text->setPlainText(QStringLiteral("请在稍后出现的发送列表中输入年审提醒语，完成后按“发送”即可。年审提醒语默认发送的时间为每月1日上午10：00，Ostrel短信平台会在当天自动发送提醒短信，短信发送时间可以修改。"));
        m_group->setTitle(QStringLiteral("将要向列表中的用户发送年审提醒"));
        setWindowTitle(QStringLiteral("发送年审提醒"));
        break;
    case MODE_INSURANCE:
        m_text->setPlainText(QStringLiteral("请在稍后出现的发送列表中输入保险到期提醒语，完成后按“发送”即可。保险到期提醒语默认发送的时间为提醒日上午10：00，Ostrel短信平台会在当天自动发送提醒短信，短信发送时间可以修改。"));
        setWindowTitle(QStringLiteral("发送保险到期提醒"));
        break;
    default:
        m_text->setPlainText(QStringLiteral("请在稍后出现的发送列表中输入祝福语，完成后按“发送”即可。生日祝福短信默认发送的时间为上午10：00，Ostrel短信平台会在有客户生日当天自动发送祝福短信，短信发送时间可以修改。"));
        break;
    }
}

QString DLG_FindSR_Send::Text() const
{
    return m_text->toPlainText();
}

// ---------------------------------------------------------------------------------------------
// DLG_FindSR

namespace {

QComboBox* NumberList(QWidget* parent, int id, int count, const QString& unit, const QRect& at)
{
    auto* box = new QComboBox(parent);
    platform::SetControlId(box, id);
    // Entries start at 1 without gaps, so the number chosen is the current index plus 1. OnFind
    // relies on this, and an extra entry at the top would shift every month and day.
    for (int i = 1; i <= count; ++i)
        box->addItem(QString::number(i) + unit);
    box->setGeometry(at);
    return box;
}

}  // namespace

// The frame serves as parent when none is given. It may be null: the search and the hand-over both
// test it before use.
DLG_FindSR::DLG_FindSR(CMainFrame* frame, QWidget* parent) : QDialog(parent ? parent : frame), m_frame(frame)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("查找生日用户"));
    setFixedSize(560, 430);

    auto* conditions = new QGroupBox(QStringLiteral("查找条件"), this);
    conditions->setGeometry(10, 8, 540, 90);
    auto* from = new QLabel(QStringLiteral("从"), conditions);
    from->setGeometry(12, 26, 20, 24);
    m_fromMonth = NumberList(conditions, IDC_FROM_MONTH, 12, QStringLiteral("月"), {34, 26, 70, 24});
    m_fromDay = NumberList(conditions, IDC_FROM_DAY, 31, QStringLiteral("日"), {108, 26, 70, 24});
    auto* to = new QLabel(QStringLiteral("到"), conditions);
    to->setGeometry(190, 26, 20, 24);
    m_toMonth = NumberList(conditions, IDC_TO_MONTH, 12, QStringLiteral("月"), {212, 26, 70, 24});
    m_toDay = NumberList(conditions, IDC_TO_DAY, 31, QStringLiteral("日"), {286, 26, 70, 24});
    m_public = new QCheckBox(QStringLiteral("查找公用通讯录"), conditions);
    platform::SetControlId(m_public, IDC_PUBLIC);
    m_public->setGeometry(12, 58, 160, 22);
    m_personal = new QCheckBox(QStringLiteral("查找私人通讯录"), conditions);
    platform::SetControlId(m_personal, IDC_PERSONAL);
    m_personal->setGeometry(180, 58, 160, 22);
    auto* find = new QPushButton(QStringLiteral("查 找"), conditions);
    platform::SetControlId(find, IDC_FIND);
    find->setGeometry(430, 24, 96, 28);

    m_resultGroup = new QGroupBox(QStringLiteral("查找结果"), this);
    platform::SetControlId(m_resultGroup, IDC_RESULT_GROUP);
    m_resultGroup->setGeometry(10, 104, 540, 276);
    m_list = new CReportCtrl(m_resultGroup);
    platform::SetControlId(m_list, IDC_LIST);
    m_list->setGeometry(10, 22, 520, 244);
    const QList<QIcon> images = books::ContactRowImages();
    // QList::value gives an empty icon when the list has fewer than three images, where plain
    // indexing would be out of bounds.
    m_list->SetImageList({images.value(2)});
    QPalette palette = m_list->palette();
    const QColor background(237, 238, 188);
    palette.setColor(QPalette::Base, background);
    // Base and alternate base get the same colour, so alternating rows would show no stripes.
    palette.setColor(QPalette::AlternateBase, background);
    palette.setColor(QPalette::Window, background);
    m_list->setPalette(palette);
    // HandFinderRowsToSmsList reads columns 0 to 3 by index (name, nickname, mobile, birthday), so
    // a change of order here has to be made there as well.
    m_list->SetColumns(QStringLiteral("  姓 名,80; 昵 称,80;手机号码,100; 生日,60;  备 注,150;"));
    m_list->SetGridLines(true);

    auto* send = new QPushButton(QStringLiteral("发送短信"), this);
    platform::SetControlId(send, IDC_SEND);
    send->setGeometry(344, 390, 100, 30);
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, 1);
    ok->setGeometry(450, 390, 100, 30);

    // The window at opening: 1月1日 to 12月31日, both books.
    m_fromMonth->setCurrentIndex(0);
    m_fromDay->setCurrentIndex(0);
    m_toMonth->setCurrentIndex(11);
    m_toDay->setCurrentIndex(30);
    m_public->setChecked(true);
    m_personal->setChecked(true);

    connect(find, &QPushButton::clicked, this, &DLG_FindSR::OnFind);
    connect(send, &QPushButton::clicked, this, &DLG_FindSR::OnSend);
    // This button closes the dialog without handing anything over; the rows found are dropped with
    // it.
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // The clicked signal comes from the user's action and not from setChecked, so OnBookClicked
    // can tick the other box without being called again, and SetBookRights does not trigger it.
    connect(m_public, &QCheckBox::clicked, this, [this] { OnBookClicked(m_public); });
    connect(m_personal, &QCheckBox::clicked, this, [this] { OnBookClicked(m_personal); });
    connect(m_list, &CReportCtrl::ItemRightClicked, this, [this](int, int, const QPoint& at) {
        QMenu* menu = BuildContextMenu();
        // popup() returns at once, so the menu cannot be deleted here. Without this attribute,
        // each right click would leave another menu alive until the dialog goes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(at);
    });
    connect(m_list, &CReportCtrl::KeyPressed, this, [this](int key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Delete)
            OnDeleteRows();
    });
}

DLG_FindSR::~DLG_FindSR() = default;

void DLG_FindSR::SetBookRights(bool publicAllowed, bool personalAllowed)
{
    m_publicAllowed = publicAllowed;
    m_personalAllowed = personalAllowed;
    // With both books allowed, both boxes are ticked and can be changed. With the public book
    // alone, the personal box is unticked; with the personal book alone, the public one is. In
    // those cases the boxes are locked, so the user cannot widen the search.
    const bool both = publicAllowed && personalAllowed;
    m_public->setChecked(both || publicAllowed);
    m_personal->setChecked(both || !publicAllowed);
    m_public->setEnabled(both);
    m_personal->setEnabled(both);
}

void DLG_FindSR::OnBookClicked(QCheckBox* clicked)
{
    // At least one book is always searched.
    if (!m_public->isChecked() && !m_personal->isChecked())
        (clicked == m_public ? m_personal : m_public)->setChecked(true);
}

void DLG_FindSR::OnFind()
{
    // The list is hidden while it is emptied and refilled, so it is not repainted row by row. Old
    // rows go first, or a second search would add to the first.
    m_list->setVisible(false);
    m_list->DeleteAllItems();
    // Combo indexes count from 0, months and days from 1: index 11 is month 12. The frame fills
    // m_list itself, and the count below is read from it afterwards.
    if (m_frame)
        m_frame->FindBirthdays(m_fromMonth->currentIndex() + 1, m_fromDay->currentIndex() + 1,
                               m_toMonth->currentIndex() + 1, m_toDay->currentIndex() + 1, m_public->isChecked(),
                               m_personal->isChecked(), m_list);
    m_list->setVisible(true);
    m_resultGroup->setTitle(QStringLiteral("查找结果:%1").arg(m_list->GetItemCount()));
}

QMenu* DLG_FindSR::BuildContextMenu()
{
    auto* menu = new QMenu(this);
    // The menu is built anew for each right click, so this state reflects the selection at that
    // moment.
    platform::AddMenuCommand(menu, QStringLiteral(" 删 除 "), ID_DELETE, m_list->GetSelectedCount() > 0,
                             [this](int) { OnDeleteRows(); });
    return menu;
}

// Returns true only when rows were selected and the user confirmed. With nothing selected, no
// question is asked.
bool DeleteChosenFinderRows(QWidget* dialog, CReportCtrl* list)
{
    if (list->GetSelectedCount() <= 0)
        return false;
    // The second button, "No", is the default, so a stray Enter deletes nothing.
    if (Prompts::MessageBox(dialog, QStringLiteral("确实要删除选中的用户吗？"), QStringLiteral("提问"),
                            platform::MB_YESNO | platform::MB_ICONQUESTION | platform::MB_DEFBUTTON2)
        != platform::IDYES)
        return false;
    // Deleting a row moves the later ones up. Going upwards from the top with rows 2 and 3
    // selected, removing row 2 would put the other at index 2 and the loop would step past it.
    // From the bottom, the rows still to be visited keep their index.
    for (int row = list->GetItemCount() - 1; row >= 0; --row) {
        if (list->IsItemSelected(row))
            list->DeleteItem(row);
    }
    return true;
}

// Takes every row of the list, selected or not. False means that nothing was handed over and the
// caller should keep its dialog open.
bool HandFinderRowsToSmsList(QWidget* dialog, CMainFrame* frame, CReportCtrl* list, int mode)
{
    const int count = list->GetItemCount();
    if (count <= 0)
        return false;
    {
        // The inner block ends the explanation dialog's life before the send list is touched.
        // Cancelling it stops here, with the current send list unchanged.
        DLG_FindSR_Send explain(dialog, mode);
        if (explain.DoModal() != QDialog::Accepted)
            return false;
    }
    std::vector<RecipientRecord> records;
    records.reserve(size_t(count));
    // The text of column 3 goes in as the last argument, the recipient's memo. The remark in
    // column 4 is not passed on.
    for (int row = 0; row < count; ++row)
        records.push_back(MakeRecipient(list->GetItemText(row, 0), list->GetItemText(row, 1),
                                        list->GetItemText(row, 2), {}, list->GetItemText(row, 3)));
    // A missing frame, tree or send list ends in the same false as a refused new list, since each
    // step passes null on to the test below.
    CFuncView* tree = frame ? frame->GetFuncView() : nullptr;
    ISendList* sendList = tree ? tree->SendList(ISendList::SMS) : nullptr;
    if (!sendList || !sendList->NewList())
        return false;   // a send in progress or a cancelled save question: the finder stays open
    // The mode is set after NewList has succeeded, so a refusal leaves it as it was. A send list
    // of another class is still filled, just without this mode.
    if (auto* sms = dynamic_cast<DLG_Send*>(sendList))
        sms->SetDatedMode(1);
    tree->AddToSmsList(int(records.size()), records.data());
    return true;
}

void DLG_FindSR::OnDeleteRows()
{
    // The result is not needed: the finder stays open whether or not rows were removed.
    DeleteChosenFinderRows(this, m_list);
}

void DLG_FindSR::OnSend()
{
    // The finder closes once the rows are over; otherwise it stays open with its rows, and the
    // user can try again.
    if (HandFinderRowsToSmsList(this, m_frame, m_list, DLG_FindSR_Send::MODE_BIRTHDAY))
        done(QDialog::Accepted);
}

void DLG_FindSR::Register(CMainFrame* frame)
{
    frame->Services().birthdaySearch = [frame](bool publicBook, bool personalBook) {
        // A new dialog is made for each call, so the window, the ticks and the results never carry
        // over from an earlier search.
        DLG_FindSR dialog(frame);
        dialog.SetBookRights(publicBook, personalBook);
        dialog.DoModal();
    };
}
