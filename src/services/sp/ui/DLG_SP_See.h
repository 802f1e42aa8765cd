#pragma once
// The viewer of one subscription column (template 208 "查看实用短信"): the column's texts and the
// user's choice. The childcare column (code "XD") also asks for the baby's date of birth, which
// may not lie after today.
#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class DLG_SP_See : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 208,
        IDC_MOBILE = 1340,
        IDC_NAME = 1332,
        IDC_CHARGED = 1333,
        IDC_SENT = 1334,
        IDC_FREQUENCY = 1335,
        IDC_DESCRIPTION = 1336,
        IDC_SUBSCRIBE = 1337,
        IDC_DEMO = 1338,
        IDC_BIRTH = 1568,
        IDC_BIRTH_LABEL = 1569,
    };
    // Results of DoModal besides QDialog::Accepted (返  回) and QDialog::Rejected (Esc).
    enum : int { RESULT_SUBSCRIBE = 1324, RESULT_UNSUBSCRIBE = 1325, RESULT_DEMO = 1326 };
    static inline const QString kChildcareCode = QStringLiteral("XD");

    explicit DLG_SP_See(QWidget* parent = nullptr);

    // The fields the caller sets before DoModal.
    QString m_mobile;
    QString m_columnName;
    QString m_charged;
    QString m_sent;
    QString m_frequency;
    QString m_description;
    int m_subscribed = 0;
    QString m_columnCode;
    QString m_birthText;   // the stored date of birth, as the page holds it

    int DoModal();
    // The date of birth chosen (after 1324 for the childcare column).
    QDate BirthDate() const { return m_birth; }

    // The steps of the dialog.
    void OnInitDialog();
    void OnSubscribe();
    void OnDemo();

private:
    QDate m_birth;
    QLineEdit* m_mobileEdit = nullptr;
    QLineEdit* m_nameEdit = nullptr;
    QLineEdit* m_chargedEdit = nullptr;
    QLineEdit* m_sentEdit = nullptr;
    QLineEdit* m_frequencyEdit = nullptr;
    QPlainTextEdit* m_descriptionEdit = nullptr;
    QPushButton* m_subscribe = nullptr;
    QPushButton* m_demo = nullptr;
    QLabel* m_birthLabel = nullptr;
    QDateEdit* m_birthEdit = nullptr;
};
