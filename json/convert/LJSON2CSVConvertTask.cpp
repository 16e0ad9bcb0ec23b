/*
 * Runs the JSON to CSV task: the shared conversion start resolves the input and output paths, the
 * input file is converted into a memory buffer with the task's options, and the buffer is written
 * to the output path in the options' encoding. Each failure adds an error record and returns
 * false.
 */
#include "json/convert/LJSON2CSVConvertTask.h"

#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "json/convert/ConvertTaskSupport.h"
#include "json/convert/LCSVOutputFromJSON.h"

bool LJSON2CSVConvertTask::Read(const xercesc::DOMElement*) {
    return false;
}

void LJSON2CSVConvertTask::AddError(std::u16string_view text) {
    AddTaskMessage(m_results, false, text, 0, 0);
}

bool LJSON2CSVConvertTask::Run() {
    std::u16string input, output;
    if (!BeginConversionRun(m_results, m_baseFolder, m_input, m_output, m_overwrite, m_ledger, input, output))
        return false;
    LRunLedger& ledger = *m_ledger;
    // What the parser reads on the way (a DTD, an entity) enters the ledger.
    const LRunLedger::ReadScope reads(&ledger);
    LMemChunkBuffer buffer;
    // The empty text makes the converter read the file at input, and its parser messages go
    // straight into m_results.
    if (!ConvertJSONToCSV(u"", input, &m_options, &buffer, &m_results)) {
        AddError(u"Parser error on converting JSON to CSV.");
        return false;
    }
    if (buffer.GetSize() == 0) {
        AddError(u"The generated CSV output is empty.");
        return false;
    }
    if (!MayWriteConversionOutput(m_results, ledger, output))
        return false;
    std::u16string errorText;
    if (!WriteTextFile(u"", &buffer, m_options.m_encoding, output, errorText, true)) {
        AddError(errorText);
        return false;
    }
    m_results.m_done = true;
    AddTaskMessage(m_results, true, u"Output path: " + m_output, 0, 0);
    return true;
}
