/*
 * Turns the signing dialog's and the key prompt's choices into settings on LDSIGSignTask and
 * LDSIGVerifyTask, then runs those tasks over a document's text or over selected files. For a
 * document, ParseToDOM builds the DOM first; SignDocumentInMemory or VerifyDocument then runs a
 * task against it, and the outcome structs carry the text or message back to the caller. For
 * files, SignFiles builds a fresh task for each file, sharing one ledger, while VerifyFiles reuses
 * the caller's task and resets its results for each file. Neither path shows a window: dialogs and
 * message boxes stay with the caller.
 */
#include "app/core/SignCommands.h"

#include <sys/stat.h>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>

#include "app/core/LCertificateButtons.h"
#include "app/core/SignatureMethodTable.h"
#include "engine/dom/NodePaths.h"
#include "engine/dsig/DSIGIds.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/SignatureMethods.h"
#include "engine/results/LValidateResult.h"
#include "engine/util/RunLedger.h"
#include "engine/util/TextFiles.h"
#include "engine/xml/LStringXMLFormatTarget.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

using namespace xercesc;

const std::vector<std::u16string>& SignKeyTypeNames() {
    // The order matches the keyType values, 0 RSA, 1 DSA and 2 HMAC, and the list is built once on
    // first use.
    static const std::vector<std::u16string> names{u"RSA", u"DSA", u"HMAC"};
    return names;
}

const std::vector<std::u16string>& SignHashNames() {
    // The order matches the hash values 0 to 3 that SignMethodFor and DigestMethodFor take.
    static const std::vector<std::u16string> names{u"SHA-1", u"SHA-2 (256)", u"SHA-2 (384)", u"SHA-2 (512)"};
    return names;
}

const std::vector<std::u16string>& TransformKindNames() {
    static const std::vector<std::u16string> names{u"Canonical XML",
                                                   u"Canonical XML with comments",
                                                   u"Canonical XML exclusive",
                                                   u"Canonical XML exclusive with comments",
                                                   u"Canonical XML 1.1",
                                                   u"Canonical XML 1.1 with comments",
                                                   u"Base64",
                                                   u"XPath"};
    return names;
}

std::u16string TransformKindName(std::int32_t kind) {
    const auto& names = TransformKindNames();
    // The bounds check makes -1 or 8 give an empty name instead of reading outside the list.
    return kind >= 0 && static_cast<std::size_t>(kind) < names.size() ? names[static_cast<std::size_t>(kind)]
                                                                      : std::u16string();
}

std::u16string SignMethodFor(std::int32_t keyType, std::int32_t hash) {
    // The range check keeps the index computed below between 0 and 11.
    if (keyType < 0 || keyType > 2 || hash < 0 || hash > 3)
        return std::u16string(kHmacSha1);
    // The table is filled lazily, the first time an empty first entry shows it has not been filled
    // yet.
    if (SignatureMethodTable[0].empty())
        FillSignatureMethodTable();
    // Each key type takes four slots, one per hash, so DSA (1) with SHA-384 (2) reads slot 6.
    return SignatureMethodTable[static_cast<std::size_t>(keyType * 4 + hash)];
}

std::u16string DigestMethodFor(std::int32_t hash) {
    switch (hash) {
    case 1:
        return std::u16string(kDigestSha256);
    case 2:
        return std::u16string(kDigestSha384);
    case 3:
        return std::u16string(kDigestSha512);
    default:
        // Hash 0 and every value outside 1 to 3 give SHA-1.
        return std::u16string(kDigestSha1);
    }
}

std::u16string CanonicalizationFor(std::int32_t choice) {
    switch (choice) {
    case 0:
        return std::u16string(kC14N);
    case 2:
        return std::u16string(kExcC14N);
    case 3:
        return std::u16string(kExcC14NWithComments);
    default:
        // Choice 1, and any value the switch does not name, gives C14N with comments.
        return std::u16string(kC14NWithComments);
    }
}

