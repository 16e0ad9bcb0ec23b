/*
 * Decides the "Transform with XSL" dialog's behaviour as plain functions, with no window. Which
 * controls are enabled depends only on outputMode and naming. Adding to the history compares paths
 * with backslashes read as slashes. The OK check returns the first refusal text, or empty to
 * accept.
 */
#include "editor/core/TransformWithXSLModel.h"

#include <algorithm>

namespace {

// Takes path by value, so only the copy used for comparing gets forward slashes.
std::u16string Unified(std::u16string path) {
    std::replace(path.begin(), path.end(), u'\\', u'/');
    return path;
}

} // namespace

LTransformDialogEnables TransformDialogEnables(int outputMode, int naming) {
    LTransformDialogEnables enables;
    const bool automatic = outputMode == 1;
    // For example, outputMode 1 with naming 1 enables the extension and destination edits but not
    // the same-name edit.
    enables.sameFileName = automatic && naming == 0;
    enables.extension = automatic && naming == 1;
    enables.destination = automatic;
    return enables;
}

bool AddToXslHistory(std::vector<std::u16string>& history, const std::u16string& path) {
    const std::u16string wanted = Unified(path);
    for (const std::u16string& entry : history)
        if (Unified(entry) == wanted)
            return false;
    // The path is stored as given, not unified, so a later check still unifies both sides before
    // comparing.
    history.insert(history.begin(), path);
    return true;
}

std::u16string CheckTransformDialog(const LTransformDialogFields& fields) {
    if (fields.folderMode == 0 && fields.naming == 1 && fields.extension.empty())
        return u"Please provide a file extension for the output document(s).";
    if (fields.stylesheet.empty())
        return u"Please select a stylesheet.";
    return {};
}
