// Fuzz target over pretty print, whitespace removal, JSON to XML and the node tree. Input: the
// text as UTF-16 in machine order (so lone surrogates and every code unit reach the lexer).
// Traps when pretty print loses a character, when a converted document that is called a
// success is not well-formed XML, or when a node's pointer does not lead back to it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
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

void CheckPointers(LJSONNode* doc, LJSONNode* node) {
    if (node != doc) {
        std::u16string pointer;
        GetJSONPointerOfNode(node, pointer);
        if (ResolveJSONPointer(doc, pointer) != node || ResolveJSONPointer(node, u"#" + pointer) != node) {
            __builtin_trap();
        }
    }
    for (std::size_t i = 0; i < node->GetChildCount(); ++i) {
        CheckPointers(doc, node->GetChild(i));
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
        CheckPointers(tree.get(), tree.get());
    }
    return 0;
}
