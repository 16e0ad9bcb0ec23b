// The keys and certificates the build made with openssl for these tests, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace qv::test {

// The folder of make-keys.sh's output: ca, rsa (no key identifier), ec, dsa (.key, .pem, .p12
// with the password "<name>-secret", .keyid), legacy.p12 ("legacy-secret"), plain.p12 and
// plain-key.pem (keys in the clear), ec-enc.pem (an encrypted key, "pem-secret").
inline std::filesystem::path KeyDir() {
    const char* dir = std::getenv("QV_DSIG_KEYS");
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}
inline std::filesystem::path KeyFile(const std::string& name) {
    return KeyDir() / name;
}
inline std::string OpensslKeyId(const std::string& name) {
    std::string id = ReadFileBytes(KeyFile(name + ".keyid"));
    while (!id.empty() && (id.back() == '\n' || id.back() == '\r'))
        id.pop_back();
    return id;
}

// A password file with the given mode.
inline std::filesystem::path WritePasswordFile(const std::filesystem::path& path, const std::string& password,
                                               unsigned mode = 0600) {
    WriteFileBytes(path, password + "\n");
    chmod(path.c_str(), mode);
    return path;
}

// xmlsec1 --verify with the options given; true when it verified the file.
inline bool Xmlsec1Verifies(const std::vector<std::string>& options, const std::filesystem::path& file,
                            std::string* output = nullptr) {
    std::vector<std::string> argv{"xmlsec1", "--verify"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.push_back(file.string());
    ProgramRun run = RunProgram(argv);
    if (output)
        *output = run.out + run.err;
    return run.exitCode == 0;
}

// The XML Signature schema with X509SerialNumber typed as in the W3C schema (an integer); Debian's
// copy types it as a string, which would let any serial number through.
inline std::filesystem::path SignatureSchema() {
    static const std::filesystem::path schema = [] {
        const std::string original = ReadFileBytes("/usr/share/xml/xmltooling/xmldsig-core-schema.xsd");
        std::string w3c = original;
        const std::string from = R"(<element name="X509SerialNumber" type="string"/>)";
        const std::size_t at = w3c.find(from);
        // Without the change every serial number would pass: fail rather than check less.
        if (at == std::string::npos)
            ADD_FAILURE() << "X509SerialNumber is no longer typed string in Debian's schema copy";
        else
            w3c.replace(at, from.size(), R"(<element name="X509SerialNumber" type="integer"/>)");
        const std::filesystem::path path = TestRoot() / "xmldsig-core-schema.xsd";
        WriteFileBytes(path, w3c);
        return path;
    }();
    return schema;
}

// Validates every Signature element of a file against the XML Signature schema with xmllint;
// messages collects what it said.
inline bool SignaturesValidAgainstSchema(const std::filesystem::path& file, std::string& messages) {
    ProgramRun extract = RunProgram({"xmllint", "--xpath", "//*[local-name()='Signature']", file.string()});
    if (extract.exitCode != 0 || extract.out.empty()) {
        messages = "no signature: " + extract.err;
        return false;
    }
    const std::filesystem::path part = file.string() + ".signature.xml";
    WriteFileBytes(part, extract.out);
    ProgramRun check =
        RunProgram({"xmllint", "--noout", "--schema", SignatureSchema().string(), part.string()});
    messages = check.out + check.err;
    return check.exitCode == 0;
}

} // namespace qv::test
