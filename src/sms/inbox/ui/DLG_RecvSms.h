#pragma once
// The new-message pop-up: a small window without frame or controls that rises at the bottom
// right of the screen, stays five seconds and sinks again; a click makes it sink at once and
// faster. It owns itself: closing deletes it. Several may be up at once, at the same place.
#include "sms/inbox/InboxRecords.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

namespace platform {
class WindowTimers;
}

class DLG_RecvSms : public QWidget {
    Q_OBJECT
public:
    enum : int { IDD = 170 };
    enum : unsigned { TIMER_RISE = 1, TIMER_HOLD = 2, TIMER_SINK = 3 };
    static constexpr int kStep = 5;
    static constexpr int kRiseMs = 100;
    static constexpr int kHoldMs = 5000;
    static constexpr int kSinkMs = 70;
    static constexpr int kClickSinkMs = 30;

    // Made without a parent (a window of its own); `page` is the page that opened it, and a
    // pop-up still up when that page goes is deleted with it.
    explicit DLG_RecvSms(QWidget* page = nullptr);
    ~DLG_RecvSms() override;

    // Copies the record; a caption that is given replaces the title "收到新消息".
    void SetMessage(const inbox::PopupMessageRecord& record, const QString* caption = nullptr);
    // Places the window below the screen and starts the rise (the dialog's initialisation).
    void Start();

    QString Title() const;
    QString Line(int n) const;   // 1..3
    int Offset() const { return m_offset; }
    QSize PictureSize() const { return m_picture.size(); }
    platform::WindowTimers& Timers() { return *m_timers; }
    void OnTimer(unsigned id);

    // Opens one pop-up with the record and caption and shows it without taking the focus.
    static DLG_RecvSms* Open(QWidget* page, const inbox::PopupMessageRecord& record, const QString* caption = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void MoveToOffset();

    inbox::PopupMessageRecord m_record{};
    QString m_caption;
    QPixmap m_picture;
    QRect m_screen;
    int m_width = 0;
    int m_height = 0;
    int m_offset = 0;
    platform::WindowTimers* m_timers = nullptr;
};
