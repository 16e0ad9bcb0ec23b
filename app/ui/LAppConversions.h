// The conversion and JSON formatting commands in the main window: XML to JSON (with its options
// dialog, optionally through a stylesheet first) and JSON to XML, a JSON document through its
// stylesheet, CSV import, JSON to CSV, pretty-print and whitespace removal of JSON,
// Copy JSON Pointer and the JSON Pointer in the status line's field 0. They ask the explorer's
// run host what they act on: the active document (their output opens as a new modified
// document), or a copy of the File Explorer's selection (outputs written beside the inputs,
// never over an existing file, in an explorer run, then a report).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/ConversionCommands.h"
#include "app/core/LDocumentEvents.h"
#include "app/core/LExplorerRunScope.h"
#include "editor/core/DocumentKinds.h"

class CMainFrame;
class LAppSettingsData;
class LColorTable;
class LCommandStateSource;
class LDocumentCheckServices;
class LDocumentOpenerServices;
class LDocumentOpening;
class LEditorDocuments;
class LStylesheetDocuments;
class LQuorvinDocument;
class LValidateResults;
class LXSLEngine;
class wxCommandEvent;
class wxDialog;
struct LAppGlueContext;

class LAppConversions : private LDocumentEventsListener {
public:
    // From the context: the settings, the colour table and the XSL engine (empty or null: none).
    LAppConversions(const LAppGlueContext& context, LEditorDocuments& documents,
                    LDocumentOpenerServices& opener, LExplorerRunHost& runHost, LDocumentEvents& events);
    ~LAppConversions() override;
    LAppConversions(const LAppConversions&) = delete;
    LAppConversions& operator=(const LAppConversions&) = delete;

    // Binds the commands. Null: the window is gone.
    void Attach(CMainFrame* frame);

    void ConvertXMLToJSON();
    void ConvertJSONToXML();
    void ApplyStylesheetToJSON();
    void ConvertCSV();
    void ConvertJSONToCSV();
    void PrettyPrintJSON();
    void RemoveJSONWhitespace();
    bool CopyJSONPointer();
    void ToggleJSONPointerInStatus();
    // What field 0 shows for the active document while the toggle is on (none otherwise; the
    // empty pointer of the top-level value is an empty text).
    const std::optional<std::u16string>& GetPointerStatus() const { return m_pointerStatus; }

    // The application's XML to JSON options, kept for the session.
    LXML2JSONOptions& GetXML2JSONOptions() { return m_xml2jsonOptions; }

    // Window tests: a dialog hook answers in place of the user (its result stands for
    // ShowModal's); a report hook receives a report in place of the modal report dialog.
    using DialogHook = std::function<int(wxDialog&)>;
    using ReportHook = std::function<void(const std::u16string& caption,
                                          const std::vector<const LValidateResults*>& results)>;
    void SetDialogHook(DialogHook hook) { m_dialogHook = std::move(hook); }
    void SetReportHook(ReportHook hook) { m_reportHook = std::move(hook); }

private:
    void OnCommand(wxCommandEvent& event);
    void OnSelectionChanged(LDocumentInterface& document) override;
    void OnActiveDocumentChanged(LDocumentInterface* document) override;
    void ShowPointerStatus();

    bool ActsOnExplorer() const;
    LXSLEngine* Engine() const;
    // The text of a file open in the editor (its unsaved edits).
    LOpenTextLookup OpenTextLookup() const;
    // The explorer's selection as conversion inputs, and its flat flag.
    std::vector<LConversionInput> CopySelection(bool& flat) const;
    // The selection, or without one the file chosen in an open-file dialog of that title.
    std::vector<LConversionInput> SelectionOrChosenFile(const std::u16string& title, bool& flat) const;
    int RunDialog(wxDialog& dialog);
    void ShowReport(const std::u16string& caption,
                    const std::vector<std::unique_ptr<LValidateResults>>& results, bool flat);
    // ConvertFiles over the inputs with a progress dialog and Cancel.
    std::vector<std::unique_ptr<LValidateResults>> RunFiles(LFileConversion kind,
                                                            const std::vector<LConversionInput>& inputs,
                                                            const std::u16string& title,
                                                            const LJSON2CSVOptions& csv);
    // Opens the text as a new modified document (activated unless asked not to), made from the
    // source (its path, empty for one on no disk): named name unless that is taken.
    LQuorvinDocument* OpenOutput(const std::u16string& name, const std::u16string& text,
                                 LContentFormat format, const std::u16string& sourcePath,
                                 bool activate = true);
    void RemoveWhitespaceFromFile(const std::u16string& path);

    LEditorDocuments& m_documents;
    LDocumentOpening& m_opening;
    LStylesheetDocuments& m_stylesheets;
    LDocumentCheckServices& m_documentChecks;
    LAppSettingsData& m_settings;
    LColorTable& m_colorTable;
    LExplorerRunHost& m_runHost;
    LDocumentEvents::Subscription m_subscription;
    CMainFrame* m_frame = nullptr;
    LXML2JSONOptions m_xml2jsonOptions;
    LTextEncoding m_csvEncoding = kEncodingUtf8;
    std::optional<std::u16string> m_pointerStatus;
    DialogHook m_dialogHook;
    ReportHook m_reportHook;
    std::function<std::shared_ptr<LXSLEngine>()> m_xslEngine;
};
