/*
 * Builds the paths of the help pages and the example files from folder names, touching the disk
 * only through the caller's isFolder test. Every path is joined through WithSlash, so a folder
 * given with or without a trailing '/' gives the same result. FindExamplesFolder picks a documents
 * folder and tries the user's copy before the bundled one; PlanExampleFiles turns the dialog's
 * choices into an ordered list of files with their associations.
 */
#include "app/core/HelpAndExamples.h"

namespace {

// Adds '/' unless the string is empty or already ends with one; an empty folder stays empty, so ""
// gives the relative "help/index.html".
std::u16string WithSlash(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    return folder;
}

} // namespace

std::u16string HelpContentsPath(const std::u16string& programFolder) {
    return WithSlash(programFolder) + u"help/index.html";
}

std::u16string SchematronSetupHelpPath(const std::u16string& programFolder) {
    return WithSlash(programFolder) + u"help/schematron-setup.html";
}

std::u16string FindExamplesFolder(const std::u16string& xdgDocumentsDir,
                                  const std::u16string& documentsFolder, const std::u16string& programFolder,
                                  const std::function<bool(const std::u16string&)>& isFolder) {
    // Only an absolute XDG value counts: "docs" or an empty one falls back to documentsFolder,
    // while "/home/u/Docs" gives "/home/u/Docs/Ostrelin/Examples/".
    const std::u16string documents =
        !xdgDocumentsDir.empty() && xdgDocumentsDir.front() == u'/' ? xdgDocumentsDir : documentsFolder;
    // Skipped when empty, since WithSlash would leave the relative "Ostrelin/Examples/" to be
    // tested.
    if (!documents.empty()) {
        const std::u16string user = WithSlash(documents) + u"Ostrelin/Examples/";
        if (isFolder(user))
            return user;
    }
    if (!programFolder.empty()) {
        const std::u16string bundled = WithSlash(programFolder) + u"examples/";
        if (isFolder(bundled))
            return bundled;
    }
    return {};
}

LExamplePlan PlanExampleFiles(const std::u16string& examplesFolder, const LExampleChoice& choice) {
    const std::u16string folder = WithSlash(examplesFolder);
    LExamplePlan plan;
    if (choice.jsonSample)
        plan.m_opens.push_back({folder + u"Library/library.json", u"library.xslt", u"library_schema.json"});
    if (choice.batchLog)
        plan.m_opens.push_back(
            {folder + u"Batch-Logs/XML-Validation/msxsdtest_log.xml", u"../quorvin_log.xslt", u""});
    if (choice.purchaseOrder) {
        plan.m_opens.push_back(
            {folder + u"PurchaseOrder/purchaseOrder.xml", u"purchaseOrder.xslt", u"", true});
        // Opened right after the XML, with no associations, and flagged as the schema.
        plan.m_opens.push_back({folder + u"PurchaseOrder/purchaseOrder.xsd", u"", u"", false, true});
        // Purchase order alone gives true; with the JSON sample or the batch log also chosen it
        // gives false.
        plan.m_sideBySide = !choice.jsonSample && !choice.batchLog;
    }
    return plan;
}
