#include "ui/ModalWatch.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <list>

namespace testui {
namespace {

// Progress windows that end themselves once their work is done: they may run untaken.
constexpr const char* kSelfEnding[] = {"DLG_GetUser"};
constexpr int kSelfEndingMs = 60000;
// A box closed by the watch that is still up this long after is hidden, which ends its loop.
constexpr int kForceHideMs = 1000;
constexpr int kTickMs = 20;

bool SelfEnding(const QWidget* w)
{
    const char* name = w->metaObject()->className();
    return std::any_of(std::begin(kSelfEnding), std::end(kSelfEnding),
                       [name](const char* s) { return qstrcmp(s, name) == 0; });
}

int LoopLevel()
{
    return QThread::currentThread()->loopLevel();
}

std::string Text(const QString& s)
{
    return s.toStdString();
}

class Watch : public QObject {
public:
    Watch()
    {
        m_tick.setInterval(kTickMs);
        connect(&m_tick, &QTimer::timeout, this, [this] { Tick(); });
    }

    int Expect(ModalExpectation e)
    {
        const int id = ++m_lastId;
        Waiting w{id, std::move(e), {}};
        w.armed.start();
        const bool immediate = w.e.openWithinMs == 0;
        m_waiting.push_back(std::move(w));
        if (immediate) {
            // Takes a box that is opening now; gone unmet at the next pass of the loop.
            QMetaObject::invokeMethod(this, [this, id] {
                Process();
                m_waiting.remove_if([id](const Waiting& w) { return w.id == id; });
            }, Qt::QueuedConnection);
        }
        Wake();
        return id;
    }

    void Withdraw(const void* owner, bool failUnmet)
    {
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (it->e.owner != owner) {
                ++it;
                continue;
            }
            if (failUnmet && !it->e.standing)
                ADD_FAILURE() << Text(it->e.helper) << ": the modal box it was given an act for never opened";
            it = m_waiting.erase(it);
        }
        for (Box& b : m_boxes) {
            if (b.owner == owner && b.state == State::Taken)
                b.act = nullptr;  // its act is gone with its owner: the box must close by itself
        }
    }

    int WaitingCount() const { return int(m_waiting.size()); }

    void StartTest()
    {
        m_waiting.clear();
        m_boxes.clear();
    }

    void EndTest()
    {
        Process();
        for (const auto& w : m_waiting) {
            if (!w.e.standing && w.e.openWithinMs != 0)
                ADD_FAILURE() << Text(w.e.helper) << ": the modal box it was given an act for never opened";
        }
        m_waiting.clear();
        m_boxes.clear();
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::Show && object->isWidgetType()) {
            auto* w = static_cast<QWidget*>(object);
            if (w->isWindow() && w->isModal()) {
                m_boxes.remove_if([w](const Box& b) { return b.widget == w; });
                Box box;
                box.widget = w;
                box.showLevel = LoopLevel();
                m_boxes.push_back(std::move(box));
                // Looked at from inside the box's own loop, when it runs one.
                QMetaObject::invokeMethod(this, [this] { Process(); }, Qt::QueuedConnection);
                Wake();
            }
        }
        return false;
    }

private:
    enum class State {
        Shown,     // not looked at yet
        Taken,     // an expectation's act is due
        Acting,    // its act runs
        Acted,     // its act has run: the box must close
        Untaken,   // a progress window that ends itself
        Closing,   // closed by the watch
        Ignored,   // runs no loop of its own
    };
    struct Waiting {
        int id;
        ModalExpectation e;
        QElapsedTimer armed;
    };
    struct Box {
        QPointer<QWidget> widget;
        int showLevel = 0;
        State state = State::Shown;
        std::function<bool(QWidget*)> act;
        QString helper;
        const void* owner = nullptr;
        int closeWithinMs = 0;
        bool closeAfterAct = false;
        QElapsedTimer since;
    };

    void Wake()
    {
        if (!m_tick.isActive())
            m_tick.start();
    }

    bool Up(const Box& b) const { return b.widget && b.widget->isVisible(); }

    // Forgets the boxes that are gone; calls out to nothing, so that no loop runs inside it.
    void Prune()
    {
        m_boxes.remove_if([this](const Box& b) { return !Up(b); });
    }

    void Process()
    {
        Prune();
        const int level = LoopLevel();
        std::vector<QPointer<QWidget>> fresh;
        const QWidget* top = QApplication::activeModalWidget();
        for (Box& b : m_boxes) {
            if (b.state != State::Shown)
                continue;
            // Decided at the first look, which comes from the first turn of the loop it runs, if
            // it runs one: a box shown without a loop of its own (by the test, or by open()) is
            // first looked at from the loop that showed it, or from another box's loop above it.
            if (level > b.showLevel && b.widget == top)
                fresh.push_back(b.widget);
            else
                b.state = State::Ignored;
        }
        // An act may run loops in which boxes come and go: each box is found again.
        for (const QPointer<QWidget>& w : fresh) {
            Box* b = Find(w);
            if (b && b->state == State::Shown && Up(*b))
                Assign(*b);
        }
    }

    void Assign(Box& box)
    {
        QWidget* w = box.widget;
        for (auto it = m_waiting.begin(); it != m_waiting.end(); ++it) {
            if (it->e.takes && !it->e.takes(w))
                continue;
            box.state = State::Taken;
            box.act = it->e.act;
            box.helper = it->e.helper;
            box.owner = it->e.owner;
            box.closeWithinMs = it->e.closeWithinMs;
            box.closeAfterAct = it->e.closeAfterAct;
            box.since.start();
            if (!it->e.standing)
                m_waiting.erase(it);
            RunAct(QPointer<QWidget>(w));
            return;
        }
        if (SelfEnding(w)) {
            box.state = State::Untaken;
            box.since.start();
            return;
        }
        ADD_FAILURE() << "Unexpected modal box " << Text(DescribeWindow(w));
        Close(box);
    }

