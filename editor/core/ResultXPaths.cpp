/*
 * Walks a check's records, finds the element at each record's line and column in the parsed
 * document, and stores that element's location path in the record.
 */
#include "editor/core/ResultXPaths.h"

#include <string>

#include "engine/dom/NodePaths.h"
#include "engine/results/LValidateResults.h"

void AddResultXPaths(LValidateResults& results, const xercesc::DOMDocument* document,
                     std::u16string_view text, const LNodePositionMap* positions) {
    // Nothing is done without a document, for empty results, or for results that hand out copies
    // of their records.
    if (!document || results.GetCount() == 0 || results.HandsOutCopies())
        return;
    for (const auto& record : results.GetRecords()) {
        const xercesc::DOMNode* node =
            FindNodeAtPosition(document, text, -1, static_cast<std::int32_t>(record->m_line),
                               static_cast<std::int32_t>(record->m_column), positions);
        // A text or other non-element node at the place gives no path, so the record keeps the
        // path it had.
        if (!node || node->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
            continue;
        std::u16string attribute;
        std::u16string path;
        if (GetNodeXPath(document, node, attribute, path, false))
            record->m_xpath = path;
    }
}
