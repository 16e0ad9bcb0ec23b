// qv-write-text [-n COUNT] [-e CODE] SOURCE TARGET...: reads SOURCE as text (encoding detected)
// and writes it to each TARGET COUNT times (default 1) through the text writer, in encoding CODE
// (default: the one SOURCE was read in). Prints one line per target: the path and "written N
// times", or the writer's error. Exit 0 when every write succeeded, 1 when any failed, 2 on bad
// usage or an unreadable SOURCE.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/util/TextFiles.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-write-text [-n COUNT] [-e CODE] SOURCE TARGET...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    long count = 1;
    LTextEncoding code = kEncodingDetect;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        char* end = nullptr;
        const long value = std::strtol(argv[i + 1], &end, 10);
        if (!end || *end != '\0')
            return Usage();
        if (std::strcmp(argv[i], "-n") == 0 && value > 0)
            count = value;
        else if (std::strcmp(argv[i], "-e") == 0 && value >= 0)
            code = static_cast<LTextEncoding>(value);
        else
            return Usage();
    }
    if (argc - i < 2)
        return Usage();
    std::u16string text, error;
    int errorCode = 0;
    LTextEncoding read = kEncodingDetect;
    if (!ReadTextFile(qv::Utf8ToUtf16(argv[i]), text, error, errorCode, read, 0)) {
        std::fprintf(stderr, "%s: %s\n", argv[i], qv::Utf16ToUtf8(error).c_str());
        return 2;
    }
    if (code == kEncodingDetect)
        code = read;
    int status = 0;
    for (++i; i < argc; ++i) {
        const std::u16string target = qv::Utf8ToUtf16(argv[i]);
        long done = 0;
        while (done < count && WriteTextFile(text, nullptr, code, target, error, false))
            ++done;
        if (done == count) {
            std::printf("%s: written %ld times\n", argv[i], done);
        } else {
            std::printf("%s: %s\n", argv[i], qv::Utf16ToUtf8(error).c_str());
            status = 1;
        }
        std::fflush(stdout);
    }
    return status;
}
