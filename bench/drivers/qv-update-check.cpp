// qv-update-check [--ca FILE] [--check-date N] URL
// Fetches the version file at URL as the desktop program's start-up check does (https only, also
// on redirects; certificate and host checked; 10 s and 64 KiB at most; no DOCTYPE), prints its
// fields, then whether it would be announced against the last announced date N (default 0) and
// whether its product page would open. FILE is a PEM bundle trusted beside the system's store.
// Exit 0 when the version file was read, 1 when it could not be, 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/LUpdateCheck.h"
#include "app/core/LVersionXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

int Usage() {
    std::fprintf(stderr, "usage: qv-update-check [--ca FILE] [--check-date N] URL\n");
    return 2;
}

void Field(const char* name, const std::u16string& value) {
    std::printf("%s: %s\n", name, qv::U8(value).c_str());
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    LVersionFetchOptions options;
    long long checkDate = 0;
    int i = 1;
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (option == "--ca") {
            options.extraCaFile = value;
        } else if (option == "--check-date") {
            char* end = nullptr;
            checkDate = std::strtoll(value, &end, 10);
            if (!*value || *end)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (i + 1 != argc)
        return Usage();

    LXercesPlatform::Scope xerces;
    LVersionXMLInfo info(MakeHttpsVersionFetcher(options));
    if (!info.Fetch(qv::U16(argv[i]))) {
        std::printf("not read: %s\n", info.GetError().c_str());
        return 1;
    }
    Field("app", info.m_app);
    Field("version", info.m_version);
    std::printf("date: %lld\n", static_cast<long long>(info.m_date));
    Field("info", info.m_info);
    Field("product_url", info.m_productURL);
    Field("download_url", info.m_downloadURL);
    std::printf("%s\n", info.m_date > checkDate ? "announced" : "not newer than the last announced");
    std::printf("product page: %s\n", IsOpenableProductURL(info.m_productURL) ? "opens" : "refused");
    return 0;
}
