/*
 * Shared helpers for every task. CreateXMLElement makes a `task` element and lets the subclass's
 * Write fill it. The static helpers find the `parameters` element and read its attributes for the
 * subclasses' Read. RunLedger hands a task its run's ledger, or leaves the standard failure text
 * in m_message.
 */
#include "engine/tasks/LTaskElement.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/util/XMLException.hpp>

#include "platform/AsciiText.h"

using namespace xercesc;

DOMElement* LTaskElement::CreateXMLElement(DOMDocument* document) const {
    if (!document)
        return nullptr;
    // Xerces reports failures of createElement, and of the setAttribute and appendChild calls
    // inside a subclass's Write, by exception; both kinds end as a null result.
    try {
        DOMElement* task = document->createElement(u"task");
        Write(document, task);
        return task;
    } catch (const DOMException&) {
        return nullptr;
    } catch (const XMLException&) {
        return nullptr;
    }
}

const DOMElement* LTaskElement::FindParameters(const DOMElement* container) {
    if (!container)
        return nullptr;
    DOMNodeList* found = container->getElementsByTagName(u"parameters");
    DOMNode* first = found ? found->item(0) : nullptr;
    return first && first->getNodeType() == DOMNode::ELEMENT_NODE ? static_cast<const DOMElement*>(first)
                                                                  : nullptr;
}

std::u16string LTaskElement::AttributeText(const DOMElement* element, const char16_t* name) {
    const XMLCh* value = element ? element->getAttribute(name) : nullptr;
    return value ? std::u16string(value) : std::u16string();
}

void ParseBoolAttribute(const DOMElement* element, const char16_t* name, bool& value) {
    if (!element)
        return;
    const XMLCh* text = element->getAttribute(name);
    if (!text || !*text)
        return;
    // Any other non-empty value, such as "yes", sets false.
    value = qv::EqualsAsciiNoCase(text, u"true") || qv::EqualsAsciiNoCase(text, u"1");
}

LRunLedger* LTaskElement::RunLedger() {
    // Only the message is set here; callers return false at once, so this becomes the failure text
    // of their Run.
    if (!m_ledger)
        m_message = kNoRunLedgerText;
    return m_ledger;
}
