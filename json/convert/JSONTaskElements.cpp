/*
 * Registers the two JSON conversion tasks with the task factory and provides the shared
 * start-of-run checks for conversions. Each refusal is recorded as an error result through
 * AddTaskMessage. BeginConversionRun must precede MayWriteConversionOutput, because it enters the
 * input in the ledger that the later check consults.
 */
#include "json/convert/JSONTaskElements.h"

#include <ctime>

#include "engine/tasks/LTaskElementFactory.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "json/convert/ConvertTaskSupport.h"
#include "json/convert/LJSON2XMLConvertTask.h"
#include "json/convert/LXML2JSONConvertTask.h"

void RegisterJSONTaskElements() {
    RegisterTaskElementCreator(kTaskXML2JSON, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LXML2JSONConvertTask>();
    });
    RegisterTaskElementCreator(kTaskJSON2XML, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LJSON2XMLConvertTask>();
    });
}

void AddTaskMessage(LValidateResults& results, bool information, std::u16string_view text, std::uint32_t line,
                    std::uint32_t column) {
    auto record = std::make_unique<LValidateResult>();
    record->m_type = information ? kResultMessage : kResultError;
    record->SetDescription(text);
    record->m_line = line;
    record->m_column = column;
    results.AddResult(std::move(record));
}

bool BeginConversionRun(LValidateResults& results, const std::u16string& baseFolder,
                        const std::u16string& input, const std::u16string& output, bool overwrite,
                        LRunLedger* ledger, std::u16string& inputPath, std::u16string& outputPath) {
    // Only a relative path with a non-empty base folder is resolved; any other path is kept as
    // given.
    auto resolve = [&baseFolder](const std::u16string& path) {
        return baseFolder.empty() || !IsRelativePath(path) ? path : ResolveRelativePath(baseFolder, path);
    };
    inputPath = resolve(input);
    outputPath = resolve(output);
    // The results keep the input as the user gave it, not the resolved path.
    results.m_path = input;
    results.m_time = static_cast<std::int64_t>(std::time(nullptr));
    if (!ledger) {
        AddTaskMessage(results, false, kNoRunLedgerText, 0, 0);
        return false;
    }
    // Entered before the output check, so an output equal to the input is refused by the ledger.
    ledger->Add(inputPath, u"it is the conversion's input");
    if (!MayWriteConversionOutput(results, *ledger, outputPath))
        return false;
    // Reached only once the ledger accepts the path; the message names the output as given, not
    // resolved.
    if (!overwrite && PathExists(outputPath)) {
        AddTaskMessage(results, false, u"Already existing " + output, 0, 0);
        return false;
    }
    return true;
}

bool MayWriteConversionOutput(LValidateResults& results, const LRunLedger& ledger,
                              const std::u16string& outputPath) {
    // The task's own output: a batch planned to write it.
    const std::u16string refusal = ledger.Refusal(outputPath, LRunLedger::Writer::Work);
    // An empty refusal text means the ledger allows the write.
    if (refusal.empty())
        return true;
    AddTaskMessage(results, false, refusal, 0, 0);
    return false;
}
