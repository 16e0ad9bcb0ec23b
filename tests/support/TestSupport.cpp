#include "tests/support/TestSupport.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "platform/Utf.h"

namespace qv::test {

namespace fs = std::filesystem;

static fs::path EnvPath(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v)
        throw std::runtime_error(std::string("environment variable not set: ") + name);
    return fs::path(v);
}

bool SetUpPrivateEnvironment() {
    std::setlocale(LC_ALL, "C.UTF-8");
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/qv-test-XXXXXX";
    if (!mkdtemp(pattern.data())) {
        perror("mkdtemp");
        return false;
    }
    const fs::path root(pattern);
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        fs::create_directories(root / sub);
    setenv("QV_TEST_ROOT", root.c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
    fs::permissions(root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    return true;
}

void RemovePrivateEnvironment() {
    const char* root = std::getenv("QV_TEST_ROOT");
    if (!root || !*root)
        return;
    std::error_code ec;
    fs::remove_all(fs::path(root), ec);
}

fs::path DataDir() {
    return EnvPath("QV_TEST_DATA");
}
fs::path DataPath(std::string_view relative) {
    return DataDir() / fs::path(std::string(relative));
}
fs::path BuildDir() {
    return EnvPath("QV_BUILD_DIR");
}
fs::path TestRoot() {
    return EnvPath("QV_TEST_ROOT");
}

TempDir::TempDir() {
    std::string pattern = (TestRoot() / "tmp-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string ReadFileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::u16string U16Path(const fs::path& path) {
    return Utf8ToUtf16(path.string());
}

} // namespace qv::test
