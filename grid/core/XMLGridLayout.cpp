/*
 * Checks the text of an XML document against the boxes built from it, notes in each box where in
 * the text it was read, and writes the boxes back reusing that text wherever it still holds.
 * SourceRecorder walks the text with a stack of open elements and takes each node as the next
 * non-attribute child of the innermost open box. StandsFor and ReadComparer check that the text
 * still reads as the box's value. The recorded sources are set only by Apply, after the whole walk
 * succeeds, and RecordXMLSources clears every source when it fails. LayoutWriter walks the tree
 * with its own stack of frames: it copies the read slice of each box StandsFor accepts, generates
 * XML for the rest, and takes the blanks between children from the read text (Gap, FindRun) or
 * builds them from the indent unit and line break it is given.
 */
#include "grid/core/XMLGridLayout.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/DocumentTypeText.h"
#include "grid/core/LGridBox.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LLineIndents.h"
#include "grid/core/XMLGridBoxes.h"

namespace {

using Source = LGridBox::Source;
// Marks a missing offset: no name for a node, no end yet for an element being read, and the record
// of the document's own entry on the open stack.
constexpr std::size_t kNpos = std::u16string_view::npos;

// The four characters XML counts as white space.
bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// A blank of layout: XML 1.1 reads NEL and LINE SEPARATOR as line ends too.
bool IsLayoutBlank(char16_t c, bool xml11) {
    return IsBlank(c) || (xml11 && (c == 0x85 || c == 0x2028));
}

// The value type of the box's accessor; kXMLTypeNone when the box has no accessor, so every type
// comparison fails for such a box.
int TypeOf(const LGridBox* box) {
    return box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
}

// Tests the node kind, not the value type, so an attribute box is recognised whatever type its
// value has.
bool IsAttribute(const LGridBox* box) {
    return box->GetData() != nullptr && box->GetData()->GetNodeKind() == kXMLTypeAttribute;
}

// Null when the box has no accessor or one that is not an XML accessor; callers then fall back to
// the generic value and no references.
const LGridBoxXMLDataAccessor* XMLData(const LGridBox* box) {
    return dynamic_cast<const LGridBoxXMLDataAccessor*>(box->GetData());
}

// How the parser hands a stretch of the text on: character data and attribute values with
// their references decoded afterwards (as the builder does), the inside of other markup with its
// line ends normalised only, pseudo-attributes of the declaration as they stand.
enum class ReadMode { Text, Attribute, LineEnds, Raw };

// Compares what the raw text reads as with a value and its entity references.
class ReadComparer {
public:
    // The scratch strings are members so repeated comparisons reuse their storage; the object is
    // therefore not reentrant.
    explicit ReadComparer(bool xml11) : m_xml11(xml11) {}

    // True when reading raw the way the parser reads a stretch in this mode gives exactly value
    // with exactly these entity-reference offsets. Raw mode asks for an exact match with no
    // references.
    bool ReadsAs(std::u16string_view raw, ReadMode mode, std::u16string_view value,
                 const std::vector<std::uint32_t>& references) {
        if (mode == ReadMode::Raw)
            return raw == value && references.empty();
        // Fast path: without '&', CR, XML 1.1 line ends, or (for attributes) LF and tab, reading
        // changes nothing, so the raw text must equal the value.
        bool plain = true;
        for (char16_t c : raw)
            if (c == u'&' || c == u'\r' || (mode == ReadMode::Attribute && (c == u'\n' || c == u'\t')) ||
                (m_xml11 && (c == 0x85 || c == 0x2028))) {
                plain = false;
                break;
            }
        if (plain)
            return raw == value && references.empty();
        // Example in Attribute mode: "a\r\n&amp;b" normalises to "a &amp;b", then decodes to "a
        // &b" with no references kept, which matches the value "a &b".
        Normalise(raw, mode);
        // Comments, CDATA and the insides of other markup decode no references, so only the
        // normalised line ends count.
        if (mode == ReadMode::LineEnds)
            return m_normalised == value && references.empty();
        // After normalisation, a stretch with no '&' has nothing to decode.
        if (m_normalised.find(u'&') == std::u16string::npos)
            return m_normalised == value && references.empty();
        // References are gathered afresh so that offsets from an earlier call cannot leak into
        // this comparison.
        m_references.clear();
        DecodeXMLText(m_normalised, m_decoded, &m_references);
        return m_decoded == value && m_references == references;
    }
    // The raw text with its line ends as a reader has them.
    const std::u16string& Normalise(std::u16string_view raw, ReadMode mode) {
        m_normalised.clear();
        // Attribute values read every line end as a space. Elsewhere line ends become a line feed.
        const char16_t lineEnd = mode == ReadMode::Attribute ? u' ' : u'\n';
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char16_t c = raw[i];
            if (c == u'\r') {
                // CR LF, and in XML 1.1 CR NEL, count as one line end. A lone CR counts as one on
                // its own.
                if (i + 1 < raw.size() && (raw[i + 1] == u'\n' || (m_xml11 && raw[i + 1] == 0x85)))
                    ++i;
                m_normalised.push_back(lineEnd);
            } else if (c == u'\n' || (m_xml11 && (c == 0x85 || c == 0x2028))) {
                m_normalised.push_back(lineEnd);
            } else if (mode == ReadMode::Attribute && c == u'\t') {
                m_normalised.push_back(u' ');
            } else {
                m_normalised.push_back(c);
            }
        }
        // The result is a member and is overwritten by the next call, so callers that keep it must
        // copy it (as the token stored in m_tokens is copied).
        return m_normalised;
    }

private:
    bool m_xml11;
    std::u16string m_normalised;
    std::u16string m_decoded;
    std::vector<std::uint32_t> m_references;
};

// A static empty list, so a reference can be returned for boxes without an XML accessor.
const std::vector<std::uint32_t>& ReferencesOf(const LGridBox* box) {
    static const std::vector<std::uint32_t> kNone;
    const LGridBoxXMLDataAccessor* xml = XMLData(box);
    return xml != nullptr ? xml->References() : kNone;
}

