#pragma once
// One administrator notice (template 207 "查看信息"): sender, time, type and text, read-only.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

class DLG_Msg_See : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 207,
        IDC_SENDER = 1327,
        IDC_RECEIVER = 1328,
        IDC_TIME = 1329,
        IDC_TYPE = 1330,
        IDC_TEXT = 1331
    };
    explicit DLG_Msg_See(QWidget* parent = nullptr);

    // The texts shown, set before DoModal.
    QString m_strSender;
    QString m_strTime;
    QString m_strType;
    QString m_strText;

    int DoModal();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* m_sender = nullptr;
    QLineEdit* m_time = nullptr;
    QLineEdit* m_type = nullptr;
    QPlainTextEdit* m_text = nullptr;
};
