/*
 * Finds a set of nodes of an XML text, each given by an element-index path, by scanning the text
 * with a progressive SAX parse and copying each asked-for node into a separate DOM document,
 * together with a location path for it. LXPathElementIndex rides along an earlier parse of the
 * same text and records where each element's tags end. With that record, Run can cut a smaller
 * text that holds just the elements on the way to the wanted nodes and scan that instead. It falls
 * back to the whole text when the cut or its parse fails. Callers register addresses with Want,
 * call Run, then read each slot through Node and Path; the scan stops as soon as every asked-for
 * node, copy and text run is finished.
 */
#include "engine/xpath/LXPathNodeScan.h"

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCDATASection.hpp>
#include <xercesc/dom/DOMComment.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/dom/LTextViewInputSource.h"
#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/XercesMessages.h"
#include "engine/xpath/LXPathResult.h"

using namespace xercesc;

namespace {

// A text node's value shows no more than this many code units of its run (escaping only adds).
constexpr std::size_t kTextKept = kXPathValueLimit + 1;
// A copy takes no node once what it surely writes before that node (start tags up to their
// names, character data, comments, instructions) fills the value: the copy's value and the
// full element's then agree in all they show.
constexpr std::size_t kCopyBudget = kXPathValueLimit + 1;

// Indexes into the kids arrays of Target and Frame: the kinds of child node, other than elements,
// that are counted by ordinal among their own kind.
enum Kid { kTexts = 0, kComments = 1, kInstructions = 2 };

// An element on the way to the nodes asked for, with what is asked of it and of its children.
struct Target {
    // Keyed by the 1-based position among sibling elements, as Start counts them; only children on
    // the way to some wanted node get an entry.
    std::map<std::int32_t, std::unique_ptr<Target>> children; // by position among the elements
    // The element's location step in the whole text, when the text read is cut out of it.
    std::u16string step;
    // Slots asking for this element itself; they share one copy and count once in pending.
    std::vector<std::size_t> elementSlots;
    // An attribute asked for on this element, matched by namespace URI and local name; slots
    // asking for the same pair share one entry.
    struct Attribute {
        std::u16string uri;
        std::u16string local;
        std::vector<std::size_t> slots;
    };
    std::vector<Attribute> attributes;
    // Indexed by Kid and keyed by 1-based ordinal: which text runs, comments and instructions of
    // this element are asked for, and by which slots.
    std::map<std::int32_t, std::vector<std::size_t>> kids[3]; // by ordinal among their kind
};

// An open element of the text (the document node at the bottom).
struct Frame {
    // Null when the element holds no wanted node; its children are then only counted, not matched.
    const Target* target = nullptr;
    std::u16string path; // with a target only
    // Child elements seen so far; the next child's position is one more.
    std::int32_t elements = 0;
    // Texts, comments and instructions seen so far, indexed by Kid, giving the ordinal of the next
    // one of each kind.
    std::int32_t kids[3] = {0, 0, 0};
    // True while consecutive character events belong to one text run; any other child or tag ends
    // the run.
    bool inText = false;
    // Elements by the name test of their step (with a target only).
    std::unordered_map<std::u16string, std::int32_t> sameName;
};

// An element being copied, and where in it the next node goes.
struct Copy {
    // The node under which the next copied node is appended.
    DOMNode* current = nullptr;
    // How many elements below the copy's root current is; End drops the copy once this goes below
    // zero, that is when the root itself closes.
    int depth = 0;
    // What the copy surely writes so far, in code units; reaching kCopyBudget stops the copy.
    std::size_t written = 0;
};

// Maps a null or empty string to null, so that "no namespace" reaches the DOM as a null URI.
const XMLCh* OrNull(const XMLCh* s) {
    return s && *s ? s : nullptr;
}

} // namespace

// Rides along a parse of the whole text and records, for each element in start-tag order, where
// its start and end tags end; Cut later uses the record to cut the text without reading it.
struct LXPathElementIndex::Recorder : public XMLDocumentHandler {
    struct Element {
        std::uint32_t tagEnd = 0; // after the start tag
        std::uint32_t end = 0;    // after the end tag
        std::uint32_t next = 0;   // the first element after the content
        std::uint32_t uri = 0;    // the scanner's id of the namespace URI
    };
    // In start-tag order, so an element's children start at its index plus one and follow each
    // other by next; e.g. an element at 4 with next 9 holds the elements 5 to 8.
    std::vector<Element> elements;
    // Indexes of elements whose end tag has not come yet, innermost last.
    std::vector<std::uint32_t> open;
    // Set only between Attach and Finish.
    const XMLScanner* scanner = nullptr;
    // False once offsets can't be trusted: a text too long for 32 bits, an offset the scanner
    // could not give, or an entity reference.
    bool usable = false;
    // Set by Finish; only a complete record is used to cut.
    bool complete = false;

