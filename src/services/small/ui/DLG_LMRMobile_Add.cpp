/*
 * Edits one mobile-number record, or shows it together with two web links built from its ID. The
 * caller passes the record and mode to SetRecord, runs the dialog, and reads Record after
 * acceptance. SetRecord fills and locks the controls, showEvent fits the height to the mode, and
 * OnOK checks the inputs and writes them into the dialog's own copy. The static link functions
 * build on each other: host, then normal link, then popup link.
 */
#include "services/small/ui/DLG_LMRMobile_Add.h"

#include "services/small/ui/DialogParts.h"

#include "platform/Config.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/RecordBytes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

using forms::LmrMobileRecord;
using small::parts::Button;
using small::parts::Edit;
using small::parts::Label;

DLG_LMRMobile_Add::DLG_LMRMobile_Add(QWidget* parent) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("编辑Lumora手机号码"));
    setFixedSize(440, 260);
    // Gives the record a zeroed state until SetRecord supplies a real one.
    m_record = platform::ZeroRecord<LmrMobileRecord>();

    auto* props = new QGroupBox(QStringLiteral("属性"), this);
    props->setGeometry(10, 8, 420, 92);
    Label(props, QStringLiteral("姓 名"), {12, 24, 60, 24});
    m_name = Edit(props, IDC_NAME, 30, {76, 24, 130, 24});
    Label(props, QStringLiteral("手机号码"), {216, 24, 60, 24});
    m_mobile = Edit(props, IDC_MOBILE, 11, {278, 24, 130, 24});
    m_enabled = new QCheckBox(QStringLiteral("启用此Lumora号码"), props);
    platform::SetControlId(m_enabled, IDC_ENABLED);
    m_enabled->setGeometry(76, 58, 200, 24);

    m_linkGroup = new QGroupBox(QStringLiteral("Lumora链接代码"), this);
    platform::SetControlId(m_linkGroup, IDC_LINK_GROUP);
    m_linkGroup->setGeometry(10, 106, 420, 100);
    platform::SetControlId(Label(m_linkGroup, QStringLiteral("普通页面"), {12, 26, 60, 24}), IDC_NORMAL_LABEL);
    // The limit of 0 leaves the length open, since a link's length depends on the configured host.
    m_normal = Edit(m_linkGroup, IDC_NORMAL_LINK, 0, {76, 26, 332, 24});
    m_normal->setReadOnly(true);
    platform::SetControlId(Label(m_linkGroup, QStringLiteral("弹出窗口"), {12, 60, 60, 24}), IDC_POPUP_LABEL);
    m_popup = Edit(m_linkGroup, IDC_POPUP_LINK, 0, {76, 60, 332, 24});
    m_popup->setReadOnly(true);

    auto* ok = Button(this, QStringLiteral("确 定"), 1, {224, 218, 100, 30});
    ok->setDefault(true);
    auto* cancel = Button(this, QStringLiteral("取 消"), 2, {330, 218, 100, 30});
    connect(ok, &QPushButton::clicked, this, &DLG_LMRMobile_Add::OnOK);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Reads the setting on each call, so a changed host shows up in the next link built. A value that
// is no valid URL, or whose scheme is neither http nor https, is replaced whole by the fallback.
QString DLG_LMRMobile_Add::BridgeHost()
{
    const QString fallback = QStringLiteral("http://www.ostrel.cn");
    QString host = platform::Config::Value(QStringLiteral("LmrBridgeAddress"), fallback).toString();
    const QUrl url(host);
    if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")))
        host = fallback;
    // NormalLink adds a path that begins with a slash, so trailing ones are removed here; a host
    // ending in two slashes loses both.
    while (host.endsWith(u'/'))
        host.chop(1);
    return host;
}

QString DLG_LMRMobile_Add::NormalLink(int32_t id)
{
    return BridgeHost() + QString::asprintf("/NewLMR/LMR.asp?LMRID=%d", id);
}

QString DLG_LMRMobile_Add::PopupLink(int32_t id)
{
    // The normal link already carries a query after its question mark, so the extra parameter is
    // joined with an ampersand.
    return NormalLink(id) + QStringLiteral("&OpenWindow=1");
}

// Works on a copy, so the caller's record stays untouched until it takes the result from Record.
// The mode must be set before the dialog is shown, because showEvent reads it for the height.
void DLG_LMRMobile_Add::SetRecord(const LmrMobileRecord& record, int mode)
{
    m_record = record;
    m_mode = mode;
    m_name->setText(PRAVLEN_WIDE(m_record, LmrMobileRecord, Name));
    m_mobile->setText(PRAVLEN_WIDE(m_record, LmrMobileRecord, Mobile));
    // Exactly 1 counts as enabled. Any other value shows an unticked box, and OnOK then stores 0.
    m_enabled->setChecked(m_record.Enabled == 1);
    const bool links = mode == 1;
    m_linkGroup->setVisible(links);
    m_name->setReadOnly(links);
    m_mobile->setReadOnly(links);
    m_enabled->setEnabled(!links);
    if (links) {
        m_normal->setText(NormalLink(m_record.ID));
        m_popup->setText(PopupLink(m_record.ID));
        // Setting the text leaves the caret at the end, which would scroll a long link; moving it
        // to 0 shows the beginning.
        m_normal->setCursorPosition(0);
        m_popup->setCursorPosition(0);
    } else {
        m_normal->clear();
        m_popup->clear();
    }
}

void DLG_LMRMobile_Add::showEvent(QShowEvent* event)
{
    // Without the link codes the dialog ends below the properties.
    setFixedHeight(m_mode == 1 ? 260 : 154);
    // The buttons follow the bottom edge: 260 - 42 puts them at 218, and 154 - 42 at 112. The
    // search is limited to direct children, so only buttons owned by the dialog itself move.
    for (auto* b : findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        b->move(b->x(), height() - 42);
    QDialog::showEvent(event);
}

// The record is changed only after both checks pass; a refusal leaves it as it was and puts the
// focus on the empty field. The same path runs in mode 1, where the read-only fields still hold
// the record's own values.
void DLG_LMRMobile_Add::OnOK()
{
    const QString name = m_name->text();
    const QString mobile = m_mobile->text();
    if (name.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("姓名字段不能为空，请输入！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_name->setFocus();
        return;
    }
    if (mobile.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("手机号码字段不能为空，请输入！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        m_mobile->setFocus();
        return;
    }
    PRAVLEN_SET_WIDE(m_record, LmrMobileRecord, Name, name);
    PRAVLEN_SET_WIDE(m_record, LmrMobileRecord, Mobile, mobile);
    m_record.Enabled = m_enabled->isChecked() ? 1 : 0;
    accept();
}
