/*
 * Collects three file paths and one option, then runs the whole quote import synchronously inside
 * accept(). Each record goes to m_sink while the run is under way, so the dialog handles no input
 * of its own in between unless the sink lets it. A refused file leaves the dialog open with its
 * fields intact; a finished run shows the counts and closes it. DoModal turns that outcome into
 * IDOK or IDCANCEL for the opener.
 */
#include "transfer/quote/ui/DLG_User_Inport_LT.h"

#include "platform/Clock.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/ui/DialogButtons.h"
#include "platform/ui/ModalRun.h"
#include "transfer/quote/QuoteImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using platform::Prompts;

namespace {

const QString kQuoteErrorCaption = QStringLiteral("错误");

// Builds one titled row and returns its edit, which the constructor keeps for reading the path
// later. The widgets are owned through their Qt parents, and the connection uses the dialog as
// context, so `browse` is not called once the dialog is gone.
QLineEdit* FileRow(QWidget* dialog, QVBoxLayout* layout, const QString& title, int groupId, int editId, int browseId,
                   const std::function<void()>& browse)
{
    auto* group = new QGroupBox(title, dialog);
    platform::SetControlId(group, groupId);
    auto* edit = new QLineEdit(group);
    platform::SetControlId(edit, editId);
    edit->setMinimumWidth(320);
    auto* button = new QPushButton(QStringLiteral("浏 览"), group);
    platform::SetControlId(button, browseId);
    // Push buttons in a QDialog are auto-default unless told otherwise; without this, Enter could
    // open a file chooser instead of starting the import.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, dialog, browse);
    auto* row = new QHBoxLayout(group);
    row->addWidget(edit, 1);
    row->addWidget(button);
    layout->addWidget(group);
    return edit;
}

}  // namespace

