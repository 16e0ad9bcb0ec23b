#include "editor/core/SelectionExtension.h"

#include "editor/core/CaretScan.h"

bool IsAtStartTagName(LEditorOperations& editor, std::int32_t position) {
    // The tag's '<' stands one or two characters before the caret, the name's characters between.
    for (std::int32_t open = position - 1; open >= 0 && open >= position - 2; --open) {
        if (editor.GetStyleAt(open) != kXMLStyleTag)
            return false;
        const char ch = editor.GetCharAt(open);
        if (ch == '<')
            return editor.GetCharAt(open + 1) != '/';
        if (ch == '>' || ch == '/')
            return false;
    }
    return false;
}
