// Fuzz target over the console tool run in process. Input: a first line of blank-separated
// arguments (after the program name), then up to three tiny files separated by lines "--":
// doc.xml, s.xsd and the user catalog validation_catalog.xml, all in a private working folder
// that is also the data folder. Every run must print the banner and the closing line and end
// with one of the tool's exit codes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "cli/ExitCodes.h"
#include "cli/QuorvinMain.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

constexpr std::size_t kMaxArguments = 12;
const char* const kFiles[] = {"doc.xml", "s.xsd", "validation_catalog.xml"};

struct Setup {
    std::string folder;
    std::unique_ptr<LXercesPlatform::Scope> xerces;
};

// Once per process; replays call the target without the fuzzer's initialisation.
const Setup& GetSetup() {
    static const Setup setup = [] {
        Setup s;
        qv::UseUtf8Locale();
        // Kept open, so that each run's own start and end of the parser only count.
        s.xerces = std::make_unique<LXercesPlatform::Scope>();
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-fuzz-cli-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        s.folder = pattern;
        return s;
    }();
    return setup;
}

// Arguments name only the files of the working folder: a name with a slash or a colon could
// reach a device, the network or the rest of the machine. A folder named as a document costs
// Xerces 3.2 one leaked reader (its constructor throws after copying the name), which is not
// ours to find again and again. A real argument holds no NUL.
std::string SafeArgument(std::string word) {
    std::erase(word, '\0');
    if (word.find_first_of("/:\\") != std::string::npos || word == "." || word == "..")
        return "doc.xml";
    return word;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Setup& setup = GetSetup();
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    const std::string_view commandLine = input.substr(0, lineEnd);
    std::string_view rest =
        lineEnd == std::string_view::npos ? std::string_view() : input.substr(lineEnd + 1);

    std::vector<std::string> args{"quorvin"};
    std::size_t at = 0;
    while (at < commandLine.size() && args.size() <= kMaxArguments) {
        const std::size_t end = commandLine.find_first_of(" \t", at);
        const std::string_view word = commandLine.substr(at, end - at);
        if (!word.empty())
            args.push_back(SafeArgument(std::string(word)));
        if (end == std::string_view::npos)
            break;
        at = end + 1;
    }

    for (const char* name : kFiles) {
        const std::size_t split = rest.find("\n--\n");
        const std::string_view content = rest.substr(0, split);
        rest = split == std::string_view::npos ? std::string_view() : rest.substr(split + 4);
        const std::string path = setup.folder + "/" + name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f)
            std::abort();
        // An empty part may have no buffer at all, which fwrite must not be given.
        if (!content.empty())
            std::fwrite(content.data(), 1, content.size(), f);
        std::fclose(f);
    }

    QuorvinEnvironment environment;
    environment.workingFolder = qv::Utf8ToUtf16(setup.folder);
    environment.dataFolder = environment.workingFolder;
    std::ostringstream out, err;
    const int exitCode = QuorvinMain(args, out, err, environment);

    const std::string text = out.str();
    constexpr std::string_view kBanner = "XML Ostrelin command-line Tool\n\n\n";
    constexpr std::string_view kClosing = "\nFinished processing\n\n";
    if (text.compare(0, kBanner.size(), kBanner) != 0 || text.size() < kBanner.size() + kClosing.size() ||
        text.compare(text.size() - kClosing.size(), kClosing.size(), kClosing) != 0)
        std::abort();
    using namespace qv::cli;
    switch (exitCode) {
    case kExitOk:
    case kExitFilesFailed:
    case kExitUsage:
    case kExitSettingsUnreadable:
    case kExitSettingsNotFound:
        break;
    default:
        std::abort();
    }
    return 0;
}
