// The decisions of "Sign XML with Digital Signature" and "Verify XML Digital Signature": what the
// signing dialog's and the key prompt's choices mean for the engine's tasks, where the key comes
// from, the reference id lookup, and the runs over a document's text or over files. No wx: the
// dialogs fill the choices, the glue shows what comes back.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "app/core/LExplorerRuns.h"
#include "editor/core/DocumentKinds.h"
#include "engine/dom/DOMDocuments.h"
#include "engine/dsig/LCertificateID.h"
#include "engine/dsig/LCertificatesCollection.h"
#include "engine/dsig/LDSIGSignTask.h"
#include "engine/dsig/LDSIGVerifyTask.h"
#include "engine/dsig/LSecretText.h"
#include "engine/results/LValidateResults.h"
#include "engine/validation/LXercesValidateResults.h"
#include "grid/core/CommandIds.h"

class LCertificateButtons;

inline constexpr std::u16string_view kSignDialogTitle = u"Sign XML with Digital Signature";
inline constexpr std::u16string_view kKeyDialogTitle = u"Please set key";
inline constexpr std::u16string_view kVerifyActiveDocumentLabel = u"Verify the active document with:";
inline constexpr std::u16string_view kCertificateAccessError = u"Unable to access selected certificate!";
inline constexpr std::u16string_view kPfxKeyError =
    u"Unable to get key from PFX file.\nPlease provide a valid password.\n\nReported error: ";
inline constexpr std::u16string_view kPfxFileMissing =
    u"Please choose the PFX file that holds the RSA or DSA key.";
inline constexpr std::u16string_view kSignDocumentFailed =
    u"XML Ostrelin was unable to sign the document.\n\n%s";
inline constexpr std::u16string_view kSignFileFailed = u"XML Ostrelin was unable to sign the file %s.\n\n%s";
inline constexpr std::u16string_view kSignFileCancelled =
    u"The file %s was not signed: saving the signed file was cancelled, nothing was written.";
inline constexpr std::u16string_view kVerifyUndefinedError =
    u"An undefined error occurred during signature verification.";
inline constexpr std::u16string_view kSignReportCaption = u"XML Digital Signature signing results";
inline constexpr std::u16string_view kVerifyReportCaption = u"XML Digital Signature verification results";
inline constexpr std::u16string_view kFileNotFound = u"The file %s was not found.";
inline constexpr std::u16string_view kDefaultPostfix = u"_signed";
inline constexpr std::u16string_view kMultipleElementsFound = u"Warning: multiple elements found";
inline constexpr std::u16string_view kNoElementFound = u"No element found";

// The signing dialog's members, as the dialog keeps them from one opening to the next.
struct LDSIGSignChoices {
    std::int32_t keySource = 0; // 0 certificate, 1 file or password
    LCertificateID certificate;
    std::int32_t keyType = 0; // 0 RSA, 1 DSA, 2 HMAC
    std::int32_t hash = 0;    // 0 SHA-1, 1 SHA-256, 2 SHA-384, 3 SHA-512
    std::u16string pfxFile;
    LSecretText password;      // the PFX file's password or the HMAC key
    std::int32_t signMode = 0; // 0 the whole document, 1 elements by id
    std::vector<LDSIGReference> references;
    std::vector<LDSIGTransform> documentTransforms;
    std::int32_t placement = 0; // 0 enveloped, 1 enveloping
    bool createAtElement = false;
    std::u16string elementId;
    std::int32_t canonicalization = 0; // 0 C14N, 1 with comments, 2 exclusive, 3 exclusive with comments
    bool addKeyInfo = true;
    bool addX509Data = false;
    bool addKeyName = false;
    std::u16string keyName;
    std::int32_t outputMode = 0; // 0 ask for each file, 1 save automatically
    std::u16string postfix;
    bool automaticOutputOnly = false;
};

// The key prompt's members.
struct LDSIGVerifyKeyChoices {
    std::int32_t keyMode = 0; // 0 certificate, 1 password (HMAC), 2 the signature's KeyInfo
    LCertificateID certificate;
    LSecretText password;
};

// The names of the dialogs' drop-downs and transform kinds.
const std::vector<std::u16string>& SignKeyTypeNames();
const std::vector<std::u16string>& SignHashNames();
const std::vector<std::u16string>& TransformKindNames();
// A transform kind's name; empty for a kind without one.
std::u16string TransformKindName(std::int32_t kind);

// The signature method of a key type and hash (SignatureMethodTable); hmac-sha1 for a pair
// outside the table.
std::u16string SignMethodFor(std::int32_t keyType, std::int32_t hash);
// The digest method of a hash choice; SHA-1 for any other value.
std::u16string DigestMethodFor(std::int32_t hash);
// The canonicalization method of a choice: 0 C14N, 2 exclusive, 3 exclusive with comments,
// any other C14N with comments.
std::u16string CanonicalizationFor(std::int32_t choice);

// Copies the choices into the task. The caller sets the certificate, the input and the postfix.
void ApplySignDialog(const LDSIGSignChoices& choices, LDSIGSignTask& task, void* parentWindow);

