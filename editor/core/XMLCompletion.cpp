/*
 * Drives schema-based auto-completion in the XML editor. OnCharAdded reads the tag and attribute
 * at the caret from the lexer's styles and characters. It then asks SchemaFactsAt, which rescans
 * the open start tags back from the caret and runs the lookup, for the allowed children,
 * attributes or values. These are shown as one '~'-separated list sorted ignoring case.
 * LookupSchemaFacts converts the scan's tags into LSchemaLookup form and moves the found facts
 * back into the context; LookupGridSchemaNames does the same for the grid's tags.
 */
#include "editor/core/XMLCompletion.h"

#include <algorithm>
#include <set>

#include "editor/core/SchemaEntryLookup.h"
#include "platform/CaseFold.h"
#include "platform/Utf.h"

namespace {

// Names and attribute names are read through this many bytes; longer ones are cut.
constexpr int kMaxNameBytes = 510;

// Empty names are skipped, so no empty entry or doubled '~' appears; for example, {a, "", b} gives
// "a~b". Each name is converted with qv::U8.
std::string Join(const std::vector<std::u16string>& names) {
    std::string list;
    for (const std::u16string& name : names) {
        if (name.empty())
            continue;
        if (!list.empty())
            list += '~';
        list += qv::U8(name);
    }
    return list;
}

// Compares character by character after qv::LowerCase, so names that differ only in case count as
// equal.
struct LessIgnoringCase {
    bool operator()(const std::u16string& a, const std::u16string& b) const {
        return std::lexicographical_compare(
            a.begin(), a.end(), b.begin(), b.end(),
            [](char16_t x, char16_t y) { return qv::LowerCase(x) < qv::LowerCase(y); });
    }
};

} // namespace

std::string JoinNamesIgnoringCase(const std::vector<std::u16string>& names) {
    // The set both sorts and drops duplicates: of "Item" and "item", only the one inserted first
    // stays.
    const std::set<std::u16string, LessIgnoringCase> sorted(names.begin(), names.end());
    return Join(std::vector<std::u16string>(sorted.begin(), sorted.end()));
}

// Fills tag for position, or for the selection end when position is below 1, by walking lexer
// styles backwards within one line. Returns false when the position lies in no open tag; tag is
// then reset.
bool GetTagAtCaret(LEditorOperations& editor, std::int32_t position, LTagAtCaret& tag) {
    tag = LTagAtCaret();
    const int p = position < 1 ? editor.GetSelectionEnd() : position;
    const int length = editor.GetLength();
    if (p < 1 || p > length)
        return false;
    // Takes the line of the character before p, so a position just past a line break still scans
    // the line that character is on.
    const int lineStart = editor.PositionFromLine(editor.LineFromPosition(p - 1));

    // An attribute name at the position: read it whole, then go on from its start.
    int walkFrom = p;
    // The p < length test keeps GetStyleAt(p) inside the text. The position may sit inside an
    // attribute name or right after its last character.
    const bool atAttribute = p < length && editor.GetStyleAt(p) == kXMLStyleAttribute;
    if (atAttribute || editor.GetStyleAt(p - 1) == kXMLStyleAttribute) {
        int start = atAttribute ? p : p - 1;
        // The start is found by walking back to the line start; the forward read below then takes
        // the whole name, including characters after p.
        while (start > lineStart && editor.GetStyleAt(start - 1) == kXMLStyleAttribute)
            --start;
        std::string name;
        for (int i = start; i < length && static_cast<int>(name.size()) < kMaxNameBytes &&
                            editor.GetStyleAt(i) == kXMLStyleAttribute;
             ++i)
            name += static_cast<char>(editor.GetCharAt(i));
        tag.m_attribute = qv::U16(name);
        // How much of the attribute name lies before p. For example, a name starting at 10 with p
        // at 13 gives 3, which completion passes as the typed length.
        tag.m_typedAttributeLength = std::max(0, p - start);
        walkFrom = start;
    }

    // Back over attributes, values and blanks to the tag's name; a closed tag or the line start
    // first means the position is in no tag.
    int stop = -1;
    // Blanks, values and attributes are skipped. The nearest tag-styled character decides: a '>'
    // means the tag there is already closed.
    for (int i = walkFrom - 1; i >= lineStart; --i) {
        if (!IsXMLTagStyle(editor.GetStyleAt(i)))
            continue;
        if (editor.GetCharAt(i) == '>')
            return false;
        stop = i;
        break;
    }
    if (stop < 0)
        return false;
    int lt = stop;
    // Walks back to the '<' while characters keep a tag style. Leaving the line or meeting another
    // style first means there is no start tag here.
    while (lt >= lineStart && IsXMLTagStyle(editor.GetStyleAt(lt)) && editor.GetCharAt(lt) != '<')
        --lt;
    if (lt < lineStart || editor.GetCharAt(lt) != '<' || !IsXMLTagStyle(editor.GetStyleAt(lt)))
        return false;
    tag.m_start = lt;
    int nameStart = lt + 1;
    // A '/' right after '<' marks an end tag, and the name then starts one character further.
    if (nameStart < length && editor.GetCharAt(nameStart) == '/' &&
        IsXMLTagStyle(editor.GetStyleAt(nameStart))) {
        tag.m_endTag = true;
        ++nameStart;
    }
    std::string name;
    // The name ends at whitespace, '>', '/', any character not styled as a tag, or kMaxNameBytes
    // bytes; the collected bytes are converted with qv::U16.
    for (int i = nameStart; i < length && static_cast<int>(name.size()) < kMaxNameBytes; ++i) {
        const int c = editor.GetCharAt(i);
        if (editor.GetStyleAt(i) != kXMLStyleTag || c == '>' || c == '/' || c == ' ' || c == '\t' ||
            c == '\r' || c == '\n')
            break;
        name += static_cast<char>(c);
    }
    // The typed length is set only when the nearest tag character is right before p, so the caret
    // still ends the name. For example, '<' at 5 and p at 9 give nameStart 6 and 3 typed
    // characters.
    tag.m_name = qv::U16(name);
    // The position right after the last name character typed so far.
    if (stop >= p - 1 && p >= nameStart)
        tag.m_typedNameLength = p - nameStart;
    return true;
}

