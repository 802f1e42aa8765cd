#include "ui/ModalScript.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace testui {

QString DescribeWindow(const QWidget* window)
{
    QStringList texts;
    if (const auto* box = qobject_cast<const QMessageBox*>(window))
        texts << box->text();
    const auto labels = window->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (!label->text().isEmpty() && !texts.contains(label->text()))
            texts << label->text();
    }
    return QStringLiteral("\"%1\" (%2) %3")
        .arg(window->windowTitle(), QString::fromLatin1(window->metaObject()->className()),
             texts.join(QStringLiteral(" | ")));
}

ModalScript::ModalScript()
{
    m_poll.setInterval(5);
    QObject::connect(&m_poll, &QTimer::timeout, [this] { Poll(); });
    m_poll.start();
}

void ModalScript::Poll()
{
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible() || dialog->property("scripted").toBool())
        return;
    dialog->setProperty("scripted", true);
    ++m_handled;
    m_captions << dialog->windowTitle();
    if (m_acts.empty()) {
        ADD_FAILURE() << "Unexpected modal dialog: " << DescribeWindow(dialog).toStdString();
        dialog->reject();
        return;
    }
    Act act = std::move(m_acts.front());
    m_acts.pop_front();
    QTimer::singleShot(act.rejectAfterMs, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
    if (act.run)
        act.run(dialog);
}

}  // namespace testui