DLG_User_Inport_LT::DLG_User_Inport_LT(QWidget* owner) : QDialog(owner)
{
    platform::SetControlId(this, IDD);
    setWindowTitle(QStringLiteral("导入报价用户"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* layout = new QVBoxLayout(this);
    m_price = FileRow(this, layout, QStringLiteral("价格文件(暂不支持带密码)"), IDC_PRICE_GROUP, IDC_PRICE_FILE,
                      IDC_PRICE_BROWSE, [this] { OnBrowsePrice(); });
    m_position = FileRow(this, layout, QStringLiteral("配置文件"), IDC_POSITION_GROUP, IDC_POSITION_FILE,
                         IDC_POSITION_BROWSE, [this] { OnBrowsePosition(); });
    m_user = FileRow(this, layout, QStringLiteral("用户文件"), IDC_USER_GROUP, IDC_USER_FILE, IDC_USER_BROWSE,
                     [this] { OnBrowseUser(); });
    auto* properties = new QGroupBox(QStringLiteral("属性"), this);
    m_withChange = new QCheckBox(QStringLiteral("需要涨跌数据"), properties);
    platform::SetControlId(m_withChange, IDC_WITH_CHANGE);
    (new QHBoxLayout(properties))->addWidget(m_withChange);
    layout->addWidget(properties);
    // Filled in by OkCancelButtons through its last argument and dereferenced right after, so that
    // call has to come before the caption is set.
    QPushButton* ok = nullptr;
    layout->addWidget(platform::OkCancelButtons(this, platform::IDOK, platform::IDCANCEL, Qt::Horizontal, &ok));
    ok->setText(QStringLiteral("导 入"));
}

int DLG_User_Inport_LT::DoModal()
{
    return platform::RunModal(*this) == QDialog::Accepted ? platform::IDOK : platform::IDCANCEL;
}

void DLG_User_Inport_LT::OnBrowsePrice()
{
    const QString chosen = Prompts::GetOpenFileName(this, QStringLiteral("打开价格文件"), QString(),
                                                    QStringLiteral("Excel 文件 (*.xls;*.xlsx)|*.xls;*.xlsx|所有文件 (*.*)|*.*||"));
    // An empty result leaves the path already in the field, whether typed or chosen earlier.
    if (!chosen.isEmpty())
        m_price->setText(chosen);
}

void DLG_User_Inport_LT::OnBrowsePosition()
{
    const QString chosen = Prompts::GetOpenFileName(this, QStringLiteral("打开配置文件"), QStringLiteral("*.ini"),
                                                    QStringLiteral("Ini 文件 (*.ini)|*.ini|所有文件 (*.*)|*.*;||"));
    if (!chosen.isEmpty())
        m_position->setText(chosen);
}

void DLG_User_Inport_LT::OnBrowseUser()
{
    const QString chosen = Prompts::GetOpenFileName(this, QStringLiteral("打开用户文件"), QStringLiteral("*.txt"),
                                                    QStringLiteral("TXT 文件 (*.txt)|*.txt|所有文件 (*.*)|*.*;||"));
    if (!chosen.isEmpty())
        m_user->setText(chosen);
}

// Checks, runs and reports in one call. QDialog::accept() is reached only at the end, so each
// early return keeps the dialog open for another try.
void DLG_User_Inport_LT::accept()
{
    struct Refused {
        quote::Refusal refusal;
        const char16_t* text;
        QLineEdit* focus;
    };
    // One row for each Refusal except None. A new value needs a row here: one without it would
    // match nothing in the loop below and the run would start.
    const Refused refusals[] = {
        {quote::Refusal::NoPriceFile, u"请选择价格表，否则无法正常导入！", m_price},
        {quote::Refusal::NoPositionFile, u"请选择配置文件，否则无法正常导入！", m_position},
        {quote::Refusal::NoUserFile, u"请选择用户文件，否则无法正常导入！", m_user},
        {quote::Refusal::PriceFileUnreadable, u"打开价格表错误，请检查是否正确或者已加密码。", m_price},
        {quote::Refusal::UserFileUnreadable, u"打开用户表错误，请检查是否正确。", m_user},
        {quote::Refusal::PositionFileUnreadable, u"打开配置文件错误，请检查是否正确。", m_position},
        {quote::Refusal::PositionFileTooShort, u"配置文件内容过少，请检查是否正确。", m_position},
    };
    // Local to this call, so every attempt opens and parses the files afresh, including any
    // changed since the last refusal.
    quote::QuoteImport run;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const quote::Refusal refusal = run.Open({m_price->text(), m_position->text(), m_user->text()});
    // Override cursors stack, so each set needs its own restore; this one comes before the loop so
    // that a refusal message does not appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    for (const Refused& r : refusals) {
        if (r.refusal != refusal)
            continue;
        Prompts::MessageBox(this, QString::fromUtf16(r.text), kQuoteErrorCaption, platform::MB_OK | platform::MB_ICONWARNING);
        r.focus->setFocus();
        return;
    }
    // Taken after the files were opened, so the reported time covers Run alone, including the work
    // of the sink.
    const uint32_t start = platform::Clock::GetTickCount();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The sink is called from within Run, once per customer with a number and in file order. The
    // counts come from Run and do not depend on whether a sink is set.
    const quote::QuoteCounts counts = run.Run(m_withChange->isChecked(), [this](const RecipientRecord& record) {
        if (m_sink)
            m_sink(record, -1);
    });
    QApplication::restoreOverrideCursor();
    // Whole seconds with the rest dropped: 1999 ms shows as 1, and a run under a second as 0.
    const uint32_t seconds = (platform::Clock::GetTickCount() - start) / 1000;
    Prompts::MessageBox(this,
                        QStringLiteral("导入报价成功，共用时%1秒!\r\n导入记录数：%2\r\n导入报价数：%3\r\n"
                                       "导入成功后，已自动设置为长短信方式发送。\r\n"
                                       "导入成功后，已自动设置为发送备注方式，请不要更改！")
                            .arg(seconds)
                            .arg(counts.customers)
                            .arg(counts.quotes),
                        QStringLiteral("提示"), platform::MB_OK | platform::MB_ICONINFORMATION);
    // Named with its class because a plain accept() would call this override again and repeat the
    // import. A run that found no customers ends here too, and DoModal returns IDOK for it.
    QDialog::accept();
}
