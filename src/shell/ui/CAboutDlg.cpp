/*
 * Builds the about box in code: an icon beside a column of texts, with an OK button below. The
 * constructor creates the labels and tags them with control ids, and OnInitDialog finds three of
 * them by id to set the final font, colour and product text. The ids must therefore be assigned
 * before OnInitDialog runs, which is why the constructor calls it last.
 */
#include "shell/ui/CAboutDlg.h"

#include "foundation/TextHelpers.h"
#include "platform/ControlId.h"
#include "shell/AppInfo.h"
#include "shell/ui/ShellIcons.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kCompanyName = QStringLiteral("Ostrel信息技术有限公司");
const QString kCompanySite = QStringLiteral("https://www.ostrel.example/");
// The %s is not a QString::arg marker. The label first takes this line as it stands, and
// OnInitDialog passes it to FormatBuildLine with the build date.
const QString kProductLine = QStringLiteral("Pravlen V6.88 (Build %s)");
const QString kCopyright = QStringLiteral("版权所有 (C) Ostrel 保留所有权利。");

QLabel* LinkLabel(QWidget* parent, const QString& text, const QString& href, const QColor& colour)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    // Address and text are escaped because the label parses them as rich text. The three-argument
    // arg() substitutes in one pass, so a percent escape inside an address is not mistaken for a
    // marker. colour.name() gives the form #ff0000 for pure red.
    label->setText(QStringLiteral("<a href=\"%1\" style=\"color:%2;\">%3</a>")
                       .arg(href.toHtmlEscaped(), colour.name(), text.toHtmlEscaped()));
    // Qt hands a clicked link to the system's handler, so no slot is connected.
    label->setOpenExternalLinks(true);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    return label;
}
}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 Pravlen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto* icon = new QLabel(this);
    icon->setPixmap(shell::AppIcon().pixmap(32, 32));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    auto* product = new QLabel(kProductLine, this);
    platform::SetControlId(product, IDC_PRODUCT);
    auto* copyright = new QLabel(kCopyright, this);

    auto* company = LinkLabel(this, kCompanyName, kCompanySite, QColor(255, 0, 0));
    platform::SetControlId(company, IDC_COMPANY);
    const QString supportMail = shell::SupportAddress();
    auto* email = LinkLabel(this, supportMail, QStringLiteral("mailto:") + supportMail, QColor(0, 0, 255));
    platform::SetControlId(email, IDC_EMAIL);
    auto* hotline = new QLabel(QStringLiteral("客服热线：") + shell::SupportHotline(), this);
    platform::SetControlId(hotline, IDC_HOTLINE);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* texts = new QVBoxLayout;
    // This list sets the order on screen, which differs from the order of creation: the hotline
    // stands above the mail address.
    for (QWidget* w : {static_cast<QWidget*>(product), static_cast<QWidget*>(copyright), static_cast<QWidget*>(company),
                       static_cast<QWidget*>(hotline), static_cast<QWidget*>(email)})
        texts->addWidget(w);
    auto* top = new QHBoxLayout;
    top->addWidget(icon);
    top->addSpacing(12);
    top->addLayout(texts, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(buttons);

    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::OnInitDialog()
{
    if (auto* company = platform::GetDlgItem<QLabel>(this, IDC_COMPANY)) {
        QFont font = company->font();
        font.setPointSize(16);
        company->setFont(font);
    }
    if (auto* hotline = platform::GetDlgItem<QLabel>(this, IDC_HOTLINE)) {
        QPalette palette = hotline->palette();
        palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
        hotline->setPalette(palette);
    }
    // The label's current text is the template and is overwritten by the result, so a second run
    // would start from the finished line.
    if (auto* product = platform::GetDlgItem<QLabel>(this, IDC_PRODUCT))
        product->setText(shell::FormatBuildLine(product->text(), GetBuildDate()));
}
