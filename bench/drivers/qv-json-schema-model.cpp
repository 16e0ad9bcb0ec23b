// qv-json-schema-model --model|--text|--svg SCHEMA: prints the schema model of a JSON Schema
// document (one line per node), the schema text written back from it, or the diagram page.
// qv-json-schema-model --tip SCHEMA NAME...: prints the call tip for the caret path of those
// member names (outermost first), as the editor shows it, and a last line "schema path: " with
// the pointer of the first definition. Exit 0 on success, 1 when the schema cannot be read, does
// not parse or gives no model, 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/drivers/DriverOutput.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONCaretContext.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-json-schema-model --model|--text|--svg SCHEMA\n"
                         "       qv-json-schema-model --tip SCHEMA NAME...\n");
    return 2;
}

const char* KindName(int kind) {
    switch (kind) {
    case kJSONNodeObject:
        return "object";
    case kJSONNodeArray:
        return "array";
    case kJSONNodeValue:
        return "value";
    default:
        return "root";
    }
}

// One line per node, two spaces of indent a level: section or "plain" with the name, node
// kind, value, types, keywords and required names.
void WriteModel(const LJSONSchemaNode& root, LMemChunkBuffer& out) {
    static const char* const kTypes[] = {"root",    "object", "array",   "string",
                                         "integer", "number", "boolean", "null"};
    std::vector<std::pair<const LJSONSchemaNode*, int>> pending{{&root, 0}};
    std::u16string line;
    while (!pending.empty()) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        line.assign(static_cast<std::size_t>(depth) * 2, u' ');
        if (node->GetSectionKind() != kSchemaSectionNone) {
            line += SchemaSectionKeyword(node->GetSectionKind());
        } else {
            line += u"plain \"";
            line += node->Name();
            line += u'"';
        }
        line += u' ';
        line += qv::U16(KindName(node->GetNodeKind()));
        if (node->GetNodeKind() == kJSONNodeValue) {
            line += u' ';
            AppendSchemaValue(node->Value(), node->GetValueType(), line);
        }
        if (node->GetTypeBits() != 0) {
            line += u" types=";
            bool first = true;
            for (int bit = 0; bit < 8; ++bit) {
                if ((node->GetTypeBits() & (1u << bit)) == 0)
                    continue;
                line += first ? u"" : u",";
                line += qv::U16(kTypes[bit]);
                first = false;
            }
        }
        if (node->IsRequired())
            line += u" required";
        for (auto it = node->KeywordsBegin(); it != node->KeywordsEnd(); ++it) {
            line += u" ";
            line += it->first;
            line += u'=';
            AppendSchemaValue(it->second.m_value, it->second.m_valueType, line);
        }
        for (const std::u16string& name : node->GetOtherRequiredNames()) {
            line += u" required-name=\"";
            line += name;
            line += u'"';
        }
        line += u'\n';
        out.AppendString(line);
        for (std::size_t i = node->GetChildCount(); i-- > 0;)
            pending.emplace_back(node->GetChild(i), depth + 1);
    }
}

// The characters of a UTF-8 name as the editor scans them: each character's bytes packed first
// byte lowest, the last character first.
std::vector<std::uint32_t> ScannedChars(const std::string& name) {
    std::vector<std::uint32_t> chars;
    for (std::size_t i = 0; i < name.size();) {
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (i + length > name.size())
            length = name.size() - i;
        std::uint32_t packed = 0;
        for (std::size_t b = 0; b < length; ++b)
            packed |= static_cast<std::uint32_t>(static_cast<unsigned char>(name[i + b])) << (8 * b);
        chars.insert(chars.begin(), packed);
        i += length;
    }
    return chars;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return Usage();
    const std::string mode = argv[1];
    const bool tip = mode == "--tip";
    if (!tip && (argc != 3 || (mode != "--model" && mode != "--text" && mode != "--svg")))
        return Usage();
    if (tip && argc < 4)
        return Usage();
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));

    std::u16string text, error;
    int errorCode = 0;
    LTextEncoding code = kEncodingDetect;
    if (!ReadTextFile(qv::NativeToPath(argv[2]), text, error, errorCode, code, 0)) {
        std::fprintf(stderr, "%s: %s\n", argv[2], qv::U8(error).c_str());
        return 1;
    }
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(text, false, ok);
    if (!tree || !ok) {
        std::fprintf(stderr, "%s: not a JSON document\n", argv[2]);
        return 1;
    }
    std::unique_ptr<LJSONSchemaNode> model = BuildJSONSchemaTree(tree.get());
    if (!model || model->GetChildCount() != 1) {
        std::fprintf(stderr, "%s: gives no schema model\n", argv[2]);
        return 1;
    }

    LMemChunkBuffer output;
    if (tip) {
        LJSONCaretContext context;
        context.m_steps.push_back({u'{', {}, u""});
        for (int i = 3; i < argc; ++i)
            context.m_steps.insert(context.m_steps.begin(),
                                   {i + 1 < argc ? u'{' : 0, ScannedChars(argv[i]), u""});
        std::u16string callTip, schemaPath;
        context.GetSchemaCallTip(tree.get(), callTip, schemaPath);
        output.AppendString(callTip)
            .AppendString(u"\nschema path: ")
            .AppendString(schemaPath)
            .AppendString(u"\n");
    } else if (mode == "--model") {
        WriteModel(*model, output);
    } else {
        tree.reset();
        if (mode == "--text") {
            WriteJSONSchemaText(*model->GetChild(0), output);
            output.AppendString(u"\n");
        } else {
            WriteJSONSchemaPage(*model->GetChild(0), output);
        }
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        std::fprintf(stderr, "cannot write the output\n");
        return 1;
    }
    return 0;
}
