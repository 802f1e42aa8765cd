/*
 * Declares modal dialogs that share one pattern: the caller sets the data, runs DoModal() and, if
 * it returns Accepted, reads the result through getters. Results are copies held by the dialog, so
 * nothing outside changes while the user edits. Checks sit in the accept() overrides, which leave
 * the dialog open when input is refused. The contact's list only displays, so it has no override
 * and no result.
 */
#pragma once
// The dialogs around the call log: one call's record (type and notes editable for one's own
// calls), the find conditions, the call-type manager with its name editor, and a contact's
// calls.
#include "calllog/CallLogRequests.h"
#include "platform/ui/ModalRun.h"

#include <QDateTimeEdit>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class CReportCtrl;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// "电话记录信息"
class DLG_UBoxLog_See : public QDialog {
    Q_OBJECT
public:
    enum : int {
        IDD = 325, IDC_NUMBER = 1682, IDC_REGION = 1688, IDC_DIRECTION = 1686, IDC_STATE = 1687, IDC_TIME = 1683,
        IDC_DURATION = 1690, IDC_CONTACT = 1684, IDC_COMPANY = 1685, IDC_HANDLER = 1689, IDC_TYPE = 1764,
        IDC_NOTES = 1694, IDC_SEND_SMS = 1695
    };
    // Counted in UTF-16 units, like kNotesLimit. A longer type is cut on accepting, whereas longer
    // notes are refused with a warning.
    static constexpr int kTypeLimit = 30;
    static constexpr int kNotesLimit = 500;

    explicit DLG_UBoxLog_See(QWidget* parent = nullptr);
    // Call before DoModal(): the widgets are filled on show. With editable false, accept() ends as
    // a rejection and the record stays unchanged.
    void SetRecord(const calllog::_ANS_UBox_CallLog& record, bool editable);
    void SetCallTypes(const std::vector<calllog::_ANS_UBox_GetTypeData>& types);
    // After Accepted, this is the record from SetRecord() with the type and notes replaced by the
    // user's.
    calllog::_ANS_UBox_CallLog GetRecord() const { return m_record; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Fill();

    calllog::_ANS_UBox_CallLog m_record{};
    bool m_editable = false;
    std::vector<calllog::_ANS_UBox_GetTypeData> m_types;
    QComboBox* m_type = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    // False when the widgets no longer match m_record or m_types; showEvent() then fills them
    // once.
    bool m_filled = false;
};

// "查找"
class DLG_Find_UBoxLog : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 326, IDC_START = 1697, IDC_END = 1698, IDC_STATE = 1699, IDC_NUMBER = 1700, IDC_SERVICE = 1701 };
    // Applies to the caller's number and the service number alike.
    static constexpr int kNumberLimit = 16;

    explicit DLG_Find_UBoxLog(QWidget* parent = nullptr);
    // Takes effect at the next show. Disabled edits still supply Start() and End(), and accept()
    // still compares them.
    void SetDatesEnabled(bool enabled) { m_datesEnabled = enabled; }
    // Index in the state box: 0 for all calls, 1 for missed, 2 for answered.
    int State() const { return m_state; }
    QString Number() const { return m_number; }
    QString ServiceNumber() const { return m_serviceNumber; }
    QDateTime Start() const { return m_start; }
    QDateTime End() const { return m_end; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    QDateTimeEdit* m_startEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
    QComboBox* m_stateBox = nullptr;
    QLineEdit* m_numberEdit = nullptr;
    QLineEdit* m_serviceEdit = nullptr;
    bool m_datesEnabled = true;
    int m_state = 0;
    QString m_number;
    QString m_serviceNumber;
    QDateTime m_start;
    QDateTime m_end;
};

// "编辑通话类型"
class DLG_UBox_CallType_Add : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 337, IDC_NAME = 1771 };
    static constexpr int kNameLimit = 30;

    explicit DLG_UBox_CallType_Add(QWidget* parent = nullptr);
    void SetText(const QString& text);
    // Empty until the first accept(); the text given to SetText() does not appear here by itself.
    QString Text() const { return m_text; }
    int DoModal() { return platform::RunModal(*this); }

public slots:
    void accept() override;

private:
    QLineEdit* m_edit = nullptr;
    QString m_text;
};

// "通话类别管理"
class DLG_UBox_CallType : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 336, IDC_LIST = 1767, IDC_ADD = 1768, IDC_MODIFY = 1769, IDC_DELETE = 1770, IDC_UP = 1771, IDC_DOWN = 1772 };

    explicit DLG_UBox_CallType(QWidget* parent = nullptr);
    // The reply 2079 whose call types the list shows.
    void SetCallTypeReply(QByteArrayView reply);
    // After IDOK: the non-empty names in list order.
    QStringList Result() const { return m_result; }
    int DoModal() { return platform::RunModal(*this); }
    CReportCtrl* List() const { return m_list; }

    // The editor runs modally; tests replace it with an answer.
    using NameEditor = std::function<std::optional<QString>(QWidget* parent, const QString& initial)>;
    // Returning nullopt from the editor stands for cancelling. An empty string is taken as a name,
    // but accept() leaves it out of Result().
    void SetNameEditor(NameEditor editor) { m_editor = std::move(editor); }

    void OnAdd();
    void OnModify();
    void OnDelete();
    // step is -1 for up and 1 for down; a move past either end is ignored.
    void OnMove(int step);

public slots:
    void accept() override;

private:
    int SelectedRow();
    std::optional<QString> EditName(const QString& initial);

    // The rows are the only copy of the names being edited; m_result is built from them in
    // accept().
    CReportCtrl* m_list = nullptr;
    QStringList m_result;
    NameEditor m_editor;
};

// "[%s]的通话与跟进记录"
class DLG_UBox_UserLog : public QDialog {
    Q_OBJECT
public:
    enum : int { IDD = 335, IDC_LIST = 1766 };

    explicit DLG_UBox_UserLog(QWidget* parent = nullptr);
    // Sets the title from the contact's name and replaces all rows, so it can be called again for
    // another reply.
    void SetLogReply(QByteArrayView reply);
    int DoModal() { return platform::RunModal(*this); }
    CReportCtrl* List() const { return m_list; }

private:
    CReportCtrl* m_list = nullptr;
};

class CMainFrame;
namespace calllog {
// Reply 2079 opens the call-type manager and reply 2082 a contact's calls.
void RegisterCallLogDialogs(CMainFrame* frame);
}  // namespace calllog
