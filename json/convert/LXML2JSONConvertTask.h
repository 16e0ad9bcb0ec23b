// Task type 5 ("xml2json"): converts an XML file into a JSON file, optionally after an XSL
// transformation, and checks the JSON it wrote. What happened is recorded in the task's results;
// callers clone them after each Run. Its parameters are set through its fields: there is no task
// XML for it (Read answers false, Write writes nothing).
#pragma once

#include <string>

#include "engine/tasks/LTaskElement.h"
#include "json/convert/LConvertTaskResults.h"
#include "json/convert/LXML2JSONOptions.h"

class LXSLEngine;

class LXML2JSONConvertTask : public LTaskElement {
public:
    LXML2JSONConvertTask() : LTaskElement(kTaskXML2JSON) {}

    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    void SetXSLEngine(LXSLEngine* engine) { m_xslEngine = engine; }
    LXML2JSONConvertTaskResults& GetResults() { return m_results; }

    std::u16string m_input;
    std::u16string m_output;
    bool m_overwrite = false;
    bool m_checkOutput = true;
    LXML2JSONOptions m_options;

private:
    LXML2JSONConvertTaskResults m_results;
    LXSLEngine* m_xslEngine = nullptr; // not owned
};
