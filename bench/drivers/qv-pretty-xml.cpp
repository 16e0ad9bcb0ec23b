// qv-pretty-xml FILE: "Pretty-print XML" without a window: reads the file as the editor does and
// prints, as UTF-8, the text the command puts in its place. A document that is not well-formed
// keeps its text: the parser's records go to standard error ("LINE:COLUMN error: ..."), as the
// command shows them in the Results pane. Exit 0 when reformatted, 1 when the file cannot be read
// or the text is kept, 2 on bad usage.
#include <cstdio>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "editor/core/LDocumentFile.h"
#include "engine/results/LValidateResult.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/PrettyPrintXML.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: qv-pretty-xml FILE\n");
        return 2;
    }
    LXercesPlatform::Initialize();
    const LDocumentReadResult read =
        ReadDocumentFile(qv::NativeToPath(argv[1]), LAppSettingsData().m_NoDetectionDefaultEncoding, 0);
    if (read.m_status != LDocumentReadStatus::Ok) {
        std::fprintf(stderr, "qv-pretty-xml: cannot read %s: %s\n", argv[1],
                     qv::U8(read.m_errorText).c_str());
        return 1;
    }
    std::u16string formatted;
    std::u16string errorText;
    const std::unique_ptr<LXercesValidateResults> results = PrettyPrintXML(read.m_text, formatted, errorText);
    if (!results || !errorText.empty()) {
        std::fprintf(stderr, "qv-pretty-xml: %s",
                     qv::U8(errorText.empty() ? u"no parser\n" : errorText).c_str());
        return 1;
    }
    if (results->GetErrorCount() > 0) {
        for (std::uint32_t i = 0; i < results->GetCount(); ++i) {
            const auto record = results->GetResult(i);
            std::fprintf(stderr, "%u:%u %s: %s\n", record->m_line, record->m_column,
                         record->m_type == kResultError ? "error" : "warning",
                         qv::U8(record->GetText()).c_str());
        }
        return 1;
    }
    LMemChunkBuffer buffer;
    buffer.AppendString(formatted);
    if (!qv::driver::WriteBuffer(buffer, stdout) || std::fflush(stdout) != 0) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}
