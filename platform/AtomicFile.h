// Replaces a file whole: readers, a crash or a killed writer see the old file or the new one,
// never a part of either. The new content goes to a temporary file in the target's folder
// (unnamed where the file system allows, so that a killed writer leaves nothing behind, else a
// short random name, entered in the leftovers ledger while it exists), is synced, takes the old
// file's owner, group, mode, ACL and extended attributes, and is renamed over the target; then
// the folder is synced. A link is followed: the file it names is replaced and the link stays.
// Every failure leaves the old file as it was and says why.
// A writable file that a rename would change is written in place instead: one in a folder that
// may not be changed, one with several hard links (each name keeps the one file), one whose
// owner or group a new file could not take. Its old content is kept in a copy (in the state
// folder, else beside it) and the write entered in the leftovers ledger until the write ends;
// a failed write puts the old content back, a killed one is mended at the next start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include "platform/LeftoverFiles.h"

namespace qv {

class AtomicFile {
public:
    AtomicFile() = default;
    // Content not committed is dropped; the target stays as it was.
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts replacing path. createMode gives the permission bits of a file that does not
    // exist yet (the umask applies); an existing file keeps its own.
    bool Open(const std::string& path, unsigned createMode = 0666);
    bool Open(std::u16string_view path, unsigned createMode = 0666);
    bool Write(const void* data, std::size_t length);
    bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
    // Appends length bytes of the open file fd from offset (fewer bytes there fail the copy).
    bool CopyFrom(int fd, std::uint64_t offset, std::uint64_t length);
    // Puts the content in place of the target. written, when given, receives the new file's
    // status (for callers that recognise the file by it).
    bool Commit(struct stat* written = nullptr);
    // Drops the content written so far.
    void Discard();
    // Without syncing, Commit still replaces the file whole for readers, but a system crash may
    // leave the old content or none (for files rewritten often whose final form is synced).
    void SetSync(bool sync) { m_sync = sync; }

    bool IsOpen() const { return m_fd >= 0; }
    // Whether the last Commit put the new content in place, even when it then failed to sync
    // the folder (the new content is there, but may not survive a crash).
    bool Replaced() const { return m_replaced; }
    // Whether the target is written in place.
    bool InPlace() const { return m_targetFd >= 0; }
    // Whether the last Commit failed after it had begun an in-place write and put the old content
    // back whole (the file holds what it held; written, when given, received its status).
    bool OldContentPutBack() const { return m_oldContentPutBack; }
    // The file that is replaced (a link resolved).
    const std::string& Target() const { return m_target; }

    // Why the last call failed: the system's error number, and a sentence with the step, the
    // path and the system's reason.
    int ErrorNumber() const { return m_errorNumber; }
    const std::u16string& ErrorText() const { return m_errorText; }

private:
    friend class AtomicFileGroup;
    bool Fail(std::string_view step, const std::string& path, int error);
    // Discards the content, then fails.
    bool FailCommit(std::string_view step, int error);
    bool LinkUnnamed(std::string& name);
    // Enters name (in the folder) in the leftovers ledger: a writer killed while the content has
    // that name leaves a file a later start removes.
    void EnterTempName(const std::string& name);
    // Commit in two steps: the content takes the replaced file's mode and owner (and is synced),
    // then it takes the target's name (and the folder is synced).
    bool PrepareCommit(bool sync, struct stat* written);
    bool FinishCommit(bool syncFolder, struct stat* written = nullptr);
    // Opens the target for a write in place, the content going to a file in the temp folder.
    bool OpenInPlace(int& error);
    // Copies the content over the target, its old content kept and put back on a failure.
    bool WriteInPlace(struct stat* written);
    // A synced copy of the target's old content where a reboot keeps it, entered in record at
    // the step "writing"; its descriptor, or -1 with error (path: where the failure was, or empty).
    int MakeKeptCopy(const struct stat& old, const InPlaceContent& identity, LeftoverRecord& record,
                     std::string& path, int& error);
    // The content takes the replaced file's (st) owner, mode and extended attributes.
    bool KeepAttributes(struct stat& st);

    int m_fd = -1;
    int m_folderFd = -1;
    int m_targetFd = -1; // the target itself, when it is written in place
    bool m_unnamed = false;
    bool m_sync = true;
    bool m_replaced = false;
    bool m_oldContentPutBack = false;
    bool m_replacesFile = false; // a regular file is at the target
    std::string m_target;
    std::string m_folder;
    std::string m_absoluteFolder; // of the folder opened, for the ledger; empty when unknown
    std::string m_tempName;       // within the folder; empty while the content has no name
    LeftoverRecord m_tempRecord;  // of m_tempName
    int m_errorNumber = 0;
    std::u16string m_errorText;
};

// Whether a folder sync failed only because the file system cannot sync folders.
bool FolderSyncUnsupported(int error);

// The file that replacing path replaces: a symbolic link's target (the link stays a link), else
// path itself.
std::string ReplacedFile(const std::string& path);

// A short random name for a temporary file beside a target (".qv-....tmp"), whatever the length
// of the target's: a legal 255-byte name can be replaced.
std::string RandomTempName();

// A new file for writing in the folder of folderFd, with mode: unnamed where the file system has
// such files (name left empty), else under a fresh RandomTempName(), given to enter before each
// try so that a kill in between leaves a record of it. The descriptor, or -1 with error set.
int OpenTempFileIn(int folderFd, unsigned mode, const std::function<void(const std::string&)>& enter,
                   std::string& name, int& error);

// Closes fd where it is open and sets it to -1; errno stays as it was.
void CloseQuietly(int& fd);

// Tests: false gives every temporary file a name, as on file systems without unnamed files.
void AllowUnnamedTempFiles(bool allow);

// Replaces path with bytes in one call; errorText as AtomicFile::ErrorText.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::u16string& errorText,
                         unsigned createMode = 0666);

} // namespace qv
