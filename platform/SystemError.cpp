#include "platform/SystemError.h"

#include <cstring>

#include "platform/Utf.h"

namespace qv {

std::u16string SystemErrorText(int error) {
    char buffer[256];
    // The GNU form returns either the buffer or a static text.
    std::u16string text = Utf8ToUtf16(strerror_r(error, buffer, sizeof buffer));
    if (text.size() > 200)
        text.resize(200);
    return text;
}

} // namespace qv
