// qv-json-schema-model --model|--text|--svg SCHEMA: prints the schema model of a JSON Schema
// document (one line per node), the schema text written back from it, or the diagram page.
// qv-json-schema-model --tip SCHEMA NAME...: prints the call tip for the caret path of those
// member names (outermost first), as the editor shows it, and a last line "schema path: " with
// the pointer of the first definition. Exit 0 on success, 1 when the schema cannot be read, does
// not parse or gives no model, 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "bench/drivers/DriverOutput.h"
#include "engine/util/LMemChunkBuffer.h"
#include "engine/util/TextFiles.h"
#include "platform/HugePages.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/JSONSchemaLookup.h"
#include "json/schemamodel/LJSONCaretContext.h"
#include "json/schemamodel/LJSONSchemaNode.h"
#include "json/schemamodel/SchemaOutput.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-json-schema-model --model|--text|--svg SCHEMA\n"
                         "       qv-json-schema-model --tip SCHEMA NAME...\n");
    return 2;
}

// One pass over one document: blocks freed on the way (the file's text once parsed, the node tree
// once the model stands, each written piece) stay in the heap for the next stage instead of
// going back to the system, and the heap is grown once, by a block sized from the file (text,
// node tree and model together take about four times its size), on huge pages where the system
// gives them. Every fresh 4 KB page costs a fault, and here the faults cost more than the work.
void PrepareHeap(const char* path) {
    constexpr std::size_t kMostReserved = std::size_t{256} << 20;
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMostReserved));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kMostReserved));
    struct stat info;
    if (stat(path, &info) != 0 || info.st_size <= 0 ||
        static_cast<std::uint64_t>(info.st_size) > kMostReserved / 8)
        return;
    const std::size_t reserve = static_cast<std::size_t>(info.st_size) * 8;
    if (void* block = std::malloc(reserve)) {
        qv::AdviseHugePages(block, reserve);
        std::free(block);
    }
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
    PrepareHeap(argv[2]);
    static char outBuffer[1 << 16];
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
    // The tree holds its own copies of the texts.
    std::u16string().swap(text);
    std::unique_ptr<LJSONSchemaNode> model = BuildJSONSchemaTree(tree.get());
    if (!model || model->GetChildCount() != 1) {
        std::fprintf(stderr, "%s: gives no schema model\n", argv[2]);
        return 1;
    }

    LMemChunkBuffer output;
    if (tip) {
        LJSONCaretContext context;
        std::vector<std::u16string> names;
        for (int i = 3; i < argc; ++i)
            names.push_back(qv::U16(argv[i]));
        context.m_steps = CaretPathOfNames(names);
        std::u16string callTip, schemaPath;
        context.GetSchemaCallTip(tree.get(), callTip, schemaPath);
        output.AppendString(callTip)
            .AppendString(u"\nschema path: ")
            .AppendString(schemaPath)
            .AppendString(u"\n");
    } else if (mode == "--model") {
        DescribeJSONSchemaModel(*model, output);
    } else {
        tree.reset();
        // Written out piece by piece: a page can be many times the schema's size.
        bool written = true;
        const LSchemaOutputDrain drain = [&](LMemChunkBuffer& pieces) {
            written = qv::driver::WriteBuffer(pieces, stdout) && written;
            pieces.Clear();
        };
        if (mode == "--text") {
            WriteJSONSchemaText(*model->GetChild(0), output, drain);
            output.AppendString(u"\n");
        } else {
            WriteJSONSchemaPage(*model->GetChild(0), output, drain);
        }
        if (!written) {
            qv::driver::TellLostOutput();
            return 1;
        }
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        qv::driver::TellLostOutput();
        return 1;
    }
    return 0;
}
