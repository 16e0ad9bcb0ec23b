/*
 * Saves one configured signing-certificate entry to a registry key, reads it back, and turns it
 * into a certificate handle. WriteToRegistry and ReadFromRegistry mirror each other value by
 * value. SetKeyId fills the fixed 256-byte ID buffer and its length from a certificate.
 * GetCertificateContext uses the first IDLen of those bytes to look the certificate up in the
 * named store, and passes the entry's password file along with it.
 */
#include "engine/dsig/LCertificateID.h"

#include <algorithm>
#include <vector>

#include "engine/dsig/LCertificateStore.h"
#include "engine/util/RegistryHelpers.h"

void LCertificateID::WriteToRegistry(const qv::RegistryKey& key) const {
    WriteRegistryString(key, u"Title", m_Title);
    WriteRegistryString(key, u"Store", m_Store);
    WriteRegistryString(key, u"Path", m_Path);
    // IDLen is clamped to 0..256 so that a negative or oversized length never reads past m_ID, and
    // only that many bytes are written as ID.
    const std::int32_t length = std::clamp(m_IDLen, 0, kMaxIdLength);
    WriteRegistryDword(key, u"IDLen", static_cast<std::uint32_t>(length));
    if (length != 0)
        WriteRegistryBinary(key, u"ID", std::vector<std::uint8_t>(m_ID.begin(), m_ID.begin() + length));
    WriteRegistryBool(key, u"ShowOnToolbar", m_ShowOnToolbar);
    if (!m_PasswordFile.empty())
        WriteRegistryString(key, u"PasswordFile", m_PasswordFile);
}

void LCertificateID::ReadFromRegistry(const qv::RegistryKey& key) {
    ReadRegistryString(key, u"Title", m_Title);
    ReadRegistryString(key, u"Store", m_Store);
    ReadRegistryString(key, u"Path", m_Path);
    // Reset first, so any failure below leaves the entry with no identifier instead of the one it
    // held before.
    m_IDLen = 0;
    std::uint32_t length = 0;
    if (ReadRegistryDword(key, u"IDLen", length) && length != 0) {
        std::vector<std::uint8_t> id;
        // The field holds 256 bytes: a longer identifier, or one whose bytes are not all
        // there, cannot be matched and reads as none.
        if (length <= kMaxIdLength && ReadRegistryBinary(key, u"ID", id) && id.size() == length) {
            std::copy(id.begin(), id.end(), m_ID.begin());
            m_IDLen = static_cast<std::int32_t>(length);
        }
    }
    ReadRegistryBool(key, u"ShowOnToolbar", m_ShowOnToolbar);
    ReadRegistryString(key, u"PasswordFile", m_PasswordFile);
}

LCertificateHandle LCertificateID::GetCertificateContext() const {
    std::unique_ptr<LCertificateStore> store = OpenCertificateStore(m_Store);
    if (!store || m_IDLen <= 0)
        return nullptr;
    LCertificateHandle certificate =
        store->FindByKeyId(m_ID.data(), static_cast<std::size_t>(std::min(m_IDLen, kMaxIdLength)));
    // The store cannot know which password file this entry names, so it is copied onto the
    // certificate for GetPrivateKey to use.
    if (certificate)
        certificate->m_passwordFile = m_PasswordFile;
    return certificate;
}

void LCertificateID::SetKeyId(const LCertificate& certificate) {
    // Zeroing first leaves none of an earlier, longer identifier's bytes beyond the new length; an
    // identifier over 256 bytes is cut to 256.
    m_ID.fill(0);
    const auto& id = certificate.KeyId();
    const std::size_t length = std::min<std::size_t>(id.size(), kMaxIdLength);
    std::copy(id.begin(), id.begin() + static_cast<std::ptrdiff_t>(length), m_ID.begin());
    m_IDLen = static_cast<std::int32_t>(length);
}

std::u16string LCertificateID::KeyIdHex() const {
    return BytesToHex(m_ID.data(), static_cast<std::size_t>(std::clamp(m_IDLen, 0, kMaxIdLength)));
}
