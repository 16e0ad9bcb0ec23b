#include "json/schema/LJSONSchemaFileLoader.h"

#include "engine/util/TextFiles.h"
#include "platform/FileKind.h"
#include "platform/Utf.h"
#include "json/schema/LJSONSchemaURI.h"

LJSONSchemaValidator::Loader MakeJSONSchemaFileLoader(LJSONSchemaReadFile readFile,
                                                      LJSONSchemaMapAddress mapAddress) {
    return [readFile = std::move(readFile), mapAddress = std::move(mapAddress)](
               const std::u16string& uri, std::u16string& text, std::u16string& error) {
        std::u16string path;
        if (!LJSONSchemaURI::PathFromFileURL(uri, path)) {
            // Another scheme: only where the catalog keeps a local copy.
            std::u16string location;
            if (!mapAddress || !mapAddress(uri, location) ||
                (!LJSONSchemaURI::PathFromFileURL(location, path) && (path = location).empty()) ||
                path.find(u"://") != std::u16string::npos) {
                error = u"only file references are loaded, not " + uri;
                return false;
            }
        }
        // A FIFO would be read as an empty text (or block): refused with what it is.
        if (const std::u16string refused = qv::NotRegularFileReason(qv::PathToNative(path));
            !refused.empty()) {
            error = path + u": " + refused;
            return false;
        }
        return readFile(path, text, error);
    };
}

bool ReadJSONSchemaTextFile(const std::u16string& path, std::u16string& text, std::u16string& error) {
    std::uint64_t size = 0;
    if (!QueryFileSize(path, size)) {
        error = u"Unable to read file: " + path;
        return false;
    }
    int code = 0;
    LTextEncoding encoding = kEncodingDetect;
    // Bytes that form no character are refused with their place, never read as U+FFFD.
    return ReadTextFileStrict(path, text, error, code, encoding, 500'000'000u);
}
