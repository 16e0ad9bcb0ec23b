/*
 * Reads and writes the json2xml task's parameters element and runs the task. The JSON file is
 * converted into a memory buffer, each renaming the converter reports becomes a warning, and the
 * buffer is written to the output path as UTF-8. Every failure adds one error record and returns
 * false, and success ends with an information line giving the target path as it was set.
 */
#include "json/convert/LJSON2XMLConvertTask.h"

#include <memory>

#include "engine/results/LValidateResult.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "json/convert/ConvertTaskSupport.h"
#include "json/convert/JSONToXML.h"

using namespace xercesc;

bool LJSON2XMLConvertTask::Read(const DOMElement* container) {
    // Without a container or its parameters element nothing is read, and the fields keep their
    // values.
    if (!container)
        return false;
    const DOMElement* parameters = FindParameters(container);
    if (!parameters)
        return false;
    m_input = AttributeText(parameters, u"json_input");
    m_output = AttributeText(parameters, u"output_path");
    ParseBoolAttribute(parameters, u"overwrite", m_overwrite);
    return true;
}

void LJSON2XMLConvertTask::Write(DOMDocument* document, DOMElement* task) const {
    if (!document || !task)
        return;
    task->setAttribute(u"type", u"json2xml");
    DOMElement* parameters = document->createElement(u"parameters");
    parameters->setAttribute(u"json_input", m_input.c_str());
    parameters->setAttribute(u"output_path", m_output.c_str());
    parameters->setAttribute(u"overwrite", BoolAttributeText(m_overwrite));
    task->appendChild(parameters);
}

bool LJSON2XMLConvertTask::Run() {
    std::u16string input, output;
    if (!BeginConversionRun(m_results, m_baseFolder, m_input, m_output, m_overwrite, m_ledger, input, output))
        return false;
    LRunLedger& ledger = *m_ledger;
    // What the parser reads on the way (a DTD, an entity) enters the ledger.
    const LRunLedger::ReadScope reads(&ledger);
    LMemChunkBuffer buffer;
    std::u16string reason;
    JSONNameRenames renames;
    if (!ConvertJSONToXML(u"", input, buffer, &reason, &renames)) {
        // A reason given by the converter replaces the generic message.
        AddTaskMessage(m_results, false,
                       reason.empty() ? u"Parser error(s) on converting JSON to XML." : reason, 0, 0);
        return false;
    }
    if (buffer.GetSize() == 0) {
        AddTaskMessage(m_results, false, u"The generated XML output is empty.", 0, 0);
        return false;
    }
    // Done is set and the warnings are added before the write permission check, so they stay in
    // the results when writing is refused or fails.
    m_results.m_done = true;
    for (const std::u16string& message : renames.Messages()) {
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultWarning;
        record->SetDescription(message);
        m_results.AddResult(std::move(record));
    }
    if (!MayWriteConversionOutput(m_results, ledger, output))
        return false;
    std::u16string errorText;
    if (!WriteTextFile(u"", &buffer, kEncodingUtf8, output, errorText, true)) {
        AddTaskMessage(m_results, false, errorText, 0, 0);
        return false;
    }
    AddTaskMessage(m_results, true, u"Target path: " + m_output, 0, 0);
    return true;
}
