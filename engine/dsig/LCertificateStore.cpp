/*
 * Maps certificate store names onto folders. User stores are subfolders of Certificates/ in the
 * data folder, the machine Root and CA stores map read-only onto /etc/ssl/certs/, and a PKCS#12
 * file can become a read-only store held in memory. OpenCertificateStore and EnumCertificateStores
 * resolve and list the names. A folder store lists its certificates by loading each certificate
 * file and pairing it with a .p12 or .pfx of the same stem as its private key file. Import takes
 * PKCS#12, PEM or DER and refuses unencrypted keys; StoreFiles then writes the certificate as <key
 * identifier hex>.pem and any key as a matching .p12, never replacing a file.
 */
#include "engine/dsig/LCertificateStore.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/pem.h>

#include "engine/dsig/Pkcs12.h"
#include "platform/CaseFold.h"
#include "platform/Folders.h"
#include "platform/MessageTemplate.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

using namespace qv::ossl;

namespace {

// Every store folder ends in a slash, so file names are appended directly; Certificates()
// recognises the system store by comparing against this exact string.
constexpr const char* kSystemCertificates = "/etc/ssl/certs/";
// The personal store is the only user store whose folder is created just by opening or listing
// stores.
constexpr std::u16string_view kPersonalStore = u"MY";

bool EndsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// stat follows symbolic links, so a link to a regular file counts as a file.
bool IsFile(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The names in a folder, sorted; subfolders or files only.
std::vector<std::string> FolderNames(const std::string& folder, bool folders) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    // Hidden entries are skipped, which also keeps WriteNewFile's .import-XXXXXX temporaries out
    // of listings; sorting gives an order that does not depend on readdir. folder must end in a
    // slash for folder + name to work.
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || name.starts_with("."))
            continue;
        if (folders ? IsFolder(folder + name) : IsFile(folder + name))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Names without these endings, such as the .p12 key files beside certificates, are never loaded as
// certificates.
bool IsCertificateFileName(std::string_view name, bool systemStore) {
    if (systemStore)
        return EndsWith(name, ".pem");
    return EndsWith(name, ".pem") || EndsWith(name, ".crt") || EndsWith(name, ".cer");
}

// A store name without its location: no separators, no "." or "..", not empty.
bool IsValidStoreName(std::u16string_view name) {
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // The three-character view includes the NUL, so embedded nulls are refused as well as both
    // kinds of separator; the name can therefore never point outside the stores folder.
    return name.find_first_of(std::u16string_view(u"/\\\0", 3)) == std::u16string_view::npos;
}

// Writes a file that must not exist yet: a temporary file in the same folder is synced and
// linked under the name, so that a reader never sees a part of it and an existing file is
// never replaced. exists tells whether the name was already taken.
bool WriteNewFile(const std::string& folder, const std::string& name, std::string_view bytes, bool& exists,
                  std::u16string& reason) {
    exists = false;
    std::string temp = folder + ".import-XXXXXX";
    // mkostemp replaces the XXXXXX with a unique suffix and creates the file exclusively, so
    // simultaneous imports never share a temporary file.
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        reason = qv::SystemErrorText(errno);
        return false;
    }
    // The mode is set before any byte is written, so the finished file, key bytes included, is
    // readable only by its owner.
    bool ok = fchmod(fd, 0600) == 0;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        // An interrupted write is retried. A write of zero bytes counts as a failure, so the loop
        // cannot spin.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Syncing before the link means the new name never points at data that exists only in cache.
    ok = ok && fsync(fd) == 0;
    // errno is captured here, before close can change it.
    int error = ok ? 0 : errno;
    if (close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // Unlike rename, link fails with EEXIST instead of replacing an existing name; that is how a
    // taken name is detected.
    if (ok && link(temp.c_str(), (folder + name).c_str()) != 0) {
        error = errno;
        exists = error == EEXIST;
        ok = false;
    }
    // The temporary name is removed on every path; after a successful link the data stays
    // reachable under the new name.
    unlink(temp.c_str());
    if (ok) {
        // Syncing the folder makes the new directory entry durable too; a failure here is ignored
        // because the file itself is already complete.
        const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            fsync(dirFd);
            close(dirFd);
        }
    } else if (!exists) {
        // An EEXIST outcome leaves reason untouched, because callers treat a taken name as no
        // error; a failure that left no errno is reported as EIO.
        reason = qv::SystemErrorText(error ? error : EIO);
    }
    return ok;
}

