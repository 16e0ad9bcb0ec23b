// Help > Contents (our HTML help pages in the program folder) and the "Example files" offered at
// start-up: where the examples are, and what the choices in the dialog open with which
// associations.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "grid/core/CommandIds.h"

// The help pages' contents page below the program folder.
std::u16string HelpContentsPath(const std::u16string& programFolder);
// The page on setting up Schematron, which the Schematron check offers without an XSL engine.
std::u16string SchematronSetupHelpPath(const std::u16string& programFolder);

// Where the example files are: <documents>/Ostrelin/Examples when that folder exists, else the
// program folder's examples/ when that exists; empty when neither does. The documents folder is
// $XDG_DOCUMENTS_DIR when that is an absolute path, else documentsFolder (the user-dirs one).
std::u16string FindExamplesFolder(const std::u16string& xdgDocumentsDir,
                                  const std::u16string& documentsFolder, const std::u16string& programFolder,
                                  const std::function<bool(const std::u16string&)>& isFolder);

// The dialog's choices.
struct LExampleChoice {
    bool purchaseOrder = false;
    bool batchLog = false;
    bool jsonSample = false;
};

// One file to open, with the associations it gets once open (relative to its folder; empty:
// left as they are).
struct LExampleOpen {
    std::u16string m_path;
    std::u16string m_stylesheet;
    std::u16string m_jsonSchema;
    bool m_purchaseOrderXML = false; // the document activated at the end
    bool m_purchaseOrderSchema = false;
};

struct LExamplePlan {
    std::vector<LExampleOpen> m_opens; // in this order
    // The purchase order alone: its schema goes to the right tab group of the split editor and
    // its XML shows in the grid view.
    bool m_sideBySide = false;
};

// The files the choices open from the examples folder, in the dialog's order: the JSON sample,
// the batch log, the purchase order (its XML, then its schema).
LExamplePlan PlanExampleFiles(const std::u16string& examplesFolder, const LExampleChoice& choice);
