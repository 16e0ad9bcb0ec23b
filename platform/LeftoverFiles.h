// Files the program makes for a while outside its own state (a large file's working copy beside
// the file, the Java VM's class-data part file) that a killed process would leave behind, each
// as large as what it copies. Before such a file is made, a record naming it is entered in a
// ledger folder, and its maker holds the record locked (flock) for as long as the file may be
// its; a lock held tells a live maker. A later start removes the files of records nobody holds
// (RemoveLeftoverFiles), and only those: files named by a record, still regular files of this
// user.
// An in-place write (a file overwritten itself, its old content kept in a copy until the new one
// is whole) is entered the same way, naming the file, the copy, what identifies the new content
// and the step reached: a later start puts the copy back over a file that is still as the cut
// left it (new content's chunks, then the old), and never over one written since; the copy of a
// write cut before or after its writing goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// $XDG_STATE_HOME/Ostrelin/leftovers (created 0700 when a record is entered).
std::string LeftoverLedgerFolder();
// $XDG_STATE_HOME/Ostrelin/kept: the old content of files written in place, until the write is
// whole (on the state folder's file system, which a reboot keeps).
std::string KeptCopyFolder();

// What tells the file an in-place write left from one written since: the sizes, and a hash of
// each chunk of the new content.
struct InPlaceContent {
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
    std::uint64_t chunkSize = 0;
    std::vector<std::uint64_t> chunkHashes;
};

// Hashes the size bytes of fd (from offset 0) in chunks; false with error on a read failure.
bool HashInPlaceContent(int fd, std::uint64_t size, InPlaceContent& content, int& error);

class LeftoverRecord {
public:
    LeftoverRecord() = default;
    // The record goes (the file is the owner's business).
    ~LeftoverRecord() { Remove(); }
    LeftoverRecord(const LeftoverRecord&) = delete;
    LeftoverRecord& operator=(const LeftoverRecord&) = delete;

    // Enters path (absolute, native) in the ledger, locked; an earlier record of this object
    // goes first. False when the ledger cannot be written: the file then has no record.
    bool Enter(const std::string& path, const std::string& ledger = LeftoverLedgerFolder());
    // Enters the in-place write of target (absolute, native; the file with that device and inode)
    // whose old content is copied to kept, at the step "copying"; false as Enter.
    bool EnterInPlaceWrite(const std::string& target, const std::string& kept, unsigned long long device,
                           unsigned long long inode, const InPlaceContent& content,
                           const std::string& ledger = LeftoverLedgerFolder());
    // The in-place write reached "writing" (the copy is whole and synced; the file is written
    // from now) or "written" (the new content is whole and synced); synced before it returns.
    bool MarkStep(const char* step);
    // The file went or was put in place: its record goes.
    void Remove();
    bool IsEntered() const { return m_fd >= 0; }
    // Exchanges the records of two objects (a file handed to another owner takes its record).
    void Swap(LeftoverRecord& other) noexcept;

private:
    int m_fd = -1;
    std::string m_recordPath;
};

// Removes the files named by records in the ledger that no live process holds, and those
// records. A file goes only when it is a regular file (not a link) owned by this user, or a
// folder of this user with a temporary file's name (a folder's copy cut short); a record
// being written goes only once it is a minute old. An in-place write cut while the file was
// written gets its kept copy put back when the file is still as the cut left it; a file changed
// since keeps its content and the copy stays where the note says, and a write whose copy is gone
// is named as possibly torn. notes, when given, receive a sentence for each such file, mended,
// when given, the files put back. Returns how many files went.
int RemoveLeftoverFiles(const std::string& ledger = LeftoverLedgerFolder(),
                        std::vector<std::u16string>* notes = nullptr,
                        std::vector<std::string>* mended = nullptr);

} // namespace qv