// Tries PEM first, and only the first certificate of a PEM text is read; then it tries DER on the
// raw bytes. Returns null when neither works.
X509Ptr ReadCertificate(std::string_view bytes) {
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    // The auxiliary form also reads plain certificates; it keeps a friendly name.
    X509Ptr certificate(bio ? PEM_read_bio_X509_AUX(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!certificate) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
        certificate.reset(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    }
    // Drops the errors left by a failed attempt so they do not appear in a later TakeErrorText.
    ClearErrors();
    return certificate;
}

// Returns an empty string on any failure; StoreFiles then reports OpenSSL's error text.
std::string PemOf(X509* certificate) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // A friendly name (from a PKCS#12 file) needs the auxiliary form to stay with the copy.
    const bool aux = X509_alias_get0(certificate, nullptr) != nullptr;
    if (!bio || (aux ? PEM_write_bio_X509_AUX(bio.get(), certificate)
                     : PEM_write_bio_X509(bio.get(), certificate)) != 1)
        return {};
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The private keys of a PEM text: whether there is one, and whether any is in the clear.
void ScanPemKeys(std::string_view text, bool& hasKey, bool& hasPlainKey) {
    hasKey = hasPlainKey = false;
    std::size_t pos = 0;
    while ((pos = text.find("-----BEGIN ", pos)) != std::string_view::npos) {
        // 11 is the length of "-----BEGIN ", so pos lands on the label; "-----BEGIN RSA PRIVATE
        // KEY-----" gives the label "RSA PRIVATE KEY".
        pos += 11;
        const std::size_t end = text.find("-----", pos);
        if (end == std::string_view::npos)
            break;
        const std::string_view label = text.substr(pos, end - pos);
        if (label.ends_with("PRIVATE KEY")) {
            hasKey = true;
            // The block runs from the label's closing dashes to the next END line, so a Proc-Type
            // header is looked for in this key only, not in a later one.
            const std::size_t blockEnd = text.find("-----END ", end);
            const std::string_view block =
                text.substr(end, blockEnd == std::string_view::npos ? text.npos : blockEnd - end);
            // PKCS#8 "ENCRYPTED PRIVATE KEY", or the old form with a Proc-Type header.
            if (label != "ENCRYPTED PRIVATE KEY" &&
                block.find("Proc-Type: 4,ENCRYPTED") == std::string_view::npos)
                hasPlainKey = true;
        }
        // The search resumes at the closing dashes; an END line never matches "-----BEGIN ", so
        // the next hit is the next block.
        pos = end;
    }
}

// Whether PKCS#12 bytes open with password and hold key with certificate.
bool HoldsSameKey(std::string_view pkcs12, const LSecretText* password, EVP_PKEY* key, X509* certificate) {
    // Without a password or a key nothing can be compared, so the stored file counts as different.
    if (!password || !key)
        return false;
    PKeyPtr storedKey;
    X509Ptr storedCertificate;
    std::u16string reason;
    // Both must match: EVP_PKEY_eq returns 1 for equal keys and X509_cmp returns 0 for equal
    // certificates.
    const bool same = ParsePkcs12(pkcs12, *password, storedKey, storedCertificate, reason) && storedKey &&
                      storedCertificate && EVP_PKEY_eq(storedKey.get(), key) == 1 &&
                      X509_cmp(storedCertificate.get(), certificate) == 0;
    ClearErrors();
    return same;
}

} // namespace

// Lies under the program's data folder and ends in a slash, like every store folder.
std::u16string UserCertificateStoresFolder() {
    return qv::DataFolder() + u"Certificates/";
}

LCertificateStore::LCertificateStore(std::u16string displayName, std::string folder, bool readOnly)
    : m_name(std::move(displayName)), m_folder(std::move(folder)), m_readOnly(readOnly) {}

// A store with an empty m_folder is held in memory and is read-only; every method tests m_folder
// to tell the two kinds apart.
LCertificateStore::LCertificateStore(std::vector<LCertificateHandle> certificates)
    : m_name(u"PFX"), m_readOnly(true), m_memory(std::move(certificates)) {}

