/*
 * Shows a read-only warning before data maintenance and reports whether the user agreed. The
 * constructor builds the whole dialog, and its two buttons end it through accept or reject;
 * DoModal turns that outcome into IDOK or IDCANCEL. Nothing is deleted here, so the caller has to
 * act on IDOK.
 */
#include "foundation/localdata/ui/DLG_CompDB.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QString DLG_CompDB::NoteText()
{
    return QStringLiteral("注意：执行数据维护将会删除所有的发送日志！\r\n      执行数据维护需要重新启动本软件！\r\n\r\n"
                          "说明：进行数据维护可以加快程序运行的速度\r\n      与减少数据库占用的硬盘空间!\r\n\r\n"
                          "建议：执行数据维护前将没用的已发短信、接\r\n      收短信等记录删除。\r\n"
                          "      执行数据维护前最好先备份原有数据。");
}

DLG_CompDB::DLG_CompDB(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("数据维护"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));

    m_note = new QPlainTextEdit(this);
    m_note->setReadOnly(true);
    m_note->setMinimumSize(320, 170);
    platform::SetControlId(m_note, IDC_NOTE);
    // The replacement works on a copy: the editor gets one LF for each CR LF pair, while callers
    // of NoteText still receive the CR LF form.
    m_note->setPlainText(QString(NoteText()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));

    // 确定 deletes every send log with no further question: a habitual Enter cancels.
    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, platform::IDOK);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, platform::IDCANCEL);
    cancel->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(m_note, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

DLG_CompDB::~DLG_CompDB() = default;

int DLG_CompDB::DoModal()
{
    // Every result other than Accepted counts as a cancel, so closing the window or pressing
    // Escape does not confirm the maintenance.
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}
