#include "json/validation/LJSONSchemaFileValidator.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "engine/validation/LDocumentLoader.h"
#include "platform/FileKind.h"
#include "platform/FileUrl.h"
#include "platform/HugePages.h"
#include "platform/Utf.h"
#include "json/schema/LJSONSchemaFileLoader.h"
#include "json/schema/LJSONSchemaReportReader.h"
#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"

namespace {

constexpr std::uint32_t kSizeLimitBytes = 500'000'000u;

void AddRecords(const LJSONSchemaReport& report, LJSONValidatorResults& results) {
    std::vector<LJSONSchemaRecord> records;
    ReadSchemaReport(report, records);
    for (auto& r : records) {
        auto record = std::make_unique<LJSONValidatorResult>();
        record->m_type = r.type;
        record->m_description = std::move(r.description);
        record->m_instancePointer = std::move(r.instancePointer);
        record->m_schemaPointer = std::move(r.schemaPointer);
        results.Add(std::move(record));
    }
}

// A UTF-8 instance file parsed straight from its bytes (simdjson), when it is one that parse
// takes: the same document as decoding it to UTF-16 and parsing that gives. Null otherwise
// (another encoding, not JSON, a file that cannot be read here): the caller reads it as text.
std::unique_ptr<LJSONDocument> ParseInstanceFile(const std::u16string& path) {
    const std::string native = qv::PathToNative(path);
    // Anything but a regular file is left to the text reader unopened: the open of a FIFO would
    // wait for a writer, and its bytes could be read only once.
    if (!qv::NotRegularFileReason(native).empty())
        return nullptr;
    std::u16string kind;
    const int fd = qv::OpenRegularFileForReading(native, kind);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
              static_cast<std::uint64_t>(st.st_size) <= kSizeLimitBytes;
    if (ok) {
        size = static_cast<std::size_t>(st.st_size);
        bytes.reset(new (std::nothrow) char[size + kJSONUtf8Padding]);
        ok = bytes != nullptr;
        if (ok) {
            qv::AdviseHugePages(bytes.get(), size);
            ok = ReadFully(fd, bytes.get(), size) == static_cast<ssize_t>(size);
        }
    }
    close(fd);
    // As the text reader decides: 16-bit text by what the first megabyte shows; a UTF-8
    // byte-order mark is no character.
    if (!ok || (DetectTextEncoding(bytes.get(), std::min<std::size_t>(size, 1u << 20)) & kSniff16Bit))
        return nullptr;
    std::memset(bytes.get() + size, 0, kJSONUtf8Padding);
    const std::size_t skip = size >= 3 && std::memcmp(bytes.get(), "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
    return ParseJSONValueDocumentUtf8(std::move(bytes), skip, size - skip);
}

// What a file's identity and content state are taken from: device, inode, size and the times
// of its last change.
struct FileStamp {
    std::u16string path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    std::int64_t modified = 0, changed = 0;

    bool Read(const std::u16string& p) {
        struct stat st {};
        if (stat(qv::PathToNative(p).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return false;
        path = p;
        device = st.st_dev;
        inode = st.st_ino;
        size = st.st_size;
        modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
        changed = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
        return true;
    }
    bool operator==(const FileStamp& o) const {
        return path == o.path && device == o.device && inode == o.inode && size == o.size &&
               modified == o.modified && changed == o.changed;
    }
};

// A schema file parsed and compiled, with the stamps of every file it read.
struct CompiledSchemaFile {
    LJSONSchemaFileValidator* reader = nullptr; // the validator whose check uses it now
    std::unique_ptr<LJSONDocument> schema;
    LJSONSchemaValidator validator; // keeps the documents and their compiled schemas
    std::vector<FileStamp> stamps;
    bool keep = false; // every file it read was stamped

    bool Stamp(const std::u16string& path) {
        FileStamp stamp;
        if (!stamp.Read(path))
            return false;
        stamps.push_back(std::move(stamp));
        return true;
    }
    bool Unchanged() const {
        for (const FileStamp& stamp : stamps)
            if (FileStamp now; !now.Read(stamp.path) || !(now == stamp))
                return false;
        return true;
    }
};

// The compiled schema files of the process, lent to one check at a time: a batch unit, the
// File Explorer and the desktop's command line over many files read and compile a schema once
// (a few at once when checks run side by side).
class CompiledSchemaFiles {
public:
    // key: the schema file's path and what else decides what it compiles to.
    std::unique_ptr<CompiledSchemaFile> Take(const std::u16string& key) {
        std::unique_ptr<CompiledSchemaFile> taken;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (auto it = m_files.begin(); it != m_files.end(); ++it)
                if (it->first == key) {
                    taken = std::move(it->second);
                    m_files.erase(it);
                    break;
                }
        }
        return taken && taken->Unchanged() ? std::move(taken) : nullptr;
    }
    void Give(const std::u16string& key, std::unique_ptr<CompiledSchemaFile> file) {
        std::unique_ptr<CompiledSchemaFile> dropped;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.emplace_back(key, std::move(file));
        if (m_files.size() > kMaxFiles) {
            dropped = std::move(m_files.front().second); // freed after the lock
            m_files.erase(m_files.begin());
        }
    }

private:
    static constexpr std::size_t kMaxFiles = 16;
    std::mutex m_mutex;
    std::vector<std::pair<std::u16string, std::unique_ptr<CompiledSchemaFile>>> m_files; // oldest first
};

CompiledSchemaFiles& SchemaFileCache() {
    static auto* cache = new CompiledSchemaFiles(); // lives to the end of the process
    return *cache;
}

// A report that ends without a verdict (the schema cannot be applied, or a bound of the check
// was met) leaves the file not checked, with why: true then.
bool NotChecked(const LJSONSchemaReport& report, LJSONValidatorResults& results) {
    const LJSONSchemaMessage* fault = LJSONSchemaValidator::FindSchemaFault(report);
    if (!fault)
        return false;
    const LJSONSchemaArgument* ref = fault->FindArgument(u"ref");
    if (!ref)
        ref = fault->FindArgument(u"regex");
    results.m_schemaFault = true;
    results.m_generalMessage = u"Not checked: " + fault->message;
    // The reference or pattern as written, not as JSON escapes it.
    if (ref && ref->scalar) {
        std::u16string error;
        auto text = ParseJSONValueDocument(ref->json, error);
        results.m_generalMessage +=
            u" (" +
            (text && text->Root().IsString() ? std::u16string(text->Root().StringValue()) : ref->scalarText) +
            u")";
    }
    return true;
}

// The file URL against which the schema's relative references resolve.
std::u16string SchemaURI(const std::u16string& schemaPath) {
    if (schemaPath.empty())
        return {};
    return qv::FileUrlFromPath(schemaPath);
}

} // namespace

bool LJSONSchemaFileValidator::LoadValidatorText(const std::u16string& path, std::u16string& text,
                                                 std::u16string& errorText, int* readCode) {
    if (m_loader)
        return m_loader->LoadDocumentText(path, text, errorText, false, -1);
    std::uint64_t size = 0;
    if (!QueryFileSize(path, size)) {
        errorText = u"Unable to open file: " + path;
        return false;
    }
    int code = 0;
    LTextEncoding encoding = kEncodingDetect;
    // As the syntax check reads it: bytes that form no character fail with their place rather
    // than becoming U+FFFD, which a schema would then match.
    const bool read = ReadTextFileStrict(path, text, errorText, code, encoding, kSizeLimitBytes);
    if (readCode)
        *readCode = code;
    // A refusal for size says which size.
    if (!read && errorText == u"Size of file exceeds limit.")
        errorText += u" The limit of a JSON file is " + qv::U16(std::to_string(kSizeLimitBytes)) + u" bytes.";
    return read;
}

std::unique_ptr<LValidateResults> LJSONSchemaFileValidator::Validate(LValidateItem& item) {
    return ValidateInstance(item);
}

std::unique_ptr<LJSONValidatorResults> LJSONSchemaFileValidator::ValidateInstance(LValidateItem& item) {
    // The item's time-out counts from here: reading and parsing are part of the check.
    const auto start = std::chrono::steady_clock::now();
    auto results = std::make_unique<LJSONValidatorResults>();
    results->m_path = item.m_path;
    results->m_usesExternalSchema = !item.m_externalSchema.empty();
    m_runningResults = results.get();

    std::u16string loaded, error;
    const std::u16string* instanceText = item.m_text;
    // A file of the disk (no editor text) is parsed from its bytes when it can be.
    std::unique_ptr<LJSONDocument> instance;
    if (!instanceText && !m_loader)
        instance = ParseInstanceFile(item.m_path);
    if (!instanceText && !instance) {
        int readCode = kReadOk;
        if (!LoadValidatorText(item.m_path, loaded, error, &readCode)) {
            // Bytes that are no text fail the instance as a syntax error does.
            if (readCode == kReadInvalidBytes)
                results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
            else
                results->AddMessage(error.c_str(), 0, 0);
            return results;
        }
        instanceText = &loaded;
    }

    std::u16string schemaPath = item.m_externalSchema;
    if (IsRelativePath(schemaPath)) {
        std::u16string folder;
        SplitPath(item.m_path, folder);
        if (!folder.empty())
            schemaPath = ResolveRelativePath(folder, schemaPath);
        else
            results->AddMessage(u"Unable to resolve relative schema path. No base path is provided.", 0, 0);
    }

    std::uint32_t line = 0;
    std::int32_t column = 0;
    // A text read here moves into the tree, which reads its strings in place.
    if (!instance)
        instance = instanceText == &loaded
                       ? ParseJSONValueDocumentKeepingText(std::move(loaded), error, &line, &column)
                       : ParseJSONValueDocument(*instanceText, error, &line, &column);
    if (!instance) {
        results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
        return results;
    }

    // A schema file from disk whose compiled form an earlier check kept (the file and every
    // document it loaded unchanged since) serves again; any other is read and compiled here.
    const bool cacheable = m_schemaText.empty() && !m_loader && !schemaPath.empty();
    // The catalog decides where referenced addresses are read from: part of what was compiled.
    const std::u16string cacheKey =
        schemaPath + u'\n' + (m_catalog ? u"catalog " + m_catalog->GetUserCatalogPath() : u"no catalog");
    std::unique_ptr<CompiledSchemaFile> compiled = cacheable ? SchemaFileCache().Take(cacheKey) : nullptr;
    if (!compiled) {
        compiled = std::make_unique<CompiledSchemaFile>();
        const bool stamped = cacheable && compiled->Stamp(schemaPath);
        std::u16string schemaText = m_schemaText;
        int readCode = kReadOk;
        if (schemaText.empty() && !LoadValidatorText(schemaPath, schemaText, error, &readCode)) {
            if (readCode == kReadInvalidBytes) {
                results->m_generalMessage = u"Error on loading JSON schema:\n" + error;
                return results;
            }
            results->AddMessage(error.c_str(), 0, 0);
            schemaText.clear();
        }
        compiled->schema = ParseJSONValueDocument(schemaText, error);
        if (!compiled->schema) {
            results->m_generalMessage = u"Error on loading JSON schema:\n" + error;
            return results;
        }
        compiled->keep = stamped;
        CompiledSchemaFile* file = compiled.get();
        compiled->validator.SetLoader(MakeJSONSchemaFileLoader(
            [file](const std::u16string& path, std::u16string& text, std::u16string& err) {
                file->keep = file->keep && file->Stamp(path);
                return file->reader->LoadValidatorText(path, text, err);
            },
            [file](const std::u16string& uri, std::u16string& location) {
                LXMLCatalog* catalog = file->reader->m_catalog;
                if (!catalog || !catalog->MapURI(uri, location))
                    return false;
                // The mapping holds while the catalog file is unchanged.
                const std::u16string catalogPath = catalog->GetUserCatalogPath();
                file->keep = file->keep && (catalogPath.empty() || file->Stamp(catalogPath));
                return true;
            }));
    }
    // The check under way reads (and maps addresses) for the compiled file, whoever made it.
    compiled->reader = this;
    LJSONSchemaValidator& validator = compiled->validator;
    validator.SetDeadline(start + std::chrono::milliseconds(std::max<std::int32_t>(item.m_timeout, 0)),
                          item.m_timeout);
    validator.SetStop(item.m_stop);
    LJSONSchemaReport report;
    validator.Validate(compiled->schema->Root(), SchemaURI(schemaPath), instance->Root(), report);
    validator.SetStop(nullptr);
    compiled->reader = nullptr;
    if (compiled->keep)
        SchemaFileCache().Give(cacheKey, std::move(compiled));
    AddRecords(report, *results);
    if (NotChecked(report, *results))
        return results;
    results->m_done = true;
    results->m_valid = report.IsSuccess();
    return results;
}

std::unique_ptr<LJSONValidatorResults> LJSONSchemaFileValidator::ValidateSchema(LValidateItem& item) {
    const auto start = std::chrono::steady_clock::now();
    auto results = std::make_unique<LJSONValidatorResults>();
    m_runningResults = results.get();
    results->m_path = item.m_path;

    std::u16string loaded, error;
    const std::u16string* text = item.m_text;
    if (!text) {
        int readCode = kReadOk;
        if (!LoadValidatorText(item.m_path, loaded, error, &readCode)) {
            if (readCode == kReadInvalidBytes)
                results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
            else
                results->AddMessage(error.c_str(), 0, 0);
            return results;
        }
        text = &loaded;
    }
    auto schema = ParseJSONValueDocument(*text, error);
    if (!schema) {
        results->m_generalMessage = u"Error on loading JSON instance:\n" + error;
        return results;
    }
    LJSONSchemaValidator validator;
    validator.SetDeadline(start + std::chrono::milliseconds(std::max<std::int32_t>(item.m_timeout, 0)),
                          item.m_timeout);
    validator.SetStop(item.m_stop);
    LJSONSchemaReport report;
    validator.CheckSchema(schema->Root(), SchemaURI(item.m_path), report);
    AddRecords(report, *results);
    if (NotChecked(report, *results))
        return results;
    results->m_done = true;
    results->m_valid = report.IsSuccess();
    return results;
}
