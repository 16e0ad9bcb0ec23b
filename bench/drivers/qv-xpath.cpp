// qv-xpath [--from PATH] [--max N] [--timeout-ms N] [--java PATH] FILE EXPR: evaluates the XPath 2.0
// expression on the file (read and decoded as the editor reads it) in the process's Java VM, from the
// document node or from the node that a simple location path names (--from root[1]/item[2]), as the XPath
// Evaluator pane does, and prints one line per row: kind, error type, location path and value,
// separated by tabs (a tab, line break or backslash inside them written \t, \n, \r, \\).
// --max: the most items read (8002); --timeout-ms: the evaluation ends after N ms with an Error
// row saying so; --java: a libjvm.so or Java home to use first.
// Not well-formed: the parser's messages ("line:column text") on standard error and exit 1.
// Exit 0 when no row is an error, 1 otherwise (or when the file cannot be read), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/TextFiles.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xpath/LXPathEvaluator.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qv-xpath [--from PATH] [--max N] [--timeout-ms N] [--java PATH] FILE EXPR\n");
    return 2;
}

std::string Field(std::u16string_view text) {
    std::string out;
    for (char c : qv::U8(text)) {
        switch (c) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::string from, javaPath;
    long max = kXPathItemCap;
    long timeoutMs = 0;
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--from" && i + 1 < argc) {
            from = argv[++i];
        } else if (arg == "--max" && i + 1 < argc) {
            char* end = nullptr;
            max = std::strtol(argv[++i], &end, 10);
            if (!end || *end || max < 1 || max > 100000000)
                return Usage();
        } else if (arg == "--timeout-ms" && i + 1 < argc) {
            char* end = nullptr;
            timeoutMs = std::strtol(argv[++i], &end, 10);
            if (!end || *end || timeoutMs < 1 || timeoutMs > 86400000)
                return Usage();
        } else if (arg == "--java" && i + 1 < argc) {
            javaPath = argv[++i];
        } else if (arg.size() > 1 && arg[0] == '-' && positional.empty()) {
            return Usage();
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return Usage();

    // The VM starts beside the reading, as the desktop program starts it beside its window; the
    // evaluation waits for it.
    bool vmStarted = false;
    std::thread javaStart([&] {
        bool explicitUsed = false, tooOld = false;
        if (ResolveJavaRuntime(qv::NativeToPath(javaPath), explicitUsed, tooOld))
            vmStarted = CreateJavaVm(MakeJavaClassPath(u"", qv::ProgramFolder()));
    });
    LXPathEvaluator evaluator([&]() -> LJavaRuntime* {
        if (javaStart.joinable())
            javaStart.join();
        return vmStarted ? &GetJavaRuntime() : nullptr;
    });
    evaluator.SetTimeout(static_cast<std::int32_t>(timeoutMs));

    LXercesPlatform::Scope xerces;
    std::u16string text, errorText;
    int errorCode = 0;
    LTextEncoding encoding = kEncodingDetect;
    const std::u16string path = qv::NativeToPath(positional[0]);
    int status = 0;
    if (!xerces.ok()) {
        std::fprintf(stderr, "qv-xpath: %s\n", qv::U8(xerces.error()).c_str());
        status = 1;
    } else if (!ReadTextFile(path, text, errorText, errorCode, encoding, 0)) {
        std::fprintf(stderr, "qv-xpath: %s\n", qv::U8(errorText).c_str());
        status = 1;
    } else {
        LXPathContext context;
        context.m_path = qv::U16(from);
        LXPathResults rows;
        std::unique_ptr<LXercesValidateResults> parseResults;
        if (!evaluator.Evaluate(std::move(text), qv::U16(positional[1]), context, rows, parseResults,
                                static_cast<std::int32_t>(max))) {
            status = 1;
            std::fprintf(stderr, "%s: not well-formed\n", positional[0].c_str());
            if (parseResults) {
                if (!parseResults->m_generalMessage.empty())
                    std::fprintf(stderr, "%s\n", qv::U8(parseResults->m_generalMessage).c_str());
                for (std::uint32_t i = 0; i < parseResults->GetCount(); ++i) {
                    LValidateResultRef record = parseResults->GetResult(i);
                    std::fprintf(stderr, "%u:%u %s\n", record->m_line, record->m_column,
                                 qv::U8(record->GetDescription()).c_str());
                }
            }
        }
        for (const LXPathResult& row : rows.m_rows) {
            if (row.m_kind == LXPathResultKind::Error)
                status = 1;
            std::printf("%s\t%s\t%s\t%s\n", Field(XPathResultKindWord(row.m_kind)).c_str(),
                        Field(row.m_errorType).c_str(), Field(row.m_xpath).c_str(),
                        Field(row.m_value).c_str());
        }
        if (rows.m_capped)
            std::fprintf(stderr, "qv-xpath: stopped after %ld items\n", max);
    }
    if (javaStart.joinable())
        javaStart.join();
    std::fflush(stdout);
    return status;
}