void ApplySignDialog(const LDSIGSignChoices& choices, LDSIGSignTask& task, void* parentWindow) {
    task.m_canonicalizationMethod = CanonicalizationFor(choices.canonicalization);
    task.m_interactive = true;
    // Only placement 1 gives signature type 1, enveloping; every other value gives 0.
    task.m_signatureType = choices.placement == 1 ? 1 : 0;
    task.m_addKeyInfo = choices.addKeyInfo;
    task.m_addX509Data = choices.addX509Data;
    task.m_addKeyName = choices.addKeyName;
    task.m_keyName = choices.keyName;
    // When only automatic output is allowed, saving is forced to be automatic whatever outputMode
    // says.
    task.m_outputMode = choices.outputMode == 1 || choices.automaticOutputOnly ? 1 : 0;
    task.m_parentWindow = parentWindow;
    task.m_signatureMethod = SignMethodFor(choices.keyType, choices.hash);
    task.m_digestMethod = DigestMethodFor(choices.hash);
    // The previous password is passed to WipeText before it is replaced, and when the key source
    // is not 1 it is left as WipeText leaves it.
    WipeText(task.m_password);
    if (choices.keySource == 1)
        task.m_password = qv::Utf8ToUtf16(std::string_view(choices.password.data(), choices.password.size()));
    // A key from a PFX file signs with the method chosen; a certificate of a store by its own.
    task.m_methodsAsGiven = choices.keySource == 1;
    task.m_signByIds = choices.signMode == 1 ? 1 : 0;
    task.m_references = choices.references;
    task.m_transforms = choices.documentTransforms;
    // Without createAtElement the parent id is empty, even when an element id was typed.
    task.m_signatureParentId = choices.createAtElement ? choices.elementId : std::u16string();
}

bool CanSign(const LDSIGSignChoices& choices) {
    if (choices.keySource == 1)
        return choices.keyType == 2 ? !choices.password.empty() : !choices.pfxFile.empty();
    return !choices.certificate.m_Store.empty() && choices.certificate.m_IDLen > 0;
}

bool CanVerify(const LDSIGVerifyKeyChoices& choices) {
    switch (choices.keyMode) {
    case 0:
        return !choices.certificate.m_Store.empty() && choices.certificate.m_IDLen > 0;
    case 1:
        return !choices.password.empty();
    default:
        // Mode 2, and any value not named in the switch, needs no input before Verify is enabled.
        return true;
    }
}

std::unique_ptr<LCertificateID> GetToolbarCertificate(const LCertificateButtons& buttons,
                                                      const LCertificatesCollection& list) {
    const LCertificateID* selected = buttons.GetSelectedCertificate(list);
    // A copy is returned so that it stays valid after the toolbar or the collection changes.
    return selected ? std::make_unique<LCertificateID>(*selected) : nullptr;
}

bool ObtainSigningCertificate(const LDSIGSignChoices& choices, LCertificateHandle& certificate,
                              std::u16string& message) {
    // Both outputs are cleared first, so a failed call never leaves a certificate or message from
    // an earlier call.
    certificate.reset();
    message.clear();
    if (choices.keySource != 1) {
        certificate = choices.certificate.GetCertificateContext();
        if (!certificate) {
            message = kCertificateAccessError;
            return false;
        }
        return true;
    }
    if (choices.keyType == 2)
        return true; // the password is the HMAC key
    if (choices.pfxFile.empty()) {
        message = kPfxFileMissing;
        return false;
    }
    std::u16string reason;
    std::unique_ptr<LCertificateStore> store = ImportPfxFile(choices.pfxFile, choices.password, reason);
    std::vector<LCertificateHandle> list;
    if (store)
        list = store->Certificates();
    // Both a failed import, where the store is null, and a store with no certificates end here,
    // and an empty reason is given a default text.
    if (list.empty()) {
        if (reason.empty())
            reason = u"The file holds no certificate.";
        message = std::u16string(kPfxKeyError) + reason;
        return false;
    }
    // Only the first certificate of the PFX file is used.
    certificate = std::move(list.front());
    return true;
}