// Walks back from the caret over double-string and other-styled characters to the nearest
// attribute-name character on the caret's line; any other style first gives false. characterBefore
// is the character two before the caret, which OnCharAdded checks for '=' after a typed quote.
bool GetAttributeAtCaret(LEditorOperations& editor, std::u16string& name, char& characterBefore) {
    const std::int32_t caret = editor.GetCurrentPosition();
    if (caret <= 0)
        return false;
    const std::int32_t lineStart = editor.PositionFromLine(editor.LineFromPosition(caret));
    characterBefore = caret >= 2 ? editor.GetCharAt(caret - 2) : 0;
    std::int32_t nameEnd = -1;
    for (std::int32_t p = caret - 1; p >= lineStart; --p) {
        const int style = editor.GetStyleAt(p);
        if (style == kXMLStyleAttribute) {
            nameEnd = p + 1;
            break;
        }
        if (style != kXMLStyleDoubleString && style != kXMLStyleOther)
            return false;
    }
    if (nameEnd < 0)
        return false;
    std::int32_t nameStart = nameEnd - 1;
    // Extends the name backwards while it is shorter than kMaxNameBytes, so a longer name keeps
    // its last characters.
    while (nameStart > lineStart && nameEnd - nameStart < kMaxNameBytes &&
           editor.GetStyleAt(nameStart - 1) == kXMLStyleAttribute)
        --nameStart;
    std::string bytes;
    for (std::int32_t p = nameStart; p < nameEnd; ++p)
        bytes += editor.GetCharAt(p);
    name = qv::U16(bytes);
    return true;
}

// Holds a reference to editor, so the editor must outlive this object. The clock and lookup are
// passed to every caret scan.
LXMLCompletion::LXMLCompletion(LEditorOperations& editor, std::uint64_t changeCount, LMillisecondClock clock,
                               LXMLSchemaLookup lookup)
    : m_editor(editor), m_changeCount(changeCount), m_clock(std::move(clock)), m_lookup(std::move(lookup)) {}

