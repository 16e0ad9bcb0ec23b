/*
 * Turns an XPath evaluation into result rows. The text goes to the Java bridge with the context
 * given as an element-index path, and each item of the answer becomes a row. A node is found in
 * the DOM by its address or, from the document node, by a scan of the text. Evaluate chooses the
 * way: with a context it parses first so the context element can be found. From the document node
 * it checks well-formedness on another thread beside Java's evaluation, and builds a DOM only when
 * the check or the scan fails or the answer holds the document node. The bridge is made on first
 * need and kept, and AskJava puts every call under the stop and time-out.
 */
#include "engine/xpath/LXPathEvaluator.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <system_error>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/framework/XMLFormatter.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/java/LJavaRuntime.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "engine/xml/XMLEscape.h"
#include "engine/xpath/LXPathNodeScan.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

// Keeps the first bytes of what the serializer writes; once it has enough it stops the writing.
class CappedTarget : public XMLFormatTarget {
public:
    // Thrown out of writeChars to end the serializer's writing once the cap is reached;
    // SerializedValue catches it around the write.
    struct Full {};

    explicit CappedTarget(std::size_t limit) : m_limit(limit) {}
    // At most room bytes are kept, and the write stops as soon as count reaches room; for example,
    // with a limit of 8 and 5 bytes held, a write of 3 fills the target and throws, so no later
    // call sees room 0.
    void writeChars(const XMLByte* const bytes, const XMLSize_t count, XMLFormatter* const) override {
        const std::size_t room = m_limit - m_bytes.size();
        m_bytes.append(reinterpret_cast<const char*>(bytes), count < room ? count : room);
        if (count >= room)
            throw Full{};
    }
    void flush() override {}
    const std::string& Bytes() const { return m_bytes; }

private:
    std::size_t m_limit;
    std::string m_bytes;
};

// Text escaped for element content or for a double-quoted attribute value; no more of it than
// the value limit can show.
void AppendEscaped(std::u16string& out, std::u16string_view text, bool attribute) {
    // Once out is past the limit nothing is added; otherwise text is cut so that out could reach
    // limit + 1 code units, enough for CutXPathValue to see the value as too long (out of size
    // limit - 2 takes 3 units).
    if (out.size() > kXPathValueLimit)
        return;
    AppendEscapedXML(out, text.substr(0, kXPathValueLimit + 1 - out.size()),
                     attribute ? LXMLEscape::Attribute : LXMLEscape::Text);
}

// A null XMLCh pointer becomes an empty view, so callers can build strings without checking.
std::u16string_view Str(const XMLCh* s) {
    return s ? std::u16string_view(s) : std::u16string_view();
}

// Text and CDATA sections are both character data; NodeValue joins neighbouring ones into one run.
bool IsCharacterData(const DOMNode* node) {
    return node &&
           (node->getNodeType() == DOMNode::TEXT_NODE || node->getNodeType() == DOMNode::CDATA_SECTION_NODE);
}

// Elements and the document node written out as markup in UTF-8 through the capped target, then
// read back as UTF-16; empty when no LS implementation is registered.
std::u16string SerializedValue(const DOMNode* node) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return {};
    // Every character takes at most four bytes: this many hold more code units than are shown.
    CappedTarget target((kXPathValueLimit + 1) * 4);
    try {
        LDOMLSSerializerImpl serializer(true);
        serializer.SetOmitXMLDeclaration(true);
        // No pretty printing, so the value shows the nodes as they stand in the DOM, without added
        // line breaks or indents.
        serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, false);
        DOMLSOutput* output = implementation->createLSOutput();
        output->setByteStream(&target);
        output->setEncoding(u"UTF-8");
        try {
            // The inner catch ends a write that reached the cap, so the output is still released
            // after it.
            serializer.write(node, output);
        } catch (const CappedTarget::Full&) {
        }
        output->release();
    } catch (...) {
        // what was written so far is shown
    }
    // Whatever bytes were kept are converted back; one leading newline the serializer wrote is
    // dropped.
    std::u16string value = qv::Utf8ToUtf16(target.Bytes());
    if (!value.empty() && value.front() == u'\n')
        value.erase(0, 1);
    return value;
}

} // namespace

LXPathEvaluator::LXPathEvaluator(RuntimeSource runtime) : m_runtimeSource(std::move(runtime)) {}