void ApplyVerifyKey(const LDSIGVerifyKeyChoices& choices, LDSIGVerifyTask& task,
                    LCertificateHandle& certificate) {
    certificate.reset();
    task.m_certificate = nullptr;
    WipeText(task.m_password);
    if (choices.keyMode == 1) {
        task.m_password = qv::Utf8ToUtf16(std::string_view(choices.password.data(), choices.password.size()));
    } else if (choices.keyMode == 0) {
        certificate = choices.certificate.GetCertificateContext();
        // The task holds a raw pointer into the caller's handle, so that handle must outlive every
        // run of the task.
        task.m_certificate = certificate.get();
    }
}

std::u16string LookUpReferenceId(DOMDocument* document, std::u16string_view id, std::u16string& location) {
    location.clear();
    // Asking for at most two matches is enough to tell one element from several.
    const std::vector<DOMElement*> found = FindElementsById(id, document, 2);
    if (found.size() > 1)
        return std::u16string(kMultipleElementsFound);
    if (found.empty())
        return std::u16string(kNoElementFound);
    std::u16string attribute, path;
    // An element whose XPath cannot be built, or builds as empty, is reported as if no element
    // were found.
    if (!GetNodeXPath(document, found.front(), attribute, path, false) || path.empty())
        return std::u16string(kNoElementFound);
    location = path;
    return path;
}

std::u16string SignedDocumentName(std::u16string_view displayName, std::u16string_view postfix) {
    const std::size_t dot = displayName.rfind(u'.');
    // With no dot, or only a leading one, the postfix is appended: ".project" becomes
    // ".project_signed", and "a.b.xml" becomes "a.b_signed.xml".
    if (dot == std::u16string_view::npos || dot == 0)
        return std::u16string(displayName) + std::u16string(postfix);
    return std::u16string(displayName.substr(0, dot)) + std::u16string(postfix) +
           std::u16string(displayName.substr(dot));
}

LDOMDocumentPtr ParseToDOM(std::u16string_view text, std::unique_ptr<LXercesValidateResults>& results,
                           std::u16string_view documentPath) {
    LExternalDTDResolver entities{std::u16string(documentPath)};
    LDOMDocumentPtr document =
        ParseTaggedDocument(text, results, nullptr, true, false, false, false, nullptr, &entities);
    // The parser may leave results null, so an empty object is created and the caller always gets
    // one.
    if (!results)
        results = std::make_unique<LXercesValidateResults>();
    // Any result record at all rejects the document, as does a missing root element.
    if (!document || results->GetCount() > 0 || !document->getDocumentElement())
        return nullptr;
    return document;
}

