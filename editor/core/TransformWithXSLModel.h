// The decisions of the "Transform with XSL" dialog without its window: which controls are
// enabled for the chosen modes, how a stylesheet joins the history, and what OK refuses.
#pragma once

#include <string>
#include <vector>

struct LTransformDialogFields {
    std::u16string stylesheet;
    std::vector<std::u16string> history; // most recent first
    std::u16string sameFileName;
    std::u16string destinationFolder;
    int outputMode = 0; // 0 ask for each output, 1 create and save automatically
    int folderMode = 0; // 0 all into the destination folder, 1 a folder per input
    int naming = 0;     // 0 the same name for all, 1 the input's name with the extension
    std::u16string extension;
    bool openInStandardApplication = false;
    bool openInEditor = false;
};

struct LTransformDialogEnables {
    bool sameFileName = false; // its edit
    bool extension = false;    // its edit
    // The destination edit and its "..." button, the folder and naming radio buttons and their
    // texts.
    bool destination = false;
};
LTransformDialogEnables TransformDialogEnables(int outputMode, int naming);

// Puts path at the front of the history unless the history holds it already (separators read
// alike, the rest compared exactly: paths are case-sensitive). False when it was there.
bool AddToXslHistory(std::vector<std::u16string>& history, const std::u16string& path);

// What OK says before it closes: empty when the fields are accepted.
std::u16string CheckTransformDialog(const LTransformDialogFields& fields);
