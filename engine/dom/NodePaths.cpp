/*
 * Translates between text positions, DOM nodes and simple location paths, using the start and end
 * places that an LNodePositionMap records for nodes. FindNodeAtPosition walks the tree depth first
 * inside a PositionSearch. Its chosen field carries the answer out of the recursion once a deeper
 * call has settled it. GetNodeXPath climbs from a node to the child of the document node,
 * prepending one step per level. FindNodeByXPath walks the other way, matching each '/'-separated
 * step among the children or attributes of the node reached so far.
 */
#include "engine/dom/NodePaths.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <string>

using namespace xercesc;

namespace {

// Null DOM strings become empty views, so the comparisons below treat a missing name as an empty
// one.
std::u16string_view Str(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// prefix:local, else the local name, else the node name.
std::u16string QualifiedName(const DOMNode* node) {
    std::u16string_view local = Str(node->getLocalName());
    std::u16string_view prefix = Str(node->getPrefix());
    if (!prefix.empty())
        return std::u16string(prefix) + u":" + std::u16string(local);
    if (!local.empty())
        return std::u16string(local);
    return std::u16string(Str(node->getNodeName()));
}

// Decimal text of n as UTF-16, used for step indexes: 12 becomes u"12".
std::u16string Decimal(int n) {
    const std::string digits = std::to_string(n);
    return std::u16string(digits.begin(), digits.end());
}

// Falls back to the node name for nodes that report no local name.
std::u16string_view LocalName(const DOMNode* node) {
    std::u16string_view local = Str(node->getLocalName());
    return local.empty() ? Str(node->getNodeName()) : local;
}

// The offset counts as not given below 0, and line as not given at 0 or less. chosen stays null
// until some level of the recursion settles the answer; after that, each enclosing call returns it
// unchanged.
struct PositionSearch {
    std::u16string_view text;
    std::int64_t offset;
    std::int32_t line;
    std::int32_t column;
    const LNodePositionMap* map;
    const DOMNode* chosen = nullptr;

    const LNodePosition* Record(const DOMNode* node) const {
        auto it = map->find(node);
        return it == map->end() ? nullptr : it->second.get();
    }

    bool StartsAfter(const LNodePosition& r) const {
        if (offset >= 0 && offset < r.m_startOffset)
            return true;
        return line > 0 && (line < r.m_startLine || (line == r.m_startLine && column < r.m_startColumn));
    }

    // True only when the position lies past the record's end by both measures, with a measure that
    // is not given counting as past. So a node ends before the position only if neither the offset
    // nor line/column places the position inside it.
    bool EndsBefore(const LNodePosition& r) const {
        const bool offsetAfter = offset < 0 || offset > r.m_endOffset;
        const bool lineAfter =
            line <= 0 || line > r.m_endLine || (line == r.m_endLine && column > r.m_endColumn);
        return offsetAfter && lineAfter;
    }

    // Where the start tag that ends at startOffset opens: the '<' not followed by '/'.
    std::int64_t StartTagOpen(std::int64_t startOffset) const {
        // Scans backward from startOffset - 1, clamped to the text. For u"<a><b x='1'>" and
        // startOffset 12 it passes over x='1' and b and stops at index 3. It skips a '<' that
        // opens an end tag such as "</a>", and gives -1 when none is found.
        std::int64_t i = std::min<std::int64_t>(startOffset, static_cast<std::int64_t>(text.size())) - 1;
        for (; i >= 0; --i) {
            if (text[static_cast<std::size_t>(i)] == u'<' &&
                (static_cast<std::size_t>(i) + 1 >= text.size() ||
                 text[static_cast<std::size_t>(i) + 1] != u'/'))
                return i;
        }
        return -1;
    }

    const DOMNode* Search(const DOMNode* node) {
        if (!node)
            return nullptr;
        // A node whose start comes after the position is handed back to its parent, which decides
        // between that node and itself.
        const LNodePosition* record = Record(node);
        if (record && StartsAfter(*record))
            return node;
        const auto type = node->getNodeType();
        if (type == DOMNode::ELEMENT_NODE || type == DOMNode::DOCUMENT_NODE) {
            // Children are tried in document order, and the first one that returns anything ends
            // the loop, since later siblings start later still.
            for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
                const DOMNode* found = Search(child);
                if (!found)
                    continue;
                // A deeper level has already chosen, so its answer is passed up.
                if (chosen)
                    return chosen;
                // found starts after the position. If the offset lies between found's '<' and the
                // end of its start tag, the position is inside that tag and found is the answer.
                // Otherwise the position lies in this node's content before found, so this node is
                // the answer.
                if (offset >= 0) {
                    if (const LNodePosition* fr = Record(found)) {
                        const std::int64_t open = StartTagOpen(fr->m_startOffset);
                        if (open >= 0 && offset >= open)
                            chosen = found;
                    }
                }
                if (!chosen)
                    chosen = node;
                return chosen;
            }
        }
        // No child reached the position, so this node is the answer only if its own record spans
        // it. A node without a record yields null here.
        if (!record || EndsBefore(*record))
            return nullptr;
        chosen = node;
        return node;
    }
};

// Elements share an index sequence only when local name and prefix both match, so a:x and b:x are
// counted apart.
bool SameStepName(const DOMNode* a, const DOMNode* b) {
    if (a->getNodeType() != DOMNode::ELEMENT_NODE || b->getNodeType() != DOMNode::ELEMENT_NODE)
        return false;
    if (LocalName(a) != LocalName(b) || Str(a->getPrefix()) != Str(b->getPrefix()))
        return false;
    // Unprefixed elements count only within the same default namespace.
    return !Str(a->getPrefix()).empty() || Str(a->getNamespaceURI()) == Str(b->getNamespaceURI());
}

} // namespace