LSignTextOutcome SignDocumentInMemory(DOMDocument* document, const LDSIGSignChoices& choices,
                                      LCertificate* certificate, void* parentWindow,
                                      const std::u16string* text, std::u16string_view undeclaredEncoding) {
    LSignTextOutcome outcome;
    LDSIGSignTask task;
    ApplySignDialog(choices, task, parentWindow);
    LStringXMLFormatTarget target;
    target.GetBuffer().SetChunkSize(4096);
    task.m_givenDocument = document;
    task.m_givenTarget = &target;
    task.m_givenText = text;
    task.m_undeclaredEncoding = undeclaredEncoding;
    task.m_certificate = certificate;
    task.m_outputPostfix = choices.postfix;
    // A write error of the output target takes precedence over the task's own message.
    if (!task.Run() || target.HasError()) {
        outcome.cancelled = task.m_cancelled;
        outcome.message = target.HasError() ? target.GetErrorText() : task.m_message;
        return outcome;
    }
    std::string& bytes = outcome.bytes;
    // The output buffer's chunks are joined in order into one byte string before decoding.
    for (const auto& chunk : target.GetBuffer().Chunks())
        bytes.append(reinterpret_cast<const char*>(chunk->Data()), chunk->Used());
    // The outcome's ok flag is set only after decoding succeeds, so bytes that will not decode
    // fail the outcome even though signing itself succeeded.
    if (!DecodeXMLBytes(bytes, outcome.text)) {
        outcome.message = u"The signed document could not be decoded.";
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

namespace {

std::unique_ptr<LValidateResults> NotFound(const LExplorerRunItem& item, LResultsKind kind,
                                           std::int64_t now) {
    auto results = std::make_unique<LValidateResults>();
    results->m_kind = kind;
    results->m_path = item.path;
    results->m_time = now;
    auto record = std::make_unique<LValidateResult>();
    record->m_type = kResultError;
    record->SetDescription(qv::FillTemplate(kFileNotFound, {item.path}));
    results->Add(std::move(record));
    return results;
}

bool FileIsThere(const std::u16string& path) {
    struct stat st {};
    // Only regular files count, so a folder at the path is reported as not found.
    return stat(qv::Utf16ToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The task's results; a run that failed without a word of its own gets the undefined error, with
// the task's reason when it has one.
std::unique_ptr<LValidateResults> VerifyResults(LDSIGVerifyTask& task, bool ran, std::int64_t now) {
    // The time is set on the task's results before the clone, so the copy carries it too.
    task.m_results.m_time = now;
    std::unique_ptr<LValidateResults> copy = task.m_results.Clone(-1);
    // The extra record is added only when the run failed and left no record of its own.
    if (!ran && copy->GetCount() == 0) {
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(task.m_message.empty()
                                   ? std::u16string(kVerifyUndefinedError)
                                   : std::u16string(kVerifyUndefinedError) + u"\n" + task.m_message);
        copy->Add(std::move(record));
    }
    return copy;
}

} // namespace

std::unique_ptr<LValidateResults> VerifyDocument(DOMDocument* document, std::u16string_view text,
                                                 LDSIGVerifyTask& task, std::int64_t now) {
    // The signature namespace as the document's scan sees it.
    const std::string bytes = qv::Utf16ToUtf8(text);
    // The text is passed as UTF-8 bytes with the encoding forced, so a different encoding declared
    // in the text does not steer the scan.
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), u"dummy");
    source.setEncoding(u"UTF-8");
    // The information left from an earlier scan is cleared, so this document's signature namespace
    // is not mixed with it.
    task.m_xmlInfo.Reset();
    ScanXMLInfoFromSource(u"dummy", &source, task.m_xmlInfo, nullptr, false);
    task.m_givenDocument = document;
    const bool ran = task.Run();
    // The task stops holding the caller's document once this call returns.
    task.m_givenDocument = nullptr;
    return VerifyResults(task, ran, now);
}

bool SignsTextOfView(LViewKind view) {
    return view == LViewKind::Text || view == LViewKind::Grid;
}

LDocumentSignOutcome SignDocumentText(DOMDocument* document, const std::u16string& text,
                                      std::u16string_view displayName, bool readAsUTF16,
                                      const LDSIGSignChoices& choices, LCertificate* certificate,
                                      void* parentWindow) {
    LDocumentSignOutcome outcome;
    LSignTextOutcome signedText = SignDocumentInMemory(document, choices, certificate, parentWindow, &text,
                                                       readAsUTF16 ? u"UTF-16" : u"");
    if (signedText.ok) {
        outcome.ok = true;
        outcome.name = SignedDocumentName(displayName, choices.postfix);
        outcome.text = std::move(signedText.text);
    } else if (!signedText.cancelled) {
        outcome.message = qv::FillTemplate(kSignDocumentFailed, {signedText.message});
    }
    return outcome;
}

std::unique_ptr<LValidateResults> VerifyDocumentText(const std::u16string& text,
                                                     std::u16string_view documentPath, LDSIGVerifyTask& task,
                                                     std::int64_t now) {
    std::unique_ptr<LXercesValidateResults> parse;
    LDOMDocumentPtr document = ParseToDOM(text, parse, documentPath);
    // When the text does not parse, the parse results themselves are returned as the
    // verification's results.
    if (!document)
        return parse;
    return VerifyDocument(document.get(), text, task, now);
}

std::vector<std::unique_ptr<LValidateResults>> SignFiles(const std::vector<LExplorerRunItem>& items,
                                                         const LDSIGSignChoices& choices,
                                                         LCertificate* certificate, void* parentWindow,
                                                         std::int64_t now) {
    std::vector<std::unique_ptr<LValidateResults>> all;
    // A signed copy never replaces another selected file.
    LRunLedger ledger;
    // Every selected file is entered in the ledger before any is signed, so signing an earlier
    // file cannot write over a later input.
    for (const LExplorerRunItem& item : items)
        if (item.isFile)
            ledger.Add(item.path, u"it is an input of the run");
    for (const LExplorerRunItem& item : items) {
        if (!item.isFile)
            continue;
        if (!FileIsThere(item.path)) {
            all.push_back(NotFound(item, LResultsKind::Signing, now));
            continue;
        }
        auto results = std::make_unique<LValidateResults>();
        results->m_kind = LResultsKind::Signing;
        results->m_path = item.path;
        results->m_time = now;
        // A fresh task is built for every file, so no state carries over from one file to the
        // next.
        LDSIGSignTask task;
        ApplySignDialog(choices, task, parentWindow);
        task.m_input = item.path;
        task.m_ledger = &ledger;
        task.m_certificate = certificate;
        task.m_outputPostfix = choices.postfix;
        if (task.Run()) {
            results->m_done = true;
            results->m_valid = true;
        } else if (task.m_cancelled) {
            // The save dialog was cancelled or the overwrite declined: nothing was written.
            auto record = std::make_unique<LValidateResult>();
            record->m_type = kResultMessage;
            record->SetDescription(qv::FillTemplate(kSignFileCancelled, {item.path}));
            results->Add(std::move(record));
        } else {
            auto record = std::make_unique<LValidateResult>();
            record->m_type = kResultError;
            record->SetDescription(qv::FillTemplate(kSignFileFailed, {item.path, task.m_message}));
            results->Add(std::move(record));
        }
        all.push_back(std::move(results));
    }
    return all;
}

bool IsCancelledSigning(const LValidateResults& results) {
    // Results that are done or are not from signing never count as cancelled.
    if (results.m_kind != LResultsKind::Signing || results.m_done)
        return false;
    for (std::uint32_t i = 0; i < results.GetCount(); ++i)
        if (const LValidateResultRef record = results.GetResult(i); !record || record->m_type == kResultError)
            return false;
    return true;
}

std::vector<std::unique_ptr<LValidateResults>>
VerifyFiles(const std::vector<LExplorerRunItem>& items, LDSIGVerifyTask& task, std::int64_t now,
            const std::function<void(const std::u16string&)>& status) {
    std::vector<std::unique_ptr<LValidateResults>> all;
    for (const LExplorerRunItem& item : items) {
        if (!item.isFile)
            continue;
        if (!FileIsThere(item.path)) {
            all.push_back(NotFound(item, LResultsKind::SignatureVerification, now));
            continue;
        }
        if (status)
            status(qv::FillTemplate(u"Verifying signature of %s", {item.path}));
        // The task is reused, so its results and scan information are reset for every file to keep
        // one file's records out of the next.
        task.m_results.Reset();
        task.m_xmlInfo.Reset();
        task.m_input = item.path;
        const bool ran = task.Run();
        all.push_back(VerifyResults(task, ran, now));
    }
    if (status)
        status(u"");
    return all;
}
