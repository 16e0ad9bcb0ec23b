// The user's list of signing certificates, in the order loaded or added, kept in the registry
// as the sub-keys Certificate00, Certificate01, ... of Software\Tolvane\Certificates.
#pragma once

#include <string_view>
#include <vector>

#include "engine/dsig/LCertificateID.h"
#include "platform/RegistryKey.h"

inline constexpr std::u16string_view kCertificatesRegistryKey = u"Software\\Tolvane\\Certificates";

class LCertificatesCollection {
public:
    LCertificatesCollection() = default;
    LCertificatesCollection(const LCertificatesCollection&) = default;
    LCertificatesCollection& operator=(const LCertificatesCollection&) = default;
    virtual ~LCertificatesCollection() = default;

    // Empties the list, then reads Certificate00, Certificate01, ... up to the first one missing.
    void LoadFromRegistry(const qv::RegistryKey& key);
    // Writes every entry anew under consecutive names and deletes the sub-keys of a longer older
    // list; one change of the registry file. False when it could not be written.
    bool SaveToRegistry(const qv::RegistryKey& key) const;

    // The first entry titled title, compared without regard to case; null when none is.
    const LCertificateID* FindByTitle(std::u16string_view title) const;

    // Appends entry, whose title must name no other certificate: signing finds a certificate by
    // its title, so a second entry under a title (in any case) could never be chosen. An entry
    // with that title for the same certificate (store and key identifier) takes the new path and
    // password file in its place. index gets the entry's place; false with the reason in message
    // when the title belongs to another certificate.
    bool AddEntry(const LCertificateID& entry, std::size_t& index, std::u16string& message);

    std::vector<LCertificateID> m_list;
};

// The sub-key name of entry n: "Certificate%02d".
std::u16string CertificateSubKeyName(std::size_t n);

// The current user's list under kCertificatesRegistryKey. Loading without that key gives an
// empty list and false.
bool LoadCertificateList(LCertificatesCollection& list, qv::RegistryStore* store = nullptr);
bool SaveCertificateList(const LCertificatesCollection& list, qv::RegistryStore* store = nullptr);
