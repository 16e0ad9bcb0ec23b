#include "cli/LTaskEngine.h"

// Apart from LTaskEngine: only a program that signs links the certificate list.
LConsoleTaskEngine::LConsoleTaskEngine(LXSLEngine* engine, qv::RegistryStore* store) : LTaskEngine(engine) {
    // A missing key leaves the list empty: units then run without a certificate.
    LoadCertificateList(m_certificates, store);
}

LCertificateHandle LConsoleTaskEngine::FindCertificate(std::u16string_view name) {
    const LCertificateID* entry = m_certificates.FindByTitle(name);
    return entry ? entry->GetCertificateContext() : nullptr;
}
