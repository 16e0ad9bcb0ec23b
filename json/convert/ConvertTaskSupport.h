// What the conversion tasks share at the start of every run.
#pragma once

#include <string>

class LRunLedger;
class LValidateResults;

// Stamps the results with the input and the time, resolves both paths against the base folder,
// enters the input in the run's ledger and refuses an output that the ledger refuses (the input
// itself, no regular file, a file the run reads) whatever overwriting says, or that exists when
// overwriting is off (an error record each); without a ledger nothing is written. True when the
// run may go on.
bool BeginConversionRun(LValidateResults& results, const std::u16string& baseFolder,
                        const std::u16string& input, const std::u16string& output, bool overwrite,
                        LRunLedger* ledger, std::u16string& inputPath, std::u16string& outputPath);
// Asked again before the output is written, with what the conversion read meanwhile (a DTD, a
// stylesheet): false with an error record when the ledger now refuses it.
bool MayWriteConversionOutput(LValidateResults& results, const LRunLedger& ledger,
                              const std::u16string& outputPath);
