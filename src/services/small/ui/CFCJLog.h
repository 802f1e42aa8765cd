#pragma once
// The SMS lottery's log (page 13): asks for the log (request 237) when shown and lists its
// entries, the first row numbered highest. No tree item shows the page.
#include "shell/session/ui/Page.h"

#include <QByteArrayView>

class CReportCtrl;

class CFCJLog : public CPage {
    Q_OBJECT
public:
    enum : int { IDD = 203, IDC_LIST = 1326 };
    explicit CFCJLog(QWidget* parent = nullptr);
    // Reply 237; 0 for any other code.
    int OnServerReply(uint32_t code, QByteArrayView body);
    CReportCtrl* List() const { return m_list; }

protected:
    void LoadPage() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CReportCtrl* m_list = nullptr;
};