    Box* Find(const QWidget* w)
    {
        for (Box& b : m_boxes) {
            if (b.widget == w)
                return &b;
        }
        return nullptr;
    }

    // The box may go, and the list change, while its act runs: it is found again afterwards.
    void RunAct(QPointer<QWidget> w)
    {
        Box* box = Find(w);
        if (!box || box->state != State::Taken)
            return;
        box->state = State::Acting;
        const std::function<bool(QWidget*)> act = box->act;
        const bool done = !act || act(w);
        box = w ? Find(w) : nullptr;
        if (!box || box->state != State::Acting)
            return;
        if (!done) {
            box->state = State::Taken;
            return;
        }
        box->state = State::Acted;
        box->since.start();
        if (box->closeAfterAct && Up(*box)) {
            Close(*box);
        }
    }

    void Close(Box& box)
    {
        box.state = State::Closing;
        box.since.start();
        const QPointer<QWidget> w = box.widget;  // the box's entry may go while it closes
        if (auto* dialog = qobject_cast<QDialog*>(w.data()))
            dialog->reject();
        else if (w)
            w->close();
    }

    void Tick()
    {
        Process();
        // What is due is gathered first and done afterwards: closing a box or acting on it may
        // run loops in which boxes come and go.
        std::vector<QPointer<QWidget>> toAct;
        std::vector<QPointer<QWidget>> toClose;
        for (Box& b : m_boxes) {
            switch (b.state) {
            case State::Taken:
                if (b.closeWithinMs > 0 && b.since.hasExpired(b.closeWithinMs)) {
                    ADD_FAILURE() << Text(b.helper) << ": its act did not get to run on "
                                  << Text(DescribeWindow(b.widget)) << " within " << b.closeWithinMs << " ms";
                    toClose.push_back(b.widget);
                } else {
                    toAct.push_back(b.widget);
                }
                break;
            case State::Acted:
                if (b.since.hasExpired(b.closeWithinMs)) {
                    ADD_FAILURE() << Text(b.helper) << ": its act left " << Text(DescribeWindow(b.widget))
                                  << " open (" << b.closeWithinMs << " ms)";
                    toClose.push_back(b.widget);
                }
                break;
            case State::Untaken:
                if (b.since.hasExpired(kSelfEndingMs)) {
                    ADD_FAILURE() << "A progress box still up after " << kSelfEndingMs / 1000 << " s: "
                                  << Text(DescribeWindow(b.widget));
                    toClose.push_back(b.widget);
                }
                break;
            case State::Closing:
                if (b.since.hasExpired(kForceHideMs))
                    toClose.push_back(b.widget);
                break;
            default:
                break;
            }
        }
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            if (!it->e.standing && it->e.openWithinMs > 0 && it->armed.hasExpired(it->e.openWithinMs)) {
                ADD_FAILURE() << Text(it->e.helper) << ": no modal box it takes opened within " << it->e.openWithinMs
                              << " ms";
                it = m_waiting.erase(it);
            } else {
                ++it;
            }
        }
        for (const QPointer<QWidget>& w : toClose) {
            Box* b = w ? Find(w) : nullptr;
            if (!b || !Up(*b))
                continue;
            if (b->state == State::Closing)
                w->hide();  // still up after its reject: hiding ends its loop
            else
                Close(*b);
        }
        for (const QPointer<QWidget>& w : toAct)
            RunAct(w);
        Prune();
        const bool watching = std::any_of(m_boxes.begin(), m_boxes.end(), [](const Box& b) { return b.state != State::Ignored; });
        if (!watching && m_waiting.empty())
            m_tick.stop();
    }

    QTimer m_tick;
    std::list<Waiting> m_waiting;
    std::list<Box> m_boxes;
    int m_lastId = 0;
};

Watch* g_watch = nullptr;

Watch& TheWatch()
{
    if (!g_watch)
        InstallModalWatch();
    return *g_watch;
}

class Listener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { TheWatch().StartTest(); }
    void OnTestEnd(const ::testing::TestInfo&) override { TheWatch().EndTest(); }
};

}  // namespace

QString DescribeWindow(const QWidget* window)
{
    QStringList texts;
    if (const auto* box = qobject_cast<const QMessageBox*>(window))
        texts << box->text();
    const auto labels = window->findChildren<QLabel*>();
    for (const QLabel* label : labels) {
        if (!label->text().isEmpty() && !texts.contains(label->text()))
            texts << label->text();
    }
    return QStringLiteral("\"%1\" (%2) %3")
        .arg(window->windowTitle(), QString::fromLatin1(window->metaObject()->className()),
             texts.join(QStringLiteral(" | ")));
}

int ExpectModal(ModalExpectation expectation)
{
    return TheWatch().Expect(std::move(expectation));
}

void WithdrawModals(const void* owner, bool failUnmet)
{
    TheWatch().Withdraw(owner, failUnmet);
}

int WaitingModals()
{
    return TheWatch().WaitingCount();
}

void InstallModalWatch()
{
    if (g_watch)
        return;
    g_watch = new Watch;
    QCoreApplication::instance()->installEventFilter(g_watch);
    ::testing::UnitTest::GetInstance()->listeners().Append(new Listener);
}

}  // namespace testui