// Prefers the XML accessor's value, and falls back to the box's own value otherwise.
std::u16string ValueOf(const LGridBox* box) {
    const LGridBoxXMLDataAccessor* xml = XMLData(box);
    return xml != nullptr ? xml->Value() : box->GetValue();
}

// Whether the part of the text that the box was read from still reads as what the box holds.
// comparer: of the document's version.
bool StandsFor(const LGridBox* box, std::u16string_view text, ReadComparer& comparer) {
    // A source that is unknown, was read as another type than the box now has, or reaches past
    // this text never stands.
    const Source& s = box->GetSource();
    const int type = TypeOf(box);
    if (!s.Known() || s.readType != type || s.end > text.size())
        return false;
    // An empty view for bounds that are reversed or past the end, so a stale source compares as
    // empty instead of throwing.
    auto slice = [&](std::uint32_t from, std::uint32_t to) {
        return from <= to && to <= text.size() ? text.substr(from, to - from) : std::u16string_view();
    };
    const std::u16string value = ValueOf(box);
    const std::vector<std::uint32_t> none;
    // Elements and the declaration fall to default and never stand here; the writer handles them
    // through KnownElement and per attribute.
    switch (type) {
    case kXMLTypeText:
        return comparer.ReadsAs(slice(s.start, s.end), ReadMode::Text, value, ReferencesOf(box));
    case kXMLTypeAttribute: {
        const LGridBoxXMLDataAccessor* xml = XMLData(box);
        // A value the parser normalised past what the text shows (a type the DTD declares)
        // carries what it was read from.
        if (xml != nullptr && xml->GetReadToken() != nullptr)
            return true;
        // Only the part between the quotes is compared, so the quote character and the blanks
        // around '=' are not part of the value.
        return comparer.ReadsAs(slice(s.innerStart, s.innerEnd), ReadMode::Attribute, value,
                                ReferencesOf(box));
    }
    case kXMLTypeComment:
    case kXMLTypeCData:
        return comparer.ReadsAs(slice(s.innerStart, s.innerEnd), ReadMode::LineEnds, value, none);
    case kXMLTypeProcessingInstruction:
    case kXMLTypeDocumentType:
        // For processing instructions and document types the name must also still match the text,
        // since it is written outside the inner part.
        return box->GetName() == slice(s.nameStart, s.nameEnd) &&
               comparer.ReadsAs(slice(s.innerStart, s.innerEnd), ReadMode::LineEnds, value, none);
    default:
        return false;
    }
}

// Reads the text alongside the boxes that ParseXMLForGrid built from it.
class SourceRecorder {
public:
    // The comparer uses the document's version, so XML 1.1 line ends are read as such.
    SourceRecorder(std::u16string_view text, bool xml11) : m_text(text), m_xml11(xml11), m_comparer(xml11) {}

    bool Run(LGridBox* document);
    void Apply();

private:
    // One element (or the document) whose content is being read, with a cursor over its children.
    struct Open {
        LGridBox* box;
        // An index, not a pointer, since m_records grows while the element is open.
        std::size_t record;   // the element's entry in m_records
        std::size_t next = 0; // among the box's children
        // The next Source::index for a content node placed in this box; it counts content nodes
        // only, and attributes are numbered separately.
        std::uint32_t index = 0;
        // Set once the element's own value has been matched against a run of text.
        bool valueRead = false;
        // Set when a text box was read, so every character of the content is held by some box
        // (kEveryChar).
        bool textBoxes = false;
        // Set when any content node was read, so the blanks between nodes are layout (kLayout).
        bool nodes = false;
    };

    std::u16string_view Slice(std::size_t from, std::size_t to) const {
        return m_text.substr(from, to - from);
    }
    // The next child of the open box that is no attribute; null after the last.
    LGridBox* NextContent(Open& open) {
        // Skips attribute children but does not pass the returned child; the caller advances next
        // once the child has matched.
        const std::vector<LGridBox*>& children = open.box->Children();
        while (open.next < children.size() && IsAttribute(children[open.next]))
            ++open.next;
        return open.next < children.size() ? children[open.next] : nullptr;
    }
    // Consumes the next content index of the open box, so it must be called only for a child that
    // has matched.
    Source Place(Open& open, std::size_t start, std::size_t end, int type) {
        Source s;
        s.start = static_cast<std::uint32_t>(start);
        s.end = static_cast<std::uint32_t>(end);
        s.index = open.index++;
        s.parent = open.box;
        s.readType = static_cast<std::int16_t>(type);
        return s;
    }
    bool Node(int type, std::size_t start, std::size_t end, std::size_t nameStart, std::size_t nameEnd,
              std::size_t innerStart, std::size_t innerEnd);
    bool Text(std::size_t start, std::size_t end);
    // The start tag at pos of an element or (declaration) the XML declaration.
    bool StartTag(std::size_t& pos, bool declaration);
    bool EndTag(std::size_t& pos);

    bool LayoutOnly(std::u16string_view run) const {
        return std::all_of(run.begin(), run.end(), [this](char16_t c) { return IsLayoutBlank(c, m_xml11); });
    }

    std::u16string_view m_text;
    bool m_xml11;
    ReadComparer m_comparer;
    std::vector<Open> m_open;
    std::vector<std::pair<LGridBox*, Source>> m_records;
    // Attribute values the parser normalised past what the text shows, and that text.
    std::vector<std::pair<LGridBox*, std::u16string>> m_tokens;
};

