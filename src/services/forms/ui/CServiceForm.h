#pragma once
// The service application pages (29 query system, 30 survey and lottery, 31 member
// registration, 12 website bridge): an introduction, a link to the service's page and the
// application form that "提 交" sends as request 82.
#include "services/forms/ServiceApplication.h"
#include "shell/session/ui/Page.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace dispatch {
struct Reply;
}

class CServiceForm : public CPage {
    Q_OBJECT
public:
    enum : int {
        IDC_NAME = 1313, IDC_PHONE = 1314, IDC_EMAIL = 1315, IDC_MOBILE = 1316, IDC_INDUSTRY = 1317,
        IDC_REQUIREMENTS = 1318, IDC_SUBMIT = 1319, IDC_BOX = 1341, IDC_INTRO = 1342, IDC_LINK = 1559
    };

    CServiceForm(forms::FormKind kind, QWidget* parent = nullptr);
    ~CServiceForm() override;

    const forms::FormSpec& Spec() const { return m_spec; }
    forms::ApplicationForm Form() const;
    void SetForm(const forms::ApplicationForm& form);
    // Handler of "提 交": checks the form, the five minutes since the last application or
    // feedback, and sends request 82.
    void SubmitServiceApplication();
    // Reply 82 for this form; 0 for any other code.
    int OnServerReply(const dispatch::Reply& reply);
    // The form whose request 82 is awaited (the last one sent), or null.
    static CServiceForm* Pending();
    QGroupBox* Box() const { return m_box; }

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();

    const forms::FormSpec& m_spec;
    QGroupBox* m_box = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_industry = nullptr;
    QPlainTextEdit* m_requirements = nullptr;
    QLabel* m_link = nullptr;
    bool m_initialised = false;
};

namespace forms {
// Puts the service pages in the page host: the four application forms (pages 29, 30, 31 and
// 12), the subscription columns (6), the member-registration settings (32) and the
// website-bridge numbers (28).
void RegisterServiceForms();
}