    // Halves the scanner's byte offset into a code-unit offset; a throw marks the whole record
    // unusable and yields 0.
    std::uint32_t Offset() {
        try {
            // The text is served as UTF-16: two bytes per code unit.
            return static_cast<std::uint32_t>(scanner->getSrcOffset() / 2);
        } catch (...) {
            usable = false;
            return 0;
        }
    }

    // Records a start tag: an empty element ends where its tag ends, while any other waits on open
    // for its end tag.
    void startElement(const XMLElementDecl&, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>&, const XMLSize_t, const bool isEmpty, const bool) override {
        if (!usable)
            return;
        Element element;
        element.tagEnd = Offset();
        element.uri = uriId;
        if (isEmpty) {
            element.end = element.tagEnd;
            // The element takes index elements.size(), so the next one takes one more; e.g. with 3
            // recorded, an empty element becomes 3 and its next is 4.
            element.next = static_cast<std::uint32_t>(elements.size() + 1);
        } else {
            open.push_back(static_cast<std::uint32_t>(elements.size()));
        }
        elements.push_back(element);
    }
    // Closes the innermost open element; next becomes the count so far, the index the next element
    // will take, since all its descendants are already recorded.
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
        if (!usable || open.empty())
            return;
        Element& element = elements[open.back()];
        open.pop_back();
        element.end = Offset();
        element.next = static_cast<std::uint32_t>(elements.size());
    }
    // Entity text is not where its reference stands.
    void startEntityReference(const XMLEntityDecl&) override { usable = false; }
    // The remaining events carry nothing about where elements stand.
    void docCharacters(const XMLCh* const, const XMLSize_t, const bool) override {}
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh* const) override {}
    void docPI(const XMLCh* const, const XMLCh* const) override {}
    void XMLDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void endDocument() override {}
    void resetDocument() override {}
    void startDocument() override {}
    void endEntityReference(const XMLEntityDecl&) override {}
};

LXPathElementIndex::LXPathElementIndex() : m_recorder(std::make_unique<Recorder>()) {}

LXPathElementIndex::~LXPathElementIndex() = default;

// Must be called before the parse it rides on; it clears any earlier record, so one index records
// one parse at a time.
void LXPathElementIndex::Attach(LGuardedSAXParser& parser, std::u16string_view text) {
    Recorder& r = *m_recorder;
    r.elements.clear();
    r.open.clear();
    r.complete = false;
    // Offsets are kept in 32 bits.
    r.usable = text.size() < 0xFFFFFFFFu;
    if (!r.usable)
        return;
    r.scanner = &parser.GetScanner();
    // Offset asks the scanner for source offsets, which this setting makes it keep.
    parser.setCalculateSrcOfs(true);
    parser.installAdvDocHandler(&r);
}

// Detaches from the parser; complete tells whether the parse itself ended well, and the record
// counts only if it stayed usable, every element closed and at least one was seen.
void LXPathElementIndex::Finish(LGuardedSAXParser& parser, bool complete) {
    Recorder& r = *m_recorder;
    // scanner is null when Attach found the text too long; no handler was installed then.
    if (r.scanner)
        parser.removeAdvDocHandler(&r);
    r.scanner = nullptr;
    r.complete = complete && r.usable && r.open.empty() && !r.elements.empty();
}

bool LXPathElementIndex::IsComplete() const {
    return m_recorder->complete;
}

// The scan's state and the SAX handler that fills it: Add builds a tree of Targets from the wanted
// addresses, and the events walk the text with a stack of Frames that follow that tree, copying
// the nodes they find.
struct LXPathNodeScan::Impl : public XMLDocumentHandler {
    // Addresses in slot order, as Want returned them; they stay registered across runs.
    std::vector<LXPathNodeAddress> wanted;
    // Length of the text last given to Parse: the fragment or the whole.
    std::size_t readLength = 0;
    // The document's Target; its children are the root elements asked through.
    Target root;
    // Per slot: the copy found, or null when it was not found.
    std::vector<const DOMNode*> nodes;
    // Per slot: the location path of the node found.
    std::vector<std::u16string> paths;
    // Distinct wanted locations not yet reached; slots asking for the same location count once.
    std::size_t pending = 0;
    // Owns every node handed back by Node; replaced by each Run.
    LDOMDocumentPtr copies;
    const XMLScanner* scanner = nullptr;
    // frames[0] is the document; frames only grow and Push reuses them, with depth marking the
    // top.
    std::vector<Frame> frames;
    std::size_t depth = 0;
    // Copies of wanted elements still taking content; their order is not kept.
    std::vector<Copy> open;
    // The run of character data whose text node is asked for.
    const std::vector<std::size_t>* textSlots = nullptr;
    std::u16string textPath;
    // The kept start of the current asked-for run, at most kTextKept code units.
    std::u16string text;
    // Set when any event threw; Parse then fails and Run may fall back.
    bool failed = false;
    // Scratch buffer for the name-test key, reused by each call of Start.
    std::u16string key;

