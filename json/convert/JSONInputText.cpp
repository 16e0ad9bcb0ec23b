#include "json/convert/JSONInputText.h"

#include "engine/util/TextFiles.h"

bool ReadJSONFileText(std::u16string_view path, std::u16string& text) {
    std::u16string errorText;
    int errorCode = kReadOk;
    LTextEncoding code = kEncodingDetect;
    if (path.empty() || !ReadTextFile(path, text, errorText, errorCode, code, kJSONFileSizeLimit) ||
        errorCode != kReadOk) {
        text.clear();
        return false;
    }
    return true;
}