// Matches the next content child against a node of the given type read at start..end, and fails on
// a missing child, an object box, or a type change.
bool SourceRecorder::Node(int type, std::size_t start, std::size_t end, std::size_t nameStart,
                          std::size_t nameEnd, std::size_t innerStart, std::size_t innerEnd) {
    Open& open = m_open.back();
    LGridBox* box = NextContent(open);
    if (box == nullptr || box->GetKind() != kGridBoxValue || TypeOf(box) != type)
        return false;
    ++open.next;
    open.nodes = true;
    Source s = Place(open, start, end, type);
    if (nameStart != kNpos) {
        s.nameStart = static_cast<std::uint32_t>(nameStart);
        s.nameEnd = static_cast<std::uint32_t>(nameEnd);
    }
    s.innerStart = static_cast<std::uint32_t>(innerStart);
    s.innerEnd = static_cast<std::uint32_t>(innerEnd);
    // Set on the box right away because StandsFor reads the box's own source; RecordXMLSources
    // clears such sources if the walk fails later.
    box->SetSource(s);
    if (!StandsFor(box, m_text, m_comparer))
        return false;
    m_records.emplace_back(box, s);
    return true;
}

// A run of character data between two markups, matched against a text box, the element's value, or
// layout.
bool SourceRecorder::Text(std::size_t start, std::size_t end) {
    const std::u16string_view run = Slice(start, end);
    if (m_open.size() == 1)
        return LayoutOnly(run); // outside the root: layout
    Open& open = m_open.back();
    // A text box next in line takes the whole run as its text, which is both its span and its
    // inner part.
    LGridBox* next = NextContent(open);
    if (next != nullptr && next->GetKind() == kGridBoxValue && TypeOf(next) == kXMLTypeText) {
        open.textBoxes = true;
        return Node(kXMLTypeText, start, end, kNpos, kNpos, start, end);
    }
    // Only the first run may hold the value; a later run must then be blanks, or the walk fails.
    if (!open.valueRead && open.box->GetData() != nullptr && open.box->GetData()->HasValue()) {
        // The element's only content, shown as its value.
        open.valueRead = true;
        return m_comparer.ReadsAs(run, ReadMode::Text, ValueOf(open.box), ReferencesOf(open.box));
    }
    // Blanks between nodes of element-only content: layout, not kept.
    return LayoutOnly(run);
}

// Reads the tag at pos, matches it with the next content child of the open box, records its
// attributes, and on success moves pos past the tag.
bool SourceRecorder::StartTag(std::size_t& pos, bool declaration) {
    const std::size_t n = m_text.size();
    const std::size_t start = pos;
    // Skips "<?" for the declaration and "<" for an element, so the name starts right after.
    std::size_t p = pos + (declaration ? 2 : 1);
    const std::size_t nameStart = p;
    while (p < n && !IsBlank(m_text[p]) && m_text[p] != u'/' && m_text[p] != u'>' && m_text[p] != u'?')
        ++p;
    const std::size_t nameEnd = p;
    Open& parent = m_open.back();
    LGridBox* box = NextContent(parent);
    // An element must also have the same name as read; the declaration box is matched by its type
    // alone.
    if (box == nullptr || box->GetKind() != kGridBoxObject ||
        TypeOf(box) != (declaration ? kXMLTypeDeclaration : kXMLTypeElement) ||
        (!declaration && box->GetName() != Slice(nameStart, nameEnd)))
        return false;
    ++parent.next;
    parent.nodes = true;
    // The end is not known yet; it is set below for empty and declaration tags, or by EndTag.
    Source element = Place(parent, start, kNpos, TypeOf(box));
    element.nameStart = static_cast<std::uint32_t>(nameStart);
    element.nameEnd = static_cast<std::uint32_t>(nameEnd);
    // Counted so that an attribute box the text does not show makes the walk fail after the loop.
    std::size_t attributes = 0;
    std::uint32_t attributeIndex = 0;
    for (;;) {
        while (p < n && IsBlank(m_text[p]))
            ++p;
        if (p >= n)
            return false;
        if (m_text[p] == u'/' || m_text[p] == u'>' || m_text[p] == u'?')
            break;
        const std::size_t aStart = p;
        while (p < n && !IsBlank(m_text[p]) && m_text[p] != u'=')
            ++p;
        const std::size_t aEnd = p;
        while (p < n && IsBlank(m_text[p]))
            ++p;
        if (p >= n || m_text[p] != u'=')
            return false;
        ++p;
        while (p < n && IsBlank(m_text[p]))
            ++p;
        if (p >= n || (m_text[p] != u'"' && m_text[p] != u'\''))
            return false;
        // The value runs to the next occurrence of its opening quote, so the other quote character
        // may appear inside.
        const std::size_t valueEnd = m_text.find(m_text[p], p + 1);
        if (valueEnd == kNpos)
            return false;
        const std::size_t valueStart = p + 1;
        p = valueEnd + 1;
        LGridBox* attribute = nullptr;
        const std::u16string_view name = Slice(aStart, aEnd);
        // The first attribute child with this name is taken.
        for (LGridBox* child : box->Children())
            if (IsAttribute(child) && child->GetName() == name) {
                attribute = child;
                break;
            }
        if (attribute == nullptr)
            return false;
        ++attributes;
        Source s;
        s.nameStart = static_cast<std::uint32_t>(aStart);
        s.nameEnd = static_cast<std::uint32_t>(aEnd);
        s.start = static_cast<std::uint32_t>(aStart);
        s.end = static_cast<std::uint32_t>(p);
        s.innerStart = static_cast<std::uint32_t>(valueStart);
        s.innerEnd = static_cast<std::uint32_t>(valueEnd);
        s.index = attributeIndex++;
        s.parent = box;
        s.readType = kXMLTypeAttribute;
        const std::u16string_view raw = Slice(valueStart, valueEnd);
        // Pseudo-attributes are compared as written, without normalisation.
        const ReadMode mode = declaration ? ReadMode::Raw : ReadMode::Attribute;
        if (!m_comparer.ReadsAs(raw, mode, ValueOf(attribute), ReferencesOf(attribute))) {
            if (declaration)
                return false;
            // Normalised further by a type its DTD declares: the value keeps the text it was
            // read from.
            m_tokens.emplace_back(attribute, m_comparer.Normalise(raw, ReadMode::LineEnds));
        }
        m_records.emplace_back(attribute, s);
    }
    // Every attribute box must have been seen in the text.
    if (attributes !=
        static_cast<std::size_t>(std::count_if(box->Children().begin(), box->Children().end(), IsAttribute)))
        return false;
    if (declaration) {
        if (m_text.substr(p, 2) != u"?>")
            return false;
        pos = p + 2;
        element.end = static_cast<std::uint32_t>(pos);
        m_records.emplace_back(box, element);
        return true;
    }
    // An empty-element tag "/>" needs a box with no content children and no value; the data is
    // known to exist because TypeOf matched an element type.
    if (m_text[p] == u'/') {
        if (p + 1 >= n || m_text[p + 1] != u'>')
            return false;
        pos = p + 2;
        element.end = static_cast<std::uint32_t>(pos);
        m_records.emplace_back(box, element);
        Open empty{box, m_records.size() - 1};
        return NextContent(empty) == nullptr && !box->GetData()->HasValue();
    }
    if (m_text[p] != u'>')
        return false;
    pos = p + 1;
    // The inner part starts right after '>'; EndTag sets its end and the end of the element.
    element.innerStart = static_cast<std::uint32_t>(pos);
    m_records.emplace_back(box, element);
    m_open.push_back({box, m_records.size() - 1});
    return true;
}

