/*
 * Writes messages and questions as single lines on the stream given at construction, prefixed by
 * the caption, and answers questions without reading any input.
 */
#include "platform/ConsoleUiHooks.h"

#include <string>

#include "platform/Utf.h"

namespace qv {

namespace {

std::string Prefix(const std::u16string& caption) {
    return caption.empty() ? std::string() : Utf16ToUtf8(caption) + ": ";
}

} // namespace

void ConsoleUiHooks::ShowMessage(const std::u16string& text, const std::u16string& caption,
                                 MessageKind kind) {
    // A line reads, for instance, "Save: error: cannot write": caption, then level, then text; a
    // note gets no level word, and an empty caption gets no prefix.
    const char* level = kind == MessageKind::Error     ? "error: "
                        : kind == MessageKind::Warning ? "warning: "
                                                       : "";
    std::string line = Prefix(caption) + level + Utf16ToUtf8(text) + "\n";
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
}

bool ConsoleUiHooks::AskYesNo(const std::u16string& question, const std::u16string& caption,
                              bool defaultAnswer) {
    std::string line = Prefix(caption) + Utf16ToUtf8(question) + (defaultAnswer ? " [yes]\n" : " [no]\n");
    std::fputs(line.c_str(), m_out);
    std::fflush(m_out);
    // The default is returned whatever is typed; the word in brackets shows which answer was
    // taken.
    return defaultAnswer;
}

bool ConsoleUiHooks::ShowOpenFileDialog(const FileDialogRequest&, std::u16string&) {
    return false;
}
bool ConsoleUiHooks::ShowSaveFileDialog(const FileDialogRequest&, std::u16string&) {
    return false;
}

} // namespace qv