// A fixed runtime pointer is wrapped in a source that returns it on every call.
LXPathEvaluator::LXPathEvaluator(LJavaRuntime* runtime) : m_runtimeSource([runtime] { return runtime; }) {}

LXPathEvaluator::~LXPathEvaluator() = default;

void LXPathEvaluator::AskJava(LXPathJavaBridge& bridge, std::u16string_view text,
                              const LElementIndexPath& context, std::u16string_view expression,
                              std::int32_t cap, std::int32_t valueLimit, bool firstNodeOnly,
                              LXPathJavaAnswer& answer) const {
    // The limits are made afresh for each call from the current time-out and stop.
    const LJavaLimits limits = LJavaLimits::WithTimeout(m_timeoutMs, m_stop);
    bridge.Evaluate(text, context, expression, cap, valueLimit, firstNodeOnly, answer, limits);
    // A stopped answer keeps the items read so far; its code is cleared and the message says
    // whether a stop was requested or the time-out ran out, for example "The time-out of 5000 ms
    // was reached."
    if (!answer.m_stopped)
        return;
    // The items read before stay; the error says why the rest is missing.
    answer.m_errorCode.clear();
    answer.m_errorMessage =
        m_stop && m_stop->IsRequested()
            ? std::u16string(kStoppedText)
            : u"The time-out of " + qv::U16(std::to_string(m_timeoutMs)) + u" ms was reached.";
}

LXPathJavaBridge* LXPathEvaluator::Bridge(std::u16string& problem) {
    // The runtime source is called only while there is no bridge; when it gives null or a runtime
    // without a VM, nothing is kept, so a later call tries again.
    if (!m_bridge) {
        LJavaRuntime* runtime = m_runtimeSource ? m_runtimeSource() : nullptr;
        if (!runtime || !runtime->GetVm()) {
            problem = std::u16string(kNoJavaText);
            return nullptr;
        }
        m_bridge = std::make_unique<LXPathJavaBridge>(runtime);
    }
    // A bridge that was made keeps any problem it found, so every later call fails with that same
    // problem.
    problem = m_bridge->GetProblem();
    return problem.empty() ? m_bridge.get() : nullptr;
}

std::u16string LXPathEvaluator::NodeValue(const DOMNode* node) {
    if (!node)
        return {};
    std::u16string value;
    switch (node->getNodeType()) {
    case DOMNode::ELEMENT_NODE:
    case DOMNode::DOCUMENT_NODE:
        value = SerializedValue(node);
        break;
    case DOMNode::ATTRIBUTE_NODE:
        // Attributes use the node name as it stands, prefix included, and the value escaped for
        // double quotes.
        value = std::u16string(Str(node->getNodeName())) + u"=\"";
        AppendEscaped(value, Str(node->getNodeValue()), true);
        value += u'"';
        break;
    case DOMNode::TEXT_NODE:
    case DOMNode::CDATA_SECTION_NODE:
        // The whole run of character data is one text node of the data model.
        for (const DOMNode* part = node; IsCharacterData(part) && value.size() <= kXPathValueLimit;
             part = part->getNextSibling())
            AppendEscaped(value, Str(part->getNodeValue()), false);
        break;
    case DOMNode::COMMENT_NODE:
        // Comment and instruction text are not escaped; only CutXPathValue at the end shortens
        // them.
        value = u"<!--" + std::u16string(Str(node->getNodeValue())) + u"-->";
        break;
    case DOMNode::PROCESSING_INSTRUCTION_NODE: {
        value = u"<?" + std::u16string(Str(node->getNodeName()));
        const std::u16string_view data = Str(node->getNodeValue());
        // An instruction without data is written "<?name?>", with no space before the end.
        if (!data.empty())
            value += u" " + std::u16string(data);
        value += u"?>";
        break;
    }
    default:
        value = Str(node->getTextContent());
    }
    // Every kind passes through CutXPathValue, so no value is longer than the limit allows.
    return CutXPathValue(std::move(value));
}