// Closes the innermost open element at the end tag starting at pos. The name in the end tag is not
// compared.
bool SourceRecorder::EndTag(std::size_t& pos) {
    const std::size_t close = m_text.find(u'>', pos);
    // The document entry at the bottom of the stack can never be closed.
    if (close == kNpos || m_open.size() < 2)
        return false;
    Open& open = m_open.back();
    // All content children must have been read, and a value, if the element has one, must have
    // been met in the text.
    if (NextContent(open) != nullptr || (open.box->GetData()->HasValue() && !open.valueRead))
        return false;
    // Reached by index because m_records may have reallocated since StartTag.
    Source& s = m_records[open.record].second;
    s.innerEnd = static_cast<std::uint32_t>(pos);
    s.end = static_cast<std::uint32_t>(close + 1);
    // Example: "<a><!--c--> </a>" with only a comment box reads as kLayout; with a text box read
    // it would be kEveryChar; "<a></a>" is kNoNodes.
    s.content = open.textBoxes ? Source::kEveryChar : open.nodes ? Source::kLayout : Source::kNoNodes;
    m_open.pop_back();
    pos = close + 1;
    return true;
}

// Walks the whole text once, dispatching on what each '<' opens, and succeeds only if every box of
// the tree was met in order.
bool SourceRecorder::Run(LGridBox* document) {
    const std::size_t n = m_text.size();
    // Offsets are stored in 32 bits and must stay below the Source::kNone sentinel.
    if (n >= Source::kNone)
        return false;
    m_open.push_back({document, kNpos});
    std::size_t pos = 0;
    // A byte order mark is skipped and left outside every box.
    if (pos < n && m_text[pos] == 0xFEFF)
        ++pos;
    // The declaration needs a blank after "<?xml", so "<?xml-stylesheet" falls through to a
    // processing instruction.
    if (m_text.substr(pos, 5) == u"<?xml" && pos + 5 < n && IsBlank(m_text[pos + 5]) && !StartTag(pos, true))
        return false;
    // The document type is located beforehand as a whole, because its internal subset may hold '<'
    // and '>' that the loop below would misread.
    LDocumentTypeText doctype;
    const bool hasDoctype = FindDocumentTypeText(m_text, doctype);
    while (pos < n) {
        if (m_text[pos] != u'<') {
            std::size_t end = m_text.find(u'<', pos);
            if (end == kNpos)
                end = n;
            if (!Text(pos, end))
                return false;
            pos = end;
            continue;
        }
        const std::u16string_view rest = m_text.substr(pos);
        // Finds the close delimiter after the opener; for named nodes (processing instructions)
        // the name runs to the first blank, and the inner part starts after the blanks that follow
        // it.
        auto node = [&](int type, std::u16string_view open, std::u16string_view close, bool named) {
            const std::size_t end = m_text.find(close, pos + open.size());
            if (end == kNpos)
                return false;
            std::size_t inner = pos + open.size();
            std::size_t nameStart = kNpos;
            std::size_t nameEnd = kNpos;
            if (named) {
                nameStart = inner;
                while (inner < end && !IsBlank(m_text[inner]))
                    ++inner;
                nameEnd = inner;
                while (inner < end && IsBlank(m_text[inner]))
                    ++inner;
            }
            const std::size_t start = pos;
            pos = end + close.size();
            return Node(type, start, pos, nameStart, nameEnd, inner, end);
        };
        bool ok = false;
        if (rest.substr(0, 4) == u"<!--") {
            ok = node(kXMLTypeComment, u"<!--", u"-->", false);
        } else if (rest.substr(0, 9) == u"<![CDATA[") {
            ok = node(kXMLTypeCData, u"<![CDATA[", u"]]>", false);
        } else if (rest.substr(0, 2) == u"<?") {
            ok = node(kXMLTypeProcessingInstruction, u"<?", u"?>", true);
        } else if (rest.substr(0, 9) == u"<!DOCTYPE") {
            // Accepted only at the offset where the located document type starts and outside every
            // element.
            if (!hasDoctype || doctype.start != pos || m_open.size() != 1)
                return false;
            std::size_t nameStart = pos + 9;
            while (nameStart < doctype.tailStart && IsBlank(m_text[nameStart]))
                ++nameStart;
            std::size_t nameEnd = nameStart;
            while (nameEnd < doctype.tailStart && !IsBlank(m_text[nameEnd]) && m_text[nameEnd] != u'[' &&
                   m_text[nameEnd] != u'>')
                ++nameEnd;
            const std::size_t start = pos;
            pos = doctype.end;
            ok = Node(kXMLTypeDocumentType, start, pos, nameStart, nameEnd, doctype.tailStart,
                      doctype.tailEnd);
        } else if (rest.substr(0, 2) == u"</") {
            ok = EndTag(pos);
        } else {
            ok = StartTag(pos, false);
        }
        if (!ok)
            return false;
    }
    // Every element must be closed and every child of the document read.
    if (m_open.size() != 1 || NextContent(m_open.back()) != nullptr)
        return false;
    Source s;
    s.start = 0;
    s.end = static_cast<std::uint32_t>(n);
    s.readType = kXMLTypeNone;
    // The document covers the whole text; Write uses this to keep the blanks before the first node
    // and after the last.
    m_records.emplace_back(document, s);
    return true;
}

