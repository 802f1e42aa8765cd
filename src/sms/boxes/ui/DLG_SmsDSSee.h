#pragma once
// The viewer of one scheduled message (dialog 225): receiver, submit time, send time and
// content, read-only. Mode 1 shows a scheduled MMS.
#include "platform/ui/ModalRun.h"

#include <QDialog>
#include <QString>

class QGroupBox;
class QLineEdit;
class QPlainTextEdit;

class DLG_SmsDSSee : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 225, IDC_RECEIVER = 1405, IDC_SUBMIT_TIME = 1406, IDC_SEND_TIME = 1407, IDC_CONTENT = 1408,
        IDC_CONTENT_GROUP = 1776
    };
    // Mode 0 SMS, 1 MMS.
    DLG_SmsDSSee(QWidget* parent, int mode);
    void SetTexts(const QString& receiver, const QString& submitTime, const QString& sendTime, const QString& content);
    int DoModal() { return platform::RunModal(*this) == QDialog::Accepted ? 1 : 2; }

private:
    QLineEdit* m_receiver = nullptr;
    QLineEdit* m_submitTime = nullptr;
    QLineEdit* m_sendTime = nullptr;
    QPlainTextEdit* m_content = nullptr;
    QGroupBox* m_contentGroup = nullptr;
};