    // True once nothing more can be found, so the parse may stop without reading the rest.
    bool Done() const { return failed || (pending == 0 && open.empty() && !textSlots); }

    void Reset();
    // Asks for a node at an address of the text to be read; steps: the location steps of the
    // elements on its way in the whole text, when that text is cut out of it.
    void Add(std::size_t slot, const LXPathNodeAddress& address, const std::vector<std::u16string>* steps);
    // The text of the elements that hold the wanted nodes, cut out of the whole by the index, and
    // the nodes asked for at their places in it; false when the index cannot serve or reading
    // the whole text up to the nodes costs no more.
    bool Cut(std::u16string_view whole, const LXPathElementIndex::Recorder& index, std::u16string& fragment);
    // Scans source until Done; true only when no handler failed and the parser reported no
    // message.
    bool Parse(std::u16string_view source);

    // Hands one node and path to every slot asking for the same location, and counts that location
    // as done once.
    void Found(const std::vector<std::size_t>& slots, const DOMNode* node, const std::u16string& path) {
        for (std::size_t slot : slots) {
            nodes[slot] = node;
            paths[slot] = path;
        }
        --pending;
    }

    // Document-level children take the step alone; others are joined with '/' to the parent's
    // path.
    static std::u16string ChildPath(const Frame& parent, std::u16string_view step) {
        return parent.path.empty() ? std::u16string(step) : parent.path + u"/" + std::u16string(step);
    }

    // The copies take a node; one that is full is complete.
    template <typename Make> void AddToCopies(std::size_t size, bool descend, Make make) {
        // Each open copy gets its own node from make, appended under its current node; an element
        // also becomes the new current. A copy reaching kCopyBudget is dropped by moving the last
        // one into its place, so i is not advanced then.
        for (std::size_t i = 0; i < open.size();) {
            Copy& copy = open[i];
            DOMNode* node = make(copy.current);
            if (descend) {
                copy.current = node;
                ++copy.depth;
            }
            copy.written += size;
            if (copy.written >= kCopyBudget) {
                open[i] = open.back();
                open.pop_back();
            } else {
                ++i;
            }
        }
    }

    // Ends the current text run; if it was asked for and not yet handed back, its kept text
    // becomes the node found.
    void EndText() {
        frames[depth].inText = false;
        if (!textSlots)
            return;
        Found(*textSlots, copies->createTextNode(text.c_str()), textPath);
        textSlots = nullptr;
        text.clear();
    }

    // Namespace declarations are bound to the xmlns namespace, as the DOM parser binds them.
    const XMLCh* AttributeURI(const XMLAttr& attribute) const {
        const std::u16string_view qname = attribute.getQName();
        if (qname == u"xmlns" || qname.starts_with(u"xmlns:"))
            return XMLUni::fgXMLNSURIName;
        // Otherwise the scanner's namespace for the attribute, or null for none.
        return OrNull(scanner->getURIText(attribute.getURIId()));
    }

    // Builds a detached element in copies with the same namespace, name and attributes, keeping
    // whether each attribute was specified; the cast to the implementation class reaches
    // setSpecified.
    DOMElement* MakeElement(const std::u16string& qname, unsigned int uriId,
                            const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount) {
        DOMElement* element = copies->createElementNS(OrNull(scanner->getURIText(uriId)), qname.c_str());
        for (XMLSize_t i = 0; i < attrCount; ++i) {
            const XMLAttr* attribute = attrList.elementAt(i);
            DOMAttr* copy = copies->createAttributeNS(AttributeURI(*attribute), attribute->getQName());
            copy->setValue(attribute->getValue());
            static_cast<DOMAttrImpl*>(copy)->setSpecified(attribute->getSpecified());
            element->setAttributeNodeNS(copy);
        }
        return element;
    }