// Sources are set first, then read tokens are handed to the accessors; boxes whose accessor is not
// an XML accessor keep no token.
void SourceRecorder::Apply() {
    for (auto& [box, source] : m_records)
        box->SetSource(source);
    for (auto& [box, token] : m_tokens)
        if (auto* xml = dynamic_cast<LGridBoxXMLDataAccessor*>(box->GetData()))
            xml->KeepReadToken(std::move(token));
}

// Writes a tree piece by piece into a string that goes to the buffer whenever it has grown.
class LayoutWriter {
public:
    // An empty indent unit falls back to a tab, as generated layout needs some unit.
    LayoutWriter(std::u16string_view text, std::u16string_view unit, std::u16string_view newLine,
                 LMemChunkBuffer& buffer, LXMLVersion version)
        : m_text(text), m_unit(unit.empty() ? std::u16string_view(u"\t") : unit), m_newLine(newLine),
          m_buffer(buffer), m_version(version), m_comparer(version == LXMLVersion::V11), m_indents(text) {}

    void Write(const LGridBox* document);

private:
    struct Frame {
        const LGridBox* box;
        std::size_t next = 0;
        const LGridBox* previous = nullptr; // the content child written last
        std::u16string childIndent;         // of a line that starts a child laid out anew
        std::u16string leading;             // before the first content child
        std::u16string trailing;            // after the last one
        std::u16string separator;           // between two that were no neighbours as read
        std::u16string close;               // the end tag
        bool formatted = true;              // line breaks and indentation go between children
        bool layout = false;                // the blanks between its children as read were layout
        // Children added between two read ones: the run's bounds (content child indices) and,
        // where those two were neighbours on one line, the blanks that stood between them.
        std::size_t runFrom = 0;
        std::size_t runTo = 0;
        bool runOnOneLine = false;
        std::u16string runGap;
        std::u16string ownLine; // a line break and the indent of a child laid out anew
    };

    std::u16string_view Slice(std::uint32_t from, std::uint32_t to) const {
        return from <= to && to <= m_text.size() ? m_text.substr(from, to - from) : std::u16string_view();
    }
    // True when the child was read under this very parent (not moved in from elsewhere) and its
    // end was recorded.
    static bool InPlace(const LGridBox* child, const LGridBox* parent) {
        return child->GetSource().Known() && child->GetSource().parent == parent &&
               child->GetSource().end != Source::kNone;
    }
    // An element or declaration read as its current type, within this text, with its name offsets
    // recorded.
    bool KnownElement(const LGridBox* box) const {
        const Source& s = box->GetSource();
        return s.Known() && s.readType == TypeOf(box) && s.end <= m_text.size() && s.nameEnd != Source::kNone;
    }
    // Generated text: its line feeds become the document's line breaks.
    void AppendMade(std::u16string_view piece) {
        // With "\n" as the line break the generated piece is appended unchanged.
        if (m_newLine == u"\n") {
            m_out.append(piece);
            return;
        }
        for (char16_t c : piece) {
            if (c == u'\n')
                m_out.append(m_newLine);
            else
                m_out.push_back(c);
        }
    }
    bool Blank(char16_t c) const { return IsLayoutBlank(c, m_version == LXMLVersion::V11); }
    // A line break is any layout blank other than space and tab: CR, LF, and in XML 1.1 NEL and
    // LINE SEPARATOR.
    bool HasLineBreak(std::u16string_view run) const {
        return std::any_of(run.begin(), run.end(),
                           [this](char16_t c) { return Blank(c) && c != u' ' && c != u'\t'; });
    }
    // What goes between two content children of the frame's box; index: the child's.
    std::u16string_view Gap(Frame& frame, const LGridBox* before, const LGridBox* child,
                            std::size_t index) const;
    // Finds the run of added children about index and whether it stands on one line.
    void FindRun(Frame& frame, std::size_t index) const;
    // The blanks of layout that stood just before or just after a child as read.
    std::u16string_view BlanksBefore(const LGridBox* child) const {
        std::uint32_t from = child->GetSource().start;
        while (from > 0 && Blank(m_text[from - 1]))
            --from;
        return Slice(from, child->GetSource().start);
    }
    std::u16string_view BlanksAfter(const LGridBox* child) const {
        std::uint32_t to = child->GetSource().end;
        while (to < m_text.size() && Blank(m_text[to]))
            ++to;
        return Slice(child->GetSource().end, to);
    }
    void StartTag(const LGridBox* box, bool known, bool content);
    void Open(const LGridBox* box, const std::u16string& lineIndent, bool formatted);
    // Hands the collected text to the buffer once 32768 characters have gathered, or at once when
    // always is set.
    void Flush(bool always) {
        if (always || m_out.size() >= 32768) {
            m_buffer.AppendString(m_out);
            m_out.clear();
        }
    }

