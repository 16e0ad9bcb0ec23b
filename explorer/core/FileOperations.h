// The explorer list's own file operations: renaming a row's file in place and sending files to
// the desktop's trash. Neither ever replaces or deletes a file for good.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class WSFileRecord;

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
};

// Sends each path to the trash (a file or a folder with its contents); a path that cannot be
// trashed stays where it is and is listed with the reason. Never deletes anything for good.
std::vector<LTrashFailure> TrashFiles(const std::vector<std::u16string>& paths);
