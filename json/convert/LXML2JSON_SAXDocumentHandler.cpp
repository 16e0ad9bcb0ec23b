/*
 * Turns SAX events into JSON text from the innermost elements outward. characters gathers an
 * element's text, which FlushText types and stores through AddValue before the next child starts
 * or when the element ends. startElement builds a budget-allocated node with its name and
 * attributes, and either adds it to its parent's children or, when it follows a sibling of its
 * name, links it into that sibling's array. endElement writes a finished object's children into
 * its m_childText; for the root it wraps the whole text in braces and moves it into the output
 * buffer. Text is written only once an element's content is complete, so each level's output is
 * joined, not rebuilt.
 */
#include "json/convert/LXML2JSON_SAXDocumentHandler.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/XMLString.hpp>

#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "json/parser/JSONStrings.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// Only the four characters XML counts as whitespace; other Unicode spaces stay part of the text.
bool IsXMLSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// Returns a view into text: " 12" followed by a newline gives "12", and an all-space text gives an
// empty view.
std::u16string_view Trimmed(std::u16string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsXMLSpace(text[begin]))
        ++begin;
    while (end > begin && IsXMLSpace(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Lets the escaping write straight into the pieces: no budget-counted copy of each name.
struct PiecesWriter {
    LXML2JSONPieces& out;
    void append(const char16_t* text, std::size_t size) { out.Append(std::u16string_view(text, size)); }
    PiecesWriter& operator+=(std::u16string_view text) {
        out.Append(text);
        return *this;
    }
};

// Writes the name between quotes with JSON escapes applied, straight into out.
void AppendQuotedName(const LXML2JSONText& name, LXML2JSONPieces& out) {
    PiecesWriter writer{out};
    out.Append(u'"');
    AppendJSONEscapes(name, writer);
    out.Append(u'"');
}

// A null pointer from the parser becomes an empty view.
std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The replacement may be longer than one character: with "__", "a:b:c" gives "a__b__c".
std::u16string ColonReplaced(std::u16string_view name, const std::u16string& replacement) {
    std::u16string replaced;
    replaced.reserve(name.size());
    for (const char16_t c : name) {
        if (c == u':')
            replaced += replacement;
        else
            replaced += c;
    }
    return replaced;
}

// The member names of an element's attributes, no two alike: with "Keep Namespace prefix" the
// qualified name as an element's (its colon replaced), else the local name; names two attributes
// would share (a:id, b:id and id; xml:lang and lang) keep their prefix, the colon replaced, and
// where that still meets another name (a:id beside a_id) the qualified name as it stands, which
// the document holds once.
std::vector<std::u16string> AttributeNames(const Attributes& attrs, const LXML2JSONOptions& options) {
    // Worked case with prefixes stripped: a:id, b:id and id all start as "id", so uses has one
    // entry for three names; the two prefixed ones become a_id and b_id, the count is redone, and
    // all three differ.
    const XMLSize_t count = attrs.getLength();
    std::vector<std::u16string> names(count);
    std::unordered_map<std::u16string, std::size_t> uses;
    for (XMLSize_t i = 0; i < count; ++i) {
        const std::u16string_view qname = Str(attrs.getQName(i));
        const std::u16string_view local = Str(attrs.getLocalName(i));
        names[i] = options.m_stripNamespacePrefix && !local.empty()
                       ? std::u16string(local)
                       : ColonReplaced(qname, options.m_colonReplacement);
    }
    const auto count_uses = [&] {
        uses.clear();
        for (const std::u16string& name : names)
            ++uses[name];
    };
    count_uses();
    // The common case: all names differ after the first pass and nothing more is looked at.
    if (uses.size() == names.size())
        return names;
    const auto prefixed = [&](XMLSize_t i) {
        return Str(attrs.getQName(i)).find(u':') != std::u16string_view::npos;
    };
    bool changed = false;
    // Only prefixed attributes change; an unprefixed name keeps its form.
    for (XMLSize_t i = 0; i < count; ++i)
        if (uses[names[i]] > 1 && prefixed(i)) {
            std::u16string kept = ColonReplaced(Str(attrs.getQName(i)), options.m_colonReplacement);
            // changed stays false when each clashing name already was the colon-replaced qualified
            // name, as without stripping; then the counts are not redone.
            changed = changed || kept != names[i];
            names[i] = std::move(kept);
        }
    if (changed)
        count_uses();
    if (uses.size() == names.size())
        return names;
    // Worked case without stripping: a:id and a_id both give "a_id" in the first pass and again in
    // the second, so here a:id takes its qualified name "a:id" unchanged.
    for (XMLSize_t i = 0; i < count; ++i)
        if (uses[names[i]] > 1 && prefixed(i))
            names[i] = std::u16string(Str(attrs.getQName(i)));
    return names;
}

} // namespace

// Checks the whole text against the JSON number grammar: an optional minus, then 0 or a digit 1 to
// 9 followed by more digits, an optional fraction with at least one digit, and an optional
// exponent with an optional sign. "-0.5e+3" passes; "012", "1.", "+1", ".5" and an empty text
// fail.
bool IsJSONNumberText(std::u16string_view text) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto digits = [&]() {
        const std::size_t start = i;
        while (i < n && text[i] >= u'0' && text[i] <= u'9')
            ++i;
        return i > start;
    };
    if (i < n && text[i] == u'-')
        ++i;
    // A leading 0 takes no more digits: for "012", i stops at 1 and the final i == n check fails.
    // In the other branch, digits() consumes the first digit too, after it was checked to be 1 to
    // 9.
    if (i < n && text[i] == u'0')
        ++i;
    else if (i >= n || text[i] < u'1' || text[i] > u'9' || !digits())
        return false;
    if (i < n && text[i] == u'.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < n && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

// Undoes NewNode: the node's m_memory is read before the destructor runs, so the node is freed
// through the manager that allocated it, or with plain delete when there was none.
void LXML2JSONNodeDelete::operator()(LXML2JSONNode* node) const noexcept {
    LBudgetMemoryManager* memory = node->m_memory;
    node->~LXML2JSONNode();
    if (memory)
        memory->deallocate(node);
    else
        ::operator delete(node);
}

LXML2JSON_SAXDocumentHandler::LXML2JSON_SAXDocumentHandler(LMemChunkBuffer* output,
                                                           const LXML2JSONOptions* options,
                                                           LBudgetMemoryManager* memory)
    : m_output(output), m_options(options), m_memory(memory), m_stack(LBudgetAllocator<Open>(memory)) {}

// The node records m_memory so LXML2JSONNodeDelete can free it the same way; with a manager set,
// its storage counts against the budget.
LXML2JSONNodePtr LXML2JSON_SAXDocumentHandler::NewNode(std::int32_t kind) {
    void* place =
        m_memory ? m_memory->allocate(sizeof(LXML2JSONNode)) : ::operator new(sizeof(LXML2JSONNode));
    LXML2JSONNodePtr node(new (place) LXML2JSONNode(m_memory));
    node->m_kind = kind;
    return node;
}

LXML2JSON_SAXDocumentHandler::~LXML2JSON_SAXDocumentHandler() = default;

// A copy is thrown, so the parse stops at the first fatal error and the exception reaches whoever
// runs the parser.
void LXML2JSON_SAXDocumentHandler::fatalError(const SAXParseException& exc) {
    throw SAXParseException(exc);
}

// Each entity the parser asks for is answered with the source NewEmptyEntity gives.
InputSource* LXML2JSON_SAXDocumentHandler::resolveEntity(const XMLCh* const publicId,
                                                         const XMLCh* const systemId) {
    return LXMLInfoSAXDocumentHandler::NewEmptyEntity(publicId, systemId);
}

// A typed value needs the trimmed text to be exactly true, false, null or a JSON number: element
// text " 42 " becomes the number 42, and anything else is a string. Strings are stored already
// escaped. Element text is trimmed unless preserve is set; string attribute values never are.
// Setting m_hasValue is what makes an object that also holds text be written as an array.
void LXML2JSON_SAXDocumentHandler::AddValue(LXML2JSONNode& target, std::u16string_view text, bool attribute,
                                            bool asString, bool preserve) {
    const std::u16string_view trimmed = Trimmed(text);
    if (!asString) {
        std::int32_t kind = kXML2JSONElement;
        if (trimmed == u"true" || trimmed == u"false")
            kind = kXML2JSONBoolean;
        else if (trimmed == u"null")
            kind = kXML2JSONNull;
        else if (IsJSONNumberText(trimmed))
            kind = kXML2JSONNumber;
        if (kind != kXML2JSONElement) {
            auto value = NewNode(kind);
            value->m_text.assign(trimmed);
            target.m_children.push_back(std::move(value));
            target.m_hasValue = true;
            return;
        }
    }
    LXML2JSONNode* string = nullptr;
    // Element text is appended to a string child that is last; an attribute always gets a child of
    // its own.
    if (!attribute && !target.m_children.empty() && target.m_children.back()->m_kind == kXML2JSONString) {
        string = target.m_children.back().get();
    } else {
        target.m_children.push_back(NewNode(kXML2JSONString));
        string = target.m_children.back().get();
    }
    AppendJSONEscapes(!attribute && !preserve ? trimmed : text, string->m_text);
    target.m_hasValue = true;
}

// Whitespace-only text is dropped, even with m_preserveWhitespace; otherwise it is typed once,
// since all of it has arrived by the time a child starts or the element ends.
void LXML2JSON_SAXDocumentHandler::FlushText() {
    if (m_stack.empty())
        return;
    Open& top = m_stack.back();
    bool blank = true;
    for (const char16_t c : top.pending)
        blank = blank && IsXMLSpace(c);
    if (!blank)
        AddValue(*top.node, top.pending, false, m_options->m_allValuesAsStrings,
                 m_options->m_preserveWhitespace);
    top.pending.clear();
}

void LXML2JSON_SAXDocumentHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    // Gathered up to the next child or the end, then typed once: the parser hands over the text
    // around references and CDATA sections in pieces.
    if (!m_stack.empty())
        m_stack.back().pending.append(chars, length);
}

void LXML2JSON_SAXDocumentHandler::startElement(const XMLCh* const, const XMLCh* const localname,
                                                const XMLCh* const qname, const Attributes& attrs) {
    // Text before this child is stored first, so among the parent's children it comes before the
    // child.
    FlushText();
    ++m_depth;
    auto element = NewNode(kXML2JSONElement);
    const std::u16string_view local = localname ? localname : u"";
    LXML2JSONText name = NewText();
    // The qualified name is used unless prefixes are stripped and a local name exists; if the
    // local name is missing, the prefix is cut from the qualified name below. With "_" as
    // replacement, "x:item" becomes "x_item", or "item" when stripping.
    name.assign(local.empty() || !m_options->m_stripNamespacePrefix ? std::u16string_view(qname) : local);
    const std::size_t colon = name.find(u':');
    if (colon != LXML2JSONText::npos) {
        if (m_options->m_stripNamespacePrefix) {
            name.erase(0, colon + 1);
        } else {
            LXML2JSONText replaced = NewText();
            for (const char16_t c : name) {
                if (c == u':')
                    replaced += m_options->m_colonReplacement;
                else
                    replaced += c;
            }
            name = std::move(replaced);
        }
    }
    element->m_name = std::move(name);

    const bool attributesAsStrings = m_options->m_allValuesAsStrings || m_options->m_attributeValuesAsStrings;
    const XMLSize_t attributeCount = attrs.getLength();
    const std::vector<std::u16string> attributeNames =
        attributeCount ? AttributeNames(attrs, *m_options) : std::vector<std::u16string>();
    LXML2JSONNode* run = nullptr;
    for (XMLSize_t i = 0; i < attributeCount; ++i) {
        const std::u16string& attributeName = attributeNames[i];
        const XMLCh* value = attrs.getValue(i);
        // Any attribute makes the element an object.
        element->m_isObject = true;
        // Only the last child can join an array with a sibling element of its name: the
        // attributes before it are kept as text only, written as their nodes would write them.
        if (i + 1 == attributeCount) {
            auto attribute = NewNode(kXML2JSONElement);
            if (m_options->m_addAttributePrefix)
                attribute->m_name = m_options->m_attributePrefix;
            attribute->m_name += attributeName;
            AddValue(*attribute, value ? value : u"", true, attributesAsStrings,
                     m_options->m_preserveWhitespace);
            element->m_children.push_back(std::move(attribute));
            continue;
        }
        if (!run) {
            element->m_children.push_back(NewNode(kXML2JSONAttributeRun));
            run = element->m_children.back().get();
            // Sized once: growing by doubling would hold up to three times the run while the
            // parser still holds every attribute.
            const std::size_t prefix =
                m_options->m_addAttributePrefix ? m_options->m_attributePrefix.size() : 0;
            std::size_t length = 0;
            for (XMLSize_t j = 0; j + 1 < attributeCount; ++j) {
                const XMLCh* text = attrs.getValue(j);
                // Each attribute adds its name, its value and six characters: two quotes around
                // the name, the colon and space, and two quotes for a string value. For a="1" this
                // reserves 1+1+6 = 8, though it writes the six characters "a": 1; escapes can
                // still grow the text.
                length += prefix + attributeNames[j].size() + (text ? XMLString::stringLen(text) : 0) + 6;
            }
            run->m_text.reserve(length);
            run->m_runEnds.reserve(attributeCount - 1);
        }
        LXML2JSONText& out = run->m_text;
        out += u'"';
        if (m_options->m_addAttributePrefix)
            AppendJSONEscapes(m_options->m_attributePrefix, out);
        AppendJSONEscapes(attributeName, out);
        out += u"\": ";
        const std::u16string_view text = value ? value : u"";
        const std::u16string_view trimmed = Trimmed(text);
        // Typed as AddValue types: a typed value is written trimmed, a string value untrimmed and
        // escaped.
        if (!attributesAsStrings &&
            (trimmed == u"true" || trimmed == u"false" || trimmed == u"null" || IsJSONNumberText(trimmed))) {
            out += trimmed;
        } else {
            out += u'"';
            AppendJSONEscapes(text, out);
            out += u'"';
        }
        // Each entry is where one attribute's "name": value ends, so writers can cut the run back
        // into members without parsing it.
        run->m_runEnds.push_back(out.size());
    }

    Open open{element.get(), nullptr, NewText()};
    if (!m_stack.empty()) {
        LXML2JSONNode& parent = *m_stack.back().node;
        LXML2JSONNode* last = parent.m_children.empty() ? nullptr : parent.m_children.back().get();
        // Only the last child counts: a sibling of the same name further back does not join here
        // and is left to WriteGroupedChildren.
        if (last)
            element->m_nameDiffersFromPrevious = last->m_name != element->m_name;
        if (last && !element->m_nameDiffersFromPrevious) {
            // Joins the array of the sibling before it.
            if (!last->m_arrayItem) {
                // The first repeat turns the previous sibling, which has already ended, into the
                // array's head: its whole value is written now into its m_itemsText, which later
                // items append to.
                last->m_arrayItem = true;
                WriteNode(*last, m_depth, last->m_itemsText);
            }
            element->m_arrayItem = true;
            last->m_nextItem = element.get();
            element->m_previousItem = last;
            parent.m_isObject = true;
            // The follower is not added to the parent's children, so the head stays last and each
            // further repeat links to it; the stack entry owns the follower until it ends.
            open.owned = std::move(element);
        } else {
            parent.m_children.push_back(std::move(element));
            parent.m_isObject = true;
        }
    } else {
        open.owned = std::move(element);
    }
    m_stack.push_back(std::move(open));
}

void LXML2JSON_SAXDocumentHandler::endElement(const XMLCh* const, const XMLCh* const, const XMLCh* const) {
    if (m_stack.empty())
        return;
    FlushText();
    LXML2JSONNode& node = *m_stack.back().node;
    // An object's children are written once all of them have arrived, then freed; a leaf keeps its
    // value child for WriteNode.
    if (node.m_isObject) {
        WriteChildren(node, m_depth);
        node.m_children.clear();
    }
    if (m_stack.size() == 1) {
        LXML2JSONPieces text(m_memory);
        text.Append(u"{\n");
        WriteNode(node, m_depth, text);
        text.Append(u"\n}");
        // The root's text replaces whatever the output held.
        m_output->Clear();
        text.MoveTo(*m_output);
    } else {
        // An array's follower is written when it ends, after the items before it; the other
        // elements when their parent ends, once it is known whether a sibling follows them.
        LXML2JSONNode* head = node.m_previousItem;
        // For <a/><a/><a/>, the head's items text grows to its own value, then ", " and each
        // follower's value in turn.
        if (head && head->m_nextItem == &node) {
            head->m_itemsText.Append(u", ");
            WriteNode(node, m_depth, head->m_itemsText);
            head->m_nextItem = nullptr;
        }
    }
    m_stack.pop_back(); // deletes the root and array followers
    --m_depth;
}

// An object is written with its indent and, unless it is an array item, its quoted name; it opens
// with [ when it holds text (m_hasValue) and with { otherwise, and its m_childText is moved in. A
// leaf writes its name (unless it is an array item) and its value, or an empty string when it has
// none: <a/> gives "a": "".
void LXML2JSON_SAXDocumentHandler::WriteNode(LXML2JSONNode& node, std::int32_t depth, LXML2JSONPieces& out) {
    if (node.m_isObject) {
        const std::u16string indent(static_cast<std::size_t>(depth > 0 ? depth : 0), u'\t');
        out.Append(indent);
        if (!node.m_arrayItem) {
            AppendQuotedName(node.m_name, out);
            out.Append(u":\n");
            out.Append(indent);
        }
        out.Append(node.m_hasValue ? u"[\n" : u"{\n");
        out.Append(std::move(node.m_childText));
        out.Append(u'\n');
        out.Append(indent);
        out.Append(node.m_hasValue ? u']' : u'}');
        return;
    }
    if (!node.m_arrayItem) {
        AppendQuotedName(node.m_name, out);
        out.Append(u": ");
    }
    if (node.m_children.empty()) {
        out.Append(u"\"\"");
        return;
    }
    // A leaf's text is flushed only at its end, so it has at most this one value child; string
    // text was stored escaped and only needs its quotes.
    const LXML2JSONNode& first = *node.m_children.front();
    if (first.m_kind == kXML2JSONString) {
        out.Append(u'"');
        out.Append(first.m_text);
        out.Append(u'"');
    } else {
        out.Append(first.m_text);
    }
    node.m_children.clear();
}

// Writes the children in document order into m_childText. A mixed object, holding text beside
// children, is written as a JSON array, so each member is wrapped as { member } and each array is
// a bare [ ... ]; for other objects grouping is tried first.
void LXML2JSON_SAXDocumentHandler::WriteChildren(LXML2JSONNode& parent, std::int32_t depth) {
    const bool mixed = parent.m_isObject && parent.m_hasValue;
    // An object's members must have names of their own: a JSON reader keeps only the last of a
    // name. Same-named members that do not stand in a row become one array.
    if (!mixed && WriteGroupedChildren(parent, depth))
        return;
    LXML2JSONPieces& out = parent.m_childText;
    const std::u16string indent(static_cast<std::size_t>(depth + 1 > 0 ? depth + 1 : 0), u'\t');
    bool inArray = false;
    bool first = true;
    for (auto& childPointer : parent.m_children) {
        LXML2JSONNode& child = *childPointer;
        // An array head already holds all its items in m_itemsText; the array is closed at the
        // first child whose name differs from the one before it.
        if (inArray && child.m_nameDiffersFromPrevious) {
            out.Append(u" ]");
            inArray = false;
        }
        if (child.m_kind == kXML2JSONAttributeRun) {
            // Each attribute as a member of its own would be written.
            std::size_t begin = 0;
            for (const std::size_t end : child.m_runEnds) {
                const std::u16string_view text = std::u16string_view(child.m_text).substr(begin, end - begin);
                if (!first)
                    out.Append(u",\n");
                first = false;
                out.Append(indent);
                if (mixed) {
                    out.Append(u"{ ");
                    out.Append(text);
                    out.Append(u" }");
                } else {
                    out.Append(text);
                }
                begin = end;
            }
            child.m_text.clear();
            continue;
        }
        // A scalar array head gets ", " here and gets its newline below when the array opens.
        if (!first)
            out.Append(child.m_arrayItem && !child.m_isObject ? u", " : u",\n");
        first = false;
        // Objects indent themselves in WriteNode, so only leaves get the indent here.
        if (!child.m_arrayItem) {
            if (!child.m_isObject)
                out.Append(indent);
        } else if (!inArray) {
            inArray = true;
            out.Append(u'\n');
            out.Append(indent);
            if (mixed) {
                out.Append(u"[ ");
            } else {
                AppendQuotedName(child.m_name, out);
                out.Append(u": [ ");
            }
        }
        if (child.m_kind == kXML2JSONString) {
            out.Append(u'"');
            out.Append(child.m_text);
            out.Append(u'"');
        } else if (child.m_kind != kXML2JSONElement) {
            out.Append(child.m_text);
        } else if (child.m_arrayItem) {
            out.Append(std::move(child.m_itemsText));
        } else if (mixed) {
            out.Append(u"{ ");
            WriteNode(child, depth + 1, out);
            out.Append(u" }");
        } else {
            WriteNode(child, depth + 1, out);
        }
        child.m_text.clear();
    }
    if (inArray)
        out.Append(u" ]");
}

namespace {

// One member of an object as it will be written: an element or attribute node, or one attribute
// of a run (its text is `"name": value`).
struct Member {
    std::u16string_view name; // escaped, without quotes
    LXML2JSONNode* node = nullptr;
    std::u16string_view runText;
    std::size_t runValue = 0; // where the value starts in runText
};

// The end of the escaped name in `"name": value`.
std::size_t RunNameEnd(std::u16string_view text) {
    // Starts past the opening quote and steps over each backslash together with the character it
    // escapes, so an escaped quote inside the name does not end it.
    std::size_t i = 1;
    while (i < text.size() && text[i] != u'"')
        i += text[i] == u'\\' ? 2 : 1;
    return i;
}

} // namespace

// Called only for objects that are not mixed. Returns false, leaving in-order writing to
// WriteChildren, when a child is a value or no name repeats. Otherwise members are grouped by
// escaped name in order of first appearance, and each group of two or more, or holding an array
// head, becomes one array. Children b, c, b give "b": [ b1, b2 ] and then "c".
bool LXML2JSON_SAXDocumentHandler::WriteGroupedChildren(LXML2JSONNode& parent, std::int32_t depth) {
    // The attributes' names are their own already: only an element can meet a name again. The
    // common case costs a name per element, nothing per attribute of a run.
    std::vector<std::u16string> nodeNames;
    nodeNames.reserve(parent.m_children.size());
    std::unordered_set<std::u16string_view> seen;
    bool repeated = false;
    for (auto& childPointer : parent.m_children) {
        if (childPointer->m_kind == kXML2JSONAttributeRun)
            continue;
        if (childPointer->m_kind != kXML2JSONElement)
            return false; // a value: not an object's member
        nodeNames.emplace_back();
        AppendJSONEscapes(childPointer->m_name, nodeNames.back());
        // Names are compared escaped because a run's names are stored escaped; that way an
        // attribute and an element named alike match.
        repeated = !seen.insert(nodeNames.back()).second || repeated;
    }
    for (auto& childPointer : parent.m_children) {
        if (repeated || childPointer->m_kind != kXML2JSONAttributeRun)
            continue;
        const std::u16string_view all(childPointer->m_text);
        std::size_t begin = 0;
        for (const std::size_t end : childPointer->m_runEnds) {
            const std::u16string_view text = all.substr(begin, end - begin);
            // With no repeat among the elements, the run's attribute names are still checked
            // against the element names.
            repeated = repeated || seen.count(text.substr(1, RunNameEnd(text) - 1)) != 0;
            begin = end;
        }
    }
    if (!repeated)
        return false;

    std::vector<Member> members;
    std::size_t nodeIndex = 0;
    for (auto& childPointer : parent.m_children) {
        LXML2JSONNode& child = *childPointer;
        if (child.m_kind != kXML2JSONAttributeRun) {
            members.push_back({nodeNames[nodeIndex++], &child, {}, 0});
            continue;
        }
        std::size_t begin = 0;
        for (const std::size_t end : child.m_runEnds) {
            const std::u16string_view text = std::u16string_view(child.m_text).substr(begin, end - begin);
            const std::size_t nameEnd = RunNameEnd(text);
            // runValue skips the closing quote, colon and space: in "id": 7 the name ends at 3 and
            // the value starts at 6.
            members.push_back({text.substr(1, nameEnd - 1), nullptr, text, nameEnd + 3});
            begin = end;
        }
    }
    std::unordered_map<std::u16string_view, std::size_t> groupOf;
    std::vector<std::vector<std::size_t>> groups;
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto [place, added] = groupOf.try_emplace(members[i].name, groups.size());
        if (added)
            groups.emplace_back();
        groups[place->second].push_back(i);
    }

    LXML2JSONPieces& out = parent.m_childText;
    const std::u16string indent(static_cast<std::size_t>(depth + 1 > 0 ? depth + 1 : 0), u'\t');
    bool first = true;
    for (const std::vector<std::size_t>& group : groups) {
        if (!first)
            out.Append(u",\n");
        first = false;
        Member& only = members[group.front()];
        if (group.size() == 1 && (!only.node || !only.node->m_arrayItem)) {
            if (!only.node) {
                out.Append(indent);
                out.Append(only.runText);
            } else {
                if (!only.node->m_isObject)
                    out.Append(indent);
                WriteNode(*only.node, depth + 1, out);
            }
            continue;
        }
        out.Append(indent);
        out.Append(u'"');
        out.Append(only.name);
        out.Append(u"\": [ ");
        bool firstItem = true;
        for (const std::size_t index : group) {
            if (!firstItem)
                out.Append(u", ");
            firstItem = false;
            Member& member = members[index];
            if (!member.node) {
                out.Append(member.runText.substr(member.runValue));
            } else if (member.node->m_arrayItem) {
                // An array head brings all its items at once into the group's array.
                out.Append(std::move(member.node->m_itemsText));
            } else {
                // Marked as an array item so WriteNode writes its value without a name.
                member.node->m_arrayItem = true;
                WriteNode(*member.node, depth + 1, out);
            }
        }
        out.Append(u" ]");
    }
    // The values' and runs' texts are freed now that they are copied into m_childText.
    for (auto& childPointer : parent.m_children)
        childPointer->m_text.clear();
    return true;
}