// Reads one file of the store. A file that is not a certificate gives null rather than an error,
// so listings skip it.
LCertificateHandle LCertificateStore::Load(const std::string& file) const {
    std::string bytes;
    std::u16string reason;
    if (!ReadSmallFile(m_folder + file, bytes, reason, 1u << 20))
        return nullptr;
    X509Ptr x509 = ReadCertificate(bytes);
    if (!x509)
        return nullptr;
    auto certificate = std::make_unique<LCertificate>(x509.get());
    certificate->m_storeName = m_name;
    certificate->m_certificateFile = m_folder + file;
    // The key file is found by stem: for "AB12.pem" it checks "AB12.p12", then "AB12.pfx". A name
    // without a dot uses the whole name as its stem.
    const std::string stem = file.substr(0, file.rfind('.'));
    for (const char* extension : {".p12", ".pfx"})
        if (IsFile(m_folder + stem + extension)) {
            certificate->m_privateKeyFile = m_folder + stem + extension;
            break;
        }
    return certificate;
}

// A memory store hands out clones, so callers own their handles while the store keeps its own; a
// folder store loads anew from disk on each call.
std::vector<LCertificateHandle> LCertificateStore::Certificates() const {
    std::vector<LCertificateHandle> list;
    if (m_folder.empty()) {
        for (const LCertificateHandle& c : m_memory)
            list.push_back(c->Clone());
        return list;
    }
    const bool systemStore = m_folder == kSystemCertificates;
    for (const std::string& name : FolderNames(m_folder, false))
        if (IsCertificateFileName(name, systemStore))
            if (LCertificateHandle c = Load(name))
                list.push_back(std::move(c));
    return list;
}

LCertificateHandle LCertificateStore::FindByKeyId(const std::uint8_t* id, std::size_t length) const {
    if (!id || length == 0)
        return nullptr;
    // An identifier matches only at its full length; a prefix of a longer identifier does not
    // match.
    auto matches = [&](const LCertificate& c) {
        return c.KeyId().size() == length && std::memcmp(c.KeyId().data(), id, length) == 0;
    };
    if (m_folder.empty()) {
        for (const LCertificateHandle& c : m_memory)
            if (matches(*c))
                return c->Clone();
        return nullptr;
    }
    // Stored files are named by the key identifier: look there first.
    const std::string named = qv::Utf16ToUtf8(BytesToHex(id, length)) + ".pem";
    if (IsFile(m_folder + named))
        if (LCertificateHandle c = Load(named); c && matches(*c))
            return c;
    // Falls back to loading every certificate file in sorted name order and returns the first one
    // that matches.
    for (LCertificateHandle& c : Certificates())
        if (matches(*c))
            return std::move(c);
    return nullptr;
}

