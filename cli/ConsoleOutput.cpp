#include "cli/ConsoleOutput.h"

#include <string>

#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

// Console text may hold file names that are not UTF-8: they are written as the bytes they were
// given as, so that the line names the file the user has.
void WriteLine(std::ostream& stream, std::u16string_view text) {
    std::string bytes;
    AppendLine(bytes, text);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.flush();
}

void AppendLine(std::string& buffer, std::u16string_view text) {
    buffer += qv::PathToNative(text);
    buffer += '\n';
}

void WriteLine(std::ostream& stream, std::string_view utf8) {
    stream.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
    stream.put('\n');
    stream.flush();
}

namespace {

// One record's line; false when the results hand out nothing at that index.
bool AppendRecord(std::string& buffer, const LValidateResults& results, std::uint32_t index) {
    // A copy handed out by the results is freed by the reference.
    LValidateResultRef record = results.GetResult(index);
    if (!record)
        return false;
    buffer += "Line: ";
    buffer += std::to_string(record->m_line);
    buffer += ", Col: ";
    buffer += std::to_string(record->m_column);
    buffer += " : ";
    buffer += qv::PathToNative(record->m_description);
    // A place in an external entity, a DTD or a schema is no place in the file checked.
    if (!record->m_file.empty()) {
        buffer += " (in ";
        buffer += qv::PathToNative(record->m_file);
        buffer += ')';
    }
    buffer += '\n';
    return true;
}

} // namespace

void PrintUsage(std::ostream& stream, std::u16string_view programName) {
    std::string text = "Usage: ";
    text += qv::PathToNative(programName);
    text += " [-v | -wf [-verbose] [-s] <file 1> ... <file n>] | [<settings-xml>]\n\n"
            "-v             : Validate one or more files.\n"
            "-wf            : Well-formed check on one or more files.\n"
            "-verbose       : Verbose output. A list of all errors is provided.\n"
            "-s             : Validate against specific schema. First file parameter is taken as path to "
            "schema.\n\n"
            "<settings-xml> : Settings in XML format to run batch validation and create log file.\n\n"
            "Return code is -1 if any file is not valid, not well-formed or has no schema assigned.\n\n";
    WriteLine(stream, std::string_view(text));
}

void PrintValidationResults(std::ostream& out, const LValidateResults& results) {
    const std::uint32_t count = results.GetCount();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string line;
        if (AppendRecord(line, results, i))
            out.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
    }
    WriteLine(out, std::string_view());
}

void AppendValidationResults(std::string& buffer, const LValidateResults& results) {
    const std::uint32_t count = results.GetCount();
    for (std::uint32_t i = 0; i < count; ++i)
        AppendRecord(buffer, results, i);
    buffer += '\n';
}
