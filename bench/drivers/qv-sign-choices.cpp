// qv-sign-choices [--key rsa|dsa|hmac] [--hash N] [--c14n N] [--enveloping] [--ids ID,...]
//                 (--pfx F --password-file F | --hmac-file F) IN OUT
// Signs IN as the desktop's signing command does with the signing dialog's choices: the key type,
// the hash (0 SHA-1 .. 3 SHA-512), the canonicalization choice (0..3), the placement and the ids
// of the elements to sign. Prints the mapping (signature, digest and canonicalization methods),
// then signs in memory and writes OUT. Passwords come from files only (the first line).
// Exit 0 signed, 1 refused or failed (OUT not written), 2 on bad usage.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/core/SignCommands.h"
#include "engine/dsig/LDSIGPlatform.h"
#include "engine/dsig/Pkcs12.h"
#include "engine/results/LValidateResult.h"
#include "engine/util/RunLedger.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/AtomicFile.h"
#include "platform/Locale.h"
#include "platform/Utf.h"

namespace {

// Prints the usage line and returns 2, the exit code for bad usage.
int Usage() {
    std::fprintf(stderr, "usage: qv-sign-choices [--key rsa|dsa|hmac] [--hash N] [--c14n N] [--enveloping] "
                         "[--ids ID,...] (--pfx F --password-file F | --hmac-file F) IN OUT\n");
    return 2;
}

// Writes the message to stderr in UTF-8 and returns 1, the exit code for a refused or failed run.
int Fail(const std::u16string& message) {
    std::fprintf(stderr, "qv-sign-choices: %s\n", qv::Utf16ToUtf8(message).c_str());
    return 1;
}

// Rejects empty text, trailing characters and values outside [low, high], and leaves value
// unchanged then. An overflow makes strtol return LONG_MAX, which is above high, so it also fails.
bool Number(const char* text, int low, int high, int& value) {
    char* end = nullptr;
    const long n = std::strtol(text, &end, 10);
    if (!*text || *end || n < low || n > high)
        return false;
    value = static_cast<int>(n);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    qv::UseUtf8Locale();
    LDSIGSignChoices choices;
    choices.keySource = 1;
    choices.postfix = std::u16string(kDefaultPostfix);
    std::string pfx, passwordFile, hmacFile, in, out;
    int i = 1;
    // Options are read while an argument begins with "--"; the first other argument ends them, and
    // exactly IN and OUT must follow.
    for (; i < argc && argv[i][0] == '-' && argv[i][1] == '-'; ++i) {
        const std::string option = argv[i];
        // --enveloping takes no value, so it is handled before the check that a value follows.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--enveloping") {
            choices.placement = 1;
            continue;
        }
        if (!value)
            return Usage();
        // Steps past the value that this option consumes.
        ++i;
        if (option == "--key") {
            const std::string key = value;
            if (key == "rsa")
                choices.keyType = 0;
            else if (key == "dsa")
                choices.keyType = 1;
            else if (key == "hmac")
                choices.keyType = 2;
            else
                return Usage();
        } else if (option == "--hash") {
            if (!Number(value, 0, 3, choices.hash))
                return Usage();
        } else if (option == "--c14n") {
            if (!Number(value, 0, 3, choices.canonicalization))
                return Usage();
        } else if (option == "--ids") {
            // Splits at commas and skips empty pieces. For "a,,b", "a" and "b" become references,
            // and the loop ends once start passes the end. A repeated --ids adds to the list.
            choices.signMode = 1;
            const std::u16string ids = qv::Utf8ToUtf16(value);
            std::size_t start = 0;
            while (start <= ids.size()) {
                std::size_t comma = ids.find(u',', start);
                if (comma == std::u16string::npos)
                    comma = ids.size();
                if (comma > start) {
                    LDSIGReference reference;
                    reference.m_id = ids.substr(start, comma - start);
                    choices.references.push_back(reference);
                }
                start = comma + 1;
            }
        } else if (option == "--pfx") {
            pfx = value;
        } else if (option == "--password-file") {
            passwordFile = value;
        } else if (option == "--hmac-file") {
            hmacFile = value;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2)
        return Usage();
    in = argv[i];
    out = argv[i + 1];
    // HMAC needs --hmac-file and no --pfx; the other key types need --pfx and --password-file and
    // no --hmac-file.
    const bool hmac = choices.keyType == 2;
    if (hmac ? (hmacFile.empty() || !pfx.empty())
             : (pfx.empty() || passwordFile.empty() || !hmacFile.empty()))
        return Usage();

    std::u16string message;
    // The HMAC key is read like a password, from the file's first line, into choices.password.
    if (!ReadPasswordFile(qv::Utf8ToUtf16(hmac ? hmacFile : passwordFile), choices.password, message))
        return Fail(message);
    choices.pfxFile = qv::Utf8ToUtf16(pfx);

    LDSIGSignTask mapped;
    // The mapping is printed before the library starts, so it appears even when the signing later
    // fails.
    ApplySignDialog(choices, mapped, nullptr);
    std::printf("signature %s\ndigest %s\ncanonicalization %s\n",
                qv::Utf16ToUtf8(mapped.m_signatureMethod).c_str(),
                qv::Utf16ToUtf8(mapped.m_digestMethod).c_str(),
                qv::Utf16ToUtf8(mapped.m_canonicalizationMethod).c_str());

    // The library scope must stay alive through the certificate lookup and the signing below.
    LDSIGPlatform::Scope library;
    if (!library.ok())
        return Fail(library.error());
    LCertificateHandle certificate;
    if (!ObtainSigningCertificate(choices, certificate, message))
        return Fail(message);
    // The run's files: the input, the key files, and what the parser reads (the DTD, entities).
    LRunLedger ledger;
    ledger.Add(qv::Utf8ToUtf16(in), u"it is an input of the run");
    for (const std::string* key : {&pfx, &passwordFile, &hmacFile})
        if (!key->empty())
            ledger.Add(qv::Utf8ToUtf16(*key), u"it is a key file of the run");
    // File reads made while this scope lives are checked against the ledger.
    const LRunLedger::ReadScope reads(&ledger);
    std::string bytes;
    std::u16string reason;
    // The input is read whole and is capped at 1 << 30 bytes.
    if (!ReadSmallFile(in, bytes, reason, std::size_t(1) << 30))
        return Fail(reason);
    std::u16string text;
    // When detection finds UTF-16, "UTF-16" is passed to the signing; otherwise an empty name is
    // passed.
    LTextEncoding encoding = kEncodingDetect;
    if (!DecodeXMLBytes(bytes, text, &encoding))
        return Fail(u"The input cannot be decoded.");
    std::unique_ptr<LXercesValidateResults> parse;
    LDOMDocumentPtr document = ParseToDOM(text, parse, qv::Utf8ToUtf16(in));
    if (!document) {
        std::u16string why = u"The input is not well-formed XML.";
        // Each parser message is added on its own line below the summary.
        for (std::uint32_t k = 0; parse && k < parse->GetCount(); ++k)
            why += u"\n" + parse->GetResult(k)->GetText();
        return Fail(why);
    }
    LSignTextOutcome outcome = SignDocumentInMemory(document.get(), choices, certificate.get(), nullptr,
                                                    &text, encoding == kEncodingUtf16 ? u"UTF-16" : u"");
    if (!outcome.ok)
        return Fail(outcome.message);
    // The output is checked against the run's files only after the signing; a non-empty refusal
    // means OUT is not written.
    if (const std::u16string refusal = ledger.Refusal(qv::Utf8ToUtf16(out)); !refusal.empty())
        return Fail(refusal);
    // The bytes go through open, write and commit in order, and a failure at any step ends the run
    // with the file's error text.
    qv::AtomicFile file;
    if (!file.Open(qv::Utf8ToUtf16(out)) || !file.Write(outcome.bytes.data(), outcome.bytes.size()) ||
        !file.Commit())
        return Fail(file.ErrorText());
    return 0;
}
