// The explorer's file operations: renaming a row's file in place, sending files to the
// desktop's trash (deleting for good only after a second question, where there is no trash),
// copying a file or folder beside itself, and making a new folder. None ever writes over a file.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class WSFileRecord;

namespace qv {
class UiHooks;
}

// Whether a row's label may be edited: it shows a record that is neither a drive nor the
// parent entry.
bool CanRenameRecord(const WSFileRecord* record);

// The path a file gets when its row's label becomes newName: the same folder, the new name.
// False with a message for a name that is empty, ".", "..", or holds a '/' (or a NUL), and for a
// path without a folder part.
bool RenameTarget(std::u16string_view path, std::u16string_view newName, std::u16string& target,
                  std::u16string& errorText);

// Renames path to newName in its folder. A name that exists already is refused, whatever it is,
// and both files stay as they were. False with the message to show.
bool RenameFileNoReplace(std::u16string_view path, std::u16string_view newName, std::u16string& errorText);

struct LTrashFailure {
    std::u16string m_path;
    std::u16string m_message;
    bool m_noTrash = false; // its file system has no trash (it could only be deleted for good)
};

// Sends each path to the trash (a file or a folder with its contents); a path that cannot be
// trashed stays where it is and is listed with the reason. Never deletes anything for good. A
// path whose last step is ".." or "." is refused (it names a folder by another name).
std::vector<LTrashFailure> TrashFiles(const std::vector<std::u16string>& paths);
using LTrashFunction = std::function<std::vector<LTrashFailure>(const std::vector<std::u16string>&)>;

// Deletes each path for good (a folder with everything in it; links themselves, never what
// they point to). What could not be deleted is listed; a path ending in ".." or "." is refused.
std::vector<LTrashFailure> DeleteForGood(const std::vector<std::u16string>& paths);

// One selected row of the explorer, copied before a command asks anything or works.
struct LSelectedEntry {
    std::u16string m_path;
    bool m_folder = false;
    bool m_drive = false;
};
// The copy of a row's record.
LSelectedEntry SnapshotRecord(const WSFileRecord& record);

// The paths Delete and Copy work on: the rows' files and folders; no drive, no empty path,
// never the parent entry ("..").
std::vector<std::u16string> FileAndFolderPaths(const std::vector<LSelectedEntry>& selection);
// "Move N items to the trash?"
std::u16string TrashQuestion(std::size_t count);

// Delete: asks TrashQuestion, then moves the paths to the trash. Paths whose file system has no
// trash are named in a second question, and only a yes deletes them for good; what still could
// not go is told in one message. Returns the paths that are gone.
std::vector<std::u16string> DeleteWithQuestions(const std::vector<std::u16string>& paths, qv::UiHooks& hooks,
                                                const LTrashFunction& trash = TrashFiles);

// The name of a copy beside fileName: "a - Copy.xml", then "a - Copy (2).xml", ... the first
// that taken() does not claim. A folder's name (and a name whose only dot leads) keeps no
// extension apart: "data.d - Copy".
std::u16string FreeCopyName(std::u16string_view fileName, bool folder,
                            const std::function<bool(const std::u16string&)>& taken);

// Copies a file or a folder (with everything in it; links as links) beside itself under the
// first free copy name, made exclusively: a name taken meanwhile moves on to the next, so
// nothing is ever written over. Each file is written beside its name and takes it only when
// whole (qv::NewFile), a folder is made under a temporary name and takes its name when whole:
// a copy killed part-way leaves no part under a copy's name, and what it left beside goes at
// the next start (the leftovers ledger). stop is asked between files and between the pieces of
// a large one; a stopped or failed copy is removed again. True with the copy's path; false with
// the message to show (empty: stopped).
bool CopyBeside(std::u16string_view path, std::u16string& copyPath, std::u16string& errorText,
                const std::function<bool()>& stop = {});

// The name a new folder gets.
inline constexpr std::u16string_view kNewFolderName = u"New folder";
// Makes "New folder" in folder. False when it could not: errorText empty when such an entry
// exists already (nothing to tell), else the reason.
bool CreateNewFolder(std::u16string_view folder, std::u16string& createdPath, std::u16string& errorText);
