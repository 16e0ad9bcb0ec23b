/*
 * Opens the help contents page with the desktop's program after checking that the file exists. At
 * start-up it also offers the example files: it finds an examples folder, shows the dialog and
 * saves the "don't show again" choice. It then opens each planned file, sets its stylesheet and
 * JSON schema associations, arranges the purchase order, and asks for the preview to be refreshed.
 * Folders come from the environment and the platform unless SetFolders replaced them, and the page
 * opener and preview refresher are injected functions.
 */
#include "app/ui/LAppHelpAndExamples.h"

#include <cstdlib>

#include <sys/stat.h>

#include "app/ui/CMainFrame.h"
#include "app/ui/DesktopOpen.h"
#include "app/ui/EditorDocumentServices.h"
#include "app/ui/SmallDialogs.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/util/PathUtils.h"
#include "grid/ui/LGridView.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// stat failing for any reason counts as not a folder.
bool IsFolder(const std::u16string& path) {
    struct stat st {};
    return ::stat(qv::PathToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::u16string& path) {
    struct stat st {};
    return ::stat(qv::PathToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// By default a page opens with the desktop's default program; SetOpener replaces this.
LAppHelpAndExamples::LAppHelpAndExamples(LAppSettingsData& settings, LEditorDocuments& documents,
                                         LDocumentOpening& opening)
    : m_settings(settings), m_documents(documents), m_opening(opening),
      m_opener([](const std::u16string& path) { return OpenWithDefaultVerb(path); }) {}

void LAppHelpAndExamples::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (frame)
        frame->BindCommand(cmd::kHelpContents, &LAppHelpAndExamples::OnHelpContents, this);
}

// Once set, both folders are used as given, even when empty, and the environment is no longer
// read.
void LAppHelpAndExamples::SetFolders(std::u16string documentsFolder, std::u16string programFolder) {
    m_foldersSet = true;
    m_documentsFolder = std::move(documentsFolder);
    m_programFolder = std::move(programFolder);
}

std::u16string LAppHelpAndExamples::ProgramFolder() const {
    return m_foldersSet ? m_programFolder : qv::ProgramFolder();
}

void LAppHelpAndExamples::OnHelpContents(wxCommandEvent&) {
    const std::u16string page = HelpContentsPath(ProgramFolder());
    if (!IsFile(page)) {
        qv::GetUiHooks().ShowMessage(u"The help pages were not found:\n" + page, u"Help",
                                     qv::MessageKind::Error);
        return;
    }
    OpenOnDesktop(page, u"the help pages", u"Help", m_opener);
}

void LAppHelpAndExamples::ShowExampleFilesDialog() {
    if (!m_frame || !m_settings.m_ShowOpenSampleFilesDlg)
        return;
    std::u16string xdgDocuments;
    std::u16string documents = m_documentsFolder;
    // Without SetFolders, both $XDG_DOCUMENTS_DIR, when defined, and the platform documents folder
    // are candidates; with it, the XDG candidate stays empty and only the given folder is
    // searched.
    if (!m_foldersSet) {
        if (const char* value = std::getenv("XDG_DOCUMENTS_DIR"))
            xdgDocuments = qv::NativeToPath(value);
        documents = qv::DocumentsFolder();
    }
    const std::u16string folder = FindExamplesFolder(xdgDocuments, documents, ProgramFolder(), IsFolder);
    // No examples folder: no dialog, and the setting is left as it was.
    if (folder.empty())
        return;
    LSampleFilesDlg dialog(m_frame);
    const int answer = dialog.ShowModal();
    // "Don't show this dialog again" holds whether the user opened examples or not.
    m_settings.m_ShowOpenSampleFilesDlg = dialog.m_dontShowAgain == 0;
    m_settings.SaveChoice();
    // Cancel returns here, after the choice has already been saved.
    if (answer != wxID_OK)
        return;
    LExampleChoice choice;
    choice.purchaseOrder = dialog.m_purchaseOrder != 0;
    choice.batchLog = dialog.m_batchLog != 0;
    choice.jsonSample = dialog.m_jsonSample != 0;
    OpenExamples(PlanExampleFiles(folder, choice));
}

void LAppHelpAndExamples::OpenExamples(const LExamplePlan& plan) {
    LQuorvinDocument* xml = nullptr;
    LQuorvinDocument* schema = nullptr;
    bool opened = false;
    for (const LExampleOpen& open : plan.m_opens) {
        // A file that cannot be opened has said why; the others still open.
        LQuorvinDocument* document = m_opening.OpenDocument(open.m_path);
        if (!document)
            continue;
        opened = true;
        if (!open.m_stylesheet.empty() || !open.m_jsonSchema.empty()) {
            // The document's associations are copied, only the fields the plan names are replaced,
            // and the result is written back once.
            LFileAssociation association = document->GetAssociations();
            if (!open.m_stylesheet.empty())
                association.m_stylesheetPath = open.m_stylesheet;
            if (!open.m_jsonSchema.empty())
                association.m_jsonSchemaPath = open.m_jsonSchema;
            document->SetAssociations(association);
        }
        // If several entries carry the same flag, the last one opened wins.
        if (open.m_purchaseOrderXML)
            xml = document;
        if (open.m_purchaseOrderSchema)
            schema = document;
    }
    // Called even when nothing opened; ArrangeExamples then finds no XML and returns.
    ArrangeExamples(plan, xml, schema);
    // The preview made when a document opened had no stylesheet yet. A failure (no Java
    // runtime yet, say) leaves the pane empty without a message at start-up.
    if (opened && m_refreshPreview)
        m_refreshPreview();
}

void LAppHelpAndExamples::ArrangeExamples(const LExamplePlan& plan, LQuorvinDocument* xml,
                                          LQuorvinDocument* schema) {
    LQuorvinEditorParentWnd* editor = m_documents.GetEditor();
    // Without the editor window or the purchase order's XML, nothing is arranged.
    if (!editor || !xml)
        return;
    // The side-by-side layout needs the schema to have opened too; otherwise the XML is just made
    // active.
    if (plan.m_sideBySide && schema) {
        // The schema on the right, the XML in the grid on the left, its names on half the width.
        if (!editor->IsSplit())
            editor->ToggleSplit();
        editor->MoveDocumentToRightPane(schema);
        editor->ActivateDocument(xml, false);
        // The column is set only if the switch to the grid succeeded; for example, a grid 800
        // pixels wide gets its names column at 400.
        if (editor->SetActiveDocumentView(LViewKind::Grid, false))
            if (auto* view = xml->GetActiveCapability<LViewGridEditing>())
                if (LGridView* grid = view->GetGrid())
                    grid->SetColumnWidthAt(grid->GetClientSize().x / 2);
        return;
    }
    editor->ActivateDocument(xml, false);
}
