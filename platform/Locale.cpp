/*
 * Puts the process under a UTF-8 character set: Plain tries C.UTF-8 throughout first, while User
 * keeps the environment's locale and switches only LC_CTYPE to C.UTF-8 when needed.
 */
#include "platform/Locale.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

namespace qv {

namespace {

bool SetCUtf8(int category) {
    return std::setlocale(category, "C.UTF-8") || std::setlocale(category, "C.utf8");
}

} // namespace

bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool UseUtf8Locale(LocaleUse use) {
    if (use == LocaleUse::Plain) {
        if (SetCUtf8(LC_ALL))
            return true;
        return std::setlocale(LC_ALL, "") && IsUtf8Locale();
    }
    // An environment locale that cannot be set falls back to plain C before the codeset is
    // checked.
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_ALL, "C");
    if (IsUtf8Locale())
        return true;
    SetCUtf8(LC_CTYPE);
    return IsUtf8Locale();
}

} // namespace qv
