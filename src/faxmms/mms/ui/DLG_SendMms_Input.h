#pragma once
// The text of an MMS frame (dialog 323 "输入彩信文字内容"): a multi-line edit of at most
// 65535 characters, OK, Cancel and "插入姓名", which puts "%Name%" in double quotes at the
// selection.
#include <QDialog>

class QPlainTextEdit;

class DLG_SendMms_Input : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 323, IDC_TEXT = 1669, IDC_INSERT_NAME = 4 };
    static constexpr int kMaxChars = 65535;

    explicit DLG_SendMms_Input(QWidget* parent = nullptr);

    void SetText(const QString& text);
    QString Text() const { return m_text; }
    void OnInsertName();
    void accept() override;

private:
    QPlainTextEdit* m_edit = nullptr;
    QString m_text;
};
