/*
 * Builds a modal feedback form, fills its description from a template whenever the type changes,
 * and hands the entries back as a service::Feedback. The constructor creates the controls, runs
 * the type-change step once, applies the preset type silently and only then connects the signal.
 * Later choices go through OnTypeChanged to TemplateOf and overwrite the description. Submitting
 * runs accept, which reads the form through Values and closes it only when there is a description;
 * the caller can then read the same Values. Line ends are LF inside the editor and CR LF in the
 * templates and the result.
 */
#include "shell/service/ui/DLG_YJ.h"

#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/TextLimit.h"
#include "shell/AppInfo.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

using platform::Tagged;

QString Intro()
{
    return QStringLiteral("请您详细填写以下信息，我们会尽快处理并给您答复。\n客服热线：") + shell::SupportHotline();
}

// Existing CR LF pairs are first folded to LF, so the second replacement cannot turn them into CR
// CR LF. "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
QString ToCrLf(QString text)
{
    return text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

}  // namespace

const QStringList& DLG_YJ::Types()
{
    static const QStringList types = {
        QStringLiteral("意见建议"),       QStringLiteral("投诉"),           QStringLiteral("充值"),
        QStringLiteral("申请改发送设置"), QStringLiteral("申请改日程号码"), QStringLiteral("申请改签名"),
        QStringLiteral("申请短信清单/帐单"), QStringLiteral("申请更改后台联系方式"), QStringLiteral("其它")};
    return types;
}

// Matches the type by its exact text, so an entry renamed in Types() must be renamed here too or
// it loses its template.
QString DLG_YJ::TemplateOf(const QString& type)
{
    if (type == u"充值")
        return QStringLiteral("汇入银行：\r\n汇入帐号:\r\n汇入金额:\r\n");
    if (type == u"申请改发送设置")
        return QStringLiteral("提交速度改为：\r\n是否需要自动重发:\r\n");
    if (type == u"申请改签名")
        return QStringLiteral("新的签名为:\r\n\r\n(签名格式：地区+企业简称)");
    return {};
}

DLG_YJ::DLG_YJ(QWidget* parent, const QString& presetType) : QDialog(parent)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("向后台提交信息"));
    setModal(true);

    m_intro = Tagged(new QLabel(this), IDC_INTRO);
    m_intro->setWordWrap(true);
    m_type = Tagged(new QComboBox(this), IDC_TYPE);
    m_type->addItems(Types());
    // Adding items to an empty combo box selects the first one; this returns it to no selection.
    m_type->setCurrentIndex(-1);
    m_name = Tagged(new QLineEdit(this), IDC_NAME);
    platform::LimitText(m_name, kNameChars);
    m_phone = Tagged(new QLineEdit(this), IDC_PHONE);
    platform::LimitText(m_phone, kPhoneChars);
    m_email = Tagged(new QLineEdit(this), IDC_EMAIL);
    platform::LimitText(m_email, kEmailChars);
    m_description = Tagged(new QPlainTextEdit(this), IDC_DESCRIPTION);
    m_description->setMinimumSize(360, 140);
    // The description takes at most its limit, counted with CR LF line ends.
    platform::LimitText(m_description, kDescriptionChars, QStringLiteral("说明"), platform::LineBreak::CrLf);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("类型"), m_type);
    form->addRow(QStringLiteral("姓名"), m_name);
    form->addRow(QStringLiteral("联系电话"), m_phone);
    form->addRow(QStringLiteral("Email"), m_email);
    form->addRow(QStringLiteral("说明"), m_description);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* submit = buttons->addButton(QStringLiteral("提 交"), QDialogButtonBox::AcceptRole);
    platform::SetControlId(submit, IDOK_BUTTON);
    submit->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &DLG_YJ::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_intro);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // The introduction; the type-change step once with nothing selected (an empty
    // description); then the preset type, whose template is not filled in.
    m_intro->setText(Intro());
    OnTypeChanged();
    {
        const QSignalBlocker block(m_type);
        // findText gives -1 for a text that is not in the list, which leaves nothing selected.
        m_type->setCurrentIndex(m_type->findText(presetType.left(kTypeChars)));
    }
    // Connected last, so setting up the form cannot open the template message.
    connect(m_type, &QComboBox::currentIndexChanged, this, &DLG_YJ::OnTypeChanged);
}

DLG_YJ::~DLG_YJ() = default;

service::Feedback DLG_YJ::Values() const
{
    service::Feedback f;
    f.type = m_type->currentText().left(kTypeChars);
    f.name = m_name->text();
    f.phone = m_phone->text();
    f.email = m_email->text();
    // Converted before cutting, so each line break counts as two of the 510 characters.
    f.description = ToCrLf(m_description->toPlainText()).left(kDescriptionChars);
    return f;
}

// Whatever the user typed in the description is replaced, also when the new type has no template
// and the field becomes empty.
void DLG_YJ::OnTypeChanged()
{
    const QString type = m_type->currentIndex() >= 0 ? m_type->currentText() : QString();
    const QString text = TemplateOf(type);
    if (!text.isEmpty())
        platform::Prompts::MessageBox(this, QStringLiteral("你选择了\"%1\"项，需要在\"说明\"一栏里填入指定的信息！").arg(type),
                                      QStringLiteral("提示"), platform::MB_ICONINFORMATION);
    m_description->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
}

void DLG_YJ::accept()
{
    // The description is the one required field; name, phone, email and type may be left blank.
    // Returning without QDialog::accept keeps the form open with its entries.
    if (Values().description.isEmpty()) {
        platform::Prompts::MessageBox(this, QStringLiteral("请先输入内容后再按提交！"), QStringLiteral("错误"),
                                      platform::MB_ICONWARNING);
        return;
    }
    QDialog::accept();
}
