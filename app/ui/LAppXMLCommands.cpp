/*
 * Routes four main-window commands to the active document. Pretty-print either replaces the view's
 * text with the formatted result or publishes the parser's errors. Copy XPath either copies the
 * caret's path or runs a well-formedness check and warns. Create XML from Schema runs a dialog
 * whose history lives in the settings, then opens the generated text as a new XML document. Attach
 * binds each id in kIds to OnCommand, which dispatches on the id; each command looks up the active
 * document and view afresh when it runs.
 */
#include "app/ui/LAppXMLCommands.h"

#include "app/core/DocumentServices.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/Clipboard.h"
#include "app/ui/CommandUi.h"
#include "app/ui/EditorDocumentServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LQuorvinView.h"
#include "editor/ui/QuorvinSchemaDialogs.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/xmlschema/XMLFromSchema.h"
#include "platform/UiHooks.h"

namespace {

// The ids Attach binds; OnCommand needs a case for each of them, or the command does nothing.
constexpr int kIds[] = {cmd::kPrettyPrintXML, cmd::kCopyXPath, cmd::kCopySimplifiedXPath,
                        cmd::kCreateXMLFromSchema};

} // namespace

LAppXMLCommands::LAppXMLCommands(LEditorDocuments& documents, LDocumentOpenerServices& opener,
                                 LAppSettingsData& settings)
    : m_documents(documents), m_opening(opener), m_documentChecks(opener), m_settings(settings) {}

LAppXMLCommands::~LAppXMLCommands() = default;

// The frame is stored even when null, so CreateXMLFromSchema sees that the window is gone;
// commands are bound only for a non-null frame.
void LAppXMLCommands::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    for (int id : kIds)
        frame->BindCommand(id, &LAppXMLCommands::OnCommand, this);
}

void LAppXMLCommands::OnCommand(wxCommandEvent& event) {
    // FromWxId turns the wx event id back into the command id; any other id is ignored.
    switch (FromWxId(event.GetId())) {
    case cmd::kPrettyPrintXML:
        PrettyPrintXML();
        break;
    case cmd::kCopyXPath:
        CopyXPathToClipboard(false);
        break;
    case cmd::kCopySimplifiedXPath:
        CopyXPathToClipboard(true);
        break;
    case cmd::kCreateXMLFromSchema:
        CreateXMLFromSchema();
        break;
    default:
        break;
    }
}

void LAppXMLCommands::PrettyPrintXML() {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return;
    // The wait cursor lasts until the function returns, covering the read, the formatting and any
    // message shown.
    qv::WaitCursor wait;
    std::u16string text;
    view->GetText(text);
    LPrettyPrintOutcome outcome = PrettyPrintText(text);
    switch (outcome.step) {
    case LPrettyPrintOutcome::Step::Unchanged:
        break;
    case LPrettyPrintOutcome::Step::Failed:
        qv::GetUiHooks().ShowMessage(outcome.message, u"", qv::MessageKind::Error);
        break;
    case LPrettyPrintOutcome::Step::Errors:
        // The text stays as it is; the parser's errors say why.
        document->PublishResults(std::move(outcome.results));
        break;
    case LPrettyPrintOutcome::Step::Formatted:
        document->ClearResults();
        // One step the user can undo.
        document->SetText(outcome.text, false, false);
        break;
    }
}

bool LAppXMLCommands::CopyXPathToClipboard(bool simplified) {
    LQuorvinDocument* document = m_documents.GetActiveDocument();
    LQuorvinView* view = document ? document->GetActiveView() : nullptr;
    if (!view)
        return false;
    std::u16string path;
    std::unique_ptr<LValidateResults> errors;
    auto* structure = view->Capability<LViewStructure>();
    // A path comes only from a view with the structure capability; a view without it, or a caret
    // where no path can be made, falls through to the check and the warning.
    if (structure && structure->GetXPathAtCaret(path, simplified, errors)) {
        CopyTextToClipboard(path);
        return true;
    }
    // The well-formedness check lets the document's results show the parse problem behind the
    // failure before the user is warned.
    m_documentChecks.CheckXMLWellFormed(document);
    qv::GetUiHooks().ShowMessage(std::u16string(kCopyXPathFailedMessage), u"", qv::MessageKind::Warning);
    return false;
}

void LAppXMLCommands::CreateXMLFromSchema() {
    if (!m_frame)
        return;
    // The dialog starts from the stored schema history, which is written back only on OK, so
    // Cancel drops any edits to it.
    LAppSettingsData& settings = m_settings;
    QuorvinCreateXMLFromSchemaDlg dialog(m_frame, m_documents.GetDocumentLoader());
    dialog.m_history = settings.m_ValidateWithSchemaHistory;
    // The test hook sees the dialog fully built and its history set, just before ShowModal.
    if (m_dialogHook)
        m_dialogHook(dialog);
    if (dialog.ShowModal() != wxID_OK)
        return;
    settings.m_ValidateWithSchemaHistory = dialog.m_history;
    // OK with an empty schema path or root element saves the history but generates nothing.
    if (dialog.GetSchemaPath().empty() || dialog.GetRootElement().empty())
        return;
    const std::u16string text =
        ::CreateXMLFromSchema(dialog.GetRootElement(), dialog.GetRootNamespace(), dialog.GetTargetNamespace(),
                              dialog.GetSchemaPath(), {});
    // An empty result opens no document.
    if (text.empty())
        return;
    m_opening.OpenOutputDocument(u"untitled.xml", text, LContentFormat::XML, LViewKind::None, {});
}
