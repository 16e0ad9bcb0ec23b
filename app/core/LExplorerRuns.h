// The File Explorer's checks of its selected files, as runs on the GUI thread that keep the
// window alive between files: Validate, the XML well-formedness check, the JSON syntax check and
// "Find invalid XML" over a folder. A run works on a copy of the selection taken before it
// starts (record id and path of each row), so nothing is locked while it pumps events, and a
// record gone meanwhile only drops its results. The window is reached through three small
// interfaces: the pump (the "Running" dialog and its Cancel), the status bar and the report.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/LFileAssociation.h"

class LDocumentLoader;
class LFileExtensionList;
class LValidateResults;
class LXMLCatalog;

// While a pumped run is on, what arrives through the pump and would change what the run works
// on (a folder change, a file handed over by another instance, a drop) waits for its end, and
// the main window does not close. Runs do not nest.
class LPumpedRunGuard {
public:
    class Scope {
    public:
        explicit Scope(LPumpedRunGuard& guard);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LPumpedRunGuard& m_guard;
    };

    bool IsRunning() const { return m_depth > 0; }
    // Runs the action now, or keeps it for the end of the run (in the order they came).
    void RunOrDefer(std::function<void()> action);
    bool CanCloseMainFrame() const { return !IsRunning(); }

private:
    int m_depth = 0;
    std::vector<std::function<void()>> m_deferred;
};

// One selected row, copied before the run.
struct LExplorerRunItem {
    std::uint64_t recordId = 0;
    std::u16string path;
    bool isFile = false;
    bool isFolder = false;
    // A JSON file (MarkJSONFiles): Validate checks it as JSON, against its JSON schema (or, marked
    // as a schema, its meta-schema) when it has one, else its syntax; the well-formedness check
    // checks its syntax.
    bool isJSON = false;
    std::u16string jsonSchema{};
    bool isJSONSchema = false;
    // Where the row stood, whether it is the parent entry (a folder that stands for the listed
    // folder's parent), and the target namespace its XML information gave (xmlInfoRead: read).
    std::size_t row = 0;
    bool isParentEntry = false;
    bool xmlInfoRead = false;
    std::u16string targetNamespace{};
};

// What says whether a file is JSON and which schema it has, as an open document of it would.
struct LExplorerJSONLookup {
    const LFileExtensionList* extensions = nullptr;
    // The associations the history database keeps for the file; false: none.
    std::function<bool(const std::u16string& path, LFileAssociation& association)> loadAssociation;
    std::u16string jsonLDSchema; // the JSONSchemaForJSONLD setting
};
// Marks the files that are JSON (their extension record says so, or, without a record that
// decides, the extension is "json") with the schema they are validated against.
void MarkJSONFiles(std::vector<LExplorerRunItem>& items, const LExplorerJSONLookup& lookup);

class LExplorerRunPump {
public:
    virtual ~LExplorerRunPump() = default;
    // Shows the "Running" dialog with its text and Cancel; the window is disabled meanwhile.
    virtual void Begin(const std::u16string& text) = 0;
    // Processes what waits (paints, Cancel); true once the user has asked to stop.
    virtual bool PumpAndCheckCancel() = 0;
    virtual void End() = 0;
};

class LExplorerRunStatus {
public:
    virtual ~LExplorerRunStatus() = default;
    // Empty: the idle text.
    virtual void SetStatusText(const std::u16string& text) = 0;
};

class LExplorerRunReport {
public:
    virtual ~LExplorerRunReport() = default;
    // A file's results: kept on its record (and shown by its Valid icon) when the record still
    // exists; a copy goes to the Reports page.
    virtual void StoreResults(const LExplorerRunItem& item, std::unique_ptr<LValidateResults> results) = 0;
    // The report dialog over the results of several files, modal.
    virtual void ShowReport(const std::u16string& caption,
                            const std::vector<const LValidateResults*>& results, bool alwaysShowFiles) = 0;
    // A copy for the Reports page (Find invalid's "Fill Reports tab with results").
    virtual void AddToReportsPage(const LValidateResults& results) = 0;
    virtual void ShowMessage(const std::u16string& text) = 0;
};

enum class LExplorerCheck { Validate, WellFormed, JSONSyntax };

struct LExplorerRunSettings {
    LXMLCatalog* catalog = nullptr;
    LDocumentLoader* loader = nullptr;   // the JSON check reads open documents through it (GUI thread)
    std::int32_t resultLimit = 0;        // MaxCountParserResults
    std::function<std::int64_t()> clock; // seconds since 1970; empty: the system clock
    unsigned workers = 0;                // threads checking files side by side; 0: one per core
};