    // Handles a start tag: counts the element among its siblings, matches it against the parent's
    // Target, feeds it to the open copies and hands back the element or attributes asked of it.
    void Start(const XMLElementDecl& elemDecl, unsigned int uriId, const XMLCh* prefix,
               const RefVectorOf<XMLAttr>& attrList, XMLSize_t attrCount) {
        // A start tag ends the parent's text run.
        EndText();
        Frame& parent = frames[depth];
        // 1-based: the first child element gets 1.
        const std::int32_t position = ++parent.elements;
        const XMLCh* base = elemDecl.getBaseName();
        const bool prefixed = prefix && *prefix;
        const Target* target = nullptr;
        std::int32_t same = 0;
        if (parent.target) {
            // The step's index counts the elements before it with the same name test.
            key.assign(prefixed ? prefix : u"");
            key += u'\x01';
            key += base;
            if (!prefixed) {
                key += static_cast<char16_t>(uriId & 0xFFFF);
                key += static_cast<char16_t>(uriId >> 16);
            }
            // This element's 1-based index among the siblings that pass its test; e.g. the third
            // 'item' child gets item[3].
            same = ++parent.sameName[key];
            auto it = parent.target->children.find(position);
            if (it != parent.target->children.end())
                target = it->second.get();
        }
        // Nothing below is asked for and nothing is being copied, so the subtree is only walked.
        if (!target && open.empty())
            return Push(nullptr, {});
        std::u16string qname;
        if (prefixed)
            qname = std::u16string(prefix) + u":";
        qname += base;
        std::u16string path;
        // A cut text carries the step from the whole text, since positions and counts in the
        // fragment differ.
        if (target)
            path = ChildPath(parent,
                             target->step.empty() ? qname + u"[" + DecimalText(same) + u"]" : target->step);
        // Counts '<' and the name: an element named 'ab' adds 3.
        AddToCopies(qname.size() + 1, true, [&](DOMNode* current) {
            return current->appendChild(MakeElement(qname, uriId, attrList, attrCount));
        });
        if (target) {
            if (!target->elementSlots.empty()) {
                DOMElement* element = MakeElement(qname, uriId, attrList, attrCount);
                Found(target->elementSlots, element, path);
                // Pushed after AddToCopies so the element is not added into its own copy; it
                // starts with what its start tag wrote, and a name already at the budget takes no
                // content.
                if (qname.size() + 1 < kCopyBudget)
                    open.push_back({element, 0, qname.size() + 1});
            }
            // Each wanted attribute is looked for by local name and namespace URI; an absent one
            // is still handed back, as null with an empty path, so pending drops either way.
            for (const Target::Attribute& want : target->attributes) {
                const DOMNode* found = nullptr;
                std::u16string attributePath;
                for (XMLSize_t i = 0; i < attrCount && !found; ++i) {
                    const XMLAttr* attribute = attrList.elementAt(i);
                    if (want.local != attribute->getName() ||
                        want.uri != std::u16string_view(scanner->getURIText(attribute->getURIId())))
                        continue;
                    DOMAttr* copy = copies->createAttributeNS(
                        OrNull(scanner->getURIText(attribute->getURIId())), attribute->getQName());
                    copy->setValue(attribute->getValue());
                    found = copy;
                    attributePath = path + u"/@" + attribute->getQName();
                }
                Found(want.slots, found, attributePath);
            }
        }
        // The frame is pushed even without a target, since open copies follow its content.
        Push(target, std::move(path));
    }

    // Opens a frame for a new element in a reused slot of frames; path and name counts are reset
    // only with a target, as only then are they read.
    void Push(const Target* target, std::u16string path) {
        ++depth;
        if (frames.size() <= depth)
            frames.emplace_back();
        Frame& frame = frames[depth];
        frame.target = target;
        frame.elements = 0;
        frame.kids[0] = frame.kids[1] = frame.kids[2] = 0;
        frame.inText = false;
        if (target) {
            frame.path = std::move(path);
            frame.sameName.clear();
        }
    }

    // Handles an end tag: ends any text run, moves each open copy back up, and drops a copy whose
    // own element has now closed.
    void End() {
        EndText();
        for (std::size_t i = 0; i < open.size();) {
            Copy& copy = open[i];
            // E.g. a copy opened at depth 0 goes to 1 at a child's start, back to 0 at the child's
            // end, and to -1 at its own end.
            if (--copy.depth < 0) {
                open[i] = open.back();
                open.pop_back();
            } else {
                copy.current = copy.current->getParentNode();
                ++i;
            }
        }
        if (depth > 0)
            --depth;
        // Text after an end tag starts a new run in the parent.
        frames[depth].inText = false;
    }

    // Asked-for comments and instructions of the innermost open element or the document.
    const std::vector<std::size_t>* Kid(Kid kind) {
        Frame& frame = frames[depth];
        frame.inText = false;
        // Ordinals are 1-based per kind and are counted whether or not the frame has a target.
        const std::int32_t ordinal = ++frame.kids[kind];
        if (!frame.target)
            return nullptr;
        auto it = frame.target->kids[kind].find(ordinal);
        return it == frame.target->kids[kind].end() ? nullptr : &it->second;
    }

