// Turns an XML Schema into an HTML documentation page by applying the schema documentation
// stylesheet to it. Paths go to the engine as they stand. The schema and every document it
// reads (includes, imports, theirs) enter the run's ledger before the page is written.
#pragma once

#include <string>

#include "engine/tasks/LTaskElement.h"

class LXSLEngine;

class LXS3PSchemaDocTask : public LTaskElement {
public:
    LXS3PSchemaDocTask() : LTaskElement(kTaskXS3PSchemaDoc) {}

    bool Read(const xercesc::DOMElement* container) override;
    bool Run() override;
    void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const override;

    std::u16string m_stylesheet; // set by the caller; not stored in task XML
    std::u16string m_schema;
    std::u16string m_output;
    LXSLEngine* m_engine = nullptr; // not owned
};
