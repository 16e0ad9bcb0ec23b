// Words for the kind of a file system object, for messages that refuse anything but a regular
// file ("not a regular file: a FIFO").
#pragma once

#include <string>

#include <sys/types.h>

namespace qv {

// "a folder", "a FIFO", "a character device", "a block device", "a socket", "a link", or "not a
// plain file" for anything else.
std::u16string FileKindText(mode_t mode);

// Opens a regular file for reading without ever blocking on the open (a FIFO without a writer
// would wait for one) and without making it the controlling terminal. -1 with errno, or with
// EINVAL and kind set to the file's kind (FileKindText) when the path names no regular file.
int OpenRegularFileForReading(const std::string& path, std::u16string& kind);

// Why a path (links followed) is refused where only regular files are read: "not a regular
// file: a FIFO". Empty for a regular file, and for a path that cannot be looked at (opening it
// tells why). Nothing is opened, so a FIFO's writer is never woken.
std::u16string NotRegularFileReason(const std::string& path);

} // namespace qv
