// Helpers shared by the tests: fixture paths, temporary folders, whole-file I/O.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::test {

// Gives the process a private HOME and XDG folders below a fresh root folder, and the UTF-8
// character locale. False (with a message) when the root cannot be made.
bool SetUpPrivateEnvironment();
// Removes that root with everything below it.
void RemovePrivateEnvironment();

// tests/data in the source tree.
std::filesystem::path DataDir();
std::filesystem::path DataPath(std::string_view relative);
// The build tree (bin/ holds the programs, share/quorvin/ the program folder).
std::filesystem::path BuildDir();
// The per-process root under which TestMain put HOME and the XDG folders.
std::filesystem::path TestRoot();

// A fresh folder, removed with its contents at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::filesystem::path operator/(std::string_view name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

std::string ReadFileBytes(const std::filesystem::path& path);
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// UTF-16 path text for the engine's functions.
std::u16string U16Path(const std::filesystem::path& path);

} // namespace qv::test