    // One run can arrive in several pieces: the first piece gives the run its ordinal and decides
    // whether it is asked for, and later pieces only add to it.
    void Characters(const XMLCh* chars, XMLSize_t length, bool cdata) {
        // Character data outside the root element is neither counted nor copied.
        if (depth == 0)
            return;
        Frame& frame = frames[depth];
        if (!frame.inText) {
            frame.inText = true;
            const std::int32_t ordinal = ++frame.kids[kTexts];
            if (frame.target) {
                auto it = frame.target->kids[kTexts].find(ordinal);
                if (it != frame.target->kids[kTexts].end()) {
                    // A run that opens with a CDATA section is named by an empty step.
                    textSlots = &it->second;
                    // A run is named by the frame's path, so frames without a target never set
                    // textSlots.
                    textPath = frame.path + (cdata ? u"/" : u"/text()");
                }
            }
        }
        const std::u16string_view data(chars, length);
        if (textSlots) {
            // Takes only what still fits: e.g. with 5 code units left below kTextKept, a piece of
            // 20 adds 5.
            text.append(data.substr(0, kTextKept - text.size()));
            // Once full, the node is handed back at once; the rest of the run is not needed.
            if (text.size() >= kTextKept) {
                Found(*textSlots, copies->createTextNode(text.c_str()), textPath);
                textSlots = nullptr;
                text.clear();
            }
        }
        if (open.empty())
            return;
        const std::u16string value(data);
        AddToCopies(length, false, [&](DOMNode* current) -> DOMNode* {
            // As the DOM parser does: character data joins a text node before it, CDATA
            // sections stay apart.
            DOMNode* last = current->getLastChild();
            if (!cdata && last && last->getNodeType() == DOMNode::TEXT_NODE) {
                static_cast<DOMText*>(last)->appendData(value.c_str());
                return last;
            }
            return current->appendChild(cdata
                                            ? static_cast<DOMNode*>(copies->createCDATASection(value.c_str()))
                                            : copies->createTextNode(value.c_str()));
        });
    }

    // Runs a handler body unless an earlier one threw; a throw marks the scan failed, and Done
    // then stops the parse.
    template <typename F> void Guarded(F f) {
        if (failed)
            return;
        try {
            f();
        } catch (...) {
            // the DOM parse decides instead
            failed = true;
        }
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override {
        Guarded([&] { Characters(chars, length, cdataSection); });
    }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool) override {
        // Whitespace the parser calls ignorable joins the run like other character data.
        Guarded([&] { Characters(chars, length, false); });
    }
    // A comment ends the run and is counted; '<!--' and '-->' are the 7 code units it surely
    // writes beyond its text.
    void docComment(const XMLCh* const comment) override {
        Guarded([&] {
            EndText();
            const std::vector<std::size_t>* slots = Kid(kComments);
            AddToCopies(std::char_traits<char16_t>::length(comment) + 7, false, [&](DOMNode* current) {
                return current->appendChild(copies->createComment(comment));
            });
            if (slots)
                Found(*slots, copies->createComment(comment), ChildPath(frames[depth], u"comment()"));
        });
    }
    // '<?' and '?>' add 4 to the target's length; the data is not counted.
    void docPI(const XMLCh* const target, const XMLCh* const data) override {
        Guarded([&] {
            EndText();
            const std::vector<std::size_t>* slots = Kid(kInstructions);
            AddToCopies(std::char_traits<char16_t>::length(target) + 4, false, [&](DOMNode* current) {
                return current->appendChild(copies->createProcessingInstruction(target, data));
            });
            if (slots)
                Found(*slots, copies->createProcessingInstruction(target, data),
                      ChildPath(frames[depth], u"processing-instruction()"));
        });
    }
    void startElement(const XMLElementDecl& elemDecl, const unsigned int uriId, const XMLCh* const prefixName,
                      const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount, const bool isEmpty,
                      const bool) override {
        Guarded([&] {
            Start(elemDecl, uriId, prefixName, attrList, attrCount);
            // An empty element gets no end event of its own.
            if (isEmpty)
                End();
        });
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
        Guarded([&] { End(); });
    }
    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const, const XMLCh* const,
                 const XMLCh* const) override {
        // The serializer checks characters by the document's version.
        Guarded([&] {
            // Only an explicit version is copied; otherwise the copies' document keeps its own.
            if (versionStr && *versionStr)
                copies->setXmlVersion(versionStr);
        });
    }
    void endDocument() override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startEntityReference(const XMLEntityDecl&) override {}
    void endEntityReference(const XMLEntityDecl&) override {}
};

LXPathNodeScan::LXPathNodeScan() : m_impl(std::make_unique<Impl>()) {}

LXPathNodeScan::~LXPathNodeScan() = default;

// Returns the new address's slot, the index that Node and Path take.
std::size_t LXPathNodeScan::Want(const LXPathNodeAddress& address) {
    m_impl->wanted.push_back(address);
    return m_impl->wanted.size() - 1;
}

// Clears all that a run found or built; wanted stays, and the slot vectors are sized to it.
void LXPathNodeScan::Impl::Reset() {
    root = Target();
    nodes.assign(wanted.size(), nullptr);
    paths.assign(wanted.size(), std::u16string());
    pending = 0;
    frames.clear();
    depth = 0;
    open.clear();
    textSlots = nullptr;
    textPath.clear();
    text.clear();
    failed = false;
    copies.reset();
}

