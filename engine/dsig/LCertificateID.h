// One configured signing certificate: the title users know it by, the store that holds it and
// its key identifier. Both programs share the list through the registry.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "engine/dsig/LCertificate.h"
#include "platform/RegistryKey.h"

class LCertificateID {
public:
    static constexpr std::int32_t kMaxIdLength = 256;

    LCertificateID() = default;
    LCertificateID(const LCertificateID&) = default;
    LCertificateID& operator=(const LCertificateID&) = default;

    // Title, Store, Path, IDLen, ID (only when IDLen is not 0), ShowOnToolbar and, when set,
    // PasswordFile.
    void WriteToRegistry(const qv::RegistryKey& key) const;
    // Missing values keep the current ones; an ID that cannot be read whole gives IDLen 0.
    void ReadFromRegistry(const qv::RegistryKey& key);

    // The certificate of Store whose key identifier is the first IDLen bytes of ID, with this
    // entry's password file; null when the store cannot be opened or nothing matches.
    LCertificateHandle GetCertificateContext() const;

    // Fills ID and IDLen from a certificate.
    void SetKeyId(const LCertificate& certificate);
    std::u16string KeyIdHex() const;

    std::u16string m_Title;
    std::u16string m_Store;
    std::array<std::uint8_t, kMaxIdLength> m_ID{};
    std::int32_t m_IDLen = 0;
    std::u16string m_Path;
    bool m_ShowOnToolbar = true;
    // A file holding the password of the certificate's private key, for runs without a user
    // (the console tool); empty: none.
    std::u16string m_PasswordFile;
};
