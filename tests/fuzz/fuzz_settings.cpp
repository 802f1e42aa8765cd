// The settings file.
#include "FuzzSupport.h"

#include "shell/SettingsFile.h"

// Decodes the input as a settings file into throwaway settings and accounts; the results are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ConnectionSettings settings{};
    AccountList accounts;
    int leftOut = 0;
    shell::DecodeSettingsFile(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), settings, accounts, &leftOut);
    return 0;
}
