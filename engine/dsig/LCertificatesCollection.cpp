/*
 * Keeps the signing-certificate list as numbered registry sub-keys, one per entry, and keeps
 * titles unique when entries are added. Loading walks the numbers upward from 00 and stops at the
 * first one that is missing. Saving rewrites every entry in one batch, then deletes leftover
 * higher-numbered keys so that a later load does not pick up stale entries. The free functions use
 * the current user's hive unless given a store, and they open or create the list key before
 * handing it to the collection.
 */
#include "engine/dsig/LCertificatesCollection.h"

#include <algorithm>
#include <string>

#include "engine/util/RegistryHelpers.h"
#include "platform/CaseFold.h"
#include "platform/Utf.h"

// The number is padded to at least two digits: 7 gives "Certificate07" and 123 gives
// "Certificate123", so numbers past 99 simply grow longer.
std::u16string CertificateSubKeyName(std::size_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 2)
        digits.insert(0, 2 - digits.size(), '0');
    return u"Certificate" + qv::Utf8ToUtf16(digits);
}

void LCertificatesCollection::LoadFromRegistry(const qv::RegistryKey& key) {
    m_list.clear();
    // The loop has no upper bound and ends at the first number whose sub-key cannot be opened, so
    // entries after a gap are never read.
    for (std::size_t n = 0;; ++n) {
        qv::RegistryKey entryKey;
        if (!key.OpenSubKey(CertificateSubKeyName(n), entryKey))
            break;
        LCertificateID entry;
        entry.ReadFromRegistry(entryKey);
        m_list.push_back(std::move(entry));
    }
}

bool LCertificatesCollection::SaveToRegistry(const qv::RegistryKey& key) const {
    if (!key.IsOpen())
        return false;
    return key.Store()->Batch([&] {
        std::size_t n = 0;
        for (const LCertificateID& entry : m_list) {
            const std::u16string name = CertificateSubKeyName(n);
            // The old tree at this number is deleted first, so values left by a previous entry do
            // not survive into the new one.
            DeleteRegistryKeyTree(key, name);
            qv::RegistryKey entryKey;
            // An entry whose key cannot be made is skipped without using up a number.
            if (!key.CreateSubKey(name, entryKey))
                continue;
            entry.WriteToRegistry(entryKey);
            ++n;
        }
        // Counting continues from the first unused number and deletes each existing
        // Certificate<n>: saving 2 entries over an older list of 4 removes 02 and 03. It stops at
        // the first missing key or the first delete that fails.
        for (;; ++n) {
            const std::u16string name = CertificateSubKeyName(n);
            qv::RegistryKey old;
            if (!key.OpenSubKey(name, old) || !DeleteRegistryKeyTree(key, name))
                break;
        }
        return true;
    });
}

const LCertificateID* LCertificatesCollection::FindByTitle(std::u16string_view title) const {
    for (const LCertificateID& entry : m_list)
        if (qv::EqualsIgnoringCase(entry.m_Title, title))
            return &entry;
    return nullptr;
}

bool LCertificatesCollection::AddEntry(const LCertificateID& entry, std::size_t& index,
                                       std::u16string& message) {
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        LCertificateID& listed = m_list[i];
        if (!qv::EqualsIgnoringCase(listed.m_Title, entry.m_Title))
            continue;
        // Two entries count as the same certificate when their store names match, their identifier
        // lengths match and the first m_IDLen identifier bytes are equal.
        const bool sameCertificate =
            listed.m_Store == entry.m_Store && listed.m_IDLen == entry.m_IDLen &&
            std::equal(listed.m_ID.begin(), listed.m_ID.begin() + listed.m_IDLen, entry.m_ID.begin());
        if (!sameCertificate) {
            message = u"the title \"" + listed.m_Title + u"\" already names another certificate (" +
                      listed.m_Store + u", key " + listed.KeyIdHex() + u"); choose another title";
            return false;
        }
        // Only the path and the password file are replaced; the listed title keeps its stored
        // case.
        listed.m_Path = entry.m_Path;
        listed.m_PasswordFile = entry.m_PasswordFile;
        index = i;
        return true;
    }
    m_list.push_back(entry);
    index = m_list.size() - 1;
    return true;
}

bool LoadCertificateList(LCertificatesCollection& list, qv::RegistryStore* store) {
    qv::RegistryStore& hive = store ? *store : qv::RegistryStore::CurrentUser();
    // The list is cleared before the key is opened, so a missing key leaves an empty list as well
    // as returning false.
    list.m_list.clear();
    qv::RegistryKey key;
    if (!key.Open(hive, kCertificatesRegistryKey))
        return false;
    list.LoadFromRegistry(key);
    return true;
}

bool SaveCertificateList(const LCertificatesCollection& list, qv::RegistryStore* store) {
    qv::RegistryStore& hive = store ? *store : qv::RegistryStore::CurrentUser();
    // Creating the key and writing every entry both happen inside one Batch call on the hive.
    return hive.Batch([&] {
        qv::RegistryKey key;
        return key.Create(hive, kCertificatesRegistryKey) && list.SaveToRegistry(key);
    });
}
