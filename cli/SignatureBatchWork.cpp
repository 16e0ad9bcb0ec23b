/*
 * Fills a table of five functions that batch runs call for signing and verification units, and
 * installs it together with the signature task elements. Each function gets the unit as an
 * LTaskElement and casts it. The certificate helpers pick the sign or verify task by GetType.
 * OutputPostfix and Sign treat every task as a signing task, and Verify as a verification task.
 * AttachCertificate ties a looked-up certificate to its task for as long as the returned handle
 * lives.
 */
#include "cli/SignatureBatchWork.h"

#include "cli/LBatchValidation.h"
#include "cli/LTaskEngine.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/util/RunLedger.h"

namespace {

// Returns a reference to the task's own pointer, so callers can both set it and clear it; any type
// other than kTaskDSIGSign is taken as a verification task.
LCertificate*& CertificateOf(LTaskElement* task) {
    if (task->GetType() == kTaskDSIGSign)
        return static_cast<LDSIGSignTask*>(task)->m_certificate;
    return static_cast<LDSIGVerifyTask*>(task)->m_certificate;
}

const std::u16string& CertificateName(LTaskElement* task) {
    if (task->GetType() == kTaskDSIGSign)
        return static_cast<LDSIGSignTask*>(task)->m_certificateName;
    return static_cast<LDSIGVerifyTask*>(task)->m_certificateName;
}

std::unique_ptr<LTaskEngine> CreateTaskEngine(LXSLEngine* engine) {
    return std::make_unique<LConsoleTaskEngine>(engine);
}

// The task keeps a plain pointer while the returned shared_ptr owns the certificate. When the last
// copy goes, the deleter clears the task's pointer before deleting, so the task is never left
// pointing at freed memory. Without an engine the task gets null, and dropping the handle still
// clears it.
std::shared_ptr<void> AttachCertificate(LTaskElement* task, LTaskEngine* engine) {
    LCertificateHandle found = engine ? engine->FindCertificate(CertificateName(task)) : nullptr;
    CertificateOf(task) = found.get();
    LCertificate* certificate = found.release();
    return std::shared_ptr<void>(certificate, [task](void* held) {
        CertificateOf(task) = nullptr;
        delete static_cast<LCertificate*>(held);
    });
}

const std::u16string& OutputPostfix(LTaskElement* task) {
    return static_cast<LDSIGSignTask*>(task)->m_outputPostfix;
}

std::unique_ptr<LValidateResults> Sign(LTaskElement* task, const std::u16string& input,
                                       const std::u16string& output) {
    auto* sign = static_cast<LDSIGSignTask*>(task);
    // Cleared first so that a failure message below comes from this run, not from an earlier file.
    sign->m_message.clear();
    sign->m_input = input;
    sign->m_output = output;
    auto results = std::make_unique<LValidateResults>();
    results->m_path = input;
    results->m_kind = LResultsKind::Signing;
    if (sign->Run()) {
        results->m_done = true;
        results->m_valid = true;
        // Another file's or unit's signature would replace it: what this one made stays. A file
        // signed in place stays open to the units after.
        const std::u16string& written = sign->m_writtenOutput.empty() ? output : sign->m_writtenOutput;
        if (sign->m_ledger && written != input)
            sign->m_ledger->Add(written, u"the run wrote it from " + input);
    } else {
        results->m_generalMessage = sign->m_message;
    }
    return results;
}

std::unique_ptr<LValidateResults> Verify(LTaskElement* task, const std::u16string& input) {
    auto* verify = static_cast<LDSIGVerifyTask*>(task);
    verify->m_message.clear();
    verify->m_input = input;
    verify->m_results.Reset();
    verify->Run();
    auto results = verify->m_results.Clone(-1);
    if (results->m_path.empty())
        results->m_path = input;
    return results;
}

constexpr LSignatureBatchWork kWork = {CreateTaskEngine, AttachCertificate, OutputPostfix, Sign, Verify};

} // namespace

void RegisterSignatureBatchWork() {
    RegisterDSIGTaskElements();
    SetSignatureBatchWork(&kWork);
}
