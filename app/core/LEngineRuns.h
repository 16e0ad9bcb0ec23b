// The File Explorer forms of the engine commands as runs on the GUI thread (like LExplorerRuns):
// "Transform XSL..." of the selected files into files, the external XSL tools, validation
// against a chosen schema and Schematron checks. Each works on a copy of the selection taken
// before it starts (files gone meanwhile are skipped), pumps events between files with the
// "Running" dialog and stops after the file in hand on Cancel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/LExplorerRuns.h"
#include "explorer/core/ExternalTools.h"

class LSchematronSettings;
class LXSLEngine;

// The transformation dialog's choices.
struct LTransformOptions {
    std::u16string stylesheet;
    bool askForOutput = false; // a save dialog per input instead of derived names
    std::u16string outputFolder;
    std::u16string outputName;  // numbered: out.xml gives out0001.xml, out0002.xml, ...
    bool createFolders = false; // a folder per input
    bool takeInputName = false; // the input's name with outputExtension
    std::u16string outputExtension;
    bool openInStandardApplication = false;
    bool openInEditor = false;
};

// Where the outputs go once written.
class LTransformRunHost {
public:
    virtual ~LTransformRunHost() = default;
    virtual void OpenInStandardApplication(const std::u16string& path) = 0;
    virtual void OpenInEditor(const std::u16string& path) = 0;
};

struct LTransformRunOutcome {
    std::vector<std::u16string> outputs; // written, in order
    std::size_t failed = 0;
    bool cancelled = false;
};

// Transforms the selected files in order (folders skipped); a failure tells "Error on
// transforming: " with the input and the reason, and the run goes on.
LTransformRunOutcome RunExplorerTransform(const std::vector<LExplorerRunItem>& items,
                                          const LTransformOptions& options, LXSLEngine* engine,
                                          LExplorerRunPump& pump, LExplorerRunStatus& status,
                                          LTransformRunHost& host);

// An XSL tool on the selection: each planned step transformed with the tool's stylesheet, its
// output opened in the standard application.
LTransformRunOutcome RunXSLTool(const CTool& tool, const std::vector<std::u16string>& selectedPaths,
                                LXSLEngine* engine, LExplorerRunPump& pump, LTransformRunHost& host);

// Validation of the selected files against schemaUrl (RelaxNG: the RelaxNG validator's
// results). More than one selected entry with results ends in the report "Validation results".
LExplorerRunOutcome RunExplorerSpecificSchema(const std::vector<LExplorerRunItem>& items,
                                              const std::u16string& schemaUrl, bool relaxNG,
                                              const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                              LExplorerRunStatus& status, LExplorerRunReport& report);

// Schematron: the first selected ".sch" file is the schema of the others; without one each file
// is checked against the schema its association instruction names. Any results end in the
// report "Schematron results".
LExplorerRunOutcome RunExplorerSchematron(const std::vector<LExplorerRunItem>& items, LXSLEngine& engine,
                                          LSchematronSettings& schematronSettings,
                                          const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                          LExplorerRunStatus& status, LExplorerRunReport& report);
