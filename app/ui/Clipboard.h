// The system clipboard for the program's own texts.
#pragma once

#include <string>

// Places the text on the clipboard as Unicode text; nothing happens when the clipboard cannot
// be opened.
void CopyTextToClipboard(const std::u16string& text);
// Leaves what the program copied on the clipboard after it ends.
void FlushClipboard();
