// qv-doc-io [--default-cp CP] IN OUT: opens IN as the editor opens a document file and saves the
// text to OUT as Save does, printing the encoding read and the encoding written ("read: NAME",
// "written: NAME", with "+BOM" when a byte order mark is there). CP is the default code page of
// files that say nothing of their encoding (20127 unless given). Exit 0 when both worked, 1 with
// the program's message on stderr when either failed (OUT untouched), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "editor/core/DocumentRules.h"
#include "editor/core/LDocumentFile.h"
#include "editor/core/LTextViewRules.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

namespace {

std::string Describe(const LDocumentTextFormat& format) {
    std::string name = qv::U8(GetEncodingDisplayName(format.m_encoding));
    if (format.m_encoding == kEncodingUtf16)
        name += format.m_bigEndian ? " big-endian" : " little-endian";
    if (format.m_byteOrderMark)
        name += " +BOM";
    return name;
}

int Usage() {
    std::fprintf(stderr, "usage: qv-doc-io [--default-cp CP] IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    LAppSettingsData settings;
    std::int32_t codePage = settings.m_NoDetectionDefaultEncoding;
    int first = 1;
    if (argc > 1 && std::string(argv[1]) == "--default-cp") {
        if (argc < 3)
            return Usage();
        char* end = nullptr;
        codePage = static_cast<std::int32_t>(std::strtol(argv[2], &end, 10));
        if (!end || *end != '\0')
            return Usage();
        first = 3;
    }
    if (argc - first != 2)
        return Usage();
    LXercesPlatform::Scope xerces;
    if (!xerces.ok()) {
        std::fprintf(stderr, "The XML parser did not start.\n");
        return 1;
    }
    const std::u16string in = qv::NativeToPath(argv[first]);
    const std::u16string out = qv::NativeToPath(argv[first + 1]);
    const std::uint64_t limit = static_cast<std::uint64_t>(settings.m_LargeFileViewSize) * 1'000'000u;
    const LDocumentReadResult read = ReadDocumentFile(in, codePage, limit);
    if (read.m_status != LDocumentReadStatus::Ok) {
        std::fprintf(stderr, "%s\n", qv::U8(LoadErrorMessage(in, read.m_errorText)).c_str());
        return 1;
    }
    std::printf("read: %s\n", Describe(read.m_format).c_str());

    // The content format as the editor finds it: the extension's record, else the text view's
    // lexer choice.
    LFileExtensionList extensions;
    for (const auto& record : DefaultFileExtensions())
        extensions.Add(record);
    std::optional<LContentFormat> format =
        ContentFormatFromRecord(extensions.FindExtension(FileExtension(in)));
    if (!format) {
        const std::string start = qv::U8(std::u16string_view(read.m_text).substr(0, 1000));
        format = textview::ChooseLexerFormat(false, DisplayName(u"", in), start);
    }
    LDocumentTextFormat written;
    std::u16string error;
    if (!WriteDocumentFile(out, read.m_text, format == LContentFormat::JSON, read.m_format, written, error)) {
        std::fprintf(stderr, "%s\n", qv::U8(WriteErrorMessage(out, error)).c_str());
        return 1;
    }
    std::printf("written: %s\n", Describe(written).c_str());
    return 0;
}