// Builds the Target chain for address, creating entries as needed; the document node and an
// element or attribute without a path are never asked for, so they stay null.
void LXPathNodeScan::Impl::Add(std::size_t slot, const LXPathNodeAddress& address,
                               const std::vector<std::u16string>* steps) {
    using Kind = LXPathNodeAddress::Kind;
    const bool onElement = address.m_kind == Kind::Element || address.m_kind == Kind::Attribute;
    if (address.m_kind == Kind::Document || (onElement && address.m_path.empty()))
        return;
    Target* target = &root;
    for (std::size_t i = 0; i < address.m_path.size(); ++i) {
        // Path entries are child positions, 1-based as Start counts them.
        std::unique_ptr<Target>& child = target->children[address.m_path[i]];
        if (!child)
            child = std::make_unique<Target>();
        target = child.get();
        // steps, when given, holds one step per path entry.
        if (steps)
            target->step = (*steps)[i];
    }
    std::vector<std::size_t>* slots = nullptr;
    switch (address.m_kind) {
    case Kind::Element:
        slots = &target->elementSlots;
        break;
    case Kind::Attribute: {
        for (Target::Attribute& want : target->attributes)
            if (want.uri == address.m_uri && want.local == address.m_localName)
                slots = &want.slots;
        if (!slots)
            slots =
                &target->attributes.emplace_back(Target::Attribute{address.m_uri, address.m_localName, {}})
                     .slots;
        break;
    }
    case Kind::Text:
        slots = &target->kids[kTexts][address.m_ordinal];
        break;
    case Kind::Comment:
        slots = &target->kids[kComments][address.m_ordinal];
        break;
    // Every other kind is looked for among the instructions.
    default:
        slots = &target->kids[kInstructions][address.m_ordinal];
    }
    // A location asked for twice counts once in pending; Found serves both slots.
    if (slots->empty())
        ++pending;
    slots->push_back(slot);
}

