/*
 * Builds one object per main-window feature, wiring each to the shared document events, page
 * commands and recent files, and to the narrow services of the other features it calls. Members
 * are built in declaration order, so the callbacks given to m_reports and m_editor capture this
 * and reach m_opener only when called later. Attach(frame) binds the features to the window in a
 * set order and finally listens for main tab changes. Attach(nullptr) after a frame releases them,
 * mostly in the reverse order, ending with the report windows.
 */
#include "app/ui/LAppGlue.h"

#include <wx/aui/auibook.h>

#include "app/ui/CMainFrame.h"
#include "editor/ui/LQuorvinReportsParentWnd.h"
#include "engine/results/LValidateResults.h"

// Each glue object is handed what it uses once; m_editor, m_opener and m_explorerPage stand for
// different narrow services (EditorDocumentServices.h, DocumentServices.h): the parameter's type
// says which.
LAppGlue::LAppGlue(const LAppGlueContext& context)
    : m_reports(
          context.settings, m_events,
          [this](const LValidateResults& results) { m_opener.OpenDocument(results.m_path, &results, -1); }),
      m_checks(m_reports, m_pages),
      m_editor(context, m_events,
               [this](const std::u16string& path, const LValidateResults& results) {
                   // m_opener is built after m_editor, so this callback must not run while
                   // m_editor is being constructed; it hands back OpenDocument's result, where the
                   // reports' callback above discards it.
                   return m_opener.OpenDocument(path, &results, 0);
               }),
      m_opener(context.settings, m_editor, m_events, m_recentFiles, m_checks),
      m_documentCommands(m_editor, m_opener, m_pages, m_reports, m_recentFiles, context.store),
      m_editorPage(m_editor, m_reports, m_pages, context.catalog), m_changedOnDisk(m_editor, m_events),
      m_gridDocuments(m_editor, context.mediumFont), m_viewCommands(m_editor),
      m_jsonSchemaView(m_editor, m_opener), m_helpLinks(context.settings),
      m_fileExplorer(context, m_events, m_editor, m_changedOnDisk),
      m_explorerPage(context, m_fileExplorer, m_opener, m_editor, m_reports, m_pages),
      m_findReplace(m_editor, m_documentCommands), m_xpath(m_editor, m_opener, m_events, context.javaRuntime),
      m_xmlCommands(m_editor, m_opener, context.settings),
      m_largeFileViewer(context, m_editor, m_reports, m_fileExplorer, m_explorerPage, m_findReplace, m_pages),
      m_quickAssoc(m_editor, m_opener, m_events), m_schemaTools(context, m_explorerPage),
      m_batch(m_fileExplorer, m_opener),
      m_engineCommands(context, m_editor, m_opener, m_explorerPage, m_fileExplorer, m_checks, m_reports),
      m_signatures(context, m_editor, m_opener, m_fileExplorer, m_explorerPage, m_certificateToolbar),
      m_conversions(context, m_editor, m_opener, m_explorerPage, m_events),
      m_options(context, m_editor, m_certificateToolbar, m_fileExplorer, m_reports),
      m_toolbars(context.settings, context.tools), m_entryHelpers(m_editor),
      m_updateCheck(context.settings, context.hub, context.jobs),
      m_explorerFileCommands(m_fileExplorer, m_explorerPage),
      m_helpAndExamples(context.settings, m_editor, m_opener), m_preview(context, m_editor, m_events),
      m_recoverySnapshot(m_editor, m_events, context.recoverySnapshot, context.recoveryStore,
                         context.recoveryWriter) {
    // Set in the body, once every member exists: the examples feature reaches m_preview, and
    // Options reach m_toolbars, both declared after the objects that call them.
    m_helpAndExamples.SetPreviewRefresher([this] { m_preview.RefreshPreview(false); });
    m_options.SetToolsChangedHandler([this] { m_toolbars.ApplyKeptLayouts(); });
}

// Members are destroyed in reverse declaration order, so m_gridDocuments, whose destructor removes
// its view factory from m_editor, goes while m_editor still exists.
LAppGlue::~LAppGlue() = default;

