#include "grid/core/XMLGridBoxes.h"

#include <algorithm>
#include <deque>

#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/impl/DOMDocumentTypeImpl.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dom/LTaggingDOMParser.h"
#include "engine/results/LValidateResult.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/xml/DocumentTypeText.h"
#include "engine/xml/XMLEscape.h"
#include "grid/core/LGridBox.h"
#include "grid/core/LGridBoxXMLDataAccessor.h"
#include "grid/core/LGridViewBase.h"

using namespace xercesc;

namespace {

std::u16string_view View(const XMLCh* text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

bool IsLineSpace(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\t';
}

bool IsSpace(char16_t c) {
    return c == u' ' || IsLineSpace(c);
}

std::u16string_view TrimSpace(std::u16string_view text) {
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && IsSpace(text[start]))
        ++start;
    while (end > start && IsSpace(text[end - 1]))
        --end;
    return text.substr(start, end - start);
}

bool IsBlank(std::u16string_view text) {
    for (char16_t c : text)
        if (!IsSpace(c))
            return false;
    return true;
}

// PUBLIC "p" "s", or SYSTEM "s", or empty.
std::u16string ExternalId(std::u16string_view publicId, std::u16string_view systemId) {
    std::u16string id;
    if (!publicId.empty() && !systemId.empty()) {
        id.append(u"PUBLIC \"").append(publicId).append(u"\" \"").append(systemId).append(u"\"");
    } else if (!systemId.empty()) {
        id.append(u"SYSTEM \"").append(systemId).append(u"\"");
    }
    return id;
}

void AppendCodePoint(std::u16string& out, std::uint32_t c) {
    if (c >= 0x10000) {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(c));
    }
}

// A value accessor made from raw text: decoded, its references remembered.
LGridBoxXMLDataAccessor* NewDecodedAccessor(int type, std::u16string name, std::u16string_view raw) {
    auto* accessor = new LGridBoxXMLDataAccessor(type, std::move(name), std::u16string());
    if (raw.find(u'&') == std::u16string_view::npos) {
        accessor->SetValueWithReferences(std::u16string(raw), {});
        return accessor;
    }
    std::u16string value;
    std::vector<std::uint32_t> references;
    DecodeXMLText(raw, value, &references);
    accessor->SetValueWithReferences(std::move(value), std::move(references));
    accessor->KeepReadToken(std::u16string(raw));
    return accessor;
}

LGridBox* NewBoxWith(LGridViewBase* grid, int boxKind, LGridBoxXMLDataAccessor* accessor) {
    std::unique_ptr<LGridBoxXMLDataAccessor> owned(accessor);
    std::unique_ptr<LGridBox> box = grid != nullptr ? grid->CreateBox() : nullptr;
    if (box == nullptr)
        return nullptr;
    box->SetKind(boxKind);
    box->AttachDataAccessor(owned.release());
    box->SetOwnsAccessor(true);
    return box.release();
}

// The pseudo-attribute of an XML declaration; empty when it is not there.
std::u16string PseudoAttribute(std::u16string_view declaration, std::u16string_view name) {
    std::size_t at = 0;
    while ((at = declaration.find(name, at)) != std::u16string_view::npos) {
        std::size_t p = at + name.size();
        const bool startsWord = at > 0 && IsSpace(declaration[at - 1]);
        while (p < declaration.size() && IsSpace(declaration[p]))
            ++p;
        if (startsWord && p < declaration.size() && declaration[p] == u'=') {
            ++p;
            while (p < declaration.size() && IsSpace(declaration[p]))
                ++p;
            if (p < declaration.size() && (declaration[p] == u'"' || declaration[p] == u'\'')) {
                const std::size_t end = declaration.find(declaration[p], p + 1);
                if (end != std::u16string_view::npos)
                    return std::u16string(declaration.substr(p + 1, end - p - 1));
            }
        }
        at += name.size();
    }
    return {};
}

// Appends the text with markup characters escaped; references (offsets into text) are kept as
// written. Text keeps its carriage returns (a reader turns a literal one into a line feed); an
// attribute value (in double quotes) also keeps its line breaks and tabs (a reader normalises
// them to blanks); in an XML 1.1 document both keep the line ends of that version too.
void AppendEscaped(std::u16string& out, std::u16string_view text,
                   const std::vector<std::uint32_t>& references, bool attribute, LXMLVersion version) {
    const LXMLEscape rules = attribute ? LXMLEscape::Attribute : LXMLEscape::TextKeepingCR;
    std::size_t plain = 0;
    for (const std::uint32_t at : references) {
        if (at < plain || at >= text.size() || text[at] != u'&')
            continue;
        const std::size_t length = XMLReferenceLengthAt(text, at);
        if (length == 0)
            continue;
        AppendEscapedXML(out, text.substr(plain, at - plain), rules, version);
        out.append(text.substr(at, length));
        plain = at + length;
    }
    AppendEscapedXML(out, text.substr(plain), rules, version);
}

