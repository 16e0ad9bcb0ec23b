// Certificate stores in place of the system's: "[Current user]\NAME" (or NAME alone) is the
// folder Certificates/NAME/ of the data folder (0700; MY is made on first use), holding PKCS#12
// files (0600), each with a PEM copy of its certificate so that the store lists without a
// password, and PEM certificates. "[Local machine]\Root" and "[Local machine]\CA" are the
// system's trusted certificates in /etc/ssl/certs, read only. Files are named by the key
// identifier in hex; an import never replaces a stored file.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dsig/LCertificate.h"

inline constexpr std::u16string_view kCurrentUserStorePrefix = u"[Current user]\\";
inline constexpr std::u16string_view kLocalMachineStorePrefix = u"[Local machine]\\";

class LCertificateStore {
public:
    // A store over a folder; files are read when asked for.
    LCertificateStore(std::u16string displayName, std::string folder, bool readOnly);
    // A store in memory (an imported PKCS#12 file).
    explicit LCertificateStore(std::vector<LCertificateHandle> certificates);

    const std::u16string& Name() const { return m_name; }
    bool IsReadOnly() const { return m_readOnly; }
    const std::string& Folder() const { return m_folder; }

    // Every certificate, in file-name order.
    std::vector<LCertificateHandle> Certificates() const;
    // The first certificate whose key identifier equals id; null when none does.
    LCertificateHandle FindByKeyId(const std::uint8_t* id, std::size_t length) const;

    // Adds the certificate of a file: PKCS#12 (password needed), or a PEM or DER certificate.
    // A PEM file with an encrypted private key is kept as a PKCS#12 file under the same password;
    // an unencrypted private key is refused. A certificate already stored keeps its files; its
    // key stored already is no conflict when the stored file opens with this password and holds
    // the same key (the same key and certificate from another file), and refused otherwise.
    // imported gets the stored certificate.
    bool Import(std::u16string_view file, const LSecretText* password, LCertificateHandle& imported,
                std::u16string& message);

private:
    LCertificateHandle Load(const std::string& file) const;
    // pkcs12: the key's file as stored, opened with password, holding key; null without a key.
    bool StoreFiles(X509* certificate, const std::string* pkcs12, const LSecretText* password, EVP_PKEY* key,
                    LCertificateHandle& imported, std::u16string& message);

    std::u16string m_name;
    std::string m_folder; // with a trailing '/'; empty for a store in memory
    bool m_readOnly = false;
    std::vector<LCertificateHandle> m_memory;
};

// The folder of the user's stores: <data folder>/Certificates/.
std::u16string UserCertificateStoresFolder();

// Opens a store by its display name; null for a name that names no store. A user store that
// does not exist yet opens empty; its folder is made by the first import.
std::unique_ptr<LCertificateStore> OpenCertificateStore(std::u16string_view name);

// The display names of every store: the user's ("[Current user]\MY" first, then the others in
// name order), then the local machine's.
std::vector<std::u16string> EnumCertificateStores();

// Opens a PKCS#12 file into a store in memory holding its certificate with the key; null with
// OpenSSL's reason when the file cannot be read or the password is wrong.
std::unique_ptr<LCertificateStore> ImportPfxFile(std::u16string_view path, const LSecretText& password,
                                                 std::u16string& message);
