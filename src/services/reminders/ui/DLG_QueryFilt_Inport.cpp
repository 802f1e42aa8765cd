/*
 * Collects the settings for importing an authentication list and runs the import inside the
 * dialog. The constructor lays out the field list, the two separator boxes and the allow or forbid
 * choice; accept() gathers them into AuthImportOptions, refusing bad input one problem at a time.
 * It then lets a worker thread parse the file while a local event loop keeps the window alive. The
 * worker fills a local list, which moves into m_entries only after the thread is joined, and
 * QDialog::accept() ends the modal run last.
 */
#include "services/reminders/ui/DLG_QueryFilt_Inport.h"

#include "foundation/ui/CSortList.h"
#include "platform/ControlId.h"
#include "platform/PostCall.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"

#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <atomic>
#include <thread>

using platform::Prompts;
using namespace reminders;

namespace {

const QString kQueryImportError = QStringLiteral("错误");

// The box is editable, so the listed separators are suggestions and the user may type another. The
// first item is the default, which makes the order of `items` matter.
QComboBox* SeparatorBox(QWidget* parent, const QStringList& items, int id)
{
    auto* box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(items);
    box->setCurrentIndex(0);
    platform::SetControlId(box, id);
    return box;
}

}  // namespace

DLG_QueryFilt_Inport::DLG_QueryFilt_Inport(QWidget* page) : QDialog(page)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("导入鉴权列表(*.txt,*.csv)"));
    setFixedSize(470, 330);
    m_fileGroup = new QGroupBox(QStringLiteral("导入txt/csv文件名"), this);
    m_fileGroup->setGeometry(12, 8, 446, 60);
    platform::SetControlId(m_fileGroup, IDC_FILE_GROUP);
    m_file = new QLineEdit(m_fileGroup);
    platform::LimitText(m_file, 1024);
    m_file->setGeometry(12, 24, 380, 24);
    platform::SetControlId(m_file, IDC_FILE);
    auto* browse = new QPushButton(QStringLiteral("..."), m_fileGroup);
    browse->setGeometry(398, 23, 36, 26);
    platform::SetControlId(browse, IDC_BROWSE);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });

    m_fields = new CSortList(this);
    m_fields->setGeometry(12, 80, 210, 196);
    platform::SetControlId(m_fields, IDC_FIELDS);
    m_fields->Init(1, FIELD_MOBILE);
    m_fields->InsertColumn(0, QStringLiteral("顺序"), CSortList::LVCFMT_LEFT, 40 + 24);
    m_fields->InsertColumn(1, QStringLiteral("  字段名"), CSortList::LVCFMT_LEFT, 120);
    const QString names[] = {QStringLiteral("姓名"), QStringLiteral("手机号码"), QStringLiteral("备注")};
    // Each row's item data is its index in `names`, and accept() passes that number on as the
    // field code. The order of `names` therefore has to agree with the field numbers the import
    // reads: 0 for 姓名, 1 for 手机号码, 2 for 备注. With the rows as built here and all checked, the
    // options carry 0, 1 and 2.
    for (int i = 0; i < 3; ++i) {
        m_fields->InsertItem(i, QString::number(i + 1));
        m_fields->SetItemText(i, 1, names[i]);
        m_fields->SetItemData(i, CSortList::ItemValue(i));
        for (int c = 0; c < 2; ++c)
            if (QTableWidgetItem* cell = m_fields->item(i, c))
                cell->setForeground(QColor(0, 0, 255));
    }
    m_fields->CheckAll();
    m_fields->Renumber();
    auto* all = new QPushButton(QStringLiteral("全 选"), this);
    all->setGeometry(12, 284, 100, 28);
    auto* none = new QPushButton(QStringLiteral("清空"), this);
    none->setGeometry(122, 284, 100, 28);
    platform::SetControlId(all, IDC_CHECK_ALL);
    platform::SetControlId(none, IDC_UNCHECK_ALL);
    connect(all, &QPushButton::clicked, this, [this] { m_fields->CheckAll(); m_fields->Renumber(); });
    connect(none, &QPushButton::clicked, this, [this] { m_fields->UncheckAll(); m_fields->Renumber(); });

    auto* recordLabel = new QLabel(QStringLiteral("记录分隔"), this);
    recordLabel->setGeometry(240, 84, 80, 24);
    m_recordSep = SeparatorBox(this, {QStringLiteral("换行"), QStringLiteral(";"), QStringLiteral("#")}, IDC_RECORD_SEP);
    m_recordSep->setGeometry(324, 84, 130, 24);
    auto* fieldLabel = new QLabel(QStringLiteral("字段分隔"), this);
    fieldLabel->setGeometry(240, 118, 80, 24);
    m_fieldSep = SeparatorBox(this, {QStringLiteral(","), QStringLiteral("#"), QStringLiteral(";")}, IDC_FIELD_SEP);
    m_fieldSep->setGeometry(324, 118, 130, 24);
    // Both radio buttons share this dialog as parent, so Qt makes them exclusive and accept()
    // needs to read only m_allow.
    m_allow = new QRadioButton(QStringLiteral("为允许鉴权"), this);
    m_allow->setGeometry(240, 160, 200, 24);
    m_forbid = new QRadioButton(QStringLiteral("为禁止鉴权"), this);
    m_forbid->setGeometry(240, 190, 200, 24);
    m_allow->setChecked(true);
    platform::SetControlId(m_allow, IDC_ALLOW);
    platform::SetControlId(m_forbid, IDC_FORBID);
    platform::OkCancelButtons(this, 1, 2)->setGeometry(258, 284, 196, 32);
}

