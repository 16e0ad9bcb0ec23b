/*
 * Runs one XML to JSON conversion from start to end. Once BeginConversionRun accepts the task, the
 * input is optionally transformed by the XSL engine into an in-memory source, converted into a
 * memory buffer, and written to the output path as UTF-8. If m_checkOutput is set, that text is
 * then checked for well-formedness. Every outcome becomes a message in m_results, and
 * m_results.m_done is set as soon as the conversion itself succeeded, even if the write fails
 * later. The return value is whether the output file was written.
 */
#include "json/convert/LXML2JSONConvertTask.h"

#include <algorithm>
#include <new>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xslt/LXSLEngine.h"
#include "json/convert/ConvertTaskSupport.h"
#include "json/convert/XMLToJSON.h"
#include "json/validation/LJSONValidator.h"

bool LXML2JSONConvertTask::Read(const xercesc::DOMElement*) {
    return false;
}

bool LXML2JSONConvertTask::Run() {
    std::u16string input, output;
    if (!BeginConversionRun(m_results, m_baseFolder, m_input, m_output, m_overwrite, m_ledger, input, output))
        return false;
    LRunLedger& ledger = *m_ledger;
    // What the parser reads on the way (a DTD, an entity) enters the ledger.
    const LRunLedger::ReadScope reads(&ledger);

    std::unique_ptr<LStringInputSource> transformed;
    // All three are needed: without an engine, the option or a stylesheet path, transformed stays
    // null and the conversion is given only the input path.
    if (m_xslEngine && m_options.m_transformFirst && !m_options.m_stylesheetPath.empty()) {
        std::u16string text;
        LXSLMessageList messages;
        if (!m_xslEngine->Transform({.stylesheet = {.path = m_options.m_stylesheetPath},
                                     .input = {.path = input},
                                     .result = &text,
                                     .ledger = &ledger},
                                    messages)) {
            // The engine's own messages follow this general one, with non-errors passed as
            // non-errors. A negative line or column becomes 0 instead of wrapping to a huge
            // unsigned value: -1 would otherwise turn into 4294967295.
            AddTaskMessage(m_results, false,
                           u"Error on transforming input XML with stylesheet " + m_options.m_stylesheetPath,
                           0, 0);
            // Why: the stylesheet's errors, a refused secondary output.
            for (const LXSLMessage& message : messages)
                AddTaskMessage(m_results, message.m_type != LXSLMessage::kError, message.m_text,
                               static_cast<std::uint32_t>(std::max(message.m_line, 0)),
                               static_cast<std::uint32_t>(std::max(message.m_column, 0)));
            return false;
        }
        transformed = std::make_unique<LStringInputSource>(std::move(text));
        // The transformed text takes the input's path as its system id, so its messages and
        // relative references name the input.
        transformed->SetSystemIdText(input);
    }

    LMemChunkBuffer buffer;
    std::unique_ptr<LValidateResults> conversion;
    const bool converted = ConvertXMLToJSON(transformed.get(), input, &buffer, conversion, &m_options);
    if (!converted) {
        // With the reasons the conversion gives (the parser's messages, an external entity it
        // will not read, the memory it would need).
        AddTaskMessage(m_results, false, u"Parser error on converting XML to JSON.", 0, 0);
        if (conversion && !conversion->m_generalMessage.empty())
            AddTaskMessage(m_results, false, conversion->m_generalMessage, 0, 0);
        // The loop re-tests conversion on each pass because a failed conversion may leave it null.
        for (std::uint32_t i = 0; conversion && i < conversion->GetCount(); ++i)
            if (const LValidateResultRef record = conversion->GetResult(i))
                AddTaskMessage(m_results, record->m_type != kResultError, record->GetDescription(),
                               record->m_line, record->m_column);
        return false;
    }
    // The conversion's records are freed before the write, and m_done marks that the conversion
    // ran even if the output turns out empty or cannot be written.
    conversion.reset();
    m_results.m_done = true;
    if (buffer.GetSize() == 0) {
        AddTaskMessage(m_results, false, u"The generated JSON output is empty.", 0, 0);
        return false;
    }

    if (!MayWriteConversionOutput(m_results, ledger, output))
        return false;
    std::u16string errorText;
    const bool written = WriteTextFile(u"", &buffer, kEncodingUtf8, output, errorText, false);
    if (written)
        AddTaskMessage(m_results, true, u"Target path: " + m_output, 0, 0);
    else
        AddTaskMessage(m_results, false, errorText, 0, 0);

    // The check reads the buffer, not the file, so it also runs when writing failed; such a run
    // still returns false.
    if (m_checkOutput) {
        std::u16string json;
        bool haveText = false;
        // Turning the whole buffer into one string can exhaust memory; that is reported as a
        // message instead of leaving Run by exception.
        try {
            haveText = buffer.GetText(json, true);
        } catch (const std::bad_alloc&) {
            haveText = false;
        }
        // An empty string gets no check and no message.
        if (!haveText) {
            AddTaskMessage(m_results, false, u"Error on generating JSON string for well-formed check.", 0, 0);
        } else if (!json.empty()) {
            LJSONValidator validator;
            validator.Init(nullptr, nullptr, false);
            LValidateItem item;
            item.m_path = output;
            item.m_text = &json;
            const std::unique_ptr<LJSONValidatorResults> check = validator.CheckWellFormed(item);
            // The well-formed message needs both flags, while every record the check gives is
            // listed either way.
            if (check->m_done && check->m_wellFormed)
                AddTaskMessage(m_results, true, u"The output JSON is well-formed.", 0, 0);
            for (std::uint32_t i = 0; i < check->GetCount(); ++i) {
                const LValidateResultRef record = check->GetResult(i);
                if (record)
                    AddTaskMessage(m_results, record->m_type != kResultError, record->GetDescription(),
                                   record->m_line, record->m_column);
            }
        }
    }
    // A conversion whose output could not be written did not succeed.
    return written;
}
