#pragma once
// Looks at the program while one of its message boxes is up: for as long as it lives, every
// message box runs `onShown` (with its text) before it is answered with OK, as a user who
// leaves the box open, or kills the program then, would find things.
#include "platform/Prompt.h"

#include <QString>

#include <functional>
#include <utility>

namespace testui {

class MessageShown : public platform::PromptBackend {
public:
    explicit MessageShown(std::function<void(const QString& text)> onShown) : m_onShown(std::move(onShown))
    {
        platform::Prompts::SetBackend(this);
        platform::Prompts::SetScripted(false);
    }
    ~MessageShown() override
    {
        platform::Prompts::SetScripted(true);
        platform::Prompts::SetBackend(nullptr);
    }
    MessageShown(const MessageShown&) = delete;
    MessageShown& operator=(const MessageShown&) = delete;

    int MessageBox(QObject*, const QString& text, const QString&, unsigned) override
    {
        m_onShown(text);
        return platform::IDOK;
    }
    QString OpenFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString SaveFileName(QObject*, const QString&, const QString&, const QString&) override { return {}; }
    QString FolderName(QObject*, const QString&, const QString&) override { return {}; }

private:
    std::function<void(const QString&)> m_onShown;
};

}  // namespace testui