// Appends text with every occurrence of a sequence that would end the construct split by a
// blank ("--" in a comment, "?>" in a processing instruction).
void AppendBroken(std::u16string& out, std::u16string_view text, char16_t first, char16_t second) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        out.push_back(text[i]);
        if (text[i] == first && i + 1 < text.size() && text[i + 1] == second)
            out.push_back(u' ');
    }
}

// The stand-in name of a box left without one (a new box whose name was never typed): the text
// stays well-formed and nothing of its content is lost.
constexpr std::u16string_view kStandInName = u"unnamed";

std::u16string_view WrittenElementName(std::u16string_view name) {
    return name.empty() ? kStandInName : name;
}

// A processing instruction's target as written: never empty, never the declaration's own.
std::u16string_view WrittenTarget(std::u16string_view name) {
    const bool reserved =
        name.size() == 3 && (name[0] | 0x20) == u'x' && (name[1] | 0x20) == u'm' && (name[2] | 0x20) == u'l';
    return name.empty() || reserved ? kStandInName : name;
}

bool IsCharacterData(const LGridBox* box) {
    const int type = box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
    return box->GetKind() == kGridBoxValue && (type == kXMLTypeText || type == kXMLTypeCData);
}

// xml:space="preserve" on the element.
bool PreservesSpace(const LGridBox* box) {
    for (const LGridBox* child : box->Children())
        if (child->GetData() != nullptr && child->GetData()->GetNodeKind() == kXMLTypeAttribute &&
            child->GetName() == u"xml:space")
            return child->GetValue() == u"preserve";
    return false;
}

const LGridBoxXMLDataAccessor* XMLData(const LGridBox* box) {
    return dynamic_cast<const LGridBoxXMLDataAccessor*>(box->GetData());
}

bool IsAttributeBox(const LGridBox* box) {
    return box->GetData() != nullptr && box->GetData()->GetNodeKind() == kXMLTypeAttribute;
}

class XMLWriter {
public:
    XMLWriter(LMemChunkBuffer& buffer, bool compact, std::u16string_view newLine,
              std::u16string_view indentUnit = u"\t")
        : m_buffer(buffer), m_compact(compact), m_newLine(compact ? std::u16string_view() : newLine),
          m_indentUnit(indentUnit.empty() ? std::u16string_view(u"\t") : indentUnit) {}

    void Write(const LGridBox* root, int depth, int parentKind);

private:
    struct Frame {
        const LGridBox* box;
        int depth;
        // Line breaks and indentation go between its children: element-only content outside
        // any xml:space="preserve". Mixed content keeps its character data as it is, and so
        // does everything below it.
        bool formatted = true;
        std::size_t next = 0;
        bool contentSeen = false;
        bool hasContent = false;
    };
    void Indent(int depth) {
        if (!m_compact)
            for (int i = 0; i < depth; ++i)
                m_out.append(m_indentUnit);
    }
    void Flush(bool always) {
        if (always || m_out.size() >= 32768) {
            m_buffer.AppendString(m_out);
            m_out.clear();
        }
    }
    // Writes a box that has no element frame; an element opens a frame. formatted: the box
    // stands in formatted content (its own line, indented).
    void Open(const LGridBox* box, int depth, int parentKind, bool formatted);
    void Attributes(const LGridBox* box);
    // Character data: as it was read while nobody edited it, else escaped.
    void AppendValue(const LGridBoxXMLDataAccessor* xml, const std::u16string& value,
                     const std::vector<std::uint32_t>& references) {
        if (const std::u16string* token = xml != nullptr ? xml->GetReadToken() : nullptr)
            m_out.append(*token);
        else
            AppendEscaped(m_out, value, references, false, m_version);
    }

    LMemChunkBuffer& m_buffer;
    bool m_compact;
    std::u16string_view m_newLine;
    std::u16string_view m_indentUnit;
    LXMLVersion m_version = LXMLVersion::V10;
    std::u16string m_out;
    std::vector<Frame> m_stack;
    LXMLAttributeNames m_attributeNames; // kept between elements
};

} // namespace

