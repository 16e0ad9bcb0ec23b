/*
 * Formats a message's text for display and copies a record.
 */
#include "engine/results/LValidateResult.h"

std::u16string LValidateResult::GetText() const {
    std::u16string text = m_description;
    // An XPath replaces both JSON positions: description "Bad", XPath "/a" and file "b.xsd" give
    // "Bad\nXPath: /a\nIn file: b.xsd".
    if (!m_xpath.empty()) {
        text += u"\nXPath: ";
        text += m_xpath;
    } else {
        if (!m_instancePointer.empty()) {
            text += u"\nPosition: ";
            text += m_instancePointer;
        }
        if (!m_schemaPointer.empty()) {
            text += u"\nAt schema position: ";
            text += m_schemaPointer;
        }
    }
    if (!m_file.empty()) {
        text += u"\nIn file: ";
        text += m_file;
    }
    return text;
}

std::unique_ptr<LValidateResult> LValidateResult::Clone() const {
    return std::make_unique<LValidateResult>(*this);
}