struct LExplorerRunOutcome {
    std::size_t checked = 0; // files that gave results
    bool cancelled = false;
    bool reportShown = false;
};

// A JSON file (MarkJSONFiles) checked as a run checks it: validate, as F8 checks a JSON document
// (against its JSON schema, or as a schema against its meta-schema, else its syntax); otherwise
// its syntax, as F10.
std::unique_ptr<LValidateResults> CheckJSONRunItem(const LExplorerRunItem& item, bool validate,
                                                   const LExplorerRunSettings& settings);

// The results of a file of the selection that a run passes over because it is no regular file
// (a FIFO would block the run, a device never end): not done, with the message "not a regular
// file: a FIFO".
// Null for a regular file (and for a path that cannot be looked at: its check says why).
std::unique_ptr<LValidateResults> IrregularFileResults(const std::u16string& path);

// A file whose results went stale (it changed on disk), to be checked again as before.
struct LRecheckItem {
    std::uint64_t recordId = 0;
    std::u16string path;
    LExplorerCheck check = LExplorerCheck::Validate;
    std::u16string externalSchema; // validated against a chosen schema
};
// How the file of these results is checked again: false for results that no check in the
// background repeats (Schematron, JSON Schema, conversions): the file then shows unchecked.
bool PlanRecheck(const LValidateResults& results, LRecheckItem& item);

struct LRecheckSettings {
    // The catalog's files, read again for the worker's own catalog.
    std::u16string userCatalog;
    std::u16string standardCatalog;
    std::int32_t resultLimit = 0;        // MaxCountParserResults
    std::function<std::int64_t()> clock; // as in LExplorerRunSettings
};
struct LRecheckResult {
    std::uint64_t recordId = 0;
    std::unique_ptr<LValidateResults> results;
};

// Checks the items on the calling thread (a worker: a validator and a catalog of its own, the
// files as they are on disk); stop is looked at between files, and a stopped run gives what it
// has. A file that is no regular file gets IrregularFileResults.
std::vector<LRecheckResult> RecheckFiles(const std::vector<LRecheckItem>& items,
                                         const LRecheckSettings& settings, const std::atomic<bool>& stop);

// The "Running" dialog's text of a check.
std::u16string RunningText(LExplorerCheck check);
// The report dialog's caption of a check.
std::u16string ReportCaption(LExplorerCheck check);

// Checks the files among the items (folders and the parent entry are skipped), storing each
// file's results in the items' order. The XML checks run side by side on a worker per core
// (each file as it is on disk) while the calling thread takes the results and pumps after each
// one and whenever a file takes long; Cancel ends the run with the file whose results were taken
// last. The JSON check runs without the "Running" dialog. Validate and the well-formedness check
// check a JSON file as JSON (on the calling thread, as its document would be). Two or more items
// with results end in the report.
LExplorerRunOutcome RunExplorerCheck(LExplorerCheck check, const std::vector<LExplorerRunItem>& items,
                                     const LExplorerRunSettings& settings, LExplorerRunPump& pump,
                                     LExplorerRunStatus& status, LExplorerRunReport& report);

// What "Find invalid XML" asks for (its dialog's fields, kept in the settings between runs).
struct LFindInvalidOptions {
    std::u16string extensions = u"xml"; // "xml, xsd"
    bool subfolders = true;
    bool reportNoSchema = false;
    bool fillReports = true;
};

// Walks the folder (with its subfolders when asked) and checks the files with a listed
// extension: well-formed mode reports every checked file, validation mode those that were
// validated to the end and failed. Cancel stops the walk after the file in hand; what was found
// so far is reported. No findings: FindInvalidNothingFoundMessage.
// What a run without findings says: "No files found to validate." (or "... for well-formed
// check.") when no file had a listed extension, else "No invalid files among N files checked."
std::u16string FindInvalidNothingFoundMessage(bool wellFormed, std::int32_t checked, bool cancelled);

LExplorerRunOutcome RunFindInvalid(const std::u16string& folder, const LFindInvalidOptions& options,
                                   bool wellFormed, const LExplorerRunSettings& settings,
                                   LExplorerRunPump& pump, LExplorerRunStatus& status,
                                   LExplorerRunReport& report);

// Runs one long piece of work (a check of a single large file) on a worker while the pump shows
// "Running" with the text and keeps the window live; Cancel turns the stop flag the work is
// given, and the run still waits for the work to end. True when the user asked to stop. What the
// work throws comes out here.
bool RunPumpedWork(LExplorerRunPump& pump, const std::u16string& text,
                   const std::function<void(const std::atomic<bool>& stop)>& work);
