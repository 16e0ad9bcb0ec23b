// qv-json-convert --pretty|--strip|--xml FILE: pretty-prints the JSON file, removes its
// whitespace or converts it to XML, and writes the result to standard output as UTF-8. Exit 0
// when the operation succeeded, 1 when it failed (a message on standard error; what was produced
// is still written), 2 on bad usage.
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/drivers/DriverOutput.h"
#include "engine/util/LMemChunkBuffer.h"
#include "platform/Utf.h"
#include "json/convert/JSONToXML.h"
#include "json/format/JSONFormat.h"

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "--pretty") != 0 && std::strcmp(argv[1], "--strip") != 0 &&
                      std::strcmp(argv[1], "--xml") != 0)) {
        std::fprintf(stderr, "usage: qv-json-convert --pretty|--strip|--xml FILE\n");
        return 2;
    }
    static char outBuffer[1 << 20];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof(outBuffer));
    const std::string mode = argv[1];
    const std::u16string path = qv::NativeToPath(argv[2]);
    LMemChunkBuffer output;
    bool ok = false;
    if (mode == "--pretty") {
        ok = PrettyPrintJSON(u"", path, output);
    } else if (mode == "--strip") {
        ok = RemoveJSONWhitespace(u"", path, output);
    } else {
        ok = ConvertJSONToXML(u"", path, output);
    }
    if (!qv::driver::WriteBuffer(output, stdout)) {
        std::fprintf(stderr, "%s: cannot write the output\n", argv[2]);
        return 1;
    }
    if (!ok) {
        std::fprintf(stderr, "%s: %s failed (unreadable file, syntax error or unreadable character)\n",
                     argv[2], mode.c_str() + 2);
        return 1;
    }
    return 0;
}