void LXMLAttributeNames::Make(const LGridBox* box) {
    m_attributes.clear();
    m_names.clear();
    m_copies.clear();
    for (const LGridBox* child : box->Children()) {
        if (!IsAttributeBox(child))
            continue;
        m_attributes.push_back(child);
        // The accessor's strings in place when it is an XML one.
        if (const LGridBoxXMLDataAccessor* data = XMLData(child)) {
            m_names.push_back(data->Name());
        } else {
            m_copies.push_back(child->GetName());
            m_names.push_back(m_copies.back());
        }
    }
    // Names are written as they are, unless one is empty or given twice (an edit or a move made
    // it so): a nameless attribute gets the stand-in name, a second one of a name a number, since
    // a reader takes neither.
    m_sortedNames.assign(m_names.begin(), m_names.end());
    std::sort(m_sortedNames.begin(), m_sortedNames.end());
    if ((!m_sortedNames.empty() && m_sortedNames.front().empty()) ||
        std::adjacent_find(m_sortedNames.begin(), m_sortedNames.end()) != m_sortedNames.end()) {
        std::vector<std::u16string> written;
        for (std::u16string_view name : m_names) {
            std::u16string unique(name.empty() ? kStandInName : name);
            const std::u16string base = unique;
            for (int n = 2; std::find(written.begin(), written.end(), unique) != written.end() ||
                            (unique != name && std::binary_search(m_sortedNames.begin(), m_sortedNames.end(),
                                                                  std::u16string_view(unique)));
                 ++n) {
                const std::string digits = std::to_string(n);
                unique = base + std::u16string(digits.begin(), digits.end());
            }
            written.push_back(std::move(unique));
        }
        m_copies.assign(written.begin(), written.end());
        for (std::size_t i = 0; i < m_names.size(); ++i)
            m_names[i] = m_copies[i];
    }
}

namespace {

void XMLWriter::Attributes(const LGridBox* box) {
    m_attributeNames.Make(box);
    const std::vector<const LGridBox*>& attributes = m_attributeNames.Attributes();
    const std::vector<std::u16string_view>& names = m_attributeNames.Names();
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        const LGridBox* child = attributes[i];
        m_out.push_back(u' ');
        m_out.append(names[i]);
        m_out.append(u"=\"");
        AppendXMLAttributeValue(m_out, child, m_version);
        m_out.push_back(u'"');
    }
}

void XMLWriter::Open(const LGridBox* box, int depth, int parentKind, bool formatted) {
    const LJSON_XMLGridBoxDataAccessorInterface* data = box->GetData();
    const int type = data != nullptr ? data->GetValueType() : kXMLTypeNone;
    // The accessor's own strings when it is an XML one: no copy per box.
    const LGridBoxXMLDataAccessor* xml = XMLData(box);
    std::u16string nameCopy;
    std::u16string valueCopy;
    if (xml == nullptr) {
        nameCopy = box->GetName();
        valueCopy = box->GetValue();
    }
    const std::u16string& name = xml != nullptr ? xml->Name() : nameCopy;
    const std::u16string& value = xml != nullptr ? xml->Value() : valueCopy;
    const std::vector<std::uint32_t> noReferences;
    const std::vector<std::uint32_t>& references = xml != nullptr ? xml->References() : noReferences;
    const int kind = box->GetKind();
    const bool indent = formatted && parentKind != kGridBoxDocument;
    if (kind == kGridBoxDocument) {
        m_stack.push_back({box, depth});
        return;
    }
    if (kind == kGridBoxObject && type == kXMLTypeDeclaration) {
        m_out.append(u"<?xml");
        Attributes(box);
        m_out.append(u"?>");
        return;
    }
    if (kind == kGridBoxObject && type == kXMLTypeElement) {
        if (indent)
            Indent(depth);
        m_out.push_back(u'<');
        m_out.append(WrittenElementName(name));
        Attributes(box);
        Frame frame{box, depth};
        frame.formatted = formatted && value.empty() && !PreservesSpace(box) &&
                          std::none_of(box->Children().begin(), box->Children().end(), IsCharacterData);
        if (!value.empty()) {
            // An element's own text; kept even when content boxes were added beside it.
            m_out.push_back(u'>');
            AppendValue(xml, value, references);
            frame.hasContent = true;
            frame.contentSeen = true;
        }
        m_stack.push_back(frame);
        return;
    }
    if (kind != kGridBoxValue)
        return;
    if (type == kXMLTypeText) {
        AppendValue(xml, value, references);
        return;
    }
    if (indent && (type == kXMLTypeProcessingInstruction || type == kXMLTypeComment))
        Indent(depth);
    AppendXMLValueNode(m_out, box, m_version);
}

