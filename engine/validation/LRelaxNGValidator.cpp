/*
 * Answers every item with results holding its path and a message that RelaxNG validation is
 * unavailable.
 */
#include "engine/validation/LRelaxNGValidator.h"

std::unique_ptr<LValidateResults> LRelaxNGValidator::Validate(LValidateItem& item) {
    auto results = std::make_unique<LValidateResults>();
    results->m_path = item.m_path;
    results->m_generalMessage = u"RelaxNG validation is not available in this program";
    return results;
}