// Builds a well-formed text from the prolog, the start and end tags of each element on a way, and
// the whole text of each element holding a wanted node; then asks again for each node at its place
// in that text, keeping its step from the whole.
bool LXPathNodeScan::Impl::Cut(std::u16string_view whole, const LXPathElementIndex::Recorder& index,
                               std::u16string& fragment) {
    using Element = LXPathElementIndex::Recorder::Element;
    using Kind = LXPathNodeAddress::Kind;
    const std::vector<Element>& elements = index.elements;
    const auto count = static_cast<std::uint32_t>(elements.size());
    // Where an element's start tag begins: no '<' stands inside a tag.
    const auto startOf = [&](std::uint32_t i, std::size_t& start) {
        // Checks the record against whole before trusting it: both offsets in range and each just
        // after a '>'.
        const Element& e = elements[i];
        if (e.tagEnd == 0 || e.end < e.tagEnd || e.end > whole.size() || whole[e.tagEnd - 1] != u'>' ||
            whole[e.end - 1] != u'>')
            return false;
        // Attribute values hold no raw '<', so the last '<' before the tag's '>' opens the tag.
        start = whole.rfind(u'<', e.tagEnd - 1);
        return start != std::u16string_view::npos;
    };
    const auto nameOf = [&](std::size_t start) {
        // The tag name runs from after '<' up to whitespace, '/' or '>'.
        std::size_t end = start + 1;
        while (end < whole.size() && whole[end] != u' ' && whole[end] != u'\t' && whole[end] != u'\r' &&
               whole[end] != u'\n' && whole[end] != u'/' && whole[end] != u'>')
            ++end;
        return whole.substr(start + 1, end - start - 1);
    };
    std::size_t rootStart = 0;
    if (count == 0 || !startOf(0, rootStart))
        return false;
    // A document type can default attributes and bring entity text: only the whole text has them.
    if (whole.substr(0, rootStart).find(u"<!DOCTYPE") != std::u16string_view::npos)
        return false;

    // The elements on the way to each node: those holding a node are copied whole (an
    // attribute's owner: its tags only), the others give their start and end tags.
    enum Need { kWay, kTags, kWhole };
    // Ordered by element index, that is document order; a Need only rises, kWay < kTags < kWhole.
    std::map<std::uint32_t, Need> needed;
    // Per slot, the element indexes from the root down to the last element of its path; empty when
    // there is none.
    std::vector<std::vector<std::uint32_t>> ways(wanted.size());
    struct Cursor {
        std::int32_t position = 0;
        std::uint32_t child = 0;
    };
    // parent + 1 is also the index of the parent's first child, so a fresh cursor is position 1 at
    // that index; for the document, key 0 starts at the root, index 0.
    std::unordered_map<std::uint32_t, Cursor> cursors; // by parent + 1 (0: the document)
    std::size_t furthest = 0;
    // Walked in document order, each parent's children are passed once.
    std::vector<std::size_t> order(wanted.size());
    for (std::size_t w = 0; w < order.size(); ++w)
        order[w] = w;
    // Paths in lexicographic order, so under one parent positions mostly rise and each cursor
    // moves forward; a lower position resets it.
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return wanted[a].m_path < wanted[b].m_path; });
    for (std::size_t w : order) {
        const LXPathNodeAddress& address = wanted[w];
        const bool onElement = address.m_kind == Kind::Element || address.m_kind == Kind::Attribute;
        if (address.m_kind == Kind::Document || (onElement && address.m_path.empty()))
            continue;
        // Comments and instructions outside the root element.
        if (address.m_path.empty())
            return false;
        std::vector<std::uint32_t>& way = ways[w];
        std::uint32_t parent = 0; // + 1 (0: the document)
        for (std::int32_t position : address.m_path) {
            // An element's children lie between its index + 1 and its next; the document's run up
            // to the count.
            const std::uint32_t end = parent == 0 ? count : elements[parent - 1].next;
            // Answers in document order go on from the child found last under the same parent.
            Cursor& cursor = cursors[parent];
            if (cursor.position == 0 || cursor.position > position)
                cursor = {1, parent};
            // Steps sibling to sibling by next: e.g. from position 1 at index 5 with next 8,
            // position 2 is index 8.
            while (cursor.position < position && cursor.child < end) {
                cursor.child = elements[cursor.child].next;
                ++cursor.position;
            }
            if (position < 1 || cursor.child >= end) {
                way.clear(); // no such node: nothing to find
                break;
            }
            way.push_back(cursor.child);
            parent = cursor.child + 1;
        }
        if (way.empty())
            continue;
        for (std::size_t k = 0; k + 1 < way.size(); ++k)
            needed.emplace(way[k], kWay);
        Need& need = needed.emplace(way.back(), kWay).first->second;
        // An attribute needs only its owner's start tag; any other node needs the whole element
        // that holds it.
        need = std::max(need, address.m_kind == Kind::Attribute ? kTags : kWhole);
        // The end of the latest start tag among them: a plain scan reads at least this far.
        furthest = std::max<std::size_t>(furthest, elements[way.back()].tagEnd);
    }

    fragment.assign(whole.substr(0, rootStart));
    // Each element's new position among its siblings in the fragment; e.g. a parent's 5th child
    // becomes its 1st when the earlier ones are left out.
    std::unordered_map<std::uint32_t, std::int32_t> positions; // in the fragment
    std::vector<std::uint32_t> openTags;
    // Children written so far under each open tag, the document at the bottom.
    std::vector<std::int32_t> children{0};
    // Elements below this index lie inside a whole copy already written.
    std::uint32_t wholeUntil = 0;
    // Writes the end tag of the innermost open element, taking its name from its start tag in
    // whole.
    const auto closeTag = [&]() {
        std::size_t start = 0;
        startOf(openTags.back(), start);
        fragment += u"</";
        fragment += nameOf(start);
        fragment += u'>';
        openTags.pop_back();
        children.pop_back();
    };
    for (const auto& [element, need] : needed) {
        // Descendants of a whole copy are in it already, at the same positions as in the whole
        // text.
        if (element < wholeUntil)
            continue;
        // Closes the elements whose subtree ends before this one, as next marks.
        while (!openTags.empty() && elements[openTags.back()].next <= element)
            closeTag();
        positions[element] = ++children.back();
        std::size_t start = 0;
        if (!startOf(element, start))
            return false;
        const Element& e = elements[element];
        // An empty element is written whole even as a way, having no end tag to add.
        if (need == kWhole || e.end == e.tagEnd) {
            fragment += whole.substr(start, e.end - start);
            if (need == kWhole)
                wholeUntil = e.next;
        } else {
            fragment += whole.substr(start, e.tagEnd - start);
            openTags.push_back(element);
            children.push_back(0);
        }
        // Reading all before the furthest node costs less.
        if (fragment.size() >= furthest)
            return false;
    }
    while (!openTags.empty())
        closeTag();

    // Each element's step in the whole text: its name and its place among the earlier
    // children of its parent with the same name test.
    std::map<std::uint32_t, std::vector<std::uint32_t>> byParent; // parent + 1 (0: the document)
    for (const std::vector<std::uint32_t>& way : ways)
        for (std::size_t k = 0; k < way.size(); ++k)
            byParent[k == 0 ? 0 : way[k - 1] + 1].push_back(way[k]);
    std::unordered_map<std::uint32_t, std::u16string> steps;
    // The name tests of a parent's wanted children and how many children have passed them;
    // unprefixed names count only within the same default namespace.
    struct NameTest {
        std::u16string_view name;
        std::uint32_t uri = 0;
        std::int32_t passed = 0;
    };
    std::vector<NameTest> tests;
    // Finds the test a child passes: a prefixed name matches by name, an unprefixed one also by
    // namespace id, as the key in Start does.
    const auto testOf = [&](std::u16string_view name, std::uint32_t element) -> NameTest* {
        const bool prefixed = name.find(u':') != std::u16string_view::npos;
        for (NameTest& test : tests)
            if (test.name == name && (prefixed || test.uri == elements[element].uri))
                return &test;
        return nullptr;
    };
    for (auto& [parent, kids] : byParent) {
        std::sort(kids.begin(), kids.end());
        tests.clear();
        for (std::uint32_t kid : kids) {
            std::size_t start = 0;
            if (!startOf(kid, start))
                return false;
            const std::u16string_view name = nameOf(start);
            if (!testOf(name, kid))
                tests.push_back({name, elements[kid].uri, 0});
        }
        const std::uint32_t end = parent == 0 ? count : elements[parent - 1].next;
        auto want = kids.begin();
        // Walks all children of the parent from its first, at index parent, counting those passing
        // a wanted test; e.g. children a, b, a with the last one wanted give a[2].
        for (std::uint32_t child = parent; child < end && want != kids.end(); child = elements[child].next) {
            std::size_t start = 0;
            if (!startOf(child, start))
                return false;
            const std::u16string_view name = nameOf(start);
            NameTest* test = testOf(name, child);
            if (!test)
                continue;
            ++test->passed;
            if (child == *want) {
                steps[child] = std::u16string(name) + u"[" + DecimalText(test->passed) + u"]";
                // Skips repeats of the same child in kids.
                while (want != kids.end() && *want == child)
                    ++want;
            }
        }
        // A wanted child never met means the record and the text disagree.
        if (want != kids.end())
            return false;
    }

    // Only here, once the cut has succeeded, is the scan state rebuilt for the fragment.
    Reset();
    std::vector<std::u16string> wayNames;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        const std::vector<std::uint32_t>& way = ways[w];
        if (way.empty()) {
            // the document node, an element without a path, or no such node: none of them is found
            continue;
        }
        LXPathNodeAddress address = wanted[w];
        wayNames.clear();
        for (std::size_t k = 0; k < way.size(); ++k) {
            auto at = positions.find(way[k]);
            // Elements inside a whole copy have no entry and keep their position from the whole
            // text.
            if (at != positions.end())
                address.m_path[k] = at->second;
            wayNames.push_back(steps[way[k]]);
        }
        Add(w, address, &wayNames);
    }
    return true;
}

