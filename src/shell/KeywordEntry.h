#pragma once
// One entry of the server's keyword table (reply 81), kept by the main frame and read by the
// SMS send list's keyword check.
#include <cstddef>
#include <cstdint>

struct KeywordEntry {
    char16_t Keyword[30];
    int32_t Mode;
    int32_t MinRecipients;
    int32_t Severe;
};
static_assert(sizeof(KeywordEntry) == 72);
static_assert(offsetof(KeywordEntry, Mode) == 60);
