#pragma once
// The message boxes shown so far, each as "caption|text".
#include "platform/Prompt.h"

#include <QStringList>

namespace servicetest {

inline QStringList Boxes()
{
    QStringList texts;
    for (const platform::PromptRecord& r : platform::Prompts::Recorded())
        texts.append(r.caption + QLatin1Char('|') + r.text);
    return texts;
}

}  // namespace servicetest
