/*
 * Reads and writes the schema and output paths, and runs the XS3P stylesheet over the schema with
 * the XSL engine. Run needs a stylesheet path set by the caller, an engine and a ledger, checked
 * in that order, and each failure leaves its own message. The referenced schemas enter the ledger
 * before Transform, so the ledger can refuse an output that names one of them.
 */
#include "engine/tasks/LXS3PSchemaDocTask.h"

#include "engine/util/RunLedger.h"
#include "engine/validation/SchemaReferences.h"
#include "engine/xslt/LXSLEngine.h"

using namespace xercesc;

bool LXS3PSchemaDocTask::Read(const DOMElement* container) {
    const DOMElement* parameters = FindParameters(container);
    if (!parameters)
        return false;
    m_schema = AttributeText(parameters, u"schema");
    m_output = AttributeText(parameters, u"output");
    return true;
}

void LXS3PSchemaDocTask::Write(DOMDocument* document, DOMElement* task) const {
    if (!task || !document)
        return;
    task->setAttribute(u"type", u"xs3p_schemadoc");
    DOMElement* parameters = document->createElement(u"parameters");
    parameters->setAttribute(u"schema", m_schema.c_str());
    parameters->setAttribute(u"output", m_output.c_str());
    task->appendChild(parameters);
}

bool LXS3PSchemaDocTask::Run() {
    // Read never fills m_stylesheet, so a task built only from task XML fails here until its
    // caller sets the path.
    if (m_stylesheet.empty()) {
        m_message = u"The path to the XS3P stylesheet is not set.";
        return false;
    }
    if (!m_engine) {
        m_message = u"No XSL engine is available.";
        return false;
    }
    LRunLedger* const ledger = RunLedger();
    if (!ledger)
        return false;
    // The schemas it includes, imports or redefines, each of theirs too, whether the stylesheet
    // loads them or not: the page is never written over one.
    EnterSchemaReferences(*ledger, m_schema);
    LXSLMessageList messages;
    if (m_engine->Transform({.stylesheet = {.path = m_stylesheet},
                             .input = {.path = m_schema},
                             .outputPath = m_output,
                             .ledger = ledger},
                            messages))
        return true;
    // The engine's first failure message, when there is one, becomes the task's failure text.
    if (const LXSLMessage* failure = FindFirstFailureMessage(messages))
        m_message = failure->m_text;
    return false;
}
