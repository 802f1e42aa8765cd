#pragma once
// Text between the ANSI code page and wide characters, for the text-file import and export
// code. Both are bounded: the output holds at most `capacity` units with its terminator (1024
// unless told) and a longer text is cut at a whole character.
#include <QString>

// Narrow (ANSI code page) to wide; returns buffer.
char16_t* AnsiToUnicode(const char* text, char16_t* buffer, int capacity = 1024);
// Wide to narrow; characters the code page lacks become '?'; returns buffer.
char* UnicodeToAnsi(const char16_t* text, char* buffer, int capacity = 1024);
