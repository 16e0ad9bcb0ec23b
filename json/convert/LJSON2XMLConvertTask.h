// Task type 6 ("json2xml"): converts a JSON file into an XML file, read from and written to task
// XML as a `parameters` element with "json_input", "output_path" and "overwrite".
#pragma once

#include <string>

#include "engine/tasks/LTaskElement.h"
#include "json/convert/LConvertTaskResults.h"

class LJSON2XMLConvertTask : public LTaskElement {
public:
    LJSON2XMLConvertTask() : LTaskElement(kTaskJSON2XML) {}

    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const override;
    LXML2JSONConvertTaskResults& GetResults() { return m_results; }

    std::u16string m_input;
    std::u16string m_output;
    bool m_overwrite = false;

private:
    LXML2JSONConvertTaskResults m_results;
};
