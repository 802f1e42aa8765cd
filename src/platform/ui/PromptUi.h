#pragma once
#include "platform/Prompt.h"

namespace platform {

// Shows the prompts as Qt dialogs. The program installs it at start-up.
class QtPromptBackend : public PromptBackend {
public:
    int MessageBox(QObject* parent, const QString& text, const QString& caption, unsigned type) override;
    QString OpenFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString SaveFileName(QObject* parent, const QString& caption, const QString& start, const QString& filter) override;
    QString FolderName(QObject* parent, const QString& caption, const QString& start) override;
};

// Installs the Qt backend and leaves scripted mode.
void InstallQtPrompts();

}  // namespace platform