// Rescans from scratch on each call: the context is reset, then ScanXMLToCaret fills the open
// start tags and the schema facts. Returns the context only when facts were found, and the pointer
// is overwritten by the next call.
const LXMLCaretContext* LXMLCompletion::SchemaFactsAt(std::int32_t position, const std::u16string& tagName) {
    m_context.Reset();
    ScanXMLToCaret(m_context, position, kScanSliceMilliseconds, m_editor, m_changeCount, m_clock, m_lookup);
    // A start tag still being typed may be too short for the scan to count: it is the innermost.
    if (!tagName.empty() &&
        (m_context.m_openStartTags.empty() || qv::U16(m_context.m_openStartTags.front().Name()) != tagName)) {
        // The made-up tag keeps "<name" reversed in m_reversedChars, as the scanned tags do. The
        // lookup is then rerun because the innermost element has changed.
        LXMLCaretTag tag;
        const std::string text = "<" + qv::U8(tagName);
        tag.m_reversedChars.assign(text.rbegin(), text.rend());
        tag.m_sequence = -1;
        m_context.m_openStartTags.insert(m_context.m_openStartTags.begin(), std::move(tag));
        // An empty lookup function gives no facts.
        m_context.m_schemaInfoFound = m_lookup && m_lookup(m_context);
    }
    return m_context.m_schemaInfoFound ? &m_context : nullptr;
}

void LXMLCompletion::ShowElementCompletion(std::int32_t tagStart, int entered) {
    // Scanning at the tag's '<' makes the enclosing element the innermost, so its allowed children
    // are listed. A negative entered is clamped to 0.
    const LXMLCaretContext* facts = SchemaFactsAt(tagStart, u"");
    if (!facts || facts->m_allowedChildren.empty())
        return;
    std::vector<std::u16string> names;
    for (const LSchemaElementInfo& child : facts->m_allowedChildren)
        names.push_back(child.m_name);
    m_editor.ShowAutoCompletion(JoinNamesIgnoringCase(names), ">", std::max(entered, 0));
}

void LXMLCompletion::ShowAttributeCompletion(std::int32_t position, const std::u16string& tagName,
                                             int entered) {
    // Passing tagName makes the tag being typed the innermost element even when the scan did not
    // count it.
    const LXMLCaretContext* facts = SchemaFactsAt(position, tagName);
    if (!facts || facts->m_allowedAttributes.empty())
        return;
    std::vector<std::u16string> names;
    for (const LSchemaAttributeInfo& attribute : facts->m_allowedAttributes)
        names.push_back(attribute.m_name);
    m_editor.ShowAutoCompletion(JoinNamesIgnoringCase(names), "", std::max(entered, 0));
}

void LXMLCompletion::OnCharAdded(int c, std::int32_t caret) {
    if (caret < 1)
        return;
    // The styles around the typed character must be current.
    m_editor.Colourise(caret - 1, std::min(caret + 1, m_editor.GetLength()));
    // The caret is the position after the typed character c.
    LTagAtCaret tag;
    if (GetTagAtCaret(m_editor, caret, tag)) {
        // A quote typed right after '=' gets its closing quote inserted. If that attribute's type
        // has an enumeration, its values are offered.
        if (c == '"') {
            std::u16string attribute;
            char before = 0;
            if (GetAttributeAtCaret(m_editor, attribute, before) && before == '=') {
                m_editor.InsertText(caret, "\"");
                if (const LXMLCaretContext* facts = SchemaFactsAt(caret, tag.m_name))
                    for (const LSchemaAttributeInfo& allowed : facts->m_allowedAttributes)
                        if (allowed.m_name == attribute && !allowed.m_typeEnumeration.empty())
                            m_editor.ShowAutoCompletion(Join(allowed.m_typeEnumeration), "", 0);
            }
        }
        // A character in an attribute name, or a blank typed inside a start tag, opens attribute
        // completion. Otherwise element completion is shown while the caret still ends the name,
        // or right after '<' or '/' when no name follows yet.
        const int typedStyle = m_editor.GetStyleAt(caret - 1);
        if (!tag.m_endTag && (typedStyle == kXMLStyleAttribute || (c == ' ' && typedStyle == kXMLStyleOther)))
            ShowAttributeCompletion(caret, tag.m_name, tag.m_typedAttributeLength);
        else if (c != '<' && c != '/') {
            // The name is read to the end of its styled run, so a caret inside a name gives a
            // typed length shorter than the name, and no list appears.
            if (tag.m_typedNameLength > 0 &&
                static_cast<int>(qv::U8(tag.m_name).size()) == tag.m_typedNameLength)
                ShowElementCompletion(tag.m_start, tag.m_typedNameLength);
        } else if (tag.m_name.empty())
            ShowElementCompletion(tag.m_start, 0);
        return;
    }
    // A typed '>' leaves the caret outside the tag, so the tag is read from the position before
    // it, which is still inside.
    if (c != '>' || !GetTagAtCaret(m_editor, caret - 1, tag))
        return;
    // A '/' before the '>' closes an empty element; end tags and nameless tags need no closing tag
    // either.
    const bool emptyElement = caret >= 2 && m_editor.GetCharAt(caret - 2) == '/';
    if (tag.m_endTag || emptyElement || tag.m_name.empty())
        return;
    // Inserts the matching end tag at the caret. If the element's type has an enumeration, its
    // values are offered as content.
    m_editor.InsertText(caret, "</" + qv::U8(tag.m_name) + ">");
    const LXMLCaretContext* facts = SchemaFactsAt(caret, tag.m_name);
    if (facts && !facts->m_elementInfo.m_enumeration.empty())
        m_editor.ShowAutoCompletion(Join(facts->m_elementInfo.m_enumeration), "", 0);
}

