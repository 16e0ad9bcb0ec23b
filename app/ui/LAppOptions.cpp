/*
 * Runs the Options sheet for the main window and acts as the LOptionsServices that ApplyOptions
 * calls back into. Attach binds the Options command, its enabler and the certificate toolbar's
 * settings opener. ShowOptions builds a sheet model from the application's options targets, runs
 * it modally, then either cancels it or applies it through ApplyOptions with this object as the
 * services. The m_shown flag, read by the enabler too, keeps a second sheet from opening while one
 * is up. The service overrides pass each change on to the editor, the certificate toolbar, the
 * explorer's parent window, the grid colours or the application.
 */
#include "app/ui/LAppOptions.h"

#include <wx/event.h>
#include <wx/utils.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/LAppFileExplorer.h"
#include "app/ui/LAppGlueContext.h"
#include "app/ui/LAppReports.h"
#include "app/ui/LQuorvinAppSettings.h"
#include "engine/results/LValidateResults.h"
#include "explorer/ui/LQuorvinFileExplorerParentWnd.h"
#include "grid/core/LGridColors.h"
#include "platform/UiHooks.h"

LAppOptions::LAppOptions(const LAppGlueContext& context, LEditorAppearance& editor,
                         LCertificateToolbar& certificateToolbar, LAppFileExplorer& explorer,
                         LAppReports& reports)
    : m_application(context.options), m_editor(editor), m_certificateToolbar(certificateToolbar),
      m_explorer(explorer), m_reports(reports) {}

LAppOptions::~LAppOptions() = default;

void LAppOptions::Attach(CMainFrame* frame) {
    // m_frame is stored before the null check, so a null frame clears it and ShowOptions then
    // refuses to run.
    m_frame = frame;
    if (!frame)
        return;
    frame->BindCommand(cmd::kOptions, &LAppOptions::OnOptions, this);
    frame->SetEnabler(LEnablingGlue::Options, &LAppOptions::OnUpdateOptions, this);
    // The opener is set only when the context gave an application, since ShowOptions returns false
    // without one.
    if (m_application)
        m_certificateToolbar.SetCertificateSettingsOpener(
            [this] { ShowOptions(OptionsPageId::Certificates); });
}

void LAppOptions::OnOptions(wxCommandEvent&) {
    ShowOptions(OptionsPageId::Schematron);
}

void LAppOptions::OnUpdateOptions(wxUpdateUIEvent& event) {
    // Disabled while a sheet is up, the same condition ShowOptions checks to refuse a second
    // sheet.
    event.Enable(m_application != nullptr && !m_shown);
}

bool LAppOptions::ShowOptions(OptionsPageId startPage) {
    if (!m_application || !m_frame || m_shown)
        return false;
    m_shown = true;
    LOptionsTargets targets = m_application->GetOptionsTargets();
    LOptionsSheetModel model(targets.settings, targets.editorFont, targets.tools, targets.certificates);
    model.startPage = startPage;
    LQuorvinAppSettings sheet(m_frame, model, targets);
    if (m_sheetHook)
        m_sheetHook(sheet);
    const bool ok = sheet.ShowModal() == wxID_OK;
    // On Cancel, CancelOptions undoes the model's changes and m_shown is cleared before returning
    // false.
    if (!ok) {
        CancelOptions(model, targets, *this);
        m_shown = false;
        return false;
    }
    wxBusyCursor busy;
    const LOptionsOutcome outcome = ApplyOptions(model, targets, *this);
    // Cleared once the apply has run, before any results or message box below is shown.
    m_shown = false;
    // A Java message is shown only when a results pane exists; otherwise it is dropped.
    if (!outcome.javaMessage.empty() && m_reports.HasResultsPane()) {
        LValidateResults results;
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultMessage;
        record->SetDescription(outcome.javaMessage);
        results.Add(std::move(record));
        results.m_done = true;
        m_reports.ShowStartupMessages(results);
    }
    for (const std::u16string& error : outcome.errors)
        qv::GetUiHooks().ShowMessage(error, u"Options", qv::MessageKind::Error);
    return true;
}

void LAppOptions::RebuildToolButtons(const CToolsCollection& tools) {
    if (LQuorvinFileExplorerParentWnd* window = m_explorer.GetParentWnd())
        window->CreateToolButtons(tools);
    if (m_toolsChanged)
        m_toolsChanged();
}

void LAppOptions::RebuildCertificateButtons(const LCertificatesCollection& certificates) {
    m_certificateToolbar.RebuildCertificateButtons(certificates);
}

void LAppOptions::CreateXSLEngine() {
    // m_application is not checked here: this is reached through ApplyOptions, which ShowOptions
    // starts only with a non-null m_application.
    m_application->CreateXSLEngine();
}

void LAppOptions::ApplyFontToAllDocuments(const LEditorFont& font) {
    m_editor.ApplyFontToAllDocuments(font);
}

void LAppOptions::ApplyGridCompactMode(bool compact) {
    m_editor.ApplyGridCompactMode(compact);
}

void LAppOptions::ApplyGridColors(const LColorTable& table) {
    // Replaces the shared grid colour set, then repaints the frame so the grids draw with the new
    // table.
    GetGridColors() = GridColorsOfTable(table);
    if (m_frame)
        m_frame->Refresh();
}

bool LAppOptions::IsJavaRunning() {
    return m_application->IsJavaRunning();
}

bool LAppOptions::StartJava(const std::u16string& library, std::u16string& error) {
    return m_application->StartJavaNow(library, error);
}