void XMLWriter::Write(const LGridBox* root, int depth, int parentKind) {
    if (root == nullptr)
        return;
    m_version = DocumentVersion(root);
    Open(root, depth, parentKind, true);
    while (!m_stack.empty()) {
        Frame& frame = m_stack.back();
        const LGridBox* box = frame.box;
        const bool document = box->GetKind() == kGridBoxDocument;
        if (frame.next < box->Children().size()) {
            const LGridBox* child = box->Children()[frame.next++];
            if (document) {
                if (frame.next > 1)
                    m_out.append(m_newLine);
                Open(child, frame.depth, kGridBoxDocument, true);
                Flush(false);
                continue;
            }
            if (IsAttributeBox(child))
                continue;
            if (!frame.contentSeen)
                m_out.push_back(u'>');
            if (frame.formatted)
                m_out.append(m_newLine);
            frame.contentSeen = true;
            frame.hasContent = true;
            // The frame may move when the child opens one of its own.
            const int childDepth = frame.depth + 1;
            const bool formatted = frame.formatted;
            Open(child, childDepth, kGridBoxObject, formatted);
            Flush(false);
            continue;
        }
        if (!document) {
            if (frame.hasContent) {
                if (frame.formatted) {
                    m_out.append(m_newLine);
                    Indent(frame.depth);
                }
                m_out.append(u"</");
                const LGridBoxXMLDataAccessor* xml = XMLData(box);
                m_out.append(WrittenElementName(xml != nullptr ? std::u16string_view(xml->Name())
                                                               : std::u16string_view(box->GetName())));
                m_out.push_back(u'>');
            } else {
                m_out.append(u"/>");
            }
        }
        m_stack.pop_back();
    }
    Flush(true);
}

// Builds the grid's boxes straight from the parser's events: no DOM of the content is made
// (the base class still makes the document and its type node, which the DOCTYPE box is read
// from). The boxes come out as the DOM's would: adjacent character data is one text, a text
// that is an element's only node is its value, attributes are in name order and those a DTD
// adds by default are left out. Character data is kept as it was, with one exception: blank
// texts of element-only content (layout, which the writer makes anew) are dropped. A blank text
// stays where the element or any element around it holds other character data (mixed content)
// or says xml:space="preserve"; since that is known only at the end of an element, blank texts
// wait in m_blanks until the element that decides has ended.
class LXMLGridBoxBuilder final : public LTaggingDOMParser {
public:
    // doctypeTail: what follows the document type's name in the text, as written (null: none).
    LXMLGridBoxBuilder(LGridViewBase* grid, LGridBox* root, const std::u16string_view* doctypeTail)
        : LTaggingDOMParser(nullptr), m_grid(grid), m_doctypeTail(doctypeTail) {
        m_frames.push_back({root, 0});
    }
    // Boxes not yet handed to a parent (a parse that ended early) go with the builder.
    ~LXMLGridBoxBuilder() override {
        for (LGridBox* box : m_pending)
            DeleteGridBox(box);
    }
    LXMLGridBoxBuilder(const LXMLGridBoxBuilder&) = delete;
    LXMLGridBoxBuilder& operator=(const LXMLGridBoxBuilder&) = delete;

    // After a parse without errors: hands the document's boxes to the root; false when the
    // events did not end every element.
    bool Finish() {
        AddDocumentType();
        if (m_frames.size() != 1)
            return false;
        LGridBox* root = m_frames.front().box;
        for (LGridBox* box : m_pending)
            root->AddChild(box, true);
        m_pending.clear();
        return true;
    }
    std::int64_t Count() const { return m_count; }

