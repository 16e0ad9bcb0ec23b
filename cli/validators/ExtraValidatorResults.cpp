/*
 * Hands out a copy of the one stored record, only at index 0 while it is counted; any other index
 * gives an empty reference.
 */
#include "cli/validators/ExtraValidatorResults.h"

LValidateResultRef LMSXMLValidateResults::GetResult(std::uint32_t index) const {
    if (index >= GetCount())
        return {};
    return LValidateResultRef(std::make_unique<LValidateResult>(m_record));
}

std::uint32_t LAltovaXMLValidateResults::GetCount() const {
    return (m_hasSchemaReference || m_isSchemaFile) && !m_valid ? 1 : 0;
}

LValidateResultRef LAltovaXMLValidateResults::GetResult(std::uint32_t index) const {
    if (index >= GetCount())
        return {};
    return LValidateResultRef(std::make_unique<LValidateResult>(m_record));
}
