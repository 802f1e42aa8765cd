/*
 * Runs a modal prompt that shows a record count and collects a description. DoModal moves the
 * stored values into the fields through OnInitDialog, runs the dialog and maps its result to IDOK
 * or IDCANCEL. OnOK copies the fields back into the members before it tests them, so the stored
 * description is the last text submitted, even an empty one that was refused.
 */
#include "foundation/localdata/ui/DLG_BAK.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/ModalRun.h"
#include "platform/ui/TextLimit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DLG_BAK::DLG_BAK(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("备份"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* group = new QGroupBox(QStringLiteral("备份说明"), this);
    m_count = new QLineEdit(group);
    m_count->setReadOnly(true);
    platform::LimitText(m_count, kCountChars);
    platform::SetControlId(m_count, IDC_COUNT);
    m_description = new QLineEdit(group);
    platform::LimitText(m_description, kDescriptionChars);
    platform::SetControlId(m_description, IDC_DESCRIPTION);

    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QStringLiteral("记录数"), group), 0, 0);
    grid->addWidget(m_count, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("描述"), group), 1, 0);
    grid->addWidget(m_description, 1, 1);

    auto* ok = new QPushButton(QStringLiteral("确 定"), this);
    platform::SetControlId(ok, platform::IDOK);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &DLG_BAK::OnOK);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    platform::SetControlId(cancel, platform::IDCANCEL);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
}

DLG_BAK::~DLG_BAK() = default;

void DLG_BAK::OnInitDialog()
{
    // The number becomes text here, on each run, so a count set while the dialog is open does not
    // reach the field. The stored description is put back as well: a dialog run twice opens with
    // the text submitted last.
    m_strCount = QString::number(m_nCount);
    m_count->setText(m_strCount);
    m_description->setText(m_strDescription);
    m_description->setFocus();
}

int DLG_BAK::DoModal()
{
    OnInitDialog();
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_BAK::OnOK()
{
    m_strCount = m_count->text();
    m_strDescription = m_description->text();
    // Only a text of length zero is refused. Returning without accept() keeps the modal run going,
    // with the focus back in the field to be filled.
    if (m_strDescription.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("输入有误，请输入备份的描述！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_description->setFocus();
        return;
    }
    accept();
}