    void startElement(const XMLElementDecl& elemDecl, const unsigned int, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                      const bool) override {
        GuardStartTag(elemDecl, attrList, attrCount, isEmpty);
        BeforeNode();
        LGridBox* box = NewBox(
            kGridBoxObject,
            new LGridBoxXMLDataAccessor(kXMLTypeElement, std::u16string(View(elemDecl.getFullName())), {}));
        if (box == nullptr)
            return;
        const Frame& parent = m_frames.back();
        const bool keepBlanks = parent.keepBlanks || parent.mixed;
        m_frames.push_back({box, m_pending.size()});
        Frame& frame = m_frames.back();
        frame.blanksStart = m_blanks.size();
        frame.keepBlanks = AddAttributes(attrList, attrCount) || keepBlanks;
        frame.attributes = m_pending.size() - frame.firstChild;
        if (isEmpty)
            EndElement();
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
        GuardEndTag();
        EndElement();
    }
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
        GuardText(length);
        if (m_frames.size() < 2)
            return; // outside the root element
        if (!cdataSection) {
            m_text.append(chars, length);
            m_inText = true;
            return;
        }
        BeforeNode();
        m_frames.back().mixed = true;
        NewBox(kGridBoxValue, new LGridBoxXMLDataAccessor(kXMLTypeCData, {}, std::u16string(chars, length)));
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdataSection) override {
        docCharacters(chars, length, cdataSection);
    }
    void docComment(const XMLCh* const comment) override {
        BeforeNode();
        NewBox(kGridBoxValue,
               new LGridBoxXMLDataAccessor(kXMLTypeComment, {}, std::u16string(View(comment))));
    }
    void docPI(const XMLCh* const target, const XMLCh* const data) override {
        BeforeNode();
        NewBox(kGridBoxValue,
               new LGridBoxXMLDataAccessor(kXMLTypeProcessingInstruction, std::u16string(View(target)),
                                           std::u16string(View(data))));
    }