const DOMNode* FindNodeAtPosition(const DOMNode* documentNode, std::u16string_view text, std::int64_t offset,
                                  std::int32_t line, std::int32_t column, const LNodePositionMap* map) {
    // The answer is whatever chosen holds after the walk. Search itself may return a node that
    // merely starts after the position, so its return value is not used.
    if (!documentNode || !map)
        return nullptr;
    PositionSearch search{text, offset, line, column, map};
    search.Search(documentNode);
    return search.chosen;
}

bool GetNodeXPath(const DOMDocument* document, const DOMNode* node, std::u16string& attributeName,
                  std::u16string& path, bool namespaceForm) {
    if (!document || !node)
        return false;
    path.clear();
    // An attribute node given without attributeName starts the path with its own qualified name,
    // and the walk continues from its owner element: id on the second item gives
    // ".../item[2]/@id".
    if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE && attributeName.empty()) {
        path = u"/@" + QualifiedName(node);
        node = static_cast<const DOMAttr*>(node)->getOwnerElement();
    }
    while (node) {
        std::u16string step;
        switch (node->getNodeType()) {
        case DOMNode::ELEMENT_NODE: {
            std::u16string_view local = LocalName(node);
            std::u16string_view prefix = Str(node->getPrefix());
            std::u16string_view ns = Str(node->getNamespaceURI());
            if (!prefix.empty())
                step = std::u16string(prefix) + u":" + std::u16string(local);
            else if (!ns.empty() && namespaceForm)
                step = u"*[local-name() = '" + std::u16string(local) + u"' and namespace-uri() = '" +
                       std::u16string(ns) + u"']";
            else
                step = std::u16string(local);
            // The index is one plus the number of earlier siblings with the same step name. In
            // <r><a/><b/><a/></r> the last child gives "a[2]", and the whole path is "r[1]/a[2]".
            int position = 1;
            for (const DOMNode* s = node->getPreviousSibling(); s; s = s->getPreviousSibling())
                if (SameStepName(s, node))
                    ++position;
            step += u"[" + Decimal(position) + u"]";
            break;
        }
        case DOMNode::TEXT_NODE:
            step = u"text()";
            break;
        case DOMNode::COMMENT_NODE:
            step = u"comment()";
            break;
        case DOMNode::PROCESSING_INSTRUCTION_NODE:
            step = u"processing-instruction()";
            break;
        // Other node types contribute an empty step.
        default:
            break;
        }
        path = step + path;
        const DOMNode* parent = node->getParentNode();
        // The loop stops below the document node without adding a leading '/', so paths come out
        // relative, in the form FindNodeByXPath reads from the document node.
        if (!parent || parent->getNodeType() == DOMNode::DOCUMENT_NODE)
            break;
        path = u"/" + path;
        node = parent;
    }
    // A non-empty attributeName is appended last, after all element steps.
    if (!attributeName.empty())
        path += u"/@" + attributeName;
    return true;
}

DOMNode* FindNodeByXPath(DOMNode* start, const char16_t* path) {
    if (!start || !path)
        return nullptr;
    DOMNode* current = start;
    std::u16string_view rest(path);
    while (!rest.empty()) {
        // Empty steps from a leading, trailing or doubled '/' are skipped, so "/root[1]//item"
        // walks root and then item.
        const std::size_t slash = rest.find(u'/');
        std::u16string_view step = rest.substr(0, slash);
        rest = slash == std::u16string_view::npos ? std::u16string_view() : rest.substr(slash + 1);
        if (step.empty())
            continue;
        // A step without brackets means index 1; "item[3]" gives index 3 and the name "item".
        long index = 1;
        const std::size_t open = step.back() == u']' ? step.rfind(u'[') : std::u16string_view::npos;
        if (open != std::u16string_view::npos) {
            std::u16string_view digits = step.substr(open + 1, step.size() - open - 2);
            // A malformed index stops the walk at the node reached so far: "item[]", "item[x]" and
            // "item[0]" all return current.
            if (digits.empty())
                return current;
            index = 0;
            for (char16_t c : digits) {
                if (c < u'0' || c > u'9') {
                    index = -1;
                    break;
                }
                index = index * 10 + (c - u'0');
                // Parsing stops once the value passes 10^9, which keeps index from overflowing on
                // long runs of digits.
                if (index > 1000000000)
                    break;
            }
            if (index < 1)
                return current;
            step = step.substr(0, open);
        }
        // A leading '@' selects among current's attributes instead of its children, counting only
        // attributes with the same qualified name.
        const bool attribute = !step.empty() && step.front() == u'@';
        if (attribute)
            step.remove_prefix(1);
        DOMNode* match = nullptr;
        long seen = 0;
        if (attribute) {
            DOMNamedNodeMap* attributes = current->getAttributes();
            const XMLSize_t n = attributes ? attributes->getLength() : 0;
            for (XMLSize_t i = 0; i < n && !match; ++i) {
                DOMNode* a = attributes->item(i);
                if (QualifiedName(a) == step && ++seen == index)
                    match = a;
            }
        } else {
            // Children match by QualifiedName, so a step must spell the prefix the document uses.
            // When the walk starts from the document node, the first step matches the root
            // element.
            for (DOMNode* c = current->getFirstChild(); c && !match; c = c->getNextSibling()) {
                if (c->getNodeType() != DOMNode::ELEMENT_NODE && c->getNodeType() != DOMNode::ATTRIBUTE_NODE)
                    continue;
                if (QualifiedName(c) == step && ++seen == index)
                    match = c;
            }
        }
        // A step that matches nothing, or asks for a higher index than there are matches, yields
        // null rather than the partial node.
        if (!match)
            return nullptr;
        current = match;
    }
    return current;
}
