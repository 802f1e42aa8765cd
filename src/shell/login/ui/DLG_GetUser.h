#pragma once
// The fetch-progress dialog: shown modally while a reply that comes in several packets is
// awaited. Reply handlers, dispatched inside its modal loop, feed it the progress; it ends
// itself with IDOK shortly after the last piece, with IDCANCEL when the user gives up, or with
// IDABORT when its owner ends it as failed (the link to the server cannot be had).
#include <QDialog>
#include <QString>

class QLabel;
class QProgressBar;
class QPushButton;
namespace platform {
class WindowTimers;
}

class DLG_GetUser : public QDialog {
    Q_OBJECT
public:
    static constexpr int IDD = 118;
    static constexpr int IDC_PROGRESS = 1002;
    static constexpr int IDC_COUNTER = 1576;
    static constexpr int kTitleChars = 63;
    // The total callers pass while it is not known yet (the server has not told it, a text file
    // is being read): the bar is busy and the counter reads "done/?".
    static constexpr int kUnknownTotal = 99999999;
    static constexpr unsigned kCloseTimer = 1;
    static constexpr int kCloseDelayMs = 10;

    explicit DLG_GetUser(QWidget* parent = nullptr);
    ~DLG_GetUser() override;

    // Caption for the next runs (at most 63 characters); empty = "正在取服务器资料...".
    void SetTitle(const QString& title);
    // Shows the "done/total" counter in this and every later run; a run whose total is not known
    // from its start shows "0/?" until its first count.
    void ShowCounter(bool totalUnknown = false);

    // Runs the dialog modally; IDOK when the progress completed, IDCANCEL when cancelled,
    // IDABORT when ended by Fail().
    int DoModal();
    // Progress from a reply handler. Ignored (returns 0) while the dialog is not running;
    // otherwise returns 1. Once done reaches total the dialog closes itself after 10 ms.
    int SetProgress(int total, int done);

    // The progress starts over (bar and counter back to nothing done) while the dialog runs:
    // the request is being sent again from its first piece.
    void Restart();
    // Ends a running dialog with IDABORT; does nothing when it is not running.
    void Fail();
    // Ends a running dialog at once with IDOK, its window gone before the caller goes on; does
    // nothing when it is not running.
    void Finish();

    bool IsRunning() const { return m_running; }
    // True from the last piece's progress until the dialog has closed itself.
    bool IsCompleting() const { return m_completing; }
    void OnTimer(unsigned id);

    // For tests and callers that look at the bar.
    QProgressBar* ProgressBar() const { return m_progress; }
    QLabel* Counter() const { return m_counter; }
    platform::WindowTimers* Timers() const { return m_timers; }

signals:
    // The counter's text, each time SetProgress writes it.
    void CounterShown(const QString& text);

private:
    void Initialise();

    QString m_title;
    bool m_showCounter = false;
    bool m_totalUnknown = false;
    bool m_running = false;
    bool m_completing = false;
    QProgressBar* m_progress = nullptr;
    QLabel* m_counter = nullptr;
    QPushButton* m_cancel = nullptr;
    platform::WindowTimers* m_timers = nullptr;
};