void DLG_QueryFilt_Inport::OnBrowse()
{
    const QString path = Prompts::GetOpenFileName(
        this, QStringLiteral("打开导入发送列表的文件"), QStringLiteral("*.txt"),
        QStringLiteral("txt文本文件 (*.txt)|*.txt|Excel csv 文件 (*.csv)|*.csv|所有文件 (*.*)|*.*;||"));
    // A cancelled file dialog gives an empty path, and the name already typed then stays.
    if (!path.isEmpty())
        m_file->setText(path);
}

void DLG_QueryFilt_Inport::accept()
{
    AuthImportOptions options;
    // Takes the checked fields as the numbers the constructor stored in the rows, not as their
    // texts.
    for (CSortList::ItemValue v : m_fields->CheckedValues())
        options.fields.push_back(int(v));
    if (options.fields.empty()) {
        Prompts::MessageBox(this, QStringLiteral("你必须从左边的字段列表中选择一个或多个导入字段。"), QStringLiteral("选择错误"),
                            platform::MB_ICONWARNING);
        return;
    }
    const QString recordSep = m_recordSep->currentText();
    const QString fieldSep = m_fieldSep->currentText();
    // Shows the reason and puts the focus on the control to correct. Each caller returns straight
    // after it without reaching QDialog::accept(), so the dialog stays open with its input intact.
    auto refuse = [this](const QString& text, QWidget* focus) {
        Prompts::MessageBox(this, text, kQueryImportError, platform::MB_ICONWARNING);
        focus->setFocus();
    };
    if (recordSep.isEmpty())
        return refuse(QStringLiteral("记录分隔不能为空，请输入!"), m_recordSep);
    // The separators are held in eight characters with their terminator.
    if (recordSep.size() > kMaxSeparatorChars)
        return refuse(QStringLiteral("记录分隔不能超过7个字符，请重新输入!"), m_recordSep);
    if (fieldSep.isEmpty())
        return refuse(QStringLiteral("字段分隔不能为空，请输入!"), m_fieldSep);
    if (fieldSep.size() > kMaxSeparatorChars)
        return refuse(QStringLiteral("字段分隔不能超过7个字符，请重新输入!"), m_fieldSep);
    const QString path = m_file->text().trimmed();
    if (path.isEmpty())
        return refuse(QStringLiteral("你必须输入导入的文件名。"), m_file);
    // The record separator goes over whole, the field separator as its first character. Index 0
    // exists because an empty text was refused above.
    options.recordSeparator = recordSep;
    options.fieldSeparator = fieldSep[0];
    options.allow = m_allow->isChecked();

    // Drops the result of an earlier OK before the file is opened, so a failed open leaves
    // Entries() empty rather than holding old entries.
    m_entries.clear();
    // The shared pointer is copied into the worker's lambda, which keeps the open file alive for
    // as long as the thread reads it.
    auto file = std::make_shared<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        Prompts::MessageBox(this, QStringLiteral("打开文件:%1\n产生错误!").arg(path), kQueryImportError, platform::MB_ICONWARNING);
        return;
    }

    // The file is read on a worker; the dialog keeps painting and counts, taking no input.
    QEventLoop loop;
    // The progress calls are queued and may run later than they were posted; the guarded pointer
    // turns null if the group box is destroyed first.
    QPointer<QGroupBox> group(m_fileGroup);
    AuthEntryList entries;
    // `entries` and `loop` are captured by reference and live on this stack frame, so the function
    // must not return before the join below. The options and the file pointer are captured by
    // value.
    std::thread reader([&entries, &loop, file, options, group] {
        entries = ReadAuthEntries(*file, options, [group](int taken) {
            // Runs on the worker, where widgets must not be touched, so the title change is posted
            // to the user-interface side.
            platform::PostCall(group, [group, taken] {
                if (group)
                    group->setTitle(QStringLiteral("现正处理->%1").arg(taken));
            });
        });
        // Queued, so the quit is handled by the loop's own thread. A small file may be finished
        // before the loop has started; the request then waits in the event queue instead of being
        // lost.
        QMetaObject::invokeMethod(&loop, "quit", Qt::QueuedConnection);
    });
    platform::RunLoopWithoutInput(loop, this);
    // After the join the worker no longer writes `entries`, so moving the list out needs no lock.
    reader.join();
    m_entries = std::move(entries);
    QDialog::accept();
}