void LAppGlue::Attach(CMainFrame* frame) {
    // Only the change from an attached frame to none releases the features; a null call while
    // nothing is attached just stores null again.
    if (m_frame && !frame) {
        m_recoverySnapshot.Attach(nullptr);
        m_preview.Attach(nullptr);
        m_updateCheck.Attach(nullptr);
        m_entryHelpers.Attach(nullptr);
        m_helpAndExamples.Attach(nullptr);
        m_explorerFileCommands.Attach(nullptr);
        m_toolbars.Attach(nullptr);
        m_options.Attach(nullptr);
        m_conversions.Attach(nullptr);
        m_signatures.Attach(nullptr);
        m_certificateToolbar.Attach(nullptr);
        m_batch.Attach(nullptr);
        m_schemaTools.Attach(nullptr);
        // The explorer page's runner calls m_engineCommands, so it is cleared before
        // m_engineCommands lets go of the window.
        m_explorerPage.SetXSLToolRunner({});
        m_engineCommands.Attach(nullptr);
        m_largeFileViewer.Attach(nullptr);
        m_quickAssoc.Attach(nullptr);
        m_xmlCommands.Attach(nullptr);
        m_xpath.Attach(nullptr);
        m_findReplace.Attach(nullptr);
        m_helpLinks.Attach(nullptr);
        m_explorerPage.Attach(nullptr);
        m_fileExplorer.Attach(nullptr);
        m_jsonSchemaView.Attach(nullptr);
        m_viewCommands.Attach(nullptr);
        m_gridDocuments.Attach(nullptr);
        m_changedOnDisk.Attach(nullptr);
        m_editorPage.Attach(nullptr);
        m_documentCommands.Attach(nullptr);
        m_opener.Attach(nullptr);
        m_editor.Attach(nullptr);
        m_checks.Attach(nullptr);
        // The reports go last, after everything that may use the page commands or their windows.
        m_reports.AttachPageCommands(nullptr, nullptr);
        m_reports.WindowsDestroyed();
    }
    // Stored before the features attach; OnMainPageChanged reads it to filter notebook events.
    m_frame = frame;
    if (!frame)
        return;
    // The reports get the page commands and the window before any other feature attaches.
    m_reports.AttachPageCommands(&m_pages, frame);
    // Text from the reports opens as a new XML output document, with no view kind.
    m_reports.SetReportsOpenText([this](const std::u16string& text, const std::u16string& name) {
        m_opener.OpenOutputDocument(name, text, LContentFormat::XML, LViewKind::None, {});
    });
    // Attached before the view factories and documents, because m_opener was built around
    // m_checks.
    m_checks.Attach(frame);
    // The views' factories stand before any document opens.
    m_jsonSchemaView.Attach(frame);
    m_largeFileViewer.Attach(frame);
    m_editor.Attach(frame);
    m_opener.Attach(frame);
    m_documentCommands.Attach(frame);
    m_editorPage.Attach(frame);
    m_changedOnDisk.Attach(frame);
    m_gridDocuments.Attach(frame);
    m_fileExplorer.Attach(frame);
    m_viewCommands.Attach(frame);
    m_explorerPage.Attach(frame);
    m_helpLinks.Attach(frame);
    m_findReplace.Attach(frame);
    m_xpath.Attach(frame);
    m_xmlCommands.Attach(frame);
    m_quickAssoc.Attach(frame);
    m_schemaTools.Attach(frame);
    m_batch.Attach(frame);
    m_engineCommands.Attach(frame);
    // Set only once m_engineCommands holds the window, since the runner calls straight into it.
    m_explorerPage.SetXSLToolRunner([this](const CTool& tool, const std::vector<std::u16string>& paths) {
        m_engineCommands.RunXSLTool(tool, paths);
    });
    m_certificateToolbar.Attach(frame);
    m_signatures.Attach(frame);
    m_conversions.Attach(frame);
    m_options.Attach(frame);
    m_toolbars.Attach(frame);
    m_entryHelpers.Attach(frame);
    m_updateCheck.Attach(frame);
    m_explorerFileCommands.Attach(frame);
    m_helpAndExamples.Attach(frame);
    m_preview.Attach(frame);
    m_recoverySnapshot.Attach(frame);
    // Bound last, so page changes raised while the features attach are not forwarded to the
    // document events.
    frame->GetMainTabs()->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LAppGlue::OnMainPageChanged, this);
}

void LAppGlue::OnMainPageChanged(wxAuiNotebookEvent& event) {
    // Skipped first so the notebook's other handlers still see the change.
    event.Skip();
    // The editor's own tab groups (inside the Editor page) tell their changes through the active
    // document.
    if (m_frame && event.GetEventObject() == m_frame->GetMainTabs())
        m_events.MainTabChanged(m_frame->GetSelectedPage());
}
