/*
 * Gives the MMS editor tests a window on a main frame, with prompts answered from a script and
 * sound played by a fake engine. SetUp installs the engine factory and the script before the
 * window exists; a test then queues paths, sends commands and reads back controls, prompts and
 * content. The player creates its own engine, so tests reach it through FakeEngine::live. Factory
 * and script outlive a single test, so TearDown clears both.
 */
#pragma once
// The MMS editor on a main frame whose account may send `kMaxKb` KiB, prompts scripted, and a
// fake media engine that the test drives (state, duration, events).
#include "TestEnv.h"
#include "faxmms/mms/MmsPreview.h"
#include "faxmms/mms/ui/CDXGraph.h"
#include "faxmms/mms/ui/DLG_SendMms.h"
#include "platform/ControlId.h"
#include "platform/Prompt.h"
#include "platform/WindowTimers.h"
#include "shell/ui/CMainFrame.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <cstring>

namespace mmstest {

class FakeEngine : public faxmms::IMediaEngine {
public:
    static inline FakeEngine* live = nullptr;
    // Copied into duration when an engine is constructed, so a test sets it before the sound is
    // loaded; a later change does not reach a live engine.
    static inline double nextDuration = 10.0;

    FakeEngine() { live = this; }
    ~FakeEngine() override
    {
        // If a replacement was constructed before this engine dies, live already points at the new
        // one and must be kept.
        if (live == this)
            live = nullptr;
    }
    bool Render(const QString& p) override
    {
        path = p;
        return true;
    }
    bool Run() override
    {
        ++runs;
        state = Running;
        return true;
    }
    bool Pause() override
    {
        state = Paused;
        return true;
    }
    bool Stop() override
    {
        state = Stopped;
        return true;
    }
    State GetState() const override { return state; }
    bool Position(double& s) const override
    {
        s = position;
        return true;
    }
    bool Duration(double& s) const override
    {
        s = duration;
        return true;
    }
    bool Seek(double s) override
    {
        position = s;
        return true;
    }
    void Fire(int code) { onEvent(code); }

    QString path;
    State state = Stopped;
    double position = 0;
    double duration = nextDuration;
    int runs = 0;
};

class MmsEditor : public testing::Test {
protected:
    static constexpr int kMaxKb = 4;

    void SetUp() override
    {
        platform::Prompts::SetScripted(true);
        platform::Prompts::ResetScript();
        FakeEngine::nextDuration = 10.0;
        faxmms::SetMediaEngineFactory([] { return std::make_unique<FakeEngine>(); });
        frame = std::make_unique<CMainFrame>();
        // Writes into the main frame, so the frame has to exist first.
        SetMaxKb(kMaxKb);
        list = std::make_unique<DLG_SendMms>();
        list->SetMainFrame(frame.get());
    }
    void TearDown() override
    {
        // The window was given a raw pointer to the frame, so it goes first.
        list.reset();
        frame.reset();
        faxmms::SetMediaEngineFactory({});
        platform::Prompts::ResetScript();
    }
    // Writes the limit as four raw bytes at offset 96 of m_loginExt; a change to that layout has
    // to be matched here.
    void SetMaxKb(int32_t kb) { std::memcpy(reinterpret_cast<char*>(&frame->m_loginExt) + 96, &kb, 4); }

    template <typename T = QWidget>
    T* Item(int id) const
    {
        return platform::GetDlgItem<T>(list.get(), id);
    }
    QString Text(int id) const
    {
        if (auto* l = Item<QLabel>(id))
            return l->text();
        if (auto* b = Item<QPushButton>(id))
            return b->text();
        return {};
    }
    QStringList Prompted() const
    {
        QStringList texts;
        for (const platform::PromptRecord& p : platform::Prompts::Recorded())
            if (p.kind == platform::PromptKind::Message)
                texts << p.text;
        return texts;
    }
    // A file of the data folder with the bytes.
    static QString MakeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = testenv::Path(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        // The QFile closes as it leaves scope, which flushes the bytes before the caller uses the
        // path.
        return path;
    }
    // Chooses a picture (or sound) file through the scripted chooser.
    void Choose(int command, const QString& path)
    {
        // Queued first, because the command asks for the path while it runs.
        platform::Prompts::QueuePath(path);
        list->OnCommand(command);
    }

    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<DLG_SendMms> list;
};

}  // namespace mmstest