private:
    struct Frame {
        LGridBox* box;
        std::size_t firstChild;      // where its children start in m_pending
        std::size_t attributes = 0;  // attribute boxes among them
        std::size_t nodes = 0;       // content nodes met so far (a run of text is one)
        std::size_t blanksStart = 0; // where the blank texts of its subtree start in m_blanks
        bool mixed = false;          // character data among its nodes
        bool keepBlanks = false;     // xml:space="preserve", or inside mixed content
    };
    // A blank text waiting for the decision: it goes in at position among parent's children.
    struct Blank {
        LGridBox* parent;
        std::size_t position;
        std::u16string text;
    };

    // A box with its accessor, appended to the open element's (or the document's) children.
    LGridBox* NewBox(int kind, LGridBoxXMLDataAccessor* accessor) {
        LGridBox* box = NewBoxWith(m_grid, kind, accessor);
        if (box != nullptr) {
            m_pending.push_back(box);
            ++m_count;
        }
        return box;
    }

    // Another node begins in the open element: the text read so far is a node of its own.
    void BeforeNode() {
        if (m_frames.size() == 1) {
            AddDocumentType();
            return;
        }
        EndText(false);
        ++m_frames.back().nodes;
    }

    void EndText(bool elementEnds) {
        if (!m_inText)
            return;
        m_inText = false;
        Frame& frame = m_frames.back();
        if (elementEnds && frame.nodes == 0 && frame.attributes == 0) {
            // An element whose only content is a text shows it as its own value.
            std::u16string value;
            std::vector<std::uint32_t> references;
            const bool decoded = m_text.find(u'&') != std::u16string::npos;
            if (!decoded)
                value = m_text;
            else
                DecodeXMLText(m_text, value, &references);
            auto* data = static_cast<LGridBoxXMLDataAccessor*>(frame.box->GetData());
            data->SetValueWithReferences(std::move(value), std::move(references));
            if (decoded)
                data->KeepReadToken(m_text);
        } else if (!IsBlank(m_text) || frame.keepBlanks || (elementEnds && frame.nodes == 0)) {
            // Character data, or a blank that is kept: the element's only content, or where
            // blanks count.
            ++frame.nodes;
            if (!IsBlank(m_text)) {
                frame.mixed = true;
                frame.keepBlanks = true;
            }
            NewBox(kGridBoxValue, NewDecodedAccessor(kXMLTypeText, {}, m_text));
        } else {
            ++frame.nodes;
            m_blanks.push_back({frame.box, m_pending.size() - frame.firstChild, m_text});
        }
        m_text.clear();
    }

    void EndElement() {
        if (m_frames.size() < 2)
            return;
        EndText(true);
        const Frame frame = m_frames.back();
        m_frames.pop_back();
        // The children in one allocation of the right size.
        std::vector<LGridBox*>& children = frame.box->Children();
        children.assign(m_pending.begin() + static_cast<std::ptrdiff_t>(frame.firstChild), m_pending.end());
        m_pending.resize(frame.firstChild);
        for (LGridBox* child : children)
            child->SetParent(frame.box);
        if (frame.mixed || frame.keepBlanks)
            KeepBlanks(frame.blanksStart);
        // Nothing around the root element can make its blanks count.
        if (m_frames.size() == 1)
            m_blanks.clear();
    }

    // The waiting blank texts from first on become text boxes in their places (the last first,
    // so that the positions of the earlier ones in the same parent still hold).
    void KeepBlanks(std::size_t first) {
        for (std::size_t i = m_blanks.size(); i-- > first;) {
            Blank& blank = m_blanks[i];
            LGridBox* box =
                NewBoxWith(m_grid, kGridBoxValue, NewDecodedAccessor(kXMLTypeText, {}, blank.text));
            if (box == nullptr)
                continue;
            ++m_count;
            auto& children = blank.parent->Children();
            box->SetParent(blank.parent);
            children.insert(children.begin() +
                                static_cast<std::ptrdiff_t>(std::min(blank.position, children.size())),
                            box);
        }
        m_blanks.resize(first);
    }

    // The element's attributes as boxes; true when one of them is xml:space="preserve".
    bool AddAttributes(const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount) {
        m_order.clear();
        for (XMLSize_t i = 0; i < attrCount; ++i)
            // Attributes a DTD adds by default are not the document's own.
            if (attrList.elementAt(i)->getSpecified())
                m_order.push_back(attrList.elementAt(i));
        // In name order, as the DOM's attribute map holds them.
        if (m_order.size() > 1)
            std::sort(m_order.begin(), m_order.end(), [](const XMLAttr* a, const XMLAttr* b) {
                return View(a->getQName()) < View(b->getQName());
            });
        bool preserve = false;
        for (const XMLAttr* attribute : m_order) {
            const std::u16string_view name = View(attribute->getQName());
            const std::u16string_view value = View(attribute->getValue());
            preserve = preserve || (name == u"xml:space" && value == u"preserve");
            NewBox(kGridBoxValue, NewDecodedAccessor(kXMLTypeAttribute, std::u16string(name), value));
        }
        return preserve;
    }

    // The DOCTYPE box, once the declaration has been read.
    void AddDocumentType() {
        const DOMDocumentType* doctype = fDocumentType;
        if (doctype == nullptr || m_doctypeAdded)
            return;
        m_doctypeAdded = true;
        std::u16string value;
        if (m_doctypeTail != nullptr) {
            // The external identifier and the internal subset exactly as written: the parser's
            // own subset has entity values with their character references expanded.
            value.reserve(m_doctypeTail->size());
            // Line breaks as a reader has them (the writer gives the text's own back).
            const std::u16string_view tail = *m_doctypeTail;
            for (std::size_t i = 0; i < tail.size(); ++i) {
                if (tail[i] != u'\r')
                    value.push_back(tail[i]);
                else if (i + 1 >= tail.size() || tail[i + 1] != u'\n')
                    value.push_back(u'\n');
            }
        } else {
            value = ExternalId(View(doctype->getPublicId()), View(doctype->getSystemId()));
            const std::u16string_view subset = TrimSpace(View(doctype->getInternalSubset()));
            if (!subset.empty()) {
                if (!value.empty())
                    value.push_back(u' ');
                value.append(u"[").append(subset).append(u"]");
            }
        }
        NewBox(kGridBoxValue,
               new LGridBoxXMLDataAccessor(kXMLTypeDocumentType, std::u16string(View(doctype->getName())),
                                           std::move(value)));
    }

    LGridViewBase* m_grid;
    const std::u16string_view* m_doctypeTail;
    std::vector<Frame> m_frames;
    std::vector<Blank> m_blanks;
    std::vector<LGridBox*> m_pending; // boxes of the open elements, not yet handed to them
    std::vector<const XMLAttr*> m_order;
    std::u16string m_text; // the run of character data being read
    bool m_inText = false;
    bool m_doctypeAdded = false;
    std::int64_t m_count = 0;
};

} // namespace

LXMLVersion DocumentVersion(const LGridBox* box) {
    while (box != nullptr && box->GetParent() != nullptr)
        box = box->GetParent();
    if (box == nullptr || box->GetKind() != kGridBoxDocument)
        return LXMLVersion::V10;
    for (const LGridBox* child : box->Children()) {
        if (child->GetKind() != kGridBoxObject || child->GetData() == nullptr ||
            child->GetData()->GetValueType() != kXMLTypeDeclaration)
            continue;
        for (const LGridBox* attribute : child->Children())
            if (IsAttributeBox(attribute) && attribute->GetName() == u"version")
                return attribute->GetValue() == u"1.1" ? LXMLVersion::V11 : LXMLVersion::V10;
    }
    return LXMLVersion::V10;
}