const DOMNode* LXPathEvaluator::FindContext(const LXPathDocument& document, const LXPathContext& context,
                                            std::u16string& attribute) const {
    const DOMNode* node = nullptr;
    // A caret wins over a path; the caret's attribute name is kept only when the caret found a
    // node.
    if (context.m_caretOffset >= 0) {
        node = document.NodeAtOffset(context.m_caretOffset);
        if (node)
            attribute = context.m_caretAttribute;
    } else if (!context.m_path.empty()) {
        node = document.NodeAtPath(context.m_path);
    }
    // An attribute (a path ending in /@name) stands for its owner element, and its name replaces
    // any caret attribute.
    if (node && node->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
        attribute = Str(node->getNodeName());
        node = static_cast<const DOMAttr*>(node)->getOwnerElement();
    }
    // Any other node that is not an element gives null, meaning evaluation from the document node.
    if (node && node->getNodeType() != DOMNode::ELEMENT_NODE)
        node = nullptr;
    return node;
}

bool LXPathEvaluator::Evaluate(std::u16string text, std::u16string_view expression,
                               const LXPathContext& context, LXPathResults& rows,
                               std::unique_ptr<LXercesValidateResults>& parseResults, std::int32_t cap) {
    // Rows and results are cleared first, so a text that is not well-formed leaves rows empty.
    rows.m_rows.clear();
    rows.m_capped = false;
    parseResults.reset();
    LXPathDocument document;
    document.SetText(std::move(text));
    std::u16string problem;
    if (!context.IsDocument()) {
        // The context must be known before Java is asked.
        LXPathJavaBridge* bridge = Bridge(problem);
        if (!bridge) {
            rows.Add(LXPathResultKind::Error, problem);
            return true;
        }
        // Positions are recorded only for a caret context, since NodeAtOffset needs them and
        // NodeAtPath does not.
        if (!document.ParseText(context.m_caretOffset >= 0)) {
            parseResults = document.TakeParseResults();
            return false;
        }
        std::u16string attribute;
        // A context that is not found gives null, and the expression is evaluated from the
        // document node.
        const DOMNode* node = FindContext(document, context, attribute);
        EvaluateOn(document, node, attribute, expression, rows, cap);
        return true;
    }
    // From the document node the text is judged beside Java's parse and evaluation, without a
    // DOM; the nodes of the answer are then found by a scan that ends once it has them all.
    // The check also records where the elements are, so that the nodes of the answer can be
    // cut out of a large text rather than read up to.
    LXPathElementIndex index;
    std::future<bool> check;
    try {
        // The check reads document and index from another thread; every path below reaches
        // check.get() before returning, so the thread ends before they do.
        check = std::async(std::launch::async, [&document, &index] { return document.CheckText(&index); });
    } catch (const std::system_error&) {
    }
    LXPathJavaAnswer answer;
    LXPathJavaBridge* bridge = Bridge(problem);
    if (bridge)
        AskJava(*bridge, document.GetText(), {}, expression, cap, static_cast<std::int32_t>(kXPathValueLimit),
                false, answer);
    // When the thread could not be started, check is not valid and the check runs here instead.
    bool wellFormed = check.valid() ? check.get() : document.CheckText(&index);
    // Missing Java is reported only after the check has been joined.
    if (!bridge) {
        rows.Add(LXPathResultKind::Error, problem);
        return true;
    }
    // A text the scan refuses is parsed in full, for the parser's messages.
    if (!wellFormed && !document.ParseText(false)) {
        parseResults = document.TakeParseResults();
        return false;
    }
    rows.Add(LXPathResultKind::Info, u"Context: Document");
    const bool documentNode =
        std::any_of(answer.m_items.begin(), answer.m_items.end(),
                    [](const LXPathJavaItem& item) { return item.m_kind == LXPathJavaItem::Kind::Document; });
    // The scan is used only while there is no DOM and no item is the document node; each
    // in-document item registers its address and keeps its slot.
    if (!document.GetDocument() && !documentNode) {
        LXPathNodeScan scan;
        std::vector<std::size_t> slots(answer.m_items.size());
        for (std::size_t i = 0; i < answer.m_items.size(); ++i)
            if (answer.m_items[i].IsInDocument())
                slots[i] = scan.Want(answer.m_items[i].m_address);
        // A scan that fails falls through to parsing the text into a DOM.
        if (scan.Run(document.GetText(), &index)) {
            AddRows(answer, rows, [&](std::size_t item, std::u16string& value, std::u16string& xpath) {
                value = NodeValue(scan.Node(slots[item]));
                xpath = scan.Path(slots[item]);
            });
            return true;
        }
    }
    // The document node's value is the whole document: that answer, or a scan that failed,
    // takes the DOM.
    if (!document.GetDocument() && !document.ParseText(false)) {
        rows.m_rows.clear();
        parseResults = document.TakeParseResults();
        return false;
    }
    AddRows(document, answer, rows);
    return true;
}

