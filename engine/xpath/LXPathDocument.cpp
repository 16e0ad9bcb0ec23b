/*
 * Holds a document's text and its parsed DOM, and finds nodes in it by text offset, by XPath or by
 * an address of child positions. ParseText rebuilds the DOM, and optionally a position map, from
 * the stored text. The position map and the per-parent cursors point into that tree, so they are
 * cleared before it is replaced. CheckText makes a lighter SAX pass over the same text without
 * touching the DOM. FindNode walks positions through Child, whose cursors make stepping forward
 * through siblings cheap.
 */
#include "engine/xpath/LXPathDocument.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "engine/dom/LTextViewInputSource.h"
#include "engine/dom/NodePaths.h"
#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xpath/LXPathNodeScan.h"

using namespace xercesc;

namespace {

bool IsCharacterData(const DOMNode* node) {
    const auto type = node->getNodeType();
    return type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE;
}

// Whether a child counts in a slot: elements, the first node of each run of character data
// (one text node of the data model), comments, processing instructions.
bool CountsIn(const DOMNode* node, int slot) {
    switch (slot) {
    case 0:
        return node->getNodeType() == DOMNode::ELEMENT_NODE;
    case 1: {
        if (!IsCharacterData(node))
            return false;
        // A text or CDATA node right after another one belongs to the same run and is not counted
        // again; text, CDATA, element, text counts two.
        const DOMNode* before = node->getPreviousSibling();
        return !before || !IsCharacterData(before);
    }
    case 2:
        return node->getNodeType() == DOMNode::COMMENT_NODE;
    default:
        return node->getNodeType() == DOMNode::PROCESSING_INSTRUCTION_NODE;
    }
}

int SlotOf(LXPathNodeAddress::Kind kind) {
    switch (kind) {
    case LXPathNodeAddress::Kind::Text:
        return 1;
    case LXPathNodeAddress::Kind::Comment:
        return 2;
    case LXPathNodeAddress::Kind::ProcessingInstruction:
        return 3;
    default:
        return 0;
    }
}

} // namespace

LXPathDocument::LXPathDocument() = default;

LXPathDocument::~LXPathDocument() {
    // The positions and cursors point into the document.
    for (auto& cursors : m_cursors)
        cursors.clear();
    ClearNodePositionMap(m_positions);
}

bool LXPathDocument::Parse(std::u16string text, bool withPositions) {
    SetText(std::move(text));
    return ParseText(withPositions);
}

bool LXPathDocument::ParseText(bool withPositions, const std::atomic<bool>* stop) {
    // Cleared before m_document.reset(), so nothing is left holding a node of the freed tree.
    for (auto& cursors : m_cursors)
        cursors.clear();
    ClearNodePositionMap(m_positions);
    m_document.reset();
    m_parseResults.reset();
    m_hasPositions = withPositions;
    // Positions are collected only when asked for; without them NodeAtOffset and StartTagPosition
    // find nothing.
    m_document = ParseTaggedDocument(m_text, m_parseResults, withPositions ? &m_positions : nullptr, true,
                                     false, true, true, stop);
    return IsWellFormed();
}

bool LXPathDocument::CheckText(LXPathElementIndex* index) const {
    if (m_text.empty())
        return false;
    LXercesValidateResults results;
    try {
        LGuardedSAXParser parser;
        ConfigureXPathScanParser(parser, results);
        if (index)
            index->Attach(parser, m_text);
        LTextViewInputSource source(m_text);
        parser.parse(source);
        results.GetSAXErrorHandler().Finish();
        // Well formed only when no message was recorded, general or per error.
        const bool wellFormed = results.GetCount() == 0 && results.m_generalMessage.empty();
        if (index)
            index->Finish(parser, wellFormed);
        return wellFormed;
    } catch (...) {
        // any doubt is settled by the full parse
        return false;
    }
}

bool LXPathDocument::IsWellFormed() const {
    // m_done is required as well, so a parse that did not finish counts as not well formed even
    // with no messages.
    return m_document && m_parseResults && m_parseResults->m_done && m_parseResults->GetCount() == 0 &&
           m_parseResults->m_generalMessage.empty();
}

const DOMNode* LXPathDocument::NodeAtOffset(std::int64_t offset) const {
    if (!m_document || !m_hasPositions || offset < 0)
        return nullptr;
    const DOMNode* node = FindNodeAtPosition(m_document.get(), m_text, offset, 0, 0, &m_positions);
    // A hit on the document node itself counts as no node.
    return node && node->getNodeType() != DOMNode::DOCUMENT_NODE ? node : nullptr;
}

