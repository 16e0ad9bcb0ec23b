/*
 * Turns XPath result rows into what the list shows: each kind's word and image, how many rows fit
 * under the cap, values cut to the length limit, and error messages without their error-code tail.
 */
#include "engine/xpath/LXPathResult.h"

std::u16string_view XPathResultKindWord(LXPathResultKind kind) {
    switch (kind) {
    case LXPathResultKind::Node:
        return u"Node";
    case LXPathResultKind::Value:
        return u"Value";
    case LXPathResultKind::Function:
        return u"Function";
    case LXPathResultKind::Error:
        return u"Error";
    case LXPathResultKind::Info:
        return u"Info";
    }
    return u"";
}

int XPathResultImage(LXPathResultKind kind) {
    switch (kind) {
    case LXPathResultKind::Node:
        return 0;
    case LXPathResultKind::Value:
    case LXPathResultKind::Function:
        return 1;
    case LXPathResultKind::Error:
        return 2;
    case LXPathResultKind::Info:
        break;
    }
    return -1;
}

std::size_t XPathRowsShown(std::size_t rowCount, bool& tooMany) {
    // With 9000 rows, tooMany is true and 8001 rows are shown; with 8001 or fewer, all are shown.
    tooMany = rowCount > kXPathRowsShown;
    return tooMany ? kXPathRowsShown : rowCount;
}

std::u16string CutXPathValue(std::u16string value) {
    if (value.size() <= kXPathValueLimit)
        return value;
    std::size_t keep = kXPathValueLimit;
    // A high surrogate as the last kept unit is dropped too, so the result is 999 units and "..."
    // rather than half a pair.
    if (value[keep - 1] >= 0xD800 && value[keep - 1] <= 0xDBFF)
        --keep;
    value.resize(keep);
    return value + u"...";
}

std::u16string XPathErrorText(std::u16string message) {
    const std::size_t marker = message.find(u"[err:");
    // marker > 0 keeps a message that begins with "[err:" whole; "Bad token [err:XPST0003]"
    // becomes "Bad token" once its trailing spaces go.
    if (marker != std::u16string::npos && marker > 0) {
        message.resize(marker);
        while (!message.empty() && message.back() == u' ')
            message.pop_back();
    }
    return message;
}
