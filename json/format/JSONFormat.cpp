/*
 * Both entry points take the file's text when none is given, then run the shared JSON parser with
 * a listener that writes into the output. They report success only when the parse ran, no error
 * was seen and every write reached the buffer.
 */
#include "json/format/JSONFormat.h"

#include <string>

#include "json/convert/JSONInputText.h"
#include "json/format/LJSON_ANTLR_PrettyPrintImpl.h"
#include "json/format/LJSON_ANTLR_RemoveWhitespaceImpl.h"
#include "json/parser/JSONParser.h"

bool PrettyPrintJSON(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                     std::u16string* errorText) {
    std::u16string fileText;
    if (text.empty()) {
        std::u16string reason;
        if (!ReadJSONFileText(path, fileText, reason)) {
            if (errorText)
                *errorText = std::move(reason);
            return false;
        }
        // fileText must outlive the parse, because text now views it.
        text = fileText;
    }
    LJSON_ANTLR_PrettyPrintImpl listener(&output);
    listener.SetInput(text);
    bool ran = RunJSONParser(text, listener, false, true);
    // Finish runs even after a failed parse, so the copied remainder and the staged text reach the
    // buffer.
    listener.Finish();
    return ran && !listener.HasParserError() && !listener.HasLexerError() && !listener.WriteFailed();
}

bool RemoveJSONWhitespace(std::u16string_view text, std::u16string_view path, LMemChunkBuffer& output,
                          std::u16string* errorText) {
    std::u16string fileText;
    if (text.empty()) {
        std::u16string reason;
        if (!ReadJSONFileText(path, fileText, reason)) {
            if (errorText)
                *errorText = std::move(reason);
            return false;
        }
        text = fileText;
    }
    LJSON_ANTLR_RemoveWhitespaceImpl listener(&output);
    bool ran = RunJSONParser(text, listener, true, true);
    // The flush comes before WriteFailed is read, since a failed store is only noticed when staged
    // text is handed on.
    listener.Flush();
    return ran && !listener.HasError() && !listener.WriteFailed();
}
