// XML entry helpers while typing: where the caret stands in a tag, and what a typed character
// brings (the closing quote and the attribute's values, the lists of element and attribute
// names, the end tag of a start tag just closed with the element's values). Decided here over
// the editor's operations; the text view carries them out. No wx.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "editor/core/CaretScan.h"
#include "editor/core/LEditorOperations.h"
#include "editor/core/LXMLCaretContext.h"
#include "editor/core/SchemaEntryLookup.h"
#include "grid/core/LGridDocumentController.h"

// Lengths and positions are the component's (bytes), as its lists count entered characters.
struct LTagAtCaret {
    std::int32_t m_start = -1;       // the tag's '<'
    std::u16string m_name;           // without '<', '/' and anything from '>' on
    int m_typedNameLength = -1;      // name characters before the position; -1: not at the name
    std::u16string m_attribute;      // the attribute name at the position, if any
    int m_typedAttributeLength = -1; // its characters before the position; -1: no attribute
    bool m_endTag = false;
};

// The tag that position (the selection end when below 1) stands in, read from the styles of its
// line; false when it stands in no tag.
bool GetTagAtCaret(LEditorOperations& editor, std::int32_t position, LTagAtCaret& tag);

// The attribute whose value the caret stands in (or right after its '='), and the character two
// before the caret (before the one just typed); false when the caret is at no attribute.
bool GetAttributeAtCaret(LEditorOperations& editor, std::u16string& name, char& characterBefore);

// The schema facts of the context's innermost open start tag (its element info, allowed
// children and attributes, compositor in the content index, schema location in the text); the
// open tags' xmlns attributes fill its prefix map. False when the schema says nothing.
bool LookupSchemaFacts(const LSchemaSource& source, LXMLCaretContext& context);

// The names the schema allows in the first of a grid's elements (innermost first): its child
// elements, or (attributes) its attributes. False when the schema has no facts for it.
bool LookupGridSchemaNames(const LSchemaSource& source, const std::vector<LGridXMLElementTag>& elements,
                           bool attributes, std::vector<std::u16string>& names);

// The names joined with '~' in an order without regard to case (names that differ only in case
// once); empty for none.
std::string JoinNamesIgnoringCase(const std::vector<std::u16string>& names);

// The XML completion of one text view.
class LXMLCompletion {
public:
    // changeCount: the document's change counter now; lookup: the document's schema lookup.
    LXMLCompletion(LEditorOperations& editor, std::uint64_t changeCount, LMillisecondClock clock,
                   LXMLSchemaLookup lookup);

    // The XML steps for the character c (a code point) just typed, caret after it (selection
    // empty).
    void OnCharAdded(int c, std::int32_t caret);

    // The lists themselves: the elements the schema allows at the place of the tag that starts
    // at tagStart, and the attributes of the tag's element. entered: characters already typed
    // (negative: none).
    void ShowElementCompletion(std::int32_t tagStart, int entered);
    void ShowAttributeCompletion(std::int32_t position, const std::u16string& tagName, int entered);

    // A context scanned towards position whose innermost open element (the start tag that holds
    // position included) has schema facts; tagName (empty: none) names that tag when the scan
    // cannot count it (a start tag still being typed). Null when the schema says nothing.
    const LXMLCaretContext* SchemaFactsAt(std::int32_t position, const std::u16string& tagName);

    // The slice a completion gives its scan.
    static constexpr int kScanSliceMilliseconds = 50;

private:
    LEditorOperations& m_editor;
    std::uint64_t m_changeCount;
    LMillisecondClock m_clock;
    LXMLSchemaLookup m_lookup;
    LXMLCaretContext m_context;
};

// The call tip of an element's schema facts (empty until they were found): namespace and name,
// type, documentation, enumeration, patterns.
std::u16string FormatElementCallTip(const LXMLCaretContext& context);
