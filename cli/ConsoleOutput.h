// What the console tool writes: every text is followed by a newline and a flush, so that the
// lines of a long run show up as they are written and interleave correctly with the errors.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

class LValidateResults;

// Writes the UTF-16 text as UTF-8, then "\n", then flushes.
void WriteLine(std::ostream& stream, std::u16string_view text);
void WriteLine(std::ostream& stream, std::string_view utf8);

// The usage text on the given stream (standard error; standard output when asked for).
void PrintUsage(std::ostream& stream, std::u16string_view programName);

// "Line: %d, Col: %d : " and the description of every record, then one empty line.
void PrintValidationResults(std::ostream& out, const LValidateResults& results);

// The same texts appended to a buffer, for writing later in one piece (no flush).
void AppendLine(std::string& buffer, std::u16string_view text);
void AppendValidationResults(std::string& buffer, const LValidateResults& results);
