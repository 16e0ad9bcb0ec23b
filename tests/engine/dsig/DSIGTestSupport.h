// The keys and certificates the build made with openssl for these tests, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <sys/stat.h>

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

} // namespace qv::test
