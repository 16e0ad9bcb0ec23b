// qv-json-convert --pretty|--strip|--xml FILE: pretty-prints the JSON file, removes its
// whitespace or converts it to XML, and writes the result to standard output as UTF-8; a member
// name the XML conversion renamed is told on standard error ("FILE: Warning: ...").
// qv-json-convert --csv [--start P] [--filter N] [--children] [--header] [--sep comma|semicolon|tab]
//                 [--columns A,B] FILE: converts it to CSV rows (without --columns, the columns the
// desktop program's dialog offers: every row's value names, each once).
// Exit 0 when the operation succeeded, 1 when it failed or was refused (a message on standard
// error, nothing on standard output), 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "bench/drivers/DriverOutput.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "json/convert/JSONInputText.h"
#include "json/convert/JSONToXML.h"
#include "json/convert/LCSVOutputFromJSON.h"
#include "json/format/JSONFormat.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-json-convert --pretty|--strip|--xml FILE\n"
                         "       qv-json-convert --csv [--start P] [--filter N] [--children] [--header]\n"
                         "                       [--sep comma|semicolon|tab] [--columns A,B] FILE\n");
    return 2;
}

int Csv(int argc, char** argv) {
    LJSON2CSVOptions options;
    bool columnsGiven = false;
    const char* file = nullptr;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--start" && hasValue) {
            options.m_startPointer = qv::U16(argv[++i]);
        } else if (arg == "--filter" && hasValue) {
            options.m_nameFilter = qv::U16(argv[++i]);
        } else if (arg == "--children") {
            options.m_includeChildren = true;
        } else if (arg == "--header") {
            options.m_headerRow = true;
        } else if (arg == "--sep" && hasValue) {
            const std::string value = argv[++i];
            if (value == "comma")
                options.m_separator = kCSVComma;
            else if (value == "semicolon")
                options.m_separator = kCSVSemicolon;
            else if (value == "tab")
                options.m_separator = kCSVTab;
            else
                return Usage();
        } else if (arg == "--columns" && hasValue) {
            columnsGiven = true;
            const std::u16string list = qv::U16(argv[++i]);
            std::size_t from = 0;
            for (;;) {
                const std::size_t comma = list.find(u',', from);
                options.m_columns.push_back(LCSVColumn{list.substr(from, comma - from), false, 0});
                if (comma == std::u16string::npos)
                    break;
                from = comma + 1;
            }
        } else if (arg.rfind("--", 0) == 0 || file) {
            return Usage();
        } else {
            file = argv[i];
        }
    }
    if (!file)
        return Usage();
    const std::u16string path = qv::NativeToPath(file);
    std::u16string text, reason;
    if (!ReadJSONFileText(path, text, reason)) {
        std::fprintf(stderr, "%s: %s\n", file, qv::U8(reason).c_str());
        return 1;
    }
    if (!columnsGiven) {
        // The columns the desktop program's dialog offers for the same choices.
        std::vector<std::u16string> names = FindJSONToCSVColumns(text, options);
        options.m_columns.reserve(names.size());
        for (std::u16string& name : names)
            options.m_columns.push_back(LCSVColumn{std::move(name), false, 0});
    }
    LMemChunkBuffer output;
    LValidateResults results;
    const bool ok = ConvertJSONToCSV(text, path, &options, &output, &results) && results.GetErrorCount() == 0;
    for (const auto& record : results.GetRecords())
        std::fprintf(stderr, "Line: %u, Col: %u : %s\n", record->m_line, record->m_column,
                     qv::U8(record->GetDescription()).c_str());
    if (!ok) {
        std::fprintf(stderr, "%s: csv failed\n", file);
        return 1;
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));
    if (argc >= 2 && std::strcmp(argv[1], "--csv") == 0)
        return Csv(argc, argv);
    if (argc != 3 || (std::strcmp(argv[1], "--pretty") != 0 && std::strcmp(argv[1], "--strip") != 0 &&
                      std::strcmp(argv[1], "--xml") != 0))
        return Usage();
    const std::string mode = argv[1];
    const std::u16string path = qv::NativeToPath(argv[2]);
    LMemChunkBuffer output;
    std::u16string reason;
    bool ok = false;
    if (mode == "--pretty") {
        ok = PrettyPrintJSON(u"", path, output, &reason);
    } else if (mode == "--strip") {
        ok = RemoveJSONWhitespace(u"", path, output, &reason);
    } else {
        JSONNameRenames renames;
        ok = ConvertJSONToXML(u"", path, output, &reason, &renames);
        for (const std::u16string& message : renames.Messages())
            std::fprintf(stderr, "%s: Warning: %s\n", argv[2], qv::U8(message).c_str());
    }
    if (!ok) {
        if (!reason.empty())
            std::fprintf(stderr, "%s: %s\n", argv[2], qv::U8(reason).c_str());
        else
            std::fprintf(stderr, "%s: %s failed (unreadable file, syntax error or unreadable character)\n",
                         argv[2], mode.c_str() + 2);
        return 1;
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}
