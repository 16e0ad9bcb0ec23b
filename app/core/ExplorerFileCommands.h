// The numbers of the File Explorer's file commands on its selection: Delete (to the trash), Copy
// (beside the original), New folder and Copy path to Clipboard; explorer/core's FileOperations
// does the work.
#pragma once

namespace cmd {
inline constexpr int kCopyPathToClipboard = 32814;
inline constexpr int kExplorerDelete = 32817;
inline constexpr int kExplorerCopy = 32818;
inline constexpr int kExplorerNewFolder = 32819;
} // namespace cmd
