// A document text parsed for XPath: its DOM as the XPath data model sees it (entity references
// expanded), optionally the element positions, and the ways between DOM nodes, text positions,
// location paths and the element-index paths that the Java side names nodes by.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dom/LNodePosition.h"
#include "engine/validation/LXercesValidateResults.h"

// 1-based positions among element children, from the document node down.
using LElementIndexPath = std::vector<std::int32_t>;

// What a node of the Java side's result is, and where: the element-index path of the node (an
// element) or of its parent (the others).
struct LXPathNodeAddress {
    enum class Kind { Element, Attribute, Text, Comment, ProcessingInstruction, Document };
    Kind m_kind = Kind::Element;
    LElementIndexPath m_path;
    std::int32_t m_ordinal = 0; // texts, comments, instructions: position among the parent's of that kind
    std::u16string m_uri;       // attributes: namespace URI
    std::u16string m_localName; // attributes: local name
};

class LXPathElementIndex;

class LXPathDocument {
public:
    LXPathDocument();
    ~LXPathDocument();
    LXPathDocument(const LXPathDocument&) = delete;
    LXPathDocument& operator=(const LXPathDocument&) = delete;

    // Takes the text over (the Java side reads the same code units) and parses it.
    // withPositions: record every element's start and end (needed to find a node at a caret
    // and a node's start tag). False when it is not well-formed: GetParseResults says why.
    bool Parse(std::u16string text, bool withPositions);
    // The same in two steps, so that the parse can run beside other work on the text.
    void SetText(std::u16string text) { m_text = std::move(text); }
    // stop: turning it true ends the parse unfinished (then not well-formed, and no document).
    bool ParseText(bool withPositions, const std::atomic<bool>* stop = nullptr);
    // Whether the text is well-formed by the same parser and limits, without building a DOM;
    // the parse results are left as they were. index (if given) records where the elements are.
    bool CheckText(LXPathElementIndex* index = nullptr) const;

    bool IsWellFormed() const;
    const std::u16string& GetText() const { return m_text; }
    const xercesc::DOMDocument* GetDocument() const { return m_document.get(); }
    // The parse's records (not well-formed: its errors); null before a parse or for an empty text.
    LXercesValidateResults* GetParseResults() const { return m_parseResults.get(); }
    std::unique_ptr<LXercesValidateResults> TakeParseResults() { return std::move(m_parseResults); }

    // The innermost element around a caret given in UTF-16 code units (needs positions); null
    // when the caret is before the root element or there is no document.
    const xercesc::DOMNode* NodeAtOffset(std::int64_t offset) const;
    // A simple location path (root[1]/item[2]/@id) from the document node; null when not found.
    const xercesc::DOMNode* NodeAtPath(std::u16string_view path) const;
    // Line and column of an element's start tag (an attribute: its owner's); false without a record.
    bool StartTagPosition(const xercesc::DOMNode* node, std::int32_t& line, std::int32_t& column) const;
    // The location path of a node, by GetNodeXPath; namespaced: name tests that carry the
    // namespace URI. attributeName adds an attribute step.
    std::u16string NodePath(const xercesc::DOMNode* node, std::u16string_view attributeName,
                            bool namespaced) const;

    // An element's element-index path (empty for the document node).
    static LElementIndexPath ElementIndexPath(const xercesc::DOMNode* element);
    // The node a Java-side answer names; null when the DOM has no such node. Answers in document
    // order are found in one pass over each parent's children.
    const xercesc::DOMNode* FindNode(const LXPathNodeAddress& address);

private:
    const xercesc::DOMNode* Child(const xercesc::DOMNode* parent, int slot, std::int32_t position);

    std::u16string m_text;
    LDOMDocumentPtr m_document;
    LNodePositionMap m_positions;
    bool m_hasPositions = false;
    std::unique_ptr<LXercesValidateResults> m_parseResults;
    // The last child found per parent and kind (element, text run, comment, instruction).
    struct Cursor {
        const xercesc::DOMNode* m_node = nullptr;
        std::int32_t m_position = 0;
    };
    std::unordered_map<const xercesc::DOMNode*, Cursor> m_cursors[4];
};
