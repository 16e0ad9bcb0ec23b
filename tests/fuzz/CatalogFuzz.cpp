// Fuzz target over the XML catalog reader: any file is loaded without harm, and what a file
// yields reads back the same after a save.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/catalog/LXMLCatalog_rewriteURI.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"
#include "tests/fuzz/FuzzFolder.h"

namespace {

std::string g_folder;

bool SameEntries(const LXMLCatalog& a, const LXMLCatalog& b) {
    const auto& x = a.GetUserEntries();
    const auto& y = b.GetUserEntries();
    if (x.size() != y.size())
        return false;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (x[i]->GetType() != y[i]->GetType())
            return false;
        if (x[i]->GetType() == 1) {
            const auto* u = static_cast<const LXMLCatalog_rewriteURI*>(x[i].get());
            const auto* v = static_cast<const LXMLCatalog_rewriteURI*>(y[i].get());
            if (u->m_uriStart != v->m_uriStart || u->m_rewritePrefix != v->m_rewritePrefix)
                return false;
            continue;
        }
        const auto* u = static_cast<const LXMLCatalog_uri*>(x[i].get());
        const auto* v = static_cast<const LXMLCatalog_uri*>(y[i].get());
        if (u->m_name != v->m_name || u->m_uri != v->m_uri)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qv::UseUtf8Locale();
    LXercesPlatform::Initialize();
    g_folder = qv::fuzz::FuzzFolder().string();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = g_folder + "/in.xml";
    const std::string output = g_folder + "/out.xml";
    if (std::FILE* f = std::fopen(input.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    } else {
        return 0;
    }
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(qv::Utf8ToUtf16(input));
    if (!catalog.Load())
        return 0;
    catalog.SetUserCatalogPath(qv::Utf8ToUtf16(output));
    std::u16string error;
    // An XML 1.1 file may hold characters that the XML 1.0 catalog file cannot: a refused save
    // is fine, a save that reads back differently is not.
    if (!catalog.SaveUserCatalog(error))
        return 0;
    LXMLCatalog reread;
    reread.SetUserCatalogPath(qv::Utf8ToUtf16(output));
    if (!reread.Load() || !SameEntries(catalog, reread))
        std::abort();
    return 0;
}
