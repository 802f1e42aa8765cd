/*
 * Shows the submitted text in a read-only box and turns the button pressed into a choice number.
 * Each button stores its number in m_choice and accepts the dialog, so GetChoice is read after the
 * dialog ends. Closing it any other way leaves m_choice at its initial 0, the number of the edit
 * button.
 */
#include "sms/ui/DLG_FiltWarning.h"

#include "platform/ControlId.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

DLG_FiltWarning::DLG_FiltWarning(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("警告"));
    platform::SetControlId(this, IDD);
    setFixedSize(420, 300);
    auto* top = new QLabel(QStringLiteral("你所提交的短信内容："), this);
    top->setGeometry(14, 10, 390, 20);
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setGeometry(14, 32, 392, 110);
    auto* below = new QLabel(QStringLiteral("里含有过滤敏感字，请选择处理方式:"), this);
    below->setGeometry(14, 150, 260, 20);
    m_second = new QLineEdit(this);
    m_second->setGeometry(276, 148, 130, 24);
    m_second->hide();
    platform::SetControlId(m_text, IDC_TEXT);
    platform::SetControlId(m_second, IDC_SECOND);
    const struct {
        const char16_t* text;
        int id;
        int choice;
    } buttons[] = {{u"继续提交，等候管理员审查", IDC_REVIEW, 1},
                   {u"继续提交，以后不再提示", IDC_DONT_ASK, 2},
                   {u"取消提交，我修改短信内容", IDC_EDIT, 0}};
    int y = 182;
    for (const auto& b : buttons) {
        auto* button = new QPushButton(QString::fromUtf16(b.text), this);
        platform::SetControlId(button, b.id);
        button->setGeometry(90, y, 240, 30);
        y += 36;
        // The handler runs long after the button array is gone, so it captures a copy of the
        // number and not the loop's reference.
        const int choice = b.choice;
        connect(button, &QPushButton::clicked, this, [this, choice] {
            m_choice = choice;
            accept();
        });
        // Enter therefore takes the choice that submits nothing.
        if (b.id == IDC_EDIT)
            button->setDefault(true);
    }
}

void DLG_FiltWarning::SetTexts(const QString& message, const QString& second)
{
    m_text->setPlainText(message);
    m_second->setText(second);
}