    std::u16string_view m_text;
    std::u16string_view m_unit;
    std::u16string_view m_newLine;
    LMemChunkBuffer& m_buffer;
    LXMLVersion m_version;
    ReadComparer m_comparer;
    std::u16string m_out;
    // Scratch for generated pieces that still need quotes or line breaks translated.
    std::u16string m_made;
    std::vector<Frame> m_frames;
    LXMLAttributeNames m_names;
    // The start offset and index of each attribute read in place, sorted so they are written in
    // text order.
    std::vector<std::pair<std::uint32_t, std::size_t>> m_readAttributes;
    std::vector<std::size_t> m_newAttributes;
    // Gives the indent of the line a read element starts on.
    LLineIndents m_indents;
};

// Marks as the run the children about index that were not read in place; attributes also count as
// not read, so the scan passes over them.
void LayoutWriter::FindRun(Frame& frame, std::size_t index) const {
    const std::vector<LGridBox*>& children = frame.box->Children();
    auto read = [&](std::size_t i) { return !IsAttribute(children[i]) && InPlace(children[i], frame.box); };
    std::size_t from = index;
    while (from > 0 && !read(from - 1))
        --from;
    std::size_t to = index;
    while (to < children.size() && !read(to))
        ++to;
    frame.runFrom = from;
    frame.runTo = to;
    frame.runOnOneLine = false;
    // What bounds the run as read: the read children about it, else the element's tags.
    const Source& own = frame.box->GetSource();
    // At document level there is no tag to bound the run, so a run without a read neighbour on
    // both sides keeps runOnOneLine false.
    const bool element = frame.box->GetKind() != kGridBoxDocument;
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    if (from > 0)
        left = children[from - 1]->GetSource().end;
    else if (element)
        left = own.innerStart;
    else
        return;
    if (to < children.size())
        right = children[to]->GetSource().start;
    else if (element)
        right = own.innerEnd;
    else
        return;
    // With no read child at all there is no line to follow.
    if (from == 0 && to == children.size())
        return;
    // A right bound before the left one means the read children were reordered.
    if (left > right || right > m_text.size()) // moved about: no line to keep
        return;
    const std::u16string_view between = Slice(left, right);
    // Example: "<p><b/> <i/></p>" with a child added between b and i: the text between them is "
    // ", with no line break, so the added child goes on that line with " " before it.
    frame.runOnOneLine = !HasLineBreak(between);
    // Beside a tag: what stands between read neighbours.
    if (from > 0 && to < children.size())
        frame.runGap.assign(BlanksAfter(children[from - 1]));
    else
        frame.runGap = frame.separator;
}

// Picks the blanks that go before child, given the content child written before it.
std::u16string_view LayoutWriter::Gap(Frame& frame, const LGridBox* before, const LGridBox* child,
                                      std::size_t index) const {
    const bool beforeRead = InPlace(before, frame.box);
    const bool childRead = InPlace(child, frame.box);
    if (beforeRead && childRead && child->GetSource().index == before->GetSource().index + 1)
        return Slice(before->GetSource().end, child->GetSource().start); // neighbours as read
    // Frames laid out anew, or where blanks would be content, always use the separator.
    if (!frame.layout || !frame.formatted)
        return frame.separator;
    // Added where the text holds the neighbours on one line: on that line too.
    if (!beforeRead || !childRead) {
        // The cached run is looked up again only when index falls outside it. A read child makes
        // the run end just before it, so the search starts one child back.
        if (frame.runTo == frame.runFrom || index < frame.runFrom || index > frame.runTo)
            FindRun(frame, childRead ? index - 1 : index);
        if (frame.runOnOneLine)
            return frame.runGap;
    }
    if (!beforeRead && !childRead)
        return frame.separator;
    // Something between them was deleted: what followed the first; a child added after one
    // that was read lines up with it; one read after one added keeps what stood before it.
    if (beforeRead && childRead)
        return BlanksAfter(before);
    // Example: in "<a>\n  <b/>\n</a>" a child added after b, on lines of their own, gets
    // BlanksBefore(b), "\n  ", so it lines up with b.
    const std::u16string_view blanks = beforeRead ? BlanksBefore(before) : BlanksBefore(child);
    // Outside the root a node added beside one that starts the text goes on a line of its own.
    if (blanks.empty() && frame.box->GetKind() == kGridBoxDocument)
        return frame.separator;
    // After one that is not the first on its line: a line of its own.
    if (beforeRead && !HasLineBreak(blanks) && frame.box->GetKind() != kGridBoxDocument) {
        frame.ownLine.assign(m_newLine);
        frame.ownLine.append(frame.childIndent);
        return frame.ownLine;
    }
    return blanks;
}

