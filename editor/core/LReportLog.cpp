/*
 * Builds the report XML in one pass. It asks Xerces for a DOM implementation and creates a
 * document with a `log` root. The batch log writer then appends one `file` element for each
 * non-null results object. The batch XML writer serializes the tree to UTF-8, which is then
 * converted to UTF-16. Each failure that is returned or caught leaves text empty and errorText
 * set.
 */
#include "editor/core/LReportLog.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "engine/batch/BatchXml.h"
#include "engine/batch/LBatchLog.h"
#include "engine/dom/DOMDocuments.h"
#include "engine/results/LValidateResults.h"
#include "platform/Utf.h"

using namespace xercesc;

bool BuildReportLog(const std::vector<const LValidateResults*>& results, std::u16string& text,
                    std::u16string& errorText) {
    text.clear();
    errorText.clear();
    try {
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        if (!implementation) {
            errorText = u"The XML library offers no document builder.";
            return false;
        }
        LDOMDocumentPtr document(implementation->createDocument(nullptr, u"log", nullptr));
        DOMElement* root = document->getDocumentElement();
        LBatchLog output(document.get());
        output.SetRootElement(root);
        // Null entries add nothing, so the file elements keep the order of the non-null results.
        for (const LValidateResults* entry : results)
            if (entry)
                root->appendChild(output.CreateFileElement(*entry));
        std::string bytes;
        qv::batch::BatchXMLWriter writer;
        if (!writer.Append(document.get(), 0, bytes)) {
            errorText = u"The report could not be written as XML.";
            return false;
        }
        text = qv::Utf8ToUtf16(bytes);
        return true;
    } catch (const DOMException& e) {
        // A Xerces message may be null, so a fixed text stands in for it.
        errorText = e.getMessage() ? e.getMessage() : u"The report could not be built.";
    } catch (const OutOfMemoryException&) {
        errorText = u"Out of memory while building the report.";
    } catch (const XMLException& e) {
        errorText = e.getMessage() ? e.getMessage() : u"The report could not be built.";
    }
    // Reached only after a caught exception. Text is emptied so the caller never sees a partial
    // report.
    text.clear();
    return false;
}