void DecodeXMLText(std::u16string_view raw, std::u16string& text, std::vector<std::uint32_t>* references) {
    text.clear();
    text.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        if (c != u'&') {
            text.push_back(c);
            continue;
        }
        const std::size_t end = raw.find(u';', i + 1);
        if (end == std::u16string_view::npos) {
            text.push_back(c);
            continue;
        }
        const std::u16string_view name = raw.substr(i + 1, end - i - 1);
        char16_t predefined = 0;
        if (name == u"amp")
            predefined = u'&';
        else if (name == u"lt")
            predefined = u'<';
        else if (name == u"gt")
            predefined = u'>';
        else if (name == u"quot")
            predefined = u'"';
        else if (name == u"apos")
            predefined = u'\'';
        if (predefined != 0) {
            text.push_back(predefined);
            i = end;
            continue;
        }
        if (name.size() > 1 && name[0] == u'#') {
            const bool hex = name[1] == u'x';
            std::uint32_t code = 0;
            bool ok = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                const char16_t d = name[k];
                int digit = -1;
                if (d >= u'0' && d <= u'9')
                    digit = d - u'0';
                else if (hex && d >= u'a' && d <= u'f')
                    digit = d - u'a' + 10;
                else if (hex && d >= u'A' && d <= u'F')
                    digit = d - u'A' + 10;
                ok = digit >= 0 && code <= 0x10FFFF;
                code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
            }
            if (ok && code <= 0x10FFFF) {
                AppendCodePoint(text, code);
                i = end;
                continue;
            }
        }
        const std::size_t length = XMLReferenceLengthAt(raw, i);
        if (length != 0 && references != nullptr)
            references->push_back(static_cast<std::uint32_t>(text.size()));
        const std::size_t take = length != 0 ? length : 1;
        text.append(raw.substr(i, take));
        i += take - 1;
    }
}

LGridBox* NewXMLBox(LGridViewBase* grid, int boxKind, int valueType, std::u16string name,
                    std::u16string value) {
    return NewBoxWith(grid, boxKind,
                      new LGridBoxXMLDataAccessor(valueType, std::move(name), std::move(value)));
}

LGridBox* NewXMLDeclarationBox(LGridViewBase* grid, const std::u16string& version,
                               const std::u16string& encoding, const std::u16string& standalone) {
    LGridBox* box = NewXMLBox(grid, kGridBoxObject, kXMLTypeDeclaration, u"xml", {});
    if (box == nullptr)
        return nullptr;
    const std::pair<const char16_t*, const std::u16string*> attributes[] = {
        {u"version", &version}, {u"encoding", &encoding}, {u"standalone", &standalone}};
    for (const auto& [name, value] : attributes)
        if (!value->empty())
            box->AddChild(NewXMLBox(grid, kGridBoxValue, kXMLTypeAttribute, name, *value), true);
    return box;
}

LXMLGridLoad ParseXMLForGrid(std::u16string_view text, LGridViewBase* grid) {
    LXMLGridLoad load;
    if (grid == nullptr)
        return load;
    std::unique_ptr<LGridBox> root(NewXMLBox(grid, kGridBoxDocument, kXMLTypeNone, {}, {}));
    if (root == nullptr)
        return load;
    std::int64_t count = 1;
    std::u16string_view head = text;
    if (!head.empty() && head.front() == 0xFEFF)
        head.remove_prefix(1);
    if (head.size() > 5 && head.substr(0, 5) == u"<?xml" && IsSpace(head[5])) {
        const std::size_t end = head.find(u"?>");
        const std::u16string_view declaration = head.substr(0, end == std::u16string_view::npos ? 0 : end);
        if (LGridBox* box = NewXMLDeclarationBox(grid, PseudoAttribute(declaration, u"version"),
                                                 PseudoAttribute(declaration, u"encoding"),
                                                 PseudoAttribute(declaration, u"standalone"))) {
            root->AddChild(box, true);
            count += 1 + static_cast<std::int64_t>(box->Children().size());
        }
    }
    LXercesValidateResults results;
    bool done = false;
    if (!text.empty()) {
        try {
            LDocumentTypeText doctype;
            std::u16string_view tail;
            const bool hasDoctype = FindDocumentTypeText(text, doctype);
            if (hasDoctype)
                tail = text.substr(doctype.tailStart, doctype.tailEnd - doctype.tailStart);
            LXMLGridBoxBuilder builder(grid, root.get(), hasDoctype ? &tail : nullptr);
            // No namespaces (prefixes are part of the names), entity references kept as written.
            done = RunTaggedParse(builder, text, results, false, true, true) && results.GetCount() == 0 &&
                   builder.Finish();
            count += builder.Count();
        } catch (...) {
            results.m_generalMessage = u"Unexpected exception during parsing.\n";
            done = false;
        }
    }
    if (!done) {
        if (results.GetCount() != 0) {
            const LValidateResultRef first = results.GetResult(0);
            if (first)
                load.error = first->m_description;
        } else {
            load.error = results.m_generalMessage;
        }
        if (load.error.empty())
            load.error = u"The text is not well-formed XML.";
        return load;
    }
    load.root = std::move(root);
    load.boxCount = count;
    return load;
}

