#include "shell/WideField.h"

#include <algorithm>

namespace shell {

void SetWide(char16_t* field, size_t n, QStringView text)
{
    if (n == 0)
        return;
    size_t len = std::min(static_cast<size_t>(text.size()), n - 1);
    if (len > 0 && len < static_cast<size_t>(text.size()) && text[qsizetype(len - 1)].isHighSurrogate())
        --len;   // a longer text is cut before a character, never through one
    std::fill_n(field, n, char16_t(0));
    // An empty text may have no characters at all (a null pointer): nothing is copied then.
    std::copy_n(text.utf16(), len, field);
}

}  // namespace shell
