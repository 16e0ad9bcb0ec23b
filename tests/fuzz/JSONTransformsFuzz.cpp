// Fuzz target over pretty print, whitespace removal, JSON to XML and the node tree. Input: the
// text as UTF-16 in machine order (so lone surrogates and every code unit reach the lexer).
// Traps when pretty print loses a character, when a converted document that is called a
// success is not well-formed XML, or when a node's pointer does not lead back to it (or, for a
// member whose name comes again later, to the last member of that name).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/convert/JSONToXML.h"
#include "json/format/JSONFormat.h"
#include "json/parser/JSONStrings.h"
#include "json/tree/JSONNodeTree.h"

namespace {

std::u16string Text(LMemChunkBuffer& buffer) {
    std::u16string text;
    buffer.GetText(text, false);
    return text;
}

std::u16string WithoutWhitespace(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f') {
            out += c;
        }
    }
    return out;
}

class Errors : public xercesc::HandlerBase {
public:
    void error(const xercesc::SAXParseException&) override { failed = true; }
    void fatalError(const xercesc::SAXParseException&) override { failed = true; }
    bool failed = false;
};

bool WellFormed(const std::u16string& xml) {
    const std::string bytes = qv::Utf16ToUtf8(xml);
    xercesc::XercesDOMParser parser;
    parser.setDoNamespaces(false);
    Errors errors;
    parser.setErrorHandler(&errors);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "fuzz");
    try {
        parser.parse(source);
    } catch (...) {
        return false;
    }
    return !errors.failed;
}

// For each member of an object, the last member of the same name (decoded), or null when
// it is the last one itself.
std::vector<LJSONNode*> LaterNamesakes(const LJSONNode* object) {
    std::vector<LJSONNode*> later(object->GetChildCount(), nullptr);
    std::unordered_map<std::u16string, LJSONNode*> last;
    for (std::size_t i = object->GetChildCount(); i-- > 0;) {
        LJSONNode* child = object->GetChild(i);
        auto [it, first] = last.emplace(DecodeJSONEscapes(child->Name()), child);
        if (!first)
            later[i] = it->second;
    }
    return later;
}

// A node's pointer leads back to it, from the document and with "#" from the node itself. A
// name given twice names its last member: an earlier one's pointer leads to that member, and
// below it the round trip cannot hold (shadowed).
void CheckPointers(LJSONNode* doc, LJSONNode* node, LJSONNode* namesake, bool shadowed) {
    if (node != doc && !shadowed) {
        std::u16string pointer;
        GetJSONPointerOfNode(node, pointer);
        LJSONNode* expected = namesake ? namesake : node;
        if (ResolveJSONPointer(doc, pointer) != expected ||
            ResolveJSONPointer(node, u"#" + pointer) != expected) {
            __builtin_trap();
        }
    }
    std::vector<LJSONNode*> later;
    if (node->GetNodeKind() == kJSONNodeObject) {
        later = LaterNamesakes(node);
    }
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        LJSONNode* laterOne = later.empty() ? nullptr : later[i];
        CheckPointers(doc, node->GetChild(i), laterOne, shadowed || namesake != nullptr);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool initialised = [] {
        xercesc::XMLPlatformUtils::Initialize();
        return true;
    }();
    (void)initialised;
    if (size < 2 || size > 4096) {
        return 0;
    }
    std::u16string text(size / 2, u'\0');
    std::memcpy(text.data(), data, text.size() * 2);

    LMemChunkBuffer pretty;
    bool prettyOk = PrettyPrintJSON(text, u"", pretty);
    if (WithoutWhitespace(Text(pretty)) != WithoutWhitespace(text)) {
        __builtin_trap();
    }
    LMemChunkBuffer compact;
    bool compactOk = RemoveJSONWhitespace(text, u"", compact);
    if (compactOk && !prettyOk) {
        __builtin_trap();
    }
    LMemChunkBuffer xml;
    bool xmlOk = ConvertJSONToXML(text, u"", xml);
    if (xmlOk != prettyOk || (xmlOk && !WellFormed(Text(xml)))) {
        __builtin_trap();
    }
    bool treeOk = false;
    auto tree = ParseJSONToTree(text, false, treeOk);
    if (tree == nullptr || treeOk != prettyOk) {
        __builtin_trap();
    }
    if (treeOk) {
        CheckPointers(tree.get(), tree.get(), nullptr, false);
    }
    return 0;
}