// The start tag (or the XML declaration): the attributes read in the element as the text has
// them, in its order (an edited value in the read value's quotes), new ones after them.
void LayoutWriter::StartTag(const LGridBox* box, bool known, bool content) {
    // Make is redone per element and overwrites the names and attributes of the previous call.
    const bool declaration = TypeOf(box) == kXMLTypeDeclaration;
    m_names.Make(box);
    const std::vector<const LGridBox*>& attributes = m_names.Attributes();
    const std::vector<std::u16string_view>& names = m_names.Names();
    m_readAttributes.clear();
    m_newAttributes.clear();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const Source& s = attributes[i]->GetSource();
        // The innerEnd check keeps the quote read at m_text[innerEnd] below within the text.
        if (known && InPlace(attributes[i], box) && s.readType == kXMLTypeAttribute &&
            s.innerEnd < m_text.size())
            m_readAttributes.emplace_back(s.start, i);
        else
            m_newAttributes.push_back(i);
    }
    // The pseudo-attributes of a declaration stand in an order of their own.
    if (declaration && !m_newAttributes.empty())
        known = false;
    const std::u16string name = box->GetName();
    m_out.append(declaration ? u"<?xml" : u"<");
    if (!declaration)
        m_out.append(name.empty() ? std::u16string_view(u"unnamed") : std::u16string_view(name));
    // A tag not known from the text is written anew in box order with double quotes, closed with
    // "?>", ">" or "/>".
    if (!known) {
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            m_out.push_back(u' ');
            m_out.append(names[i]);
            m_out.append(u"=\"");
            AppendXMLAttributeValue(m_out, attributes[i], m_version);
            m_out.push_back(u'"');
        }
        m_out.append(declaration ? u"?>" : content ? u">" : u"/>");
        return;
    }
    std::sort(m_readAttributes.begin(), m_readAttributes.end());
    for (const auto& [at, i] : m_readAttributes) {
        const LGridBox* attribute = attributes[i];
        const Source& s = attribute->GetSource();
        // Keeps the blanks before each attribute's name as read, and the text between the name and
        // the value, which holds '=' and the opening quote.
        std::uint32_t blanks = s.nameStart;
        while (blanks > 0 && IsBlank(m_text[blanks - 1]))
            --blanks;
        m_out.append(Slice(blanks, s.nameStart));
        m_out.append(names[i]);
        m_out.append(Slice(s.nameEnd, s.innerStart));
        const char16_t quote = m_text[s.innerEnd];
        if (StandsFor(attribute, m_text, m_comparer)) {
            m_out.append(Slice(s.innerStart, s.innerEnd));
        } else {
            m_made.clear();
            AppendXMLAttributeValue(m_made, attribute, m_version);
            // The generated value is made for double quotes, so in a single-quoted value
            // apostrophes are written as &apos;.
            for (char16_t c : m_made) {
                if (c == quote && quote == u'\'')
                    m_out.append(u"&apos;");
                else
                    m_out.push_back(c);
            }
        }
        m_out.push_back(quote);
    }
    for (std::size_t i : m_newAttributes) {
        m_out.push_back(u' ');
        m_out.append(names[i]);
        m_out.append(u"=\"");
        AppendXMLAttributeValue(m_out, attributes[i], m_version);
        m_out.push_back(u'"');
    }
    // The end of the tag with the blanks before it, as read.
    const Source& s = box->GetSource();
    // The tag ends where its content starts, or at the element's end for an empty-element tag.
    const std::uint32_t tagEnd = s.innerStart != Source::kNone ? s.innerStart : s.end;
    std::uint32_t tail = tagEnd;
    // Steps back over '>' and then '/' or '?', then over the blanks before them, so that the tag's
    // ending is written as read, such as " />".
    if (tail > 0 && m_text[tail - 1] == u'>')
        --tail;
    if (tail > 0 && (m_text[tail - 1] == u'/' || m_text[tail - 1] == u'?'))
        --tail;
    const bool emptyTag = s.innerStart == Source::kNone && !declaration;
    if (emptyTag && content) {
        m_out.push_back(u'>'); // an empty-element tag that gets content
        return;
    }
    while (tail > s.nameEnd && IsBlank(m_text[tail - 1]))
        --tail;
    m_out.append(Slice(tail, tagEnd));
}

// Writes a content box: a value box whole, an element's start tag, value and frame. The frame
// pushed here makes Write go on with the element's children.
void LayoutWriter::Open(const LGridBox* box, const std::u16string& lineIndent, bool formatted) {
    const int type = TypeOf(box);
    if (box->GetKind() == kGridBoxValue) {
        const Source& s = box->GetSource();
        // A value box that still reads as read is copied with its markup, its line ends and its
        // references as written.
        if (StandsFor(box, m_text, m_comparer)) {
            m_out.append(Slice(s.start, s.end));
        } else {
            m_made.clear();
            AppendXMLValueNode(m_made, box, m_version);
            AppendMade(m_made);
        }
        Flush(false);
        return;
    }
    // Boxes of other kinds write nothing.
    if (box->GetKind() != kGridBoxObject)
        return;
    const bool known = KnownElement(box);
    if (type == kXMLTypeDeclaration) {
        StartTag(box, known, false);
        return;
    }
    if (type != kXMLTypeElement)
        return;
    const Source& s = box->GetSource();
    const std::u16string value = ValueOf(box);
    bool hasContent = false;
    bool characterData = false;
    bool preserve = false;
    for (const LGridBox* child : box->Children()) {
        if (IsAttribute(child)) {
            // Only the exact value "preserve" counts.
            preserve = preserve || (child->GetName() == u"xml:space" && child->GetValue() == u"preserve");
            continue;
        }
        hasContent = true;
        const int childType = TypeOf(child);
        characterData = characterData || (child->GetKind() == kGridBoxValue &&
                                          (childType == kXMLTypeText || childType == kXMLTypeCData));
    }
    // The element was read with both a start and an end tag.
    const bool readContent = known && s.innerStart != Source::kNone && s.innerEnd != Source::kNone;
    StartTag(box, known, hasContent || !value.empty() || readContent);
    if (!hasContent && value.empty() && !readContent) {
        Flush(false);
        return; // an empty-element tag
    }
    Frame frame;
    frame.box = box;
    // Adding line breaks is left out where blanks would become content: an own value,
    // xml:space="preserve", or text and CDATA children.
    frame.formatted = formatted && value.empty() && !preserve && !characterData;
    if (!value.empty()) {
        // Its own text, kept when content boxes were added beside it.
        if (readContent && s.content == Source::kNoNodes &&
            m_comparer.ReadsAs(Slice(s.innerStart, s.innerEnd), ReadMode::Text, value, ReferencesOf(box))) {
            m_out.append(Slice(s.innerStart, s.innerEnd));
        } else {
            m_made.clear();
            AppendXMLText(m_made, box, m_version);
            AppendMade(m_made);
        }
    }
    // A read element indents from its own line in the text; otherwise it indents from its parent's
    // child indent.
    const std::u16string ownIndent = known ? m_indents.At(s.start) : lineIndent;
    if (readContent && value.empty() && s.content != Source::kNoNodes) {
        if (s.content == Source::kLayout) {
            // The blanks inside the tags as read, and between two children that were neighbours.
            std::uint32_t first = s.innerStart;
            while (first < s.innerEnd && Blank(m_text[first]))
                ++first;
            std::uint32_t last = s.innerEnd;
            while (last > first && Blank(m_text[last - 1]))
                --last;
            frame.leading.assign(Slice(s.innerStart, first));
            frame.trailing.assign(Slice(last, s.innerEnd));
            frame.layout = true;
            const std::size_t lineFeed = frame.leading.rfind(u'\n');
            // Children laid out anew take the indent after the last line feed in the leading
            // blanks, else one unit more than the element's own indent.
            frame.childIndent = lineFeed != std::u16string::npos ? frame.leading.substr(lineFeed + 1)
                                                                 : ownIndent + std::u16string(m_unit);
            const LGridBox* before = nullptr;
            for (const LGridBox* child : box->Children()) {
                if (IsAttribute(child))
                    continue;
                // The separator is taken from the first pair of children that were neighbours as
                // read, otherwise from the leading blanks.
                if (before != nullptr && InPlace(before, box) && InPlace(child, box) &&
                    child->GetSource().index == before->GetSource().index + 1) {
                    frame.separator.assign(Slice(before->GetSource().end, child->GetSource().start));
                    break;
                }
                before = child;
            }
            if (frame.separator.empty())
                frame.separator = frame.leading;
        } else {
            // With kEveryChar, text boxes hold all the blanks, so nothing is added between
            // children.
            frame.childIndent = ownIndent + std::u16string(m_unit);
        }
        if (!frame.formatted)
            frame.separator.clear();
    } else {
        // Written anew: each child on its own line one unit in, and the end tag on the element's
        // own indent.
        frame.childIndent = ownIndent + std::u16string(m_unit);
        if (frame.formatted) {
            frame.leading = std::u16string(m_newLine) + frame.childIndent;
            frame.separator = frame.leading;
            frame.trailing = std::u16string(m_newLine) + ownIndent;
        }
    }
    // The read end tag is kept only while the name still matches it; otherwise it is written to
    // match the start tag, "unnamed" included.
    if (readContent && box->GetName() == Slice(s.nameStart, s.nameEnd)) {
        frame.close.assign(Slice(s.innerEnd, s.end));
    } else {
        frame.close = u"</";
        frame.close.append(box->GetName().empty() ? std::u16string(u"unnamed") : box->GetName());
        frame.close.push_back(u'>');
    }
    Flush(false);
    m_frames.push_back(std::move(frame));
}

