// What the conversion tasks share at the start of every run.
#pragma once

#include <string>

class LValidateResults;

// Stamps the results with the input and the time, resolves both paths against the base folder
// and refuses an output that is the input itself, or that exists when overwriting is off (an
// error record each). True when the run may go on.
bool BeginConversionRun(LValidateResults& results, const std::u16string& baseFolder,
                        const std::u16string& input, const std::u16string& output, bool overwrite,
                        std::u16string& inputPath, std::u16string& outputPath);
