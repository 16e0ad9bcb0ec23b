// qv-find-replace [--case] [--word] [--regex] [--all] [--select FROM:TO] FIND REPLACE FILE: the
// editor's Replace (or with --all Replace All) on FILE's text, read and decoded as the editor
// opens it, with the selection FROM:TO (character offsets from 0; none: the caret at the start)
// and the find options of the pane. "Continue from beginning?" is answered Yes once, then No.
// Prints the text afterwards (UTF-8) on standard output, and on standard error a line
// "replaced: N, selection: FROM:TO, asked: K". Exit 0 when the request ran, 1 when the file
// cannot be read or the search failed (the message on standard error), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "editor/core/LDocumentFile.h"
#include "editor/core/LTextFind.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-find-replace [--case] [--word] [--regex] [--all] [--select FROM:TO] "
                         "FIND REPLACE FILE\n");
    return 2;
}

bool ParseOffset(std::string_view text, std::int64_t& value) {
    if (text.empty() || text.size() > 18 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    value = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return true;
}

// The byte offset of a character offset in UTF-8 text; false past its end.
bool ByteOffset(const std::string& text, std::int64_t characters, std::int64_t& bytes) {
    std::size_t i = 0;
    for (std::int64_t n = 0; n < characters; ++n) {
        if (i >= text.size())
            return false;
        ++i;
        while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            ++i;
    }
    bytes = static_cast<std::int64_t>(i);
    return true;
}

std::int64_t CharacterOffset(const std::string& text, std::int64_t bytes) {
    std::int64_t characters = 0;
    for (std::int64_t i = 0; i < bytes && i < static_cast<std::int64_t>(text.size()); ++i)
        if ((static_cast<unsigned char>(text[static_cast<std::size_t>(i)]) & 0xC0) != 0x80)
            ++characters;
    return characters;
}

} // namespace

int main(int argc, char** argv) {
    LFindSettings settings;
    LFindRequest request{false, true, false};
    bool selected = false;
    std::int64_t from = 0, to = 0;
    const char* positional[3] = {};
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (count == 0 && arg == "--case") {
            settings.m_matchCase = true;
        } else if (count == 0 && arg == "--word") {
            settings.m_matchWholeWord = true;
        } else if (count == 0 && arg == "--regex") {
            settings.m_useRegularExpression = true;
        } else if (count == 0 && arg == "--all") {
            request.replaceAll = true;
        } else if (count == 0 && arg == "--select") {
            if (++i >= argc)
                return Usage();
            const std::string_view range = argv[i];
            const std::size_t colon = range.find(':');
            if (colon == std::string_view::npos || !ParseOffset(range.substr(0, colon), from) ||
                !ParseOffset(range.substr(colon + 1), to) || to < from)
                return Usage();
            selected = true;
        } else if (count == 0 && arg == "--") {
            continue;
        } else if (count < 3) {
            positional[count++] = argv[i];
        } else {
            return Usage();
        }
    }
    if (count != 3)
        return Usage();
    settings.m_findText = qv::Utf8ToUtf16(positional[0]);
    settings.m_replaceText = qv::Utf8ToUtf16(positional[1]);
    if (settings.m_findText.empty()) {
        std::fprintf(stderr, "qv-find-replace: the find text is empty\n");
        return 2;
    }

    LXercesPlatform::Initialize();
    const LDocumentReadResult read =
        ReadDocumentFile(qv::NativeToPath(positional[2]), LAppSettingsData().m_NoDetectionDefaultEncoding, 0);
    if (read.m_status != LDocumentReadStatus::Ok) {
        std::fprintf(stderr, "qv-find-replace: cannot read %s: %s\n", positional[2],
                     qv::U8(read.m_errorText).c_str());
        return 1;
    }
    // The editor component holds the text as UTF-8, line ends as they are.
    LStringFindBuffer buffer(qv::Utf16ToUtf8(read.m_text));
    if (selected) {
        std::int64_t start = 0, end = 0;
        if (!ByteOffset(buffer.GetText(), from, start) || !ByteOffset(buffer.GetText(), to, end)) {
            std::fprintf(stderr, "qv-find-replace: the selection %lld:%lld runs past the text's end\n",
                         static_cast<long long>(from), static_cast<long long>(to));
            return 2;
        }
        buffer.Select(start, end);
    }
    int answers = 0;
    const LFindOutcome outcome =
        RunTextFindReplace(buffer, settings, request, [&answers] { return answers++ == 0; });
    if (!outcome.error.empty()) {
        std::fprintf(stderr, "qv-find-replace: %s\n", qv::U8(outcome.error).c_str());
        return 1;
    }
    const std::string& text = buffer.GetText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fprintf(stderr, "replaced: %d, selection: %lld:%lld, asked: %d\n", outcome.replacements,
                 static_cast<long long>(CharacterOffset(text, buffer.GetSelectionStart())),
                 static_cast<long long>(CharacterOffset(text, buffer.GetSelectionEnd())),
                 outcome.questionsAsked);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