std::u16string FormatElementCallTip(const LXMLCaretContext& context) {
    // Empty when the context holds no schema facts.
    return context.m_schemaInfoFound ? FormatElementCallTip(context.m_elementInfo) : std::u16string();
}

// Takes the grid's element tags in the order given as the open elements, and returns the innermost
// element's attribute names or its allowed child names. Returns false, with names empty, when
// nothing was found.
bool LookupGridSchemaNames(const LSchemaSource& source, const std::vector<LGridXMLElementTag>& elements,
                           bool attributes, std::vector<std::u16string>& names) {
    names.clear();
    LSchemaLookup lookup;
    for (const LGridXMLElementTag& element : elements)
        lookup.m_openElements.push_back({element.name, element.attributes});
    if (!LookupSchemaFacts(source, lookup))
        return false;
    if (attributes) {
        for (const LSchemaAttributeInfo& attribute : lookup.m_attributes)
            names.push_back(attribute.m_name);
    } else {
        for (const LSchemaElementInfo& child : lookup.m_children)
            names.push_back(child.m_name);
    }
    return true;
}

// Adapts the caret scan's tags to LSchemaLookup. The prefix map is moved in and back out, so
// prefixes found by the lookup stay with the context. The facts and lists are moved back even on
// failure, and m_text gets the schema location only when something was found.
bool LookupSchemaFacts(const LSchemaSource& source, LXMLCaretContext& context) {
    LSchemaLookup lookup;
    for (const LXMLCaretTag& tag : context.m_openStartTags) {
        LOpenElementTag open;
        open.m_name = qv::U16(tag.Name());
        // Names and values were met from the tag's end backwards, one value after each name.
        const std::size_t pairs = std::min(tag.m_attributeNames.size(), tag.m_attributeValues.size());
        // Only whole pairs are kept: with 3 names and 2 values, the name at index 2 is dropped.
        for (std::size_t i = 0; i < pairs; ++i)
            open.m_attributes.emplace_back(qv::U16(tag.m_attributeNames[i].Forward()),
                                           qv::U16(tag.m_attributeValues[i].Forward()));
        lookup.m_openElements.push_back(std::move(open));
    }
    lookup.m_prefixes = std::move(context.m_prefixes);
    const bool found = LookupSchemaFacts(source, lookup);
    context.m_prefixes = std::move(lookup.m_prefixes);
    context.m_elementInfo = std::move(lookup.m_element);
    // The compositor code goes into m_contentIndex unchanged.
    context.m_contentIndex = lookup.m_compositor;
    context.m_allowedChildren = std::move(lookup.m_children);
    context.m_allowedAttributes = std::move(lookup.m_attributes);
    if (found)
        context.m_text = std::move(lookup.m_schemaLocation);
    return found;
}
