// Saves a file whose content grows at the end between saves (a log with its closing tags), so
// that each save costs what was added since the save before last, and still puts the new content
// in place whole: readers of the file's name see one complete version or the next.
//
// Two files take turns: the new version is written into the spare one (the version before
// last, kept under a temporary name beside the file), which only needs its growing part
// extended and its end rewritten; then the two names are exchanged. A spare that someone else
// still holds open is never touched: a fresh temporary file is written instead.
//
// The saver holds a lock (flock) on its spare for as long as the spare lives, taken before the
// file gets the spare's name, so that a spare without a lock is one whose saver was killed:
// RemoveStaleSpares clears those away.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::batch {

class GrowingFileSaver {
public:
    GrowingFileSaver() = default;
    // Removes the spare.
    ~GrowingFileSaver();
    GrowingFileSaver(const GrowingFileSaver&) = delete;
    GrowingFileSaver& operator=(const GrowingFileSaver&) = delete;

    // Puts grown + end at path, unsynced. grown is the concatenation of the pieces, and the
    // grown part of every earlier save to the same path must be a prefix of it.
    bool Save(const std::u16string& path, const std::vector<std::string_view>& grown,
              const std::vector<std::string_view>& end, std::u16string& errorText);
    // Forgets the spare (removed), as before a final write of another kind.
    void Reset();

    // Removes the spares of path that savers killed before they could remove them: files named
    // as a spare of path is, owned by this user, not held by a live saver, and either beginning
    // with start (as every version of the file does) or empty and older than a minute (a saver
    // killed as it made one). Nothing else is touched. Returns how many went.
    static int RemoveStaleSpares(const std::u16string& path, std::string_view start);

private:
    bool WriteFrom(int fd, std::uint64_t offset, const std::vector<std::string_view>& grown,
                   const std::vector<std::string_view>& end);
    bool SaveWhole(const std::u16string& path, const std::vector<std::string_view>& grown,
                   const std::vector<std::string_view>& end, std::u16string& errorText);

    std::string m_path;             // the file saved to (native)
    std::string m_spareName;        // full path of the spare; empty for none
    int m_spareFd = -1;             // the spare, open and locked; -1 for none
    std::uint64_t m_spareGrown = 0; // bytes of the spare that belong to the grown part
    std::uint64_t m_fileGrown = 0;  // the same for the file under the path
    bool m_fileIsOurs = false;      // the file under the path was written by a save
};

} // namespace qv::batch