// Whether the signing dialog's "Sign" is enabled: a certificate with a store and a key
// identifier, a PFX file for RSA and DSA, a password for HMAC.
bool CanSign(const LDSIGSignChoices& choices);
// Whether the key prompt's "Verify" is enabled.
bool CanVerify(const LDSIGVerifyKeyChoices& choices);

// The toolbar's pressed certificate, a copy; null when none is pressed or it is gone.
std::unique_ptr<LCertificateID> GetToolbarCertificate(const LCertificateButtons& buttons,
                                                      const LCertificatesCollection& list);

// Where the signing key comes from, once the dialog said OK: the chosen certificate, the first
// certificate of the PFX file opened with the password, or none (the password is the HMAC
// key). False with the message to show; nothing has been touched then.
bool ObtainSigningCertificate(const LDSIGSignChoices& choices, LCertificateHandle& certificate,
                              std::u16string& message);

// The key prompt's choice for a verification: a password, a certificate (kept in certificate;
// none when it cannot be found) or neither.
void ApplyVerifyKey(const LDSIGVerifyKeyChoices& choices, LDSIGVerifyTask& task,
                    LCertificateHandle& certificate);

// The "Location" of a reference id in the document: the element's XPath, "Warning: multiple
// elements found" or "No element found". location gets the XPath only for one element.
std::u16string LookUpReferenceId(xercesc::DOMDocument* document, std::u16string_view id,
                                 std::u16string& location);

// The name of a signed document: "order.xml" with "_signed" gives "order_signed.xml".
std::u16string SignedDocumentName(std::u16string_view displayName, std::u16string_view postfix);

// A document's text as a DOM for signing and verifying, with the entities of its external DTD
// (read relative to documentPath, which may be empty) expanded; null with the parse results when
// the text is not well-formed (or empty) or refers to an entity no read declaration names.
LDOMDocumentPtr ParseToDOM(std::u16string_view text, std::unique_ptr<LXercesValidateResults>& results,
                           std::u16string_view documentPath = {});

struct LSignTextOutcome {
    bool ok = false;
    bool cancelled = false;
    std::u16string message; // the task's message when it failed
    std::u16string text;    // the signed document
    std::string bytes;      // as serialised, in the document's encoding
};

// Signs a parsed document in memory: the signed bytes decoded by their declared encoding, never
// bytes that do not read back as well-formed XML. text: the text the document was parsed from,
// whose document type declaration is kept as written (null: the parser's). undeclaredEncoding:
// the encoding the text was read in, the signed document's when it declares none (empty: UTF-8).
LSignTextOutcome SignDocumentInMemory(xercesc::DOMDocument* document, const LDSIGSignChoices& choices,
                                      LCertificate* certificate, void* parentWindow,
                                      const std::u16string* text = nullptr,
                                      std::u16string_view undeclaredEncoding = {});

// Verifies a parsed document: a copy of the task's results with the time, and the undefined
// error when the run failed without a record. The task's key is set by the caller.
std::unique_ptr<LValidateResults> VerifyDocument(xercesc::DOMDocument* document, std::u16string_view text,
                                                 LDSIGVerifyTask& task, std::int64_t now);

// Signing and verifying a document take what its text view or its grid shows; the other views'
// text is not the document's.
bool SignsTextOfView(LViewKind view);

// "Sign XML with Digital Signature" on a document once the dialog said OK: its text, parsed by
// ParseToDOM before the dialog (which looks up reference ids in it), signed in memory. ok: name is
// the new document's (SignedDocumentName) and text its text; else message is what to show (empty
// when the user cancelled). readAsUTF16: the text's file was read as UTF-16, the signed document's
// encoding when the text declares none.
struct LDocumentSignOutcome {
    bool ok = false;
    std::u16string name;
    std::u16string text;
    std::u16string message;
};
LDocumentSignOutcome SignDocumentText(xercesc::DOMDocument* document, const std::u16string& text,
                                      std::u16string_view displayName, bool readAsUTF16,
                                      const LDSIGSignChoices& choices, LCertificate* certificate,
                                      void* parentWindow);

// "Verify XML Digital Signature" on a document's text: the parse results when it is not
// well-formed, else VerifyDocument's. documentPath (empty: unsaved) places its external DTD.
std::unique_ptr<LValidateResults> VerifyDocumentText(const std::u16string& text,
                                                     std::u16string_view documentPath, LDSIGVerifyTask& task,
                                                     std::int64_t now);

// Signs each selected file beside itself; one results object (kind signing) per file, in order;
// folders are skipped, a file gone since the selection was copied gets "not found". A file whose
// save was cancelled (the save dialog, or No to overwriting) is not done, with kSignFileCancelled.
std::vector<std::unique_ptr<LValidateResults>> SignFiles(const std::vector<LExplorerRunItem>& items,
                                                         const LDSIGSignChoices& choices,
                                                         LCertificate* certificate, void* parentWindow,
                                                         std::int64_t now);
// The results of a file whose signing was cancelled: nothing happened to it.
bool IsCancelledSigning(const LValidateResults& results);
// Verifies each selected file with the task's key; as SignFiles. status is told each file.
std::vector<std::unique_ptr<LValidateResults>>
VerifyFiles(const std::vector<LExplorerRunItem>& items, LDSIGVerifyTask& task, std::int64_t now,
            const std::function<void(const std::u16string&)>& status = {});
