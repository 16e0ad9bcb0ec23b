// The Large File Viewer's commands: opening a file in it from a dialog (242) or the File
// Explorer's selected file (238), and their enabling.
#pragma once

#include "app/core/DocumentCommands.h"

// 238: exactly one explorer item is selected, and it is a file; 242: always.
bool IsLargeFileViewerCommandEnabled(const LDocumentCommandState& state, int commandId);