void LXPathEvaluator::EvaluateOn(LXPathDocument& document, const DOMNode* context,
                                 std::u16string_view contextAttribute, std::u16string_view expression,
                                 LXPathResults& rows, std::int32_t cap) {
    std::u16string problem;
    LXPathJavaBridge* bridge = Bridge(problem);
    if (!bridge) {
        rows.Add(LXPathResultKind::Error, problem);
        return;
    }
    // The context row names the context with namespace URIs in its name tests and any context
    // attribute; Java gets the element's index path, or an empty path for the document node.
    rows.Add(LXPathResultKind::Info,
             u"Context: " + (context ? document.NodePath(context, contextAttribute, true) : u"Document"));
    LXPathJavaAnswer answer;
    AskJava(*bridge, document.GetText(),
            context ? LXPathDocument::ElementIndexPath(context) : LElementIndexPath(), expression, cap,
            static_cast<std::int32_t>(kXPathValueLimit), false, answer);
    AddRows(document, answer, rows);
}

void LXPathEvaluator::AddRows(LXPathDocument& document, const LXPathJavaAnswer& answer,
                              LXPathResults& rows) const {
    // FindNode's cursors make answers in document order one pass; a node it cannot find gives an
    // empty value and path.
    AddRows(answer, rows, [&](std::size_t item, std::u16string& value, std::u16string& xpath) {
        const DOMNode* node = document.FindNode(answer.m_items[item].m_address);
        value = NodeValue(node);
        xpath = node ? document.NodePath(node, {}, false) : u"";
    });
}

// Atomic values, functions and namespaces show Java's own text; every other kind is a node whose
// value and path come from nodeRow. An Error row comes last when the answer failed, so items read
// before the failure still show.
void LXPathEvaluator::AddRows(const LXPathJavaAnswer& answer, LXPathResults& rows, const NodeRow& nodeRow) {
    rows.m_capped = answer.m_capped;
    for (std::size_t i = 0; i < answer.m_items.size(); ++i) {
        const LXPathJavaItem& item = answer.m_items[i];
        switch (item.m_kind) {
        case LXPathJavaItem::Kind::Atomic:
            rows.Add(LXPathResultKind::Value, CutXPathValue(item.m_value));
            break;
        case LXPathJavaItem::Kind::Function:
            rows.Add(LXPathResultKind::Function, CutXPathValue(item.m_value));
            break;
        case LXPathJavaItem::Kind::Namespace:
            rows.Add(LXPathResultKind::Node, CutXPathValue(item.m_value));
            break;
        default: {
            std::u16string value, xpath;
            nodeRow(i, value, xpath);
            rows.Add(LXPathResultKind::Node, std::move(value), {}, std::move(xpath));
        }
        }
    }
    if (answer.m_failed)
        rows.Add(LXPathResultKind::Error, XPathErrorText(answer.m_errorMessage), answer.m_errorCode);
}

const DOMNode* LXPathEvaluator::FirstNode(LXPathDocument& document, const DOMNode* context,
                                          std::u16string_view expression, std::u16string& errorText) {
    errorText.clear();
    LXPathJavaBridge* bridge = Bridge(errorText);
    if (!bridge)
        return nullptr;
    LXPathJavaAnswer answer;
    // No values are asked for (limit 0) and Java stops at the first node.
    AskJava(*bridge, document.GetText(),
            context ? LXPathDocument::ElementIndexPath(context) : LElementIndexPath(), expression,
            kXPathItemCap, 0, true, answer);
    if (answer.m_failed) {
        errorText = XPathErrorText(answer.m_errorMessage);
        return nullptr;
    }
    // Items outside the document and nodes FindNode cannot find are skipped; an attribute gives
    // its owner element.
    for (const LXPathJavaItem& item : answer.m_items) {
        if (!item.IsInDocument())
            continue;
        const DOMNode* node = document.FindNode(item.m_address);
        if (node && node->getNodeType() == DOMNode::ATTRIBUTE_NODE)
            node = static_cast<const DOMAttr*>(node)->getOwnerElement();
        if (node)
            return node;
    }
    return nullptr;
}
