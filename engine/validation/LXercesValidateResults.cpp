/*
 * Hands out the stored records by index, and clones the results record by record so that each copy
 * keeps its class.
 */
#include "engine/validation/LXercesValidateResults.h"

LValidateResultRef LXercesValidateResults::GetResult(std::uint32_t index) const {
    // An index past the last record yields an empty reference.
    if (index >= m_records.size())
        return {};
    return LValidateResultRef(m_records[index].get());
}

std::unique_ptr<LValidateResults> LXercesValidateResults::Clone(std::int32_t limit) const {
    std::unique_ptr<LXercesValidateResults> clone(new LXercesValidateResults(*this));
    clone->m_handsOutCopies = false;
    // Only the first CloneCount(limit) records go into the copy.
    const std::uint32_t n = CloneCount(limit);
    clone->m_records.reserve(n);
    for (std::uint32_t i = 0; i < n; ++i)
        clone->m_records.push_back(m_records[i]->Clone());
    clone->CopyLineSnippets(*this);
    return clone;
}
