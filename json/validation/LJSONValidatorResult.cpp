/*
 * Builds a record's display text from its description, adding the instance and schema pointers
 * when present.
 */
#include "json/validation/LJSONValidatorResult.h"

std::u16string LJSONValidatorResult::GetText() const {
    std::u16string text = m_description;
    if (!m_instancePointer.empty()) {
        text += u"\nPosition: ";
        text += m_instancePointer;
    }
    if (!m_schemaPointer.empty()) {
        text += u"\nAt schema position: ";
        text += m_schemaPointer;
    }
    return text;
}