bool LCertificateStore::StoreFiles(X509* certificate, const std::string* pkcs12, const LSecretText* password,
                                   EVP_PKEY* key, LCertificateHandle& imported, std::u16string& message) {
    // Only writable folder stores accept files; the system stores and PKCS#12 memory stores refuse
    // them.
    if (m_readOnly || m_folder.empty()) {
        message = qv::FillTemplate(u"The store %s cannot be changed.", {m_name});
        return false;
    }
    // Only the personal store's folder is made when a store is opened, so the folder is created
    // here on demand; the trailing slash is dropped for the call.
    if (!qv::CreatePrivateFolders(m_folder.substr(0, m_folder.size() - 1))) {
        message = qv::FillTemplate(u"Unable to create the store folder %s: %s.",
                                   {qv::Utf8ToUtf16(m_folder), qv::SystemErrorText(errno)});
        return false;
    }
    const std::string hex = qv::Utf16ToUtf8(
        BytesToHex(CertificateKeyId(certificate).data(), CertificateKeyId(certificate).size()));
    // Another certificate of the same key (a renewal) gets a name of its own.
    std::string stem;
    // Stems run hex, hex-2, hex-3 and so on. The loop stops at the first free name or at a file
    // holding this very certificate, so importing the same certificate twice reuses its files.
    // Once past hex-1000 with every name held by another certificate, it gives up.
    for (int n = 1;; ++n) {
        stem = n == 1 ? hex : hex + "-" + std::to_string(n);
        std::string bytes;
        std::u16string reason;
        if (!IsFile(m_folder + stem + ".pem"))
            break;
        // A file under the name that cannot be read or is not a certificate counts as another
        // certificate, so it is passed over and never overwritten.
        X509Ptr stored =
            ReadSmallFile(m_folder + stem + ".pem", bytes, reason) ? ReadCertificate(bytes) : nullptr;
        if (stored && X509_cmp(stored.get(), certificate) == 0)
            break;
        if (n > 1000) {
            message = qv::FillTemplate(u"Unable to add the certificate to the store %s.", {m_name});
            return false;
        }
    }
    bool exists = false;
    std::u16string reason;
    // When the loop stopped at a file that already holds this certificate, that .pem is kept as it
    // is.
    if (!IsFile(m_folder + stem + ".pem")) {
        const std::string pem = PemOf(certificate);
        // If the name was taken between the check and the link, the write counts as done and the
        // file now there is used.
        if (pem.empty() || (!WriteNewFile(m_folder, stem + ".pem", pem, exists, reason) && !exists)) {
            message = qv::FillTemplate(u"Unable to write %s: %s.", {qv::Utf8ToUtf16(m_folder + stem + ".pem"),
                                                                    pem.empty() ? TakeErrorText() : reason});
            return false;
        }
    }
    // pkcs12 is null when there is no private key to keep.
    if (pkcs12) {
        const std::string p12 = m_folder + stem + ".p12";
        // An existing .p12 is never overwritten; the check below decides whether it may stand for
        // this key.
        if (!IsFile(p12) && !WriteNewFile(m_folder, stem + ".p12", *pkcs12, exists, reason) && !exists) {
            message = qv::FillTemplate(u"Unable to write %s: %s.", {qv::Utf8ToUtf16(p12), reason});
            return false;
        }
        // The key is stored already, perhaps under another password: that file stays, and the
        // caller must not take the new file's password for it unless it opens the file. The same
        // key and certificate under the same password in other bytes (another export, an old
        // RC2 form) is the same thing stored.
        std::string stored;
        // An existing file is accepted when it has the same bytes, or when it opens with the given
        // password and holds this same key and certificate; otherwise the import is refused, and
        // that includes a file this password cannot open.
        if (ReadSmallFile(p12, stored, reason) && stored != *pkcs12 &&
            !HoldsSameKey(stored, password, key, certificate)) {
            message =
                qv::FillTemplate(u"The store %s holds the private key of this certificate already (%s); "
                                 u"remove that file first to replace it.",
                                 {m_name, qv::Utf8ToUtf16(p12)});
            return false;
        }
    }
    // The result is read back from disk, so it carries the store name, the file paths and the key
    // file found beside it.
    imported = Load(stem + ".pem");
    if (!imported) {
        message = qv::FillTemplate(u"Unable to read back %s.", {qv::Utf8ToUtf16(m_folder + stem + ".pem")});
        return false;
    }
    return true;
}

