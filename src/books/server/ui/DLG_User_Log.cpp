/*
 * Runs two message lists and their record viewer on a single record set borrowed from the caller.
 * SetContact has to come before DoModal, which fills both lists and then shows the dialog; without
 * a record set or a number they stay empty. Each list row keeps its message id as item data, and a
 * double-click reads the message again by that id. As all queries share the record set, each one
 * is read out and closed before the next opens or the viewer appears.
 */
#include "books/server/ui/DLG_User_Log.h"

#include "books/PAddress.h"
#include "foundation/ui/CReportCtrl.h"
#include "platform/ControlId.h"
#include "platform/OleDateTime.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "public/ado/AdoReason.h"
#include "public/ado/AdoRecordSet.h"
#include "shell/WideField.h"
#include "sms/SmsStatus.h"
#include "sms/inbox/InboxRecords.h"
#include "sms/inbox/ui/DLG_SmsLogSee.h"
#include "sms/inbox/ui/InboxArt.h"
#include "sms/sendlog/ui/SendLogArt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives an empty text for a missing or invalid time. Each part is padded with zeros, so 7 March
// 2024, 9:05 becomes "2024.03.07 09:05".
QString TimeText(CAdoRecordSet& rs, const QString& column)
{
    COleDateTime t;
    if (!rs.GetCollect(column, t) || t.GetStatus() != COleDateTime::valid)
        return {};
    return QStringLiteral("%1.%2.%3 %4:%5")
        .arg(t.GetYear(), 4, 10, QLatin1Char('0'))
        .arg(t.GetMonth(), 2, 10, QLatin1Char('0'))
        .arg(t.GetDay(), 2, 10, QLatin1Char('0'))
        .arg(t.GetHour(), 2, 10, QLatin1Char('0'))
        .arg(t.GetMinute(), 2, 10, QLatin1Char('0'));
}

SYSTEMTIME TimeOf(CAdoRecordSet& rs, const QString& column)
{
    // Zeroed first, because the result of the read is not checked and a failed one must not hand
    // out undefined values.
    SYSTEMTIME st{};
    rs.GetCollect(column, st);
    return st;
}

QString Text(CAdoRecordSet& rs, const QString& column)
{
    QString value;
    rs.GetValueString(column, value);
    return value;
}

int32_t Int(CAdoRecordSet& rs, const QString& column)
{
    int32_t value = 0;
    rs.GetCollect(column, value);
    return value;
}

// The receiving number, masked when asked, then "-" and the receiver's name when there is one.
QString Receiver(CAdoRecordSet& rs, bool mask)
{
    // Only the number is masked, never the name: 12345678901 with the name Li becomes
    // "1234****901-Li".
    QString number = Text(rs, QStringLiteral("RecvNum"));
    if (mask)
        number = books::MaskMobile(number);
    const QString name = Text(rs, QStringLiteral("Recver"));
    return name.isEmpty() ? number : number + u'-' + name;
}

// Each entry of the columns text is a title and a width, ended by a semicolon. Their order fixes
// the column indexes that the fill methods write to.
CReportCtrl* MakeList(QWidget* parent, int id, const QString& columns, const QList<QIcon>& images)
{
    auto* list = new CReportCtrl(parent);
    platform::SetControlId(list, id);
    list->SetImageList(images);
    list->SetColumns(columns);
    list->SetGridLines(true);
    return list;
}

// The box has no parent yet, and the list moves from the dialog into it. The caller's layout then
// gives the box to the dialog, which so comes to own both.
QGroupBox* Frame(const QString& title, QWidget* list)
{
    auto* box = new QGroupBox(title);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(list);
    return box;
}

}  // namespace