// Iterates depth-first with m_frames instead of recursion, so deep trees do not grow the call
// stack.
void LayoutWriter::Write(const LGridBox* document) {
    Frame top;
    top.box = document;
    const Source& s = document->GetSource();
    // The blanks about the document's nodes are kept only if the document was read from this whole
    // text; the leading part includes the byte order mark.
    if (s.Known() && s.end == m_text.size()) {
        std::uint32_t first = 0;
        if (first < s.end && m_text[first] == 0xFEFF)
            ++first;
        while (first < s.end && Blank(m_text[first]))
            ++first;
        std::uint32_t last = s.end;
        while (last > first && Blank(m_text[last - 1]))
            --last;
        top.leading.assign(Slice(0, first));
        top.trailing.assign(Slice(last, s.end));
    }
    // Layout is on, so Gap follows the read text between top-level nodes and uses a line break
    // where it has none.
    top.separator = std::u16string(m_newLine);
    top.layout = true;
    m_frames.push_back(std::move(top));
    while (!m_frames.empty()) {
        Frame& frame = m_frames.back();
        const std::vector<LGridBox*>& children = frame.box->Children();
        while (frame.next < children.size() && IsAttribute(children[frame.next]))
            ++frame.next;
        if (frame.next < children.size()) {
            const LGridBox* child = children[frame.next++];
            const LGridBox* before = frame.previous;
            // The first child gets the leading blanks and each later one its gap.
            if (before == nullptr)
                m_out.append(frame.leading);
            else
                m_out.append(Gap(frame, before, child, frame.next - 1));
            frame.previous = child;
            // Copied because Open may push onto m_frames and reallocate it, which would invalidate
            // frame.
            const std::u16string indent = frame.childIndent;
            const bool formatted = frame.formatted;
            // May add a frame: nothing of this one is used after it.
            Open(child, indent, formatted);
            continue;
        }
        // An element with no children written gets no trailing blanks before its end tag.
        if (frame.previous != nullptr)
            m_out.append(frame.trailing);
        m_out.append(frame.close);
        m_frames.pop_back();
        Flush(false);
    }
    Flush(true);
}

} // namespace

// Fails for a missing box or one that is not a document, and leaves the sources unchanged in that
// case.
bool RecordXMLSources(LGridBox* document, std::u16string_view text) {
    if (document == nullptr || document->GetKind() != kGridBoxDocument)
        return false;
    SourceRecorder recorder(text, DocumentVersion(document) == LXMLVersion::V11);
    bool done = false;
    // An exception during the walk counts as a failed match.
    try {
        done = recorder.Run(document);
    } catch (const std::exception&) {
        done = false;
    }
    if (!done) {
        // Node() set sources to check them: none stays.
        std::vector<LGridBox*> pending{document};
        // Visits the whole tree with an explicit stack, so every box ends up with a default
        // Source.
        while (!pending.empty()) {
            LGridBox* box = pending.back();
            pending.pop_back();
            box->SetSource(Source());
            for (LGridBox* child : box->Children())
                pending.push_back(child);
        }
        return false;
    }
    recorder.Apply();
    return true;
}

// Writes nothing for a missing document; the version decides which line ends count as layout.
void WriteXMLInLayout(const LGridBox* document, std::u16string_view text, std::u16string_view unit,
                      std::u16string_view newLine, LMemChunkBuffer& buffer) {
    if (document == nullptr)
        return;
    LayoutWriter(text, unit, newLine, buffer, DocumentVersion(document)).Write(document);
}