const DOMNode* LXPathDocument::NodeAtPath(std::u16string_view path) const {
    if (!m_document)
        return nullptr;
    const std::u16string text(path);
    return FindNodeByXPath(m_document.get(), text.c_str());
}

bool LXPathDocument::StartTagPosition(const DOMNode* node, std::int32_t& line, std::int32_t& column) const {
    // An attribute takes the start tag of its owner element.
    if (node && node->getNodeType() == DOMNode::ATTRIBUTE_NODE)
        node = static_cast<const DOMAttr*>(node)->getOwnerElement();
    if (!node || !m_hasPositions)
        return false;
    auto it = m_positions.find(node);
    if (it == m_positions.end() || !it->second)
        return false;
    line = it->second->m_startLine;
    column = it->second->m_startColumn;
    return true;
}

std::u16string LXPathDocument::NodePath(const DOMNode* node, std::u16string_view attributeName,
                                        bool namespaced) const {
    std::u16string attribute(attributeName), path;
    if (!GetNodeXPath(m_document.get(), node, attribute, path, namespaced))
        return {};
    return path;
}

LElementIndexPath LXPathDocument::ElementIndexPath(const DOMNode* element) {
    LElementIndexPath path;
    // Climbs until the parent is not an element, counting only element siblings before each node,
    // starting at 1.
    for (const DOMNode* node = element; node && node->getNodeType() == DOMNode::ELEMENT_NODE;
         node = node->getParentNode()) {
        std::int32_t position = 1;
        for (const DOMNode* s = node->getPreviousSibling(); s; s = s->getPreviousSibling())
            if (s->getNodeType() == DOMNode::ELEMENT_NODE)
                ++position;
        path.push_back(position);
    }
    // Reversed so the root's index comes first: the second element child of the root gives {1, 2}.
    return LElementIndexPath(path.rbegin(), path.rend());
}

const DOMNode* LXPathDocument::Child(const DOMNode* parent, int slot, std::int32_t position) {
    if (position < 1)
        return nullptr;
    // Cursors are kept per slot, then per parent.
    Cursor& cursor = m_cursors[slot][parent];
    // A cursor only moves forward, so it restarts from the first counting child when it is empty
    // or already past the wanted position; asking for 3 after 5 rescans from 1.
    if (!cursor.m_node || cursor.m_position > position) {
        cursor = Cursor();
        for (const DOMNode* c = parent->getFirstChild(); c; c = c->getNextSibling())
            if (CountsIn(c, slot)) {
                cursor = {c, 1};
                break;
            }
        if (!cursor.m_node)
            return nullptr;
    }
    // Skips children that do not count. Running out of siblings returns null and leaves the cursor
    // on the last counting child reached.
    while (cursor.m_position < position) {
        const DOMNode* next = cursor.m_node->getNextSibling();
        while (next && !CountsIn(next, slot))
            next = next->getNextSibling();
        if (!next)
            return nullptr;
        cursor = {next, cursor.m_position + 1};
    }
    return cursor.m_node;
}

const DOMNode* LXPathDocument::FindNode(const LXPathNodeAddress& address) {
    if (!m_document)
        return nullptr;
    const DOMNode* node = m_document.get();
    if (address.m_kind == LXPathNodeAddress::Kind::Document)
        return node;
    // Each entry is a 1-based element position under the node before it.
    for (std::int32_t position : address.m_path) {
        node = Child(node, 0, position);
        if (!node)
            return nullptr;
    }
    switch (address.m_kind) {
    case LXPathNodeAddress::Kind::Element:
        return node->getNodeType() == DOMNode::ELEMENT_NODE ? node : nullptr;
    case LXPathNodeAddress::Kind::Attribute: {
        if (node->getNodeType() != DOMNode::ELEMENT_NODE)
            return nullptr;
        // An empty URI is passed as null, the DOM's form for no namespace.
        const std::u16string uri = address.m_uri;
        return static_cast<const DOMElement*>(node)->getAttributeNodeNS(uri.empty() ? nullptr : uri.c_str(),
                                                                        address.m_localName.c_str());
    }
    default:
        // Text, comment and processing-instruction addresses pick the ordinal-th child of that
        // kind under the element found.
        return Child(node, SlotOf(address.m_kind), address.m_ordinal);
    }
}
