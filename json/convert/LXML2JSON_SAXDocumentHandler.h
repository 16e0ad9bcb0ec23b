// The content handler of the XML to JSON conversion. Each open element is a node that collects
// its attributes, its character data and its children; a finished element's children's JSON
// text is kept in pieces that its parent's text takes over without copying (a deep document
// costs its output, not its output once per level). Siblings of one name become one array (in a
// row as they come; apart when their parent ends, as a JSON reader keeps one member of a name),
// character data is typed (boolean, null, number or string), and the output is indented with
// tabs. The whole JSON text is written to the output when the root element ends.
// Given a memory manager, the nodes and their texts count against its budget with the parser's
// memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "engine/validation/LBudgetAllocator.h"
#include "json/convert/LXML2JSONOptions.h"
#include "json/convert/LXML2JSONPieces.h"

class LMemChunkBuffer;
class LXML2JSONNode;

using LXML2JSONText = LXML2JSONPieces::Text;
struct LXML2JSONNodeDelete {
    void operator()(LXML2JSONNode* node) const noexcept;
};
using LXML2JSONNodePtr = std::unique_ptr<LXML2JSONNode, LXML2JSONNodeDelete>;

// Node kinds.
constexpr std::int32_t kXML2JSONElement = 0; // an element or an attribute
constexpr std::int32_t kXML2JSONString = 1;
constexpr std::int32_t kXML2JSONBoolean = 2;
constexpr std::int32_t kXML2JSONNull = 3;
constexpr std::int32_t kXML2JSONNumber = 4;
// The attributes of an element before its last one, as their texts one after the other: a
// wide element costs the text of its attributes, not a node each.
constexpr std::int32_t kXML2JSONAttributeRun = 6;

// One element, attribute or value during the conversion.
class LXML2JSONNode {
public:
    explicit LXML2JSONNode(LBudgetMemoryManager* memory)
        : m_name(LBudgetAllocator<char16_t>(memory)), m_text(LBudgetAllocator<char16_t>(memory)),
          m_childText(memory), m_itemsText(memory), m_runEnds(LBudgetAllocator<std::size_t>(memory)),
          m_children(LBudgetAllocator<LXML2JSONNodePtr>(memory)), m_memory(memory) {}

    std::int32_t m_kind = 5;  // replaced by every creator
    LXML2JSONText m_name;     // empty for values
    bool m_arrayItem = false; // a member of an array: its text carries no name
    bool m_nameDiffersFromPrevious = true;
    bool m_isObject = false;     // has attributes or child elements
    bool m_hasValue = false;     // character data (or an attribute's value) was added
    LXML2JSONText m_text;        // of a value the escaped or typed value; of an attribute run its members
    LXML2JSONPieces m_childText; // of an ended object: its children's text, taken when it is written
    LXML2JSONPieces m_itemsText; // of an array's first item: its text and its followers'
    std::vector<std::size_t, LBudgetAllocator<std::size_t>> m_runEnds; // of an attribute run: where
                                                                       // each attribute's text ends
    std::vector<LXML2JSONNodePtr, LBudgetAllocator<LXML2JSONNodePtr>> m_children;
    LXML2JSONNode* m_previousItem = nullptr; // the head of the array this node joins
    LXML2JSONNode* m_nextItem = nullptr;     // the array follower open now
    LBudgetMemoryManager* m_memory;          // where the node itself was allocated
};

class LXML2JSON_SAXDocumentHandler : public XERCES_CPP_NAMESPACE::DefaultHandler {
public:
    // None is owned; the memory manager (or none: the plain heap) outlives the handler.
    LXML2JSON_SAXDocumentHandler(LMemChunkBuffer* output, const LXML2JSONOptions* options,
                                 LBudgetMemoryManager* memory = nullptr);
    ~LXML2JSON_SAXDocumentHandler() override;

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void startElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname,
                      const XERCES_CPP_NAMESPACE::Attributes& attrs) override;
    void endElement(const XMLCh* const uri, const XMLCh* const localname, const XMLCh* const qname) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& exc) override;
    // Answers every external entity with an empty one: nothing outside the document is read.
    XERCES_CPP_NAMESPACE::InputSource* resolveEntity(const XMLCh* const publicId,
                                                     const XMLCh* const systemId) override;

    void AddValue(LXML2JSONNode& target, std::u16string_view text, bool attribute, bool asString,
                  bool preserve);
    // Appends the node's text as a member (or, once it is an array's, an item) at its depth. Each
    // node is written once: an object's children's text moves into out.
    void WriteNode(LXML2JSONNode& node, std::int32_t depth, LXML2JSONPieces& out);
    // Writes an ended object's children (at depth + 1) into its m_childText.
    void WriteChildren(LXML2JSONNode& parent, std::int32_t depth);
    // WriteChildren when two members would have one name: each name once, its values an array.
    // False (nothing written) when every name is the only one of its kind.
    bool WriteGroupedChildren(LXML2JSONNode& parent, std::int32_t depth);

private:
    struct Open {
        LXML2JSONNode* node;
        LXML2JSONNodePtr owned; // the root and array followers
        LXML2JSONText pending;  // character data not yet typed
    };
    LXML2JSONNodePtr NewNode(std::int32_t kind);
    LXML2JSONText NewText() const { return LXML2JSONText(LBudgetAllocator<char16_t>(m_memory)); }
    // Types the character data gathered since the last child (or the start) of the top element.
    void FlushText();

    std::int32_t m_depth = 0;
    LMemChunkBuffer* m_output;
    const LXML2JSONOptions* m_options;
    LBudgetMemoryManager* m_memory;
    std::vector<Open, LBudgetAllocator<Open>> m_stack;
};

// Whether the text is a number in the JSON grammar.
bool IsJSONNumberText(std::u16string_view text);
