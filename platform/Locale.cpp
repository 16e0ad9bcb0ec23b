#include "platform/Locale.h"

#include <clocale>
#include <cstring>

#include <langinfo.h>

namespace qv {

bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool UseUtf8Locale() {
    if (!std::setlocale(LC_ALL, ""))
        std::setlocale(LC_ALL, "C");
    if (IsUtf8Locale())
        return true;
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        std::setlocale(LC_CTYPE, "C.utf8");
    return IsUtf8Locale();
}

} // namespace qv
