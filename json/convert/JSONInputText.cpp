/*
 * Reads a JSON operation's file as UTF-16 text, leaving the text empty whenever it returns false.
 */
#include "json/convert/JSONInputText.h"

#include "engine/util/TextFiles.h"

bool ReadJSONFileText(std::u16string_view path, std::u16string& text, std::u16string& errorText,
                      LInvalidBytes* invalid) {
    int errorCode = kReadOk;
    LTextEncoding code = kEncodingDetect;
    if (path.empty()) {
        errorText = u"No file name given";
        text.clear();
        return false;
    }
    // Encoding is detected by the strict reader; its error code and detected encoding are not
    // passed on.
    if (!ReadTextFileStrict(path, text, errorText, errorCode, code, kJSONFileSizeLimit, invalid)) {
        text.clear();
        return false;
    }
    return true;
}
