// The caret scans: where a position stands in an XML or JSON text, found by walking back from it
// over the component's styles in slices of a few milliseconds, so that an idle handler can run
// one slice per cycle and a large document never holds up typing. A context remembers where its
// scan stopped; the next call goes on from there while the target and the document's change
// counter stay the same, and starts over otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "editor/core/LStyledText.h"
#include "editor/core/LXMLCaretContext.h"
#include "json/schemamodel/LJSONCaretContext.h"

class LJSONNode;

// The slice an idle cycle gives a scan.
constexpr int kCaretScanSliceMilliseconds = 20;

// Styles of the component's XML lexer that the scans read.
enum LXMLScanStyle : unsigned char {
    kXMLStyleTag = 1,
    kXMLStyleAttribute = 3,
    kXMLStyleDoubleString = 6,
    kXMLStyleSingleString = 7,
    kXMLStyleOther = 8,
    kXMLStyleTagEnd = 11,
};

// The styles of a tag's name and markup, not of its attributes and values.
inline bool IsXMLTagStyle(int style) {
    return style == kXMLStyleTag || style == kXMLStyleTagEnd;
}

// The schema lookup for a context's innermost open start tag: fills its schema facts and
// returns whether any were found. Empty: no lookup.
using LXMLSchemaLookup = std::function<bool(LXMLCaretContext& context)>;

// One slice (sliceMilliseconds long) of the scan towards target (component bytes), restarting
// when target or changeCount differ from the context's; then, while the innermost open element
// has no schema facts yet, the lookup.
void ScanXMLToCaret(LXMLCaretContext& context, std::int32_t target, int sliceMilliseconds,
                    LStyledTextSource& text, std::uint64_t changeCount, const LMillisecondClock& clock,
                    const LXMLSchemaLookup& lookup);

// One slice of kCaretScanSliceMilliseconds of the JSON scan (styles of editor/core/LJSONLexer)
// towards target; once complete, the schema candidates are collected from schemaDocument (the
// associated schema's node tree; null: none).
void ScanJSONToCaret(LJSONCaretContext& context, std::int32_t target, bool keepSingleDefinitions,
                     LStyledTextSource& text, std::uint64_t changeCount, const LMillisecondClock& clock,
                     const LJSONNode* schemaDocument);

// The schema definitions that apply at the context's path, from a schema node (the top value of
// the schema document); null: only marks them collected. Unless keepSingleDefinitions, a
// candidate of one schema node becomes that node's property definitions.
void CollectJSONSchemaCandidates(const LJSONNode* schemaNode, LJSONCaretContext& context,
                                 bool keepSingleDefinitions);

// Status field 0 after a complete XML scan: the open start tags from the outermost to the
// innermost, each as its tag characters ('>' added when missing) and a blank.
std::u16string FormatXMLParentPath(const LXMLCaretContext& context);
// The same for JSON: each level as its bracket, a blank and the member name, outermost first,
// separated by " / ", trailing blanks and slashes removed.
std::u16string FormatJSONParentPath(const LJSONCaretContext& context);
// The progress text of a scan still running, when it is due: after 750 ms, while less than half
// is done or after 1000 ms. False: leave the status field alone.
bool CaretScanProgressText(std::int32_t target, std::int32_t scanPosition, std::uint32_t startTick,
                           std::uint32_t now, std::u16string& text);
