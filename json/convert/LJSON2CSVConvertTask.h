// Task type 7: converts a JSON file into a CSV file written in the options' encoding. Never built
// from task XML; callers set its fields.
#pragma once

#include <string>

#include "engine/tasks/LTaskElement.h"
#include "json/convert/LConvertTaskResults.h"
#include "json/convert/LJSON2CSVOptions.h"

class LJSON2CSVConvertTask : public LTaskElement {
public:
    LJSON2CSVConvertTask() : LTaskElement(kTaskJSON2CSV) {}

    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    LJSON2CSVConvertTaskResults& GetResults() { return m_results; }
    // An error record without a position.
    void AddError(std::u16string_view text);

    std::u16string m_input;
    std::u16string m_output;
    LJSON2CSVOptions m_options;
    bool m_overwrite = false;

private:
    LJSON2CSVConvertTaskResults m_results;
};