DLG_User_Log::DLG_User_Log(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("用户发送与接收记录"));
    // FillSent writes by these positions: 0 number, 1 status, 2 receiver, 3 text, 4 time. The
    // received list has no status column, so its texts start one position earlier.
    m_sent = MakeList(this, IDC_SENT,
                      QStringLiteral("序号,50;  状态,70;  接收号码,120;       短信内容,280;发送时间,130;"),
                      sendlog::StateImages());
    m_received = MakeList(this, IDC_RECEIVED,
                          QStringLiteral("序号,50; 接收号码,120;       短信内容,280;收信时间,130;"), inbox::RowImages());
    connect(m_sent, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnSentDoubleClick(); });
    connect(m_received, &CReportCtrl::ItemDoubleClicked, this, [this](int, int) { OnReceivedDoubleClick(); });

    auto* ok = new QPushButton(QStringLiteral("确 定"));
    auto* cancel = new QPushButton(QStringLiteral("取 消"));
    // 1 and 2 are the standard Windows ids of OK and Cancel.
    platform::SetControlId(ok, 1);
    platform::SetControlId(cancel, 2);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Frame(QStringLiteral("发送日志"), m_sent));
    layout->addWidget(Frame(QStringLiteral("接收日志"), m_received));
    layout->addLayout(buttons);
    resize(720, 560);
}

DLG_User_Log::~DLG_User_Log() = default;

// The record set is only borrowed: the dialog does not delete it, so the caller must keep it alive
// as long as the dialog is in use.
void DLG_User_Log::SetContact(CAdoRecordSet* rs, const QString& number)
{
    m_rs = rs;
    m_number = number;
}

// Reads the lists anew on each call, before the dialog shows, so they reflect the contact set
// last.
int DLG_User_Log::DoModal()
{
    FillLists();
    return platform::RunModal(*this);
}

void DLG_User_Log::FillLists()
{
    FillSent();
    FillReceived();
}

void DLG_User_Log::FillSent()
{
    m_sent->hide();
    m_sent->DeleteAllItems();
    if (m_rs && !m_number.isEmpty()
        && m_rs->OpenWith(QStringLiteral("select * from smslog where RecvNum=? order by SubTime desc"),
                          {CAdoVariant(m_number)})) {
        // Taken before the loop because the numbering needs the total. A count of zero or less
        // adds no rows.
        const long n = m_rs->GetRecordCount();
        for (int i = 0; n > 0 && !m_rs->IsEOF(); m_rs->MoveNext(), ++i) {
            QString status;
            const int icon = sms::GetSmsStatusText(Int(*m_rs, QStringLiteral("Status")), &status);
            // The newest message comes first and gets the highest number: three messages are
            // numbered 3, 2, 1 from the top.
            const int row = m_sent->InsertItem(i, QString::number(n - i), icon);
            // OnSentDoubleClick finds the message again by this id.
            m_sent->SetItemData(row, CReportCtrl::ItemValue(uint32_t(Int(*m_rs, QStringLiteral("SendID")))));
            m_sent->SetItemText(row, 1, status);
            m_sent->SetItemText(row, 2, Receiver(*m_rs, m_mask != 0));
            m_sent->SetItemText(row, 3, Text(*m_rs, QStringLiteral("Msg")));
            m_sent->SetItemText(row, 4, TimeText(*m_rs, QStringLiteral("SubTime")));
        }
        // FillReceived opens the same record set next.
        m_rs->Close();
    }
    m_sent->show();
}

void DLG_User_Log::FillReceived()
{
    m_received->hide();
    m_received->DeleteAllItems();
    if (m_rs && !m_number.isEmpty()
        && m_rs->OpenWith(QStringLiteral("select * from smsRecv where SendNum=? order by RecvTime desc"),
                          {CAdoVariant(m_number)})) {
        const long n = m_rs->GetRecordCount();
        for (int i = 0; n > 0 && !m_rs->IsEOF(); m_rs->MoveNext(), ++i) {
            // Image 1 stands for a message already read, which is any nonzero Reader, and image 0
            // for an unread one. OnReceivedDoubleClick sets the same image 1 after marking.
            const int image = Int(*m_rs, QStringLiteral("Reader")) ? 1 : 0;
            const int row = m_received->InsertItem(i, QString::number(n - i), image);
            m_received->SetItemData(row, CReportCtrl::ItemValue(uint32_t(Int(*m_rs, QStringLiteral("RecvID")))));
            m_received->SetItemText(row, 1, Text(*m_rs, QStringLiteral("RecvNum")));
            m_received->SetItemText(row, 2, Text(*m_rs, QStringLiteral("Msg")));
            m_received->SetItemText(row, 3, TimeText(*m_rs, QStringLiteral("RecvTime")));
        }
        m_rs->Close();
    }
    m_received->show();
}

