// The JSON-Schema-Test-Suite package as test data: where it lives, its remote references served
// from its remotes folder (no network), and its draft-03 schemas marked as such.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "json/schema/LJSONValueBuilder.h"

namespace qv::test {

inline const std::filesystem::path kJSONSchemaSuite = "/usr/share/json-schema-test-suite";

// Test-only mapping of the suite's remote references (http://localhost:1234/...) to a remotes
// folder: nothing is fetched.
inline bool LoadRemoteFrom(const std::filesystem::path& remotes, const std::u16string& uri,
                           std::u16string& text, std::u16string& error) {
    const std::u16string prefix = u"http://localhost:1234/";
    if (uri.rfind(prefix, 0) != 0) {
        error = u"not a test remote";
        return false;
    }
    const std::u16string rest = uri.substr(prefix.size());
    if (rest.find(u"..") != std::u16string::npos) {
        error = u"no such remote";
        return false;
    }
    const std::filesystem::path p = remotes / qv::U8(rest);
    if (!std::filesystem::is_regular_file(p)) {
        error = u"no such remote";
        return false;
    }
    text = qv::U16(ReadFileBytes(p));
    return true;
}

inline bool LoadSuiteRemote(const std::u16string& uri, std::u16string& text, std::u16string& error) {
    return LoadRemoteFrom(kJSONSchemaSuite / "remotes", uri, text, error);
}

// Where a draft's tests and their remotes are: the Debian package (drafts 3 to 7), and the copy
// of the suite that travels with the sources (tests/data, drafts 6 to 2020-12).
struct SuiteDraftFolders {
    std::filesystem::path tests, remotes;
};
inline std::filesystem::path JSONSchemaSuiteCopy() {
    return DataDir() / "json-schema-test-suite";
}
inline std::vector<SuiteDraftFolders> FindSuiteDraft(const std::string& draft) {
    std::vector<SuiteDraftFolders> found;
    if (std::filesystem::is_directory(kJSONSchemaSuite / "tests" / draft))
        found.push_back({kJSONSchemaSuite / "tests" / draft, kJSONSchemaSuite / "remotes"});
    if (std::filesystem::is_directory(JSONSchemaSuiteCopy() / draft))
        found.push_back({JSONSchemaSuiteCopy() / draft, JSONSchemaSuiteCopy() / "remotes"});
    return found;
}

// The instance parsed from its UTF-8 bytes (the path files take) when that parse takes it; null
// for what it leaves to the UTF-16 parse, and for a text that has no UTF-8 form (a lone
// surrogate from an escape).
inline std::unique_ptr<LJSONDocument> ParseUtf8Twin(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            ++i;
        else if (c >= 0xD800 && c < 0xE000)
            return nullptr;
    }
    return ParseJSONValueDocumentUtf8(qv::U8(text));
}

// The suite's draft-03 schemas do not name their draft; the engine's default is draft-04.
inline std::u16string WithSuiteDraft(const std::u16string& schema, const std::string& draft) {
    if (draft != "draft3" || schema.empty() || schema[0] != u'{' ||
        schema.find(u"\"$schema\"") != std::u16string::npos)
        return schema;
    std::u16string out = u"{\"$schema\":\"http://json-schema.org/draft-03/schema#\"";
    if (schema != u"{}")
        out += u",";
    return out + schema.substr(1);
}

} // namespace qv::test
