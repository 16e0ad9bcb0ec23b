// Reading the output of a compiled Schematron schema into result records: an SVRL report, or
// plain text with one message per line (or per paragraph).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class LSAXParser;
class LStringInputSource;
class LValidateResults;

// Adds one record per failed assertion and successful report; valid := no record at all, also
// after a failure. False when the report could not be read to its end (not well-formed, empty,
// a parser failure): the records read so far stay and errorText (when given) gets the parser's
// message.
bool ReadSVRLReport(const LStringInputSource& source, LValidateResults& results,
                    std::u16string* errorText = nullptr);

// Reads reports one after another as ReadSVRLReport does, with one parser for all of them
// (made at the first): setting a parser up costs more than reading a small report. One thread
// at a time; it must go before the XML platform ends.
class LSVRLReader {
public:
    LSVRLReader();
    ~LSVRLReader();
    LSVRLReader(const LSVRLReader&) = delete;
    LSVRLReader& operator=(const LSVRLReader&) = delete;

    bool Read(const LStringInputSource& source, LValidateResults& results,
              std::u16string* errorText = nullptr);

private:
    std::unique_ptr<LSAXParser> m_parser;
};

// Adds one error record per message of a text report (an XML declaration at its start is
// dropped); messages are separated by a line break, or by an empty line when errorSeparator is 1.
// valid := no record at all.
void ReadSchematronTextReport(std::u16string_view output, std::int32_t errorSeparator,
                              LValidateResults& results);
