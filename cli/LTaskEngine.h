// What tasks need from their surroundings during a batch: the XSLT engine for stylesheet tasks
// and the signing certificates by title.
#pragma once

#include <string_view>

#include "engine/dsig/LCertificate.h"
#include "engine/dsig/LCertificatesCollection.h"

class LTaskElement;
class LXSLEngine;

class LTaskEngine {
public:
    // engine is not owned and may be null.
    explicit LTaskEngine(LXSLEngine* engine) : m_xslEngine(engine) {}
    LTaskEngine(const LTaskEngine&) = delete;
    LTaskEngine& operator=(const LTaskEngine&) = delete;
    virtual ~LTaskEngine() = default;

    // The certificate titled name; null when there is none or it cannot be found in its store.
    virtual LCertificateHandle FindCertificate(std::u16string_view name) = 0;

    // The task's own result; false for no task. A stylesheet task runs with this engine's XSLT
    // engine.
    bool RunTask(LTaskElement* task);

    LXSLEngine* GetXSLEngine() const { return m_xslEngine; }

protected:
    LXSLEngine* m_xslEngine;
};

// An engine without certificates, for a program that does not sign.
class LNoCertificateTaskEngine : public LTaskEngine {
public:
    using LTaskEngine::LTaskEngine;
    LCertificateHandle FindCertificate(std::u16string_view) override { return nullptr; }
};

// The console tool's engine: the certificate list the desktop program keeps, read once.
class LConsoleTaskEngine : public LTaskEngine {
public:
    // store: the registry to read the list from; null for the current user's.
    explicit LConsoleTaskEngine(LXSLEngine* engine, qv::RegistryStore* store = nullptr);

    LCertificateHandle FindCertificate(std::u16string_view name) override;

    const LCertificatesCollection& GetCertificates() const { return m_certificates; }

private:
    LCertificatesCollection m_certificates;
};
