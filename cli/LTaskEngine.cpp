#include "cli/LTaskEngine.h"

#include "engine/tasks/LTaskElement.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"

bool LTaskEngine::RunTask(LTaskElement* task) {
    if (!task)
        return false;
    if (task->GetType() == kTaskTransformXSL)
        static_cast<LTaskElementXSLTransformation*>(task)->m_engine = m_xslEngine;
    return task->Run();
}

LConsoleTaskEngine::LConsoleTaskEngine(LXSLEngine* engine, qv::RegistryStore* store) : LTaskEngine(engine) {
    // A missing key leaves the list empty: units then run without a certificate.
    LoadCertificateList(m_certificates, store);
}

LCertificateHandle LConsoleTaskEngine::FindCertificate(std::u16string_view name) {
    const LCertificateID* entry = m_certificates.FindByTitle(name);
    return entry ? entry->GetCertificateContext() : nullptr;
}
