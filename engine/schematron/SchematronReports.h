// Reading the output of a compiled Schematron schema into result records: an SVRL report, or
// plain text with one message per line (or per paragraph).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class LStringInputSource;
class LValidateResults;

// Adds one record per failed assertion and successful report; valid := no record at all, also
// after a failure. False when the report could not be read to its end (not well-formed, empty,
// a parser failure): the records read so far stay and errorText (when given) gets the parser's
// message.
bool ReadSVRLReport(const LStringInputSource& source, LValidateResults& results,
                    std::u16string* errorText = nullptr);

// Adds one error record per message of a text report (an XML declaration at its start is
// dropped); messages are separated by a line break, or by an empty line when errorSeparator is 1.
// valid := no record at all.
void ReadSchematronTextReport(std::u16string_view output, std::int32_t errorSeparator,
                              LValidateResults& results);
