#pragma once
// "向后台提交信息": the feedback form the main frame sends as request 83. The type list
// preselects the caller's type; choosing another type fills the description with that type's
// template (or empties it).
#include "shell/service/ServiceRequests.h"
#include "platform/ui/ModalRun.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

class DLG_YJ : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 200,
        IDC_TYPE = 1320,
        IDC_NAME = 1321,
        IDC_PHONE = 1322,
        IDC_EMAIL = 1323,
        IDC_DESCRIPTION = 1324,
        IDC_INTRO = 1555,
        IDOK_BUTTON = 1,
    };
    static constexpr int kTypeChars = 60;
    static constexpr int kNameChars = 30;
    static constexpr int kPhoneChars = 30;
    static constexpr int kEmailChars = 62;
    static constexpr int kDescriptionChars = 510;

    // The types, in list order.
    static const QStringList& Types();
    // The template a type fills the description with (empty for most).
    static QString TemplateOf(const QString& type);

    DLG_YJ(QWidget* parent, const QString& presetType);
    ~DLG_YJ() override;
    int DoModal() { return platform::RunModal(*this); }

    // The form's values; the description with CR LF line ends, at most 510 characters.
    service::Feedback Values() const;
    void OnTypeChanged();

public slots:
    void accept() override;

private:
    QComboBox* m_type = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_email = nullptr;
    QPlainTextEdit* m_description = nullptr;
    QLabel* m_intro = nullptr;
};