void AppendXMLText(std::u16string& out, const LGridBox* box, LXMLVersion version) {
    const LGridBoxXMLDataAccessor* xml = XMLData(box);
    if (const std::u16string* token = xml != nullptr ? xml->GetReadToken() : nullptr)
        out.append(*token);
    else if (xml != nullptr)
        AppendEscaped(out, xml->Value(), xml->References(), false, version);
    else
        AppendEscaped(out, box->GetValue(), {}, false, version);
}

void AppendXMLValueNode(std::u16string& out, const LGridBox* box, LXMLVersion version) {
    const int type = box->GetData() != nullptr ? box->GetData()->GetValueType() : kXMLTypeNone;
    const std::u16string name = box->GetName();
    const std::u16string value = box->GetValue();
    switch (type) {
    case kXMLTypeText:
        AppendXMLText(out, box, version);
        break;
    case kXMLTypeProcessingInstruction:
        out.append(u"<?");
        out.append(WrittenTarget(name));
        if (!value.empty()) {
            out.push_back(u' ');
            AppendBroken(out, value, u'?', u'>');
        }
        out.append(u"?>");
        break;
    case kXMLTypeComment:
        out.append(u"<!--");
        AppendBroken(out, value, u'-', u'-');
        // "--->" would not end the comment.
        if (!value.empty() && value.back() == u'-')
            out.push_back(u' ');
        out.append(u"-->");
        break;
    case kXMLTypeCData: {
        out.append(u"<![CDATA[");
        // "]]>" would end the section: the '>' goes into a section of its own.
        std::size_t start = 0;
        for (std::size_t at = value.find(u"]]>"); at != std::u16string::npos;
             at = value.find(u"]]>", at + 1)) {
            out.append(std::u16string_view(value).substr(start, at + 2 - start));
            out.append(u"]]><![CDATA[");
            start = at + 2;
        }
        out.append(std::u16string_view(value).substr(start));
        out.append(u"]]>");
        break;
    }
    case kXMLTypeDocumentType:
        out.append(u"<!DOCTYPE ");
        out.append(WrittenElementName(name));
        if (!value.empty()) {
            out.push_back(u' ');
            out.append(value);
        }
        out.push_back(u'>');
        break;
    case kXMLTypeNotation:
        out.append(u"<!NOTATION ");
        out.append(name);
        out.push_back(u' ');
        out.append(value);
        out.push_back(u'>');
        break;
    default:
        break; // attributes are written inside their element
    }
}

void AppendXMLAttributeValue(std::u16string& out, const LGridBox* attribute, LXMLVersion version) {
    const LGridBoxXMLDataAccessor* data = XMLData(attribute);
    // A value nobody edited as it was read, unless it needs the other quotes.
    const std::u16string* token = data != nullptr ? data->GetReadToken() : nullptr;
    if (token != nullptr && token->find(u'"') == std::u16string::npos)
        out.append(*token);
    else if (data != nullptr)
        AppendEscaped(out, data->Value(), data->References(), true, version);
    else
        AppendEscaped(out, attribute->GetValue(), {}, true, version);
}

void WriteXMLBoxes(const LGridBox* box, LMemChunkBuffer& buffer, int depth, int parentKind, bool compact,
                   std::u16string_view newLine, std::u16string_view indentUnit) {
    XMLWriter(buffer, compact, newLine, indentUnit).Write(box, depth, parentKind);
}

std::u16string WriteXMLText(const LGridBox* box, int parentKind, bool compact) {
    LMemChunkBuffer buffer;
    WriteXMLBoxes(box, buffer, 0, parentKind, compact, u"\n");
    std::u16string text;
    buffer.GetText(text, true);
    return text;
}
