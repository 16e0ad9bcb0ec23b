// Fuzz target over schema validation: a schema and a document are checked without harm and
// within the fuzzer's time-out. An input starting with "p" is a pattern and a value instead
// (split at the first NUL): where the linear matcher takes the pattern, its verdict must be the
// library's own matcher's whenever that one ends within its bound.
// Inputs: the schema, a NUL, the document (which names "s.xsd" as its schema location).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

std::string g_folder;

bool WriteFile(const std::string& path, std::string_view bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return true;
}

void ComparePatternVerdicts(std::string_view input) {
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return;
    const std::u16string pattern = qv::Utf8ToUtf16(std::string(input.substr(0, split)));
    const std::u16string value = qv::Utf8ToUtf16(std::string(input.substr(split + 1)));
    if (pattern.find(u'\0') != std::u16string::npos || value.find(u'\0') != std::u16string::npos)
        return;
    const auto compiled = xsdpattern::Get(pattern);
    // The library's matcher recurses once per character (deeper frames under the sanitizers) and
    // without end on a repetition of what may match nothing: it is compared where it can answer.
    if (!compiled || !compiled->re2 || compiled->emptyLoop ||
        compiled->compileCost > xsdpattern::kCompileBudget || value.size() > 512)
        return;
    try {
        // The library's matcher backtracks: past a fifth of a second its verdict is not awaited.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        LPatternMatchGuard::Scope scope(nullptr, &deadline);
        xercesc::RegularExpression expression(pattern.c_str(), u"X");
        const bool linear = expression.matches(value.c_str());
        // The library's matcher, bounded by a counting copy of its program.
        const bool library = xsdpattern::LibraryMatches(expression, value.c_str());
        if (linear != library) {
            std::fprintf(stderr, "verdicts differ: pattern \"%s\" linear %d library %d\n",
                         qv::U8(pattern).c_str(), linear, library);
            std::abort();
        }
    } catch (const xercesc::XMLException&) {
    } catch (const xercesc::OutOfMemoryException&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qv::UseUtf8Locale();
    LXercesPlatform::Initialize();
    g_folder = qv::fuzz::FuzzFolder().string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!input.empty() && input.front() == 'p') {
        ComparePatternVerdicts(input.substr(1));
        return 0;
    }
    const std::size_t split = input.find('\0');
    if (split == std::string_view::npos)
        return 0;
    if (!WriteFile(g_folder + "/s.xsd", input.substr(0, split)) ||
        !WriteFile(g_folder + "/i.xml", input.substr(split + 1)))
        return 0;
    LXercesValidator validator;
    validator.SetSAXMode(true);
    if (!validator.Init(nullptr, nullptr, false))
        return 0;
    LValidateItem item;
    item.m_path = qv::Utf8ToUtf16(g_folder + "/i.xml");
    item.m_timeout = 5000;
    validator.ValidateXerces(item);
    return 0;
}
