// Fuzz target over the batch settings reader: any file is read without harm, and once written,
// what the program wrote reads back and writes to the same bytes. (The first write may still
// settle a value: a signing task's unknown canonicalization is written empty and reads back as
// the default.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/batch/LBatchSettings.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "json/convert/JSONTaskElements.h"

namespace {

struct Setup {
    std::string folder;
    std::unique_ptr<LXercesPlatform::Scope> xerces;
};

// Once per process; replays call the target without the fuzzer's initialisation.
const Setup& GetSetup() {
    static const Setup setup = [] {
        Setup s;
        qv::UseUtf8Locale();
        s.xerces = std::make_unique<LXercesPlatform::Scope>();
        RegisterEngineTaskElements();
        RegisterDSIGTaskElements();
        RegisterJSONTaskElements();
        char pattern[] = "/tmp/qv-fuzz-batch-XXXXXX";
        if (!mkdtemp(pattern))
            std::abort();
        s.folder = pattern;
        return s;
    }();
    return setup;
}

bool WriteFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup& setup = GetSetup();
    const std::string input = setup.folder + "/in.xml";
    if (!WriteFile(input, data, size))
        return 0;
    LBatchSettings settings;
    if (!settings.LoadFromFile(qv::Utf8ToUtf16(input)))
        return 0;
    std::string bytes;
    // Text that XML 1.0 cannot hold (read from an XML 1.1 file) is refused by the writer.
    if (!settings.Serialize(bytes))
        return 0;
    const std::string written = setup.folder + "/written.xml";
    std::string previous;
    for (int round = 0; round < 2; ++round) {
        if (!WriteFile(written, bytes.data(), bytes.size()))
            return 0;
        LBatchSettings reread;
        previous = std::move(bytes);
        if (!reread.LoadFromFile(qv::Utf8ToUtf16(written)) || !reread.Serialize(bytes))
            std::abort();
    }
    if (bytes != previous)
        std::abort();
    return 0;
}
