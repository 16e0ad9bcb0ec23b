// Makes a file that does not exist yet, whole or not at all: the content goes to an unnamed file
// in the target's folder (where the file system has none, to a short random name entered in the
// leftovers ledger while it lives), is synced, and only then takes the target's name, which it
// never takes from another file: a name taken meanwhile fails the commit with EEXIST. A writer
// killed part-way leaves no file under the target's name (and, with a named temporary file, one
// that a later start removes). For copies; a file that exists is replaced by AtomicFile.
#pragma once

#include <cstdint>
#include <string>

#include "platform/LeftoverFiles.h"

namespace qv {

class NewFile {
public:
    NewFile() = default;
    // Content not committed is dropped.
    ~NewFile() { Discard(); }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // Starts making path (absolute or relative, native) with the permission bits mode (the
    // umask applies). False with ErrorNumber() when no file can be made in its folder.
    bool Open(const std::string& path, unsigned mode);
    // Appends length bytes of the open file fd from offset (fewer bytes there fail the copy).
    bool CopyFrom(int fd, std::uint64_t offset, std::uint64_t length);
    // Syncs the content and gives it the target's name; EEXIST when the name is taken. A false
    // after the name was given (the folder could not be synced) leaves the file there: Placed().
    bool Commit();
    bool Placed() const { return m_placed; }
    // Drops the content written so far.
    void Discard();

    int ErrorNumber() const { return m_errorNumber; }

private:
    bool Fail(int error);
    bool Named();

    int m_fd = -1;
    int m_folderFd = -1;
    bool m_unnamed = false;
    bool m_placed = false;
    std::string m_name;     // the target's name in the folder
    std::string m_folder;   // absolute, for the ledger; empty when unknown
    std::string m_tempName; // while the content has a name
    LeftoverRecord m_record;
    int m_errorNumber = 0;
};

} // namespace qv