void DLG_User_Log::OnSentDoubleClick()
{
    const QList<int> rows = m_sent->GetSelectedRows();
    if (rows.isEmpty() || !m_rs)
        return;
    // Starts out empty, so the viewer still opens, with blank fields, when the message can no
    // longer be found.
    inbox::SmsViewRecord record{};
    if (m_rs->OpenWith(QStringLiteral("select * from smslog where SendID=?"),
                       {CAdoVariant(int32_t(m_sent->GetItemData(rows.first())))})
        && !m_rs->IsEOF()) {
        QString status;
        sms::GetSmsStatusText(Int(*m_rs, QStringLiteral("Status")), &status);
        shell::SetWide(record.Status, status);
        shell::SetWide(record.Sender, Text(*m_rs, QStringLiteral("SendNum")));
        shell::SetWide(record.Receiver, Receiver(*m_rs, m_mask != 0));
        record.SendTime = TimeOf(*m_rs, QStringLiteral("SubTime"));
        record.RecvTime = TimeOf(*m_rs, QStringLiteral("RecvTime"));
        shell::SetWide(record.Msg, Text(*m_rs, QStringLiteral("Msg")));
    }
    // The record holds its own copies of the texts, so the record set can be closed before the
    // viewer opens.
    m_rs->Close();
    DLG_SmsLogSee viewer(this);
    viewer.SetRecord(record);
    viewer.DoModal();
}

// Shows the message and also writes its read mark. A failed mark is reported, but the viewer opens
// all the same, because the record was filled beforehand.
void DLG_User_Log::OnReceivedDoubleClick()
{
    const QList<int> rows = m_received->GetSelectedRows();
    if (rows.isEmpty() || !m_rs)
        return;
    const int row = rows.first();
    inbox::SmsViewRecord record{};
    if (m_rs->OpenWith(QStringLiteral("select * from smsrecv where RecvID=?"),
                       {CAdoVariant(int32_t(m_received->GetItemData(row)))})
        && !m_rs->IsEOF()) {
        shell::SetWide(record.Sender, Text(*m_rs, QStringLiteral("SendNum")));
        shell::SetWide(record.Receiver, Text(*m_rs, QStringLiteral("RecvNum")));
        shell::SetWide(record.Msg, Text(*m_rs, QStringLiteral("Msg")));
        // A received message has one time in the book, which fills both time fields of the viewer.
        record.SendTime = record.RecvTime = TimeOf(*m_rs, QStringLiteral("RecvTime"));
        shell::SetWide(record.Status, u"接 收");
        // Changes the field in the current row only; Update below writes it to the database.
        m_rs->PutCollect(QStringLiteral("Reader"), CAdoVariant(int32_t(1)));
        // The row shows as read once the book says so; otherwise the user learns why not.
        const bool marked = m_rs->Update();
        // The reason is fetched before Close, while the connection still reports on the failed
        // Update.
        const QString cause =
            marked || !m_rs->GetAdoConnection() ? QString() : ado::ReasonOf(*m_rs->GetAdoConnection());
        m_rs->Close();
        if (marked)
            m_received->SetItemImage(row, 1);
        else
            platform::Prompts::MessageBox(this,
                                          QStringLiteral("短信的已读状态未能保存到本地数据库，请稍后再试！\r\n错误原因：%1")
                                              .arg(cause),
                                          QStringLiteral("错误"), platform::MB_ICONWARNING);
    } else {
        m_rs->Close();
    }
    DLG_SmsLogSee viewer(this);
    viewer.SetRecord(record);
    viewer.DoModal();
}