bool LXPathNodeScan::Impl::Parse(std::u16string_view source) {
    readLength = source.size();
    // The DOM implementation only serves to create the copies' document.
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (!implementation)
        return false;
    LXercesValidateResults results;
    try {
        copies.reset(implementation->createDocument());
        frames.assign(1, Frame());
        // The document frame is matched against root.
        frames[0].target = &root;
        depth = 0;
        LGuardedSAXParser parser;
        ConfigureXPathScanParser(parser, results);
        scanner = &parser.GetScanner();
        parser.installAdvDocHandler(this);
        LTextViewInputSource input(source);
        XMLPScanToken token;
        // Progressive parse: it stops as soon as Done holds, leaving the rest of source unread.
        bool more = parser.parseFirst(input, token);
        while (more && !Done())
            more = parser.parseNext(token);
        // A parse stopped early is reset so that the parser ends its scan.
        if (more)
            parser.parseReset(token);
        parser.removeAdvDocHandler(this);
        results.GetSAXErrorHandler().Finish();
    } catch (...) {
        return false;
    }
    return !failed && results.GetCount() == 0 && results.m_generalMessage.empty();
}

// Tries the cut text first when a complete index is given; if cutting or its parse fails, scans
// the whole text afresh.
bool LXPathNodeScan::Run(std::u16string_view text, const LXPathElementIndex* index) {
    Impl& s = *m_impl;
    // readLength stays 0 when nothing is parsed.
    s.readLength = 0;
    if (text.empty())
        return false;
    if (index && index->IsComplete()) {
        std::u16string fragment;
        if (s.Cut(text, *index->m_recorder, fragment)) {
            // After Cut, Done can hold already when no wanted node can exist; nothing is read
            // then.
            if (s.Done() || s.Parse(fragment))
                return true;
        }
    }
    s.Reset();
    for (std::size_t w = 0; w < s.wanted.size(); ++w)
        s.Add(w, s.wanted[w], nullptr);
    // Nothing to look for, e.g. only the document node: no parse is needed.
    if (s.Done())
        return true;
    return s.Parse(text);
}

std::size_t LXPathNodeScan::ReadLength() const {
    return m_impl->readLength;
}

// Null for an unknown slot or a node not found; the node belongs to the copies' document, which a
// later Run replaces.
const DOMNode* LXPathNodeScan::Node(std::size_t slot) const {
    return slot < m_impl->nodes.size() ? m_impl->nodes[slot] : nullptr;
}

// Sets up a non-validating, namespace-aware parse that loads no schema or external DTD and stops
// at the first fatal error, with the errors collected in results.
void ConfigureXPathScanParser(LGuardedSAXParser& parser, LXercesValidateResults& results) {
    parser.setDoNamespaces(true);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    parser.setLoadSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setValidationScheme(SAXParser::Val_Never);
    parser.setErrorHandler(&results.GetSAXErrorHandler());
    parser.setExitOnFirstFatalError(true);
    parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
}

// An empty path for an unknown slot or a node not found.
const std::u16string& LXPathNodeScan::Path(std::size_t slot) const {
    static const std::u16string none;
    return slot < m_impl->paths.size() ? m_impl->paths[slot] : none;
}