bool LCertificateStore::Import(std::u16string_view file, const LSecretText* password,
                               LCertificateHandle& imported, std::u16string& message) {
    // Cleared first so it is null on every failure.
    imported.reset();
    if (m_readOnly || m_folder.empty()) {
        message = qv::FillTemplate(u"The store %s cannot be changed.", {m_name});
        return false;
    }
    std::string bytes;
    std::u16string reason;
    if (!ReadSmallFile(qv::Utf16ToUtf8(file), bytes, reason)) {
        message = qv::FillTemplate(u"Unable to read %s: %s.", {file, reason});
        return false;
    }
    // PKCS#12 is tested first, then PEM is recognised by a BEGIN marker, and anything else is
    // tried as DER.
    if (LooksLikePkcs12(bytes)) {
        if (!password) {
            message = qv::FillTemplate(u"%s is a PKCS#12 file: its password is needed.", {file});
            return false;
        }
        PKeyPtr key;
        X509Ptr certificate;
        if (!ParsePkcs12(bytes, *password, key, certificate, reason)) {
            message = qv::FillTemplate(u"Unable to open the PKCS#12 file %s: %s.", {file, reason});
            return false;
        }
        // A key that opens but is kept without encryption inside the PKCS#12 is refused, as a
        // plain PEM key is below.
        if (key && Pkcs12HasPlainKey(bytes, *password)) {
            message = qv::FillTemplate(
                u"The private key in %s is not encrypted; keep private keys under a password.", {file});
            return false;
        }
        if (!certificate) {
            message = qv::FillTemplate(u"%s holds no certificate.", {file});
            return false;
        }
        // Without a key, the PKCS#12 bytes are not kept and only the certificate is stored.
        return StoreFiles(certificate.get(), key ? &bytes : nullptr, password, key.get(), imported, message);
    }
    if (bytes.find("-----BEGIN ") != std::string::npos) {
        bool hasKey = false, hasPlainKey = false;
        // The scan runs before any key is parsed, so a single plain key anywhere in the text
        // refuses the whole file, even beside encrypted ones.
        ScanPemKeys(bytes, hasKey, hasPlainKey);
        if (hasPlainKey) {
            message = qv::FillTemplate(
                u"The private key in %s is not encrypted; keep private keys under a password.", {file});
            return false;
        }
        // Only the first certificate in the text is taken.
        X509Ptr certificate = ReadCertificate(bytes);
        if (!certificate) {
            message = qv::FillTemplate(u"%s holds no certificate.", {file});
            return false;
        }
        if (!hasKey)
            return StoreFiles(certificate.get(), nullptr, nullptr, nullptr, imported, message);
        if (!password) {
            message =
                qv::FillTemplate(u"The private key in %s is encrypted: its password is needed.", {file});
            return false;
        }
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        // With no callback, OpenSSL uses the data argument as the passphrase; only the first
        // private key in the text is read.
        PKeyPtr key(
            bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, const_cast<char*>(password->c_str()))
                : nullptr);
        if (!key) {
            message = qv::FillTemplate(u"Unable to open the private key in %s: %s.", {file, TakeErrorText()});
            return false;
        }
        // Refuses a key that does not belong to the certificate; clearing the error queue keeps
        // the check's errors out of later messages.
        if (X509_check_private_key(certificate.get(), key.get()) != 1) {
            ClearErrors();
            message = qv::FillTemplate(u"The private key in %s does not belong to its certificate.", {file});
            return false;
        }
        // Kept as PKCS#12 under the same password (OpenSSL 3's defaults: AES-256, PBKDF2).
        Pkcs12Ptr p12(
            PKCS12_create(password->c_str(), nullptr, key.get(), certificate.get(), nullptr, 0, 0, 0, 0, 0));
        // i2d_PKCS12 allocates der itself when given a null pointer. The zero arguments to
        // PKCS12_create above take OpenSSL's defaults for the algorithms and iterations, and the
        // null name sets no friendly name. A length of 0 or less counts as failure.
        unsigned char* der = nullptr;
        const int length = p12 ? i2d_PKCS12(p12.get(), &der) : 0;
        if (length <= 0) {
            message =
                qv::FillTemplate(u"Unable to protect the private key of %s: %s.", {file, TakeErrorText()});
            return false;
        }
        // The DER is copied into a string and OpenSSL's buffer freed; StoreFiles compares these
        // bytes with any existing .p12.
        const std::string pkcs12(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
        OPENSSL_free(der);
        return StoreFiles(certificate.get(), &pkcs12, password, key.get(), imported, message);
    }
    // Neither PKCS#12 nor PEM: ReadCertificate's PEM attempt finds nothing here, so only the DER
    // attempt can succeed.
    X509Ptr certificate = ReadCertificate(bytes);
    if (!certificate) {
        message = qv::FillTemplate(u"%s holds no certificate, PKCS#12 or PEM data.", {file});
        return false;
    }
    return StoreFiles(certificate.get(), nullptr, nullptr, nullptr, imported, message);
}

