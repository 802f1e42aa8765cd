#include "shell/WideField.h"

#include "platform/WholeCharacters.h"

#include <algorithm>

namespace shell {

void SetWide(char16_t* field, size_t n, QStringView text)
{
    if (n == 0)
        return;
    // A longer text is cut before a character, never through one.
    const size_t len = size_t(platform::WholeCharactersLength(text, qsizetype(n - 1)));
    std::fill_n(field, n, char16_t(0));
    // An empty text may have no characters at all (a null pointer): nothing is copied then.
    std::copy_n(text.utf16(), len, field);
}

}  // namespace shell
