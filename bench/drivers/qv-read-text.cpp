// qv-read-text FILE...: reads each file as text (encoding detected) and prints one line per
// file: the path, the encoding found, the file's size in bytes, the text's length in UTF-16
// units and the error code (with its text). Exit 0 when every file was read, 1 when any
// failed, 2 on bad usage.
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/util/TextFiles.h"
#include "platform/Utf.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qv-read-text FILE...\n");
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        const std::u16string path = qv::NativeToPath(argv[i]);
        std::u16string text, errorText;
        int errorCode = 0;
        LTextEncoding code = kEncodingDetect;
        std::uint64_t size = 0;
        QueryFileSize(path, size);
        const bool ok = ReadTextFile(path, text, errorText, errorCode, code, 0);
        const std::string name = qv::Utf16ToUtf8(GetEncodingDisplayName(code));
        std::printf("%s: %s, %llu bytes, %zu units, error %d", argv[i], name.empty() ? "-" : name.c_str(),
                    static_cast<unsigned long long>(size), text.size(), errorCode);
        if (!ok || errorCode != 0) {
            std::printf(" (%s)", qv::Utf16ToUtf8(errorText).c_str());
            status = 1;
        }
        std::printf("\n");
    }
    return status;
}
