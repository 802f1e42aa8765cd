#pragma once
// Stands in for a send list whose window is not built yet: a hidden modeless window with the
// list's caption and, for SMS and MMS, its 任务模式 box. It keeps what it is given (rows, box
// numbers, drops) and records every call, so that callers of the gateway can be shown to work.
#include "platform/WindowMessages.h"
#include "shell/sendlist/RecipientRecord.h"
#include "shell/sendlist/ui/SendList.h"

#include <QDialog>
#include <QList>

#include <vector>

class CUserDropTarget;
class QCheckBox;

class CSendListPlaceholder : public QDialog, public ISendList, public platform::MessageReceiver {
    Q_OBJECT
public:
    struct Call {
        QString op;   // "AddRecipients", "ResendList", "LoadList", "NewList", "Drop", "QuerySaveList"
        int value;    // the count or box number
    };

    CSendListPlaceholder(int kind, QWidget* owner);
    ~CSendListPlaceholder() override;

    QWidget* Window() override { return this; }
    int AddRecipients(int count, const RecipientRecord* entries) override;
    int ResendList(int boxId) override;
    int LoadList(int boxId) override;
    int NewList() override;
    int RowCount() const override;
    bool IsTaskMode() const override;
    bool IsSending() const override { return m_sending; }
    int QuerySaveList() override;
    bool OnUserDrop(const QMimeData* data) override;
    void StopThreads() override {}

    platform::LRESULT OnMessage(unsigned message, platform::WPARAM wParam, platform::LPARAM lParam) override;

    int Kind() const { return m_kind; }
    const std::vector<RecipientRecord>& Rows() const { return m_rows; }
    const QList<Call>& Calls() const { return m_calls; }
    QCheckBox* TaskModeBox() const { return m_taskMode; }
    void SetSending(bool sending) { m_sending = sending; }

protected:
    bool event(QEvent* e) override;

private:
    int m_kind;
    std::vector<RecipientRecord> m_rows;
    QList<Call> m_calls;
    QCheckBox* m_taskMode = nullptr;
    CUserDropTarget* m_dropTarget = nullptr;
    bool m_sending = false;
};