std::unique_ptr<LCertificateStore> OpenCertificateStore(std::u16string_view name) {
    std::u16string_view bare = name;
    // substr on a name shorter than the prefix yields the whole name, which then fails to match.
    if (qv::EqualsIgnoringCase(name.substr(0, kLocalMachineStorePrefix.size()), kLocalMachineStorePrefix)) {
        bare = name.substr(kLocalMachineStorePrefix.size());
        // Only Root and CA under the machine prefix map to the system folder, read-only, and only
        // when that folder exists; otherwise the result is null.
        for (std::u16string_view system : {u"Root", u"CA"})
            if (qv::EqualsIgnoringCase(bare, system))
                return IsFolder(kSystemCertificates)
                           ? std::make_unique<LCertificateStore>(std::u16string(kLocalMachineStorePrefix) +
                                                                     std::u16string(system),
                                                                 kSystemCertificates, true)
                           : nullptr;
        // Any other machine store: the user's store of that name, as the system falls back.
    } else if (qv::EqualsIgnoringCase(name.substr(0, kCurrentUserStorePrefix.size()),
                                      kCurrentUserStorePrefix)) {
        bare = name.substr(kCurrentUserStorePrefix.size());
    }
    // An empty bare name, such as a bare prefix, or one with a separator gives null, so no store
    // can name a folder outside the stores folder.
    if (!IsValidStoreName(bare))
        return nullptr;
    const std::string root = qv::Utf16ToUtf8(UserCertificateStoresFolder());
    // Store names are matched without regard to case.
    std::u16string folderName(qv::EqualsIgnoringCase(bare, kPersonalStore) ? kPersonalStore : bare);
    // The personal store is always spelled "MY" on disk, even when asked for as "my"; any other
    // name takes the spelling of an existing folder that matches it ignoring case, else keeps its
    // own.
    for (const std::string& existing : FolderNames(root, true))
        if (qv::EqualsIgnoringCase(qv::Utf8ToUtf16(existing), bare)) {
            folderName = qv::Utf8ToUtf16(existing);
            break;
        }
    const std::string folder = root + qv::Utf16ToUtf8(folderName) + "/";
    // Only the personal store is created here. Any other store's folder appears on its first
    // import, and until then its missing folder lists no certificates.
    if (folderName == kPersonalStore)
        qv::CreatePrivateFolders(folder.substr(0, folder.size() - 1));
    // The display name carries the current-user prefix, also for a machine name other than Root or
    // CA.
    return std::make_unique<LCertificateStore>(std::u16string(kCurrentUserStorePrefix) + folderName, folder,
                                               false);
}

std::vector<std::u16string> EnumCertificateStores() {
    std::vector<std::u16string> names;
    const std::string root = qv::Utf16ToUtf8(UserCertificateStoresFolder());
    // The personal store is created and listed first, whether or not other folders exist; the
    // system stores come last and only when the system folder exists.
    qv::CreatePrivateFolders(root + qv::Utf16ToUtf8(kPersonalStore));
    names.push_back(std::u16string(kCurrentUserStorePrefix) + std::u16string(kPersonalStore));
    for (const std::string& folder : FolderNames(root, true)) {
        const std::u16string name = qv::Utf8ToUtf16(folder);
        // Every other subfolder with a valid name is listed under the current-user prefix; "MY" is
        // skipped because it was added above.
        if (name != kPersonalStore && IsValidStoreName(name))
            names.push_back(std::u16string(kCurrentUserStorePrefix) + name);
    }
    if (IsFolder(kSystemCertificates)) {
        names.push_back(std::u16string(kLocalMachineStorePrefix) + u"Root");
        names.push_back(std::u16string(kLocalMachineStorePrefix) + u"CA");
    }
    return names;
}

// Opens a PKCS#12 file without writing it to any store: its certificate and key become a read-only
// memory store named PFX.
std::unique_ptr<LCertificateStore> ImportPfxFile(std::u16string_view path, const LSecretText& password,
                                                 std::u16string& message) {
    std::string bytes;
    std::u16string reason;
    if (!ReadSmallFile(qv::Utf16ToUtf8(path), bytes, reason)) {
        message = qv::FillTemplate(u"Unable to read %s: %s.", {path, reason});
        return nullptr;
    }
    PKeyPtr key;
    X509Ptr certificate;
    if (!ParsePkcs12(bytes, password, key, certificate, reason)) {
        message = qv::FillTemplate(u"Unable to open the PKCS#12 file %s: %s.", {path, reason});
        return nullptr;
    }
    if (!certificate) {
        message = qv::FillTemplate(u"%s holds no certificate.", {path});
        return nullptr;
    }
    std::vector<LCertificateHandle> list;
    // Unlike Import, this accepts a file with no key or an unencrypted key, so key may be null
    // here.
    list.push_back(std::make_unique<LCertificate>(certificate.get(), key.get()));
    list.back()->m_storeName = u"PFX";
    return std::make_unique<LCertificateStore>(std::move(list));
}
