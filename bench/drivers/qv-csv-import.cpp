// qv-csv-import [--sep comma|semicolon|tab] [--header] [--layout 0|1|2] [--xml] [--limit N]
//               [--codepage N] FILE
// Imports a CSV file as JSON (layout 0 an object per row, 1 an array per row, 2 an array per
// column) or, with --xml, as XML, and writes it to standard output as UTF-8. Without --header the
// columns are "Column 1", "Column 2", ... and the first line is data. A column written under
// another name than the header gives it (an empty or repeated name, no XML element name) is told
// on standard error. Exit 0 done, 1 failed (the reason on standard error), 2 bad usage.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "json/csv/LCSV2JSONOutput.h"
#include "json/csv/LCSV2XMLOutput.h"
#include "json/csv/LCSVReader.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: qv-csv-import [--sep comma|semicolon|tab] [--header] [--layout 0|1|2] [--xml] "
                 "[--limit N] [--codepage N] FILE\n");
    return 2;
}

bool ParseNumber(const char* text, long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && end != text && *end == '\0';
}

} // namespace

int main(int argc, char** argv) {
    std::int32_t separator = kCSVSemicolon;
    bool header = false, xml = false;
    long layout = 0, limit = 0, codePage = 0;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--sep" && hasValue) {
            const std::string value = argv[++i];
            if (value == "comma")
                separator = kCSVComma;
            else if (value == "semicolon")
                separator = kCSVSemicolon;
            else if (value == "tab")
                separator = kCSVTab;
            else
                return Usage();
        } else if (arg == "--header") {
            header = true;
        } else if (arg == "--xml") {
            xml = true;
        } else if (arg == "--layout" && hasValue) {
            if (!ParseNumber(argv[++i], layout) || layout < 0 || layout > 2)
                return Usage();
        } else if (arg == "--limit" && hasValue) {
            if (!ParseNumber(argv[++i], limit) || limit < 0 || limit > INT32_MAX)
                return Usage();
        } else if (arg == "--codepage" && hasValue) {
            if (!ParseNumber(argv[++i], codePage) || codePage <= 0)
                return Usage();
        } else if (arg.rfind("--", 0) == 0 || path) {
            return Usage();
        } else {
            path = argv[i];
        }
    }
    if (!path)
        return Usage();
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));

    LCSVReader reader;
    const std::u16string file = qv::NativeToPath(path);
    if (!reader.Open(&file, nullptr)) {
        std::fprintf(stderr, "%s\n", qv::U8(reader.GetErrorText()).c_str());
        return 1;
    }
    if (codePage != 0 && !reader.GetFile().SetCodePage(static_cast<std::uint32_t>(codePage))) {
        std::fprintf(stderr, "%s: code page %ld is not known\n", path, codePage);
        return 1;
    }
    reader.SetSeparator(separator);
    reader.SetFirstRowIsHeader(header);
    if (header)
        reader.ReadColumnNames();
    else
        reader.MakeDefaultColumnNames();

    LCSV2JSONOutput json(&reader);
    LCSV2XMLOutput xmlOutput(&reader);
    LCSV2JSONOutput& writer = xml ? xmlOutput : json;
    writer.m_layout = static_cast<std::int32_t>(layout);
    LMemChunkBuffer output;
    const bool ok = writer.Write(static_cast<std::int32_t>(limit), &output);
    if (!ok) {
        const std::u16string reason =
            reader.HasError() ? reader.GetErrorText()
                              : u"layout " + qv::U16(std::to_string(layout)) + u" cannot be written";
        std::fprintf(stderr, "%s\n", qv::U8(reason).c_str());
        return 1;
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        qv::driver::TellLostOutput();
        return 1;
    }
    for (const std::u16string& note : writer.GetNotes())
        std::fprintf(stderr, "%s\n", qv::U8(note).c_str());
    return 0;
}
