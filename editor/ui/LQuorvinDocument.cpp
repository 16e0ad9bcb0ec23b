#include "editor/ui/LQuorvinDocument.h"

#include <ctime>
#include <memory>
#include <optional>

#include <wx/gdicmn.h>
#include <wx/utils.h>

#include "editor/core/DocumentChecks.h"
#include "editor/core/LStyledText.h"
#include "editor/core/LTextViewRules.h"
#include "editor/core/XMLCompletion.h"
#include "editor/ui/LEditorAppServices.h"
#include "editor/ui/LQuorvinEditorParentWnd.h"
#include "editor/ui/LQuorvinGridView.h"
#include "editor/ui/LQuorvinViewFactory.h"
#include "editor/ui/ResultPlacement.h"
#include "engine/catalog/LXMLCatalog.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/LBackgroundJob.h"
#include "engine/util/PathUtils.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/pointer/LJSON_ANTLR_JSONPointerImpl.h"

namespace {

std::uint64_t LargeFileLimit(const LAppSettingsData& settings) {
    return settings.m_LargeFileViewSize > 0
               ? static_cast<std::uint64_t>(settings.m_LargeFileViewSize) * 1'000'000u
               : 0;
}

// The grid writes what its boxes hold. When the program's own check would reject that text, the
// user hears why and chooses before anything is written; true to write.
bool ConfirmGridText(LQuorvinView& view, const std::u16string& text) {
    auto* grid = view.Capability<LQuorvinGridView>();
    const std::unique_ptr<LValidateResults> results = grid ? grid->CheckWrittenText(text) : nullptr;
    if (!results || (results->GetCount() == 0 && results->m_generalMessage.empty()))
        return true;
    std::u16string reason = results->m_generalMessage;
    if (results->GetCount() > 0)
        if (const LValidateResultRef first = results->GetResult(0))
            reason = u"Line " + qv::U16(std::to_string(first->m_line)) + u", column " +
                     qv::U16(std::to_string(first->m_column)) + u": " + first->GetDescription();
    return qv::GetUiHooks().AskYesNo(u"The document is not well-formed XML as the grid holds it:\n\n" +
                                         reason + u"\n\nSave it all the same?",
                                     u"Save", false);
}

} // namespace

LQuorvinViewsParent::LQuorvinViewsParent(wxWindow* parent, LQuorvinEditorParentWnd* editor)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE, "ViewsParent"),
      m_editor(editor) {
    Bind(wxEVT_SIZE, &LQuorvinViewsParent::OnSize, this);
}

void LQuorvinViewsParent::AddChildWindow(wxWindow* window) {
    m_children.push_back(window);
    window->SetSize(GetClientSize());
}

void LQuorvinViewsParent::OnSize(wxSizeEvent& event) {
    const wxSize size = GetClientSize();
    for (wxWindow* child : m_children)
        if (child && child->GetParent() == this)
            child->SetSize(0, 0, size.x, size.y);
    event.Skip();
}

LQuorvinDocument::WindowHolder::~WindowHolder() {
    if (m_window)
        m_window->Destroy();
}

struct LQuorvinDocument::CheckInHand {
    LQuorvinDocument* document = nullptr;
    std::uint64_t changeCounter = 0; // the document's when the text was taken
    LResultsPublish how;
    std::shared_ptr<LBackgroundJob> job; // null where the check ran at once
};

LQuorvinDocument::LQuorvinDocument(LEditorAppServices* services)
    : m_services(services), m_textView(this, services ? &services->GetColorTable() : nullptr) {}

LQuorvinDocument::~LQuorvinDocument() {
    // The worker owns what it uses; it is only told to stop.
    if (m_checkInHand && m_checkInHand->job)
        m_checkInHand->job->RequestStop();
    if (m_services) {
        std::u16string key = m_path;
        NormalizePath(key, false);
        m_services->SaveFileAssociation(key, m_associations);
    }
}

LQuorvinEditorParentWnd* LQuorvinDocument::Editor() const {
    return m_viewsParent ? m_viewsParent->GetEditor() : nullptr;
}

bool LQuorvinDocument::CreateWindows(LQuorvinEditorParentWnd* editor, wxWindow* tabControl,
                                     const wxRect& rect) {
    if (m_viewsParent || !tabControl || !m_services)
        return false;
    m_viewsParent = new LQuorvinViewsParent(tabControl, editor);
    m_viewsParent->SetSize(rect);
    if (!m_textView.Create(m_viewsParent, wxRect(wxPoint(0, 0), rect.GetSize()), m_services->GetSettings()))
        return false;
    m_viewsParent->AddChildWindow(m_textView.GetViewWindow());
    m_textView.ApplyFont(m_services->GetEditorFont());
    return true;
}

LQuorvinView* LQuorvinDocument::GetActiveView() {
    switch (m_viewKind) {
    case LViewKind::Text:
        return &m_textView;
    case LViewKind::None:
        return nullptr;
    default:
        return m_factoryViews[static_cast<std::size_t>(m_viewKind)].get();
    }
}

LViewGridEditing* LQuorvinDocument::GetGridView() const {
    LQuorvinView* view = m_factoryViews[static_cast<std::size_t>(LViewKind::Grid)].get();
    return view ? view->Capability<LViewGridEditing>() : nullptr;
}

LAvailableViews LQuorvinDocument::GetAvailableViews() const {
    LAvailableViews views;
    if (m_services) {
        views.m_largeFile = m_services->GetViewFactory(LViewKind::LargeFile) != nullptr;
        views.m_grid = m_services->GetViewFactory(LViewKind::Grid) != nullptr;
        views.m_jsonSchema = m_services->GetViewFactory(LViewKind::JSONSchema) != nullptr;
    }
    return views;
}

LQuorvinView* LQuorvinDocument::FactoryView(LViewKind kind) {
    if (kind == LViewKind::Text || kind == LViewKind::None)
        return nullptr;
    std::unique_ptr<LQuorvinView>& view = m_factoryViews[static_cast<std::size_t>(kind)];
    if (!view && m_viewsParent && m_services) {
        if (LQuorvinViewFactory* factory = m_services->GetViewFactory(kind))
            view = factory->CreateView(kind, *this, m_viewsParent);
        if (view && !view->GetViewWindow())
            view.reset();
        if (view) {
            view->Hide(); // until it is switched to
            m_viewsParent->AddChildWindow(view->GetViewWindow());
            view->ApplyFont(m_services->GetEditorFont());
        }
    }
    return view.get();
}

bool LQuorvinDocument::ShowFactoryView(LViewKind kind, const std::u16string* given,
                                       LContentFormat templateFormat, bool setFocus, bool textViewOnRefusal) {
    LQuorvinView* view = FactoryView(kind);
    const std::u16string templateText = given ? std::u16string() : TemplateText(templateFormat);
    const std::u16string& text = given ? *given : templateText;
    // The XML template is a declaration without a root element, which no parse takes: the grid
    // makes its document box with the declaration box instead.
    LViewGridEditing* grid =
        view && kind == LViewKind::Grid && !given && templateFormat == LContentFormat::XML
            ? view->Capability<LViewGridEditing>()
            : nullptr;
    if (view && (grid ? grid->CreateEmptyXMLTree() : view->SetText(text, true, false, false))) {
        // The text view's window stands from the start; a first view of another kind covers it.
        m_textView.Hide();
        view->Show(setFocus);
        m_viewKind = kind;
        return true;
    }
    if (!textViewOnRefusal)
        return false;
    ShowTextView(text, setFocus);
    return true;
}

void LQuorvinDocument::ShowTextView(const std::u16string& text, bool setFocus) {
    if (TurnWordWrapOffFor(text.size()) && m_textView.IsWordWrapOn())
        m_textView.ToggleWordWrap();
    m_textView.SetText(text, true, false, false);
    // A document that opened in another view (a JSON file in the grid) gets its colouring now.
    if (m_viewKind != LViewKind::Text && m_viewKind != LViewKind::None)
        m_textView.SetupLexer(m_contentFormat, true, true);
    m_textView.Show(setFocus);
    if (wxWindow* window = m_textView.GetViewWindow())
        window->Refresh();
    m_viewKind = LViewKind::Text;
}

bool LQuorvinDocument::SetViewKind(LViewKind kind, bool setFocus, const std::u16string* text,
                                   LContentFormat templateFormat) {
    // Without a text the old view's is taken: the switch has a text whenever there is one.
    const LViewSwitchPlan plan = PlanViewSwitch(
        m_viewKind, kind, text != nullptr || GetActiveView() != nullptr, templateFormat, GetAvailableViews());
    if (plan.m_action == LViewSwitchAction::Nothing)
        return true;
    LQuorvinView* oldView = GetActiveView();
    if (plan.m_action == LViewSwitchAction::Refuse && !oldView)
        return false;

    std::u16string taken;
    std::unique_ptr<LViewLocation> location;
    const bool wasModified = m_modified;
    const LViewKind oldKind = m_viewKind;
    if (oldView) {
        if (plan.m_action == LViewSwitchAction::Refuse)
            return false; // the old view stays shown
        oldView->Hide();
        if (!text) {
            oldView->GetText(taken);
            text = &taken;
            if (auto* structure = oldView->Capability<LViewStructure>())
                location = structure->GetSelectionLocation();
        }
    }
    switch (plan.m_action) {
    case LViewSwitchAction::ShowText:
        ShowTextView(text ? *text : TemplateText(templateFormat), setFocus);
        break;
    case LViewSwitchAction::ShowLargeFile:
    case LViewSwitchAction::ShowGrid:
    case LViewSwitchAction::ShowJSONSchema:
        if (!ShowFactoryView(kind, text, templateFormat, setFocus, plan.m_textViewOnRefusal)) {
            if (oldView)
                oldView->Show(setFocus);
            return false;
        }
        break;
    case LViewSwitchAction::Nothing:
    case LViewSwitchAction::Refuse:
        break;
    }
    LQuorvinView* newView = GetActiveView();
    if (oldView && newView) {
        oldView->ReleaseContent();
        if (wxWindow* window = newView->GetViewWindow(); window && window->GetParent()) {
            window->GetParent()->Refresh();
            window->GetParent()->Update();
        }
        if (!wasModified)
            newView->SetSavePoint();
        // The grid writes its own form of the document: when that is not the text it was given,
        // the switch has changed an unmodified document, which a save would now write.
        if (!wasModified && oldKind == LViewKind::Grid && text == &taken && m_unmodifiedText &&
            !m_unmodifiedText->Matches(taken)) {
            m_textNotOnDisk = true;
            if (LQuorvinEditorParentWnd* editor = Editor())
                editor->MarkDocumentModified(this);
            else
                m_modified = true;
        }
        if (auto* structure = newView->Capability<LViewStructure>(); structure && location)
            structure->GoToLocation(*location);
    } else if (!oldView && text) {
        m_unmodifiedText = LTextFingerprint(*text);
    }
    // The caret field speaks for the view now shown (the grid has no line and column).
    if (newView) {
        std::u16string position;
        if (auto* positions = newView->Capability<LViewTextPositions>())
            positions->GetStatusText(position);
        ShowViewPositionStatus(position);
    }
    return true;
}

const LFileExtensionRecord* LQuorvinDocument::LookupFileExtension() const {
    if (!m_services)
        return nullptr;
    const std::u16string extension = FileExtension(GetDisplayName());
    if (extension.empty())
        return nullptr;
    return m_services->GetFileExtensions().FindExtension(extension);
}

void LQuorvinDocument::ApplyFileExtension(const LFileExtensionRecord* record) {
    if (const std::optional<LContentFormat> format = ContentFormatFromRecord(record)) {
        m_contentFormat = *format;
        m_documentType = DocumentTypeFromRecord(record, m_documentType);
        if (m_viewKind == LViewKind::Text)
            m_textView.SetupLexer(m_contentFormat, true, true);
        return;
    }
    if (m_viewKind == LViewKind::Text) {
        // The text view's lexer choice decides; YAML and anything else is other text.
        const LContentFormat chosen = m_textView.ChooseLexer();
        m_contentFormat = chosen == LContentFormat::JSON  ? LContentFormat::JSON
                          : chosen == LContentFormat::XML ? LContentFormat::XML
                                                          : LContentFormat::Other;
    } else if (m_viewKind != LViewKind::None) {
        // Opened straight in another view (a ".json" file in the grid): its name decides, as it
        // chose that view; a JSON document must not be checked as XML.
        const LContentFormat chosen = textview::ChooseLexerFormat(IsJSONSchema(), GetDisplayName(), {});
        m_contentFormat = chosen == LContentFormat::YAML ? LContentFormat::Other : chosen;
    }
}

void LQuorvinDocument::SetPath(const std::u16string& path, bool keepAssociations) {
    m_path = path;
    m_title.clear();
    UpdateDocumentType();
    if (m_services && !keepAssociations) {
        std::u16string key = path;
        NormalizePath(key, false);
        LFileAssociation association;
        if (m_services->LoadFileAssociation(key, association))
            SetAssociations(association);
    }
    const LFileExtensionRecord* record = LookupFileExtension();
    RefreshFileStamp();
    if (m_services)
        m_services->OnDocumentFileChanged(this);
    ApplyFileExtension(record);
    UpdateDocumentType();
}

void LQuorvinDocument::RefreshFileStamp() {
    m_fileStamp = LFileStamp();
    if (!m_path.empty())
        LFileStamp::Take(m_path, m_fileStamp);
}

void LQuorvinDocument::SetTitle(const std::u16string& title) {
    m_title = title;
    UpdateDocumentType();
}

std::u16string LQuorvinDocument::GetDisplayName() const {
    return DisplayName(m_title, m_path);
}

void LQuorvinDocument::UpdateDocumentType() {
    m_documentType = DocumentTypeForName(GetDisplayName(), m_documentType);
}

bool LQuorvinDocument::SetText(const std::u16string& text, bool emptyUndo, bool setSavePoint) {
    LQuorvinView* view = GetActiveView();
    if (!view || !view->SetText(text, emptyUndo, setSavePoint, false))
        return false;
    if (setSavePoint)
        m_unmodifiedText = LTextFingerprint(text);
    ApplyFileExtension(LookupFileExtension());
    return true;
}

void LQuorvinDocument::GetText(std::u16string& text) {
    text.clear();
    if (LQuorvinView* view = GetActiveView())
        view->GetText(text);
}

void LQuorvinDocument::GetTextStart(std::u16string& text, std::size_t length) {
    text.clear();
    if (LQuorvinView* view = GetActiveView())
        view->GetTextStart(text, length);
}

bool LQuorvinDocument::GetTextUtf8(std::string& text) {
    if (m_viewKind != LViewKind::Text)
        return false;
    m_textView.GetTextUtf8(text);
    return true;
}

bool LQuorvinDocument::GetLineRangeEdit(LLineRangeEdit& edit) {
    auto* largeFile = GetActiveCapability<LViewLargeFile>();
    return largeFile && largeFile->GetLineRangeEdit(edit);
}

bool LQuorvinDocument::SelectXPath(const std::u16string& xpath) {
    auto* structure = GetActiveCapability<LViewStructure>();
    return structure && structure->SelectXPath(false, xpath);
}

LXPathEvaluator* LQuorvinDocument::GetXPathEvaluator() {
    return m_services ? m_services->GetXPathEvaluator() : nullptr;
}

bool LQuorvinDocument::Find(const std::u16string& text, bool matchCase, bool wholeWord, bool fromCaret,
                            bool regularExpression) {
    auto* editing = GetActiveCapability<LViewEditing>();
    return editing && editing->Find(text, matchCase, wholeWord, fromCaret, regularExpression);
}

void LQuorvinDocument::OnIdle() {
    if (auto* text = GetActiveCapability<LViewTextEditing>())
        text->OnIdleUpdate();
}

bool LQuorvinDocument::OnEditCommand(int commandId, LEditReach reach) {
    LQuorvinView* view = GetActiveView();
    return view && view->OnEditCommand(commandId, reach);
}

bool LQuorvinDocument::OnUpdateEditCommand(LCommandUpdate& update, LEditReach reach) {
    LQuorvinView* view = GetActiveView();
    return view && view->OnUpdateEditCommand(update, reach);
}

void LQuorvinDocument::PrepareClose() {
    StopCheck();
    if (LQuorvinView* view = GetActiveView())
        view->PrepareClose();
}

bool LQuorvinDocument::IsModified(bool commitFirst) {
    if (commitFirst)
        if (LQuorvinView* view = GetActiveView())
            view->CommitPendingEdit();
    return m_modified;
}

void LQuorvinDocument::SetResults(const LValidateResults* results) {
    const bool had = m_results != nullptr;
    m_results = results ? results->Clone(-1) : nullptr;
    if ((had || m_results) && m_services)
        m_services->OnResultsChanged(this, {});
}

void LQuorvinDocument::ClearResults() {
    if (!m_results)
        return;
    m_results.reset();
    if (m_services)
        m_services->OnResultsChanged(this, {});
}

void LQuorvinDocument::PublishResults(const LValidateResults* results, const LResultsPublish& how) {
    PublishResults(results ? results->Clone(-1) : nullptr, how);
}

void LQuorvinDocument::PublishResults(std::unique_ptr<LValidateResults> results, const LResultsPublish& how) {
    const bool had = m_results != nullptr;
    if (results)
        results->m_time = static_cast<std::int64_t>(std::time(nullptr));
    m_results = std::move(results);
    if ((had || m_results) && m_services) {
        // One event: the listener keeps the published object before it shows the change.
        LResultsPublish told = how;
        told.published = m_results;
        m_services->OnResultsChanged(this, told);
    } else {
        TellResultsAgain(how);
    }
}

void LQuorvinDocument::TellResultsAgain(const LResultsPublish& how) {
    // A check the user asked for is told also when it changed nothing: the pane comes forward.
    if (m_services && (how.forward != LResultsForward::Stay || how.goToFirst))
        m_services->OnResultsChanged(this, how);
}

void LQuorvinDocument::RunCheck(LCheckKind kind, LXMLCatalog* catalog, const std::u16string& externalSchema,
                                const LResultsPublish& how) {
    // A newer check replaces the one running: its results would stand for the older text.
    StopCheck();
    LQuorvinView* view = GetActiveView();
    if (!view || (kind == LCheckKind::Validate && !m_services)) {
        TellResultsAgain(how);
        return;
    }
    LDocumentCheckInput input;
    input.kind = kind;
    input.viewKind = m_viewKind;
    input.documentType = m_documentType;
    input.contentFormat = m_contentFormat;
    input.checkPath = GetCheckPath();
    input.maxParserResults = GetMaxParserResults();
    input.associations = m_associations;
    if (m_services) {
        input.extensionIsJSONLD = IsJSONLDRecord(LookupFileExtension());
        input.jsonLDSchema = m_services->GetSettings().m_JSONSchemaForJSONLD;
    }
    input.externalSchema = externalSchema;
    const LDocumentCheckPlan plan = PlanDocumentCheck(input);
    if (plan.runner == LCheckRunner::None) {
        TellResultsAgain(how);
        return;
    }
    // The text's checks run on a worker over a copy of it. The large-file view's checks of its
    // file run as that view runs them; the grid's XML check takes the XPaths of its results from
    // the grid's own parse; a Schematron schema is checked with the application's validator of
    // the built-in schemas, which lives on this thread.
    const bool ofText = !plan.byView || m_viewKind == LViewKind::Text;
    if (m_services && ofText && !plan.fromFile && plan.runner != LCheckRunner::SchematronSchema) {
        StartCheck(plan, catalog, how);
        return;
    }
    // The large-file view checks on a worker with "Running" and Cancel: no wait cursor over it.
    std::optional<qv::WaitCursor> wait;
    if (m_viewKind != LViewKind::LargeFile)
        wait.emplace();
    if (plan.byView) {
        // A view without the check produces no results.
        std::unique_ptr<LValidateResults> results;
        if (plan.runner == LCheckRunner::XMLWellFormed) {
            if (auto* checks = view->Capability<LViewChecks>())
                results = checks->CheckWellFormed();
            PublishResults(std::move(results), how);
        } else if (plan.runner == LCheckRunner::JSONSyntax) {
            if (auto* largeFile = view->Capability<LViewLargeFile>())
                results = largeFile->CheckJSONFile();
            PublishResults(NoteJSONCheckOfFile(std::move(results)), how);
        } else {
            if (auto* validation = view->Capability<LViewValidation>())
                results =
                    validation->Validate(catalog, externalSchema.empty() ? nullptr : externalSchema.c_str());
            PublishResults(std::move(results), how);
        }
        return;
    }
    std::u16string text;
    view->GetText(text);
    LTextCheckTools tools;
    tools.loader = GetDocumentLoader();
    tools.entryHelperValidator = m_services ? m_services->GetEntryHelperValidator() : nullptr;
    PublishResults(RunTextCheck(plan, text, tools), how);
}

void LQuorvinDocument::StartCheck(const LDocumentCheckPlan& plan, LXMLCatalog* catalog,
                                  const LResultsPublish& how) {
    auto check = std::make_shared<CheckInHand>();
    check->document = this;
    check->how = how;
    // A plain copy of the bytes here; the conversion and the check run on the worker.
    std::shared_ptr<const std::string> text = ShareTextUtf8();
    check->changeCounter = m_changeCounter;
    std::shared_ptr<LDocumentLoader> loader = m_services->SnapshotDocumentLoader(this, text);
    // The worker reads the catalog's files into a catalog of its own, as the File Explorer's do.
    const bool withCatalog = catalog != nullptr;
    const std::u16string userCatalog = catalog ? catalog->GetUserCatalogPath() : std::u16string();
    const std::u16string standardCatalog = catalog ? catalog->GetStandardCatalogPath() : std::u16string();
    auto results = std::make_shared<std::unique_ptr<LValidateResults>>();
    auto work = [plan, text, loader, withCatalog, userCatalog, standardCatalog,
                 results](const std::atomic<bool>& stop) {
        // Kept until the check's objects are gone, also when the exit comes first.
        LXercesPlatform::Scope xerces;
        if (!xerces.ok())
            return;
        WaitAtTestHold(stop);
        if (stop.load())
            return;
        std::unique_ptr<LXMLCatalog> ownCatalog;
        if (withCatalog) {
            ownCatalog = std::make_unique<LXMLCatalog>();
            ownCatalog->SetUserCatalogPath(userCatalog);
            ownCatalog->SetStandardCatalogPath(standardCatalog);
            ownCatalog->Load();
        }
        LDocumentCheckPlan run = plan;
        run.item.m_stop = &stop;
        LTextCheckTools tools;
        tools.catalog = ownCatalog.get();
        tools.loader = loader.get();
        *results = RunTextCheck(run, qv::Utf8ToUtf16(*text), tools);
    };
    auto done = [weak = std::weak_ptr<CheckInHand>(check), results] {
        if (std::shared_ptr<CheckInHand> current = weak.lock())
            current->document->CheckEnded(current, std::move(*results));
    };
    m_checkInHand = check;
    m_services->ShowCheckStatus(this, CheckRunningStatus(plan.runner, GetDisplayName()));
    // Without workers the check has ended (and published) when this returns.
    check->job = m_services->RunInBackground(u"Document check", std::move(work), std::move(done));
}

void LQuorvinDocument::CheckEnded(const std::shared_ptr<CheckInHand>& check,
                                  std::unique_ptr<LValidateResults> results) {
    if (m_checkInHand != check)
        return;
    m_checkInHand.reset();
    if (m_services)
        m_services->ShowCheckStatus(this, {});
    LResultsPublish how = check->how;
    if (m_changeCounter != check->changeCounter) {
        // Typed meanwhile: the caret stays where the user types, and results the user looks at
        // say which text they are of.
        how.goToFirst = false;
        if (results &&
            (how.forward == LResultsForward::Always || results->GetCount() > 0 || !results->Passed()))
            results = NoteCheckOfEarlierText(std::move(results));
    }
    PublishResults(std::move(results), how);
}

void LQuorvinDocument::StopCheck() {
    if (!m_checkInHand)
        return;
    if (m_checkInHand->job)
        m_checkInHand->job->RequestStop();
    m_checkInHand.reset();
    if (m_services)
        m_services->ShowCheckStatus(this, {});
}

std::shared_ptr<const std::string> LQuorvinDocument::ShareTextUtf8() {
    auto bytes = std::make_shared<std::string>();
    if (!GetTextUtf8(*bytes)) {
        std::u16string text;
        GetText(text);
        *bytes = qv::Utf16ToUtf8(text);
    }
    return bytes;
}

void LQuorvinDocument::GoToFirstResult() {
    bool openedElsewhere = false;
    GoToResult(0, openedElsewhere);
}

bool LQuorvinDocument::GoToResult(std::int32_t index, bool& openedElsewhere) {
    openedElsewhere = false;
    if (index < 0 || !m_results || static_cast<std::uint32_t>(index) >= m_results->GetCount())
        return false;
    const LValidateResultRef ref = m_results->GetResult(static_cast<std::uint32_t>(index));
    if (!ref)
        return false;
    const LValidateResult& record = *ref;
    const LGoToResultPlan plan = PlanGoToResult(record, m_path, m_viewKind);
    if (plan.m_openElsewhere) {
        if (!m_services)
            return false;
        LValidateResults single;
        single.Add(record.Clone());
        openedElsewhere =
            m_services->OpenDocumentWithResults(plan.m_file, single, LViewKind::Text) != nullptr;
        return false;
    }
    LQuorvinView* view = GetActiveView();
    for (LGoToStep step : plan.m_steps)
        if (view && PlaceResult(*view, step, plan, record))
            return true;
    return false;
}

void LQuorvinDocument::SetAssociations(const LFileAssociation& association) {
    // Only the flag reaches the lexer: a path typed in the Quick Associations pane does not
    // colour a large text again at every key.
    const bool lexerFollows = association.m_isJSONSchema != m_associations.m_isJSONSchema;
    m_associations = association;
    if (association.m_isJSONSchema) {
        FollowJSONSchemaDraft();
    } else {
        m_jsonWords.clear();
        m_jsonNames.clear();
        m_jsonWordsDraft = 0;
    }
    if (m_viewKind == LViewKind::Text && lexerFollows)
        m_textView.SetupLexer(m_contentFormat, true, true);
    if (m_services)
        m_services->OnAssociationsChanged(this);
}

// The keywords of the draft the schema names (its start is enough to find "$schema"), in place
// of those of the draft it named before.
void LQuorvinDocument::FollowJSONSchemaDraft() const {
    std::u16string start;
    const_cast<LQuorvinDocument*>(this)->GetTextStart(start, 65536);
    const int draft = JSONSchemaDraftOfText(start);
    if (draft == m_jsonWordsDraft)
        return;
    if (m_jsonWordsDraft)
        for (const auto& word : JSONSchemaWordsOfDraft(m_jsonWordsDraft))
            if (!m_jsonNames.count(word))
                m_jsonWords.erase(word);
    for (const auto& word : JSONSchemaWordsOfDraft(draft))
        m_jsonWords.insert(word);
    m_jsonWordsDraft = draft;
}

const std::set<std::u16string>& LQuorvinDocument::GetJSONWords() const {
    if (m_associations.m_isJSONSchema)
        FollowJSONSchemaDraft();
    return m_jsonWords;
}

std::u16string LQuorvinDocument::GetJSONSchemaPath() const {
    if (!m_services)
        return m_associations.m_jsonSchemaPath;
    return JSONSchemaPathFor(m_associations, IsJSONLDRecord(LookupFileExtension()),
                             m_services->GetSettings().m_JSONSchemaForJSONLD);
}

std::u16string LQuorvinDocument::GetAssignedSchemaPath() {
    if (m_contentFormat == LContentFormat::XML) {
        std::u16string text;
        GetText(text);
        const std::u16string path = GetCheckPath();
        LStringInputSource source(std::move(text));
        source.setSystemId(path.c_str());
        LXMLInfo info;
        // What the scan found up to a failure still counts: the root's attributes come first.
        ScanXMLInfo(&source, path, info, nullptr, true);
        const std::u16string location =
            NamedSchemaLocation(info.m_schemaLocationValues, info.m_noNamespaceSchemaLocationValues);
        if (!location.empty())
            return AssignedSchemaPath(location, m_path);
    }
    return AssignedSchemaPath(GetJSONSchemaPath(), m_path);
}

bool LQuorvinDocument::Save(bool saveAs) {
    LQuorvinView* view = GetActiveView();
    // The large-file view holds a window of the file's lines, not its text: its edits are saved
    // by the view itself, and writing its (empty) text would destroy the file.
    if (!view || m_viewKind == LViewKind::LargeFile)
        return false;
    // What is being typed in place goes in: the save writes it.
    view->CommitPendingEdit();
    std::u16string text;
    view->GetText(text);
    if (m_viewKind == LViewKind::Grid && !ConfirmGridText(*view, text))
        return false;

    std::u16string path = m_path;
    if (path.empty() || saveAs) {
        std::u16string folder;
        const std::u16string name = SplitPath(m_path.empty() ? GetDisplayName() : m_path, folder);
        std::u16string extension = FileExtension(name);
        if (m_path.empty()) {
            while (!extension.empty() && extension.front() == u'.')
                extension.erase(0, 1);
            if (extension.empty())
                extension = u"xml";
        }
        // A new document is offered its source's folder when it was made from one, else the
        // folder the File Explorer lists, not the process's own.
        const std::u16string listed = !m_saveFolder.empty() ? m_saveFolder
                                      : m_services          ? m_services->GetSettings().m_ExplorerLastFolder
                                                            : u"";
        path = m_path.empty() ? CombinePath(listed, name) : m_path;
        if (!ShowSaveFileDialog(
                path, u"Save document as ...",
                {u"XML Files (*.xml)", u"JSON Files (*.json)", u"Text Files (*.txt)", u"All Files (*.*)"},
                {u"*.xml", u"*.json", u"*.txt", u"*.*"}, extension, true))
            return false;
    }

    // Another program's change since the document read or last wrote the file is not written
    // over unasked.
    LFileStamp disk;
    const bool outsideChange =
        path == m_path && LFileStamp::Take(path, disk) && !disk.SameContent(m_fileStamp);
    if (outsideChange && !qv::GetUiHooks().AskYesNo(OutsideChangeSaveQuestion(path), u"", false))
        return false;
    // The writer would replace a read-only file like any other: the user says whether it may.
    if (IsReadOnlyFile(path) && !qv::GetUiHooks().AskYesNo(ReadOnlySaveQuestion(path), u"", false))
        return false;

    LDocumentTextFormat written;
    std::u16string error;
    const bool json = m_contentFormat == LContentFormat::JSON;
    LFileStamp stamp;
    // A failed save that put the file's old content back leaves what the document read: its own
    // write is no change of another program's.
    const auto failed = [&] {
        if (!outsideChange && path == m_path && stamp != LFileStamp())
            m_fileStamp = stamp;
        qv::GetUiHooks().ShowMessage(WriteErrorMessage(path, error), u"", qv::MessageKind::Error);
        return false;
    };
    bool ok;
    {
        qv::WaitCursor wait;
        ok = WriteDocumentFile(path, text, json, m_format, written, error, &stamp);
    }
    if (!ok) {
        // A character the document's encoding cannot hold would leave it unsavable for good
        // (nothing else changes its encoding): UTF-8 is offered instead.
        const std::optional<LDocumentTextFormat> utf8 = Utf8SaveFormatInstead(text, json, m_format);
        if (!utf8)
            return failed();
        if (!qv::GetUiHooks().AskYesNo(SaveInUtf8Question(WriteErrorMessage(path, error)), u"", false))
            return false;
        {
            qv::WaitCursor wait;
            ok = WriteDocumentFile(path, text, json, *utf8, written, error, &stamp);
        }
        if (!ok)
            return failed();
    }
    m_format = written;
    m_textNotOnDisk = false;
    m_unmodifiedText = LTextFingerprint(text);
    // The stored row is from the last close; the document's associations are newer.
    SetPath(path, true);
    // The file as this save left it, not as the path names it now.
    if (stamp != LFileStamp())
        m_fileStamp = stamp;
    view->SetSavePoint();
    // The save point notification clears the flag; without one (the text was already at its
    // save point) it is cleared here.
    if (LQuorvinEditorParentWnd* editor = Editor())
        editor->MarkDocumentUnmodified(this);
    else
        m_modified = false;
    if (m_services)
        m_services->OnDocumentSaved(this);
    return true;
}

void LQuorvinDocument::Reload() {
    if (m_path.empty() || !m_services)
        return;
    if (m_modified && !qv::GetUiHooks().AskYesNo(u"The document is modified. On reloading the current "
                                                 u"changes will be lost.\n\nDo you want to reload?",
                                                 u"", false))
        return;
    if (!GetActiveView())
        return;
    if (m_viewKind == LViewKind::LargeFile) {
        // The view reads the file again itself (asking about edits not saved).
        GetActiveView()->SetText({}, true, true, false);
        m_services->OnDocumentFileChanged(this);
        return;
    }
    LDocumentReadResult read;
    {
        qv::WaitCursor wait;
        const LAppSettingsData& settings = m_services->GetSettings();
        read = ReadDocumentFile(m_path, settings.m_NoDetectionDefaultEncoding, LargeFileLimit(settings));
    }
    if (read.m_status != LDocumentReadStatus::Ok) {
        qv::GetUiHooks().ShowMessage(ReloadErrorMessage(m_path, read.m_errorText), u"",
                                     qv::MessageKind::Error);
        return;
    }
    m_fileStamp = read.m_stamp;
    m_format = read.m_format;
    m_textNotOnDisk = false;
    m_unmodifiedText = LTextFingerprint(read.m_text);
    if (!SetText(read.m_text, true, true)) {
        SetViewKind(LViewKind::Text, true, &read.m_text, LContentFormat::Other);
        // The results lead into the text view now.
        m_services->OnResultsChanged(this, {});
    }
    if (LQuorvinEditorParentWnd* editor = Editor())
        editor->MarkDocumentUnmodified(this);
    m_services->OnDocumentFileChanged(this);
}

void LQuorvinDocument::SetModifiedFlag(bool modified) {
    if (modified == m_modified)
        return;
    m_modified = modified;
    if (m_services)
        m_services->OnDocumentEdited(this);
}

void LQuorvinDocument::OnTextChanged() {
    ++m_changeCounter;
    if (m_services)
        m_services->OnDocumentEdited(this);
}

void LQuorvinDocument::OnSavePointReached() {
    if (m_textNotOnDisk)
        return;
    if (LQuorvinEditorParentWnd* editor = Editor())
        editor->MarkDocumentUnmodified(this);
}

void LQuorvinDocument::OnSavePointLeft() {
    if (LQuorvinEditorParentWnd* editor = Editor())
        editor->MarkDocumentModified(this);
}

void LQuorvinDocument::OnViewFocused() {
    if (LQuorvinEditorParentWnd* editor = Editor())
        editor->ActivateDocument(this, false);
}

void LQuorvinDocument::OnCloseRequested() {
    if (m_services)
        m_services->CloseDocument(this);
}

void LQuorvinDocument::ShowPositionStatus(const std::u16string& text) {
    // Only the text view reports here: once another view shows, the hidden text view's late
    // caret events must not bring its line and column back.
    if (m_viewKind != LViewKind::Text && m_viewKind != LViewKind::None)
        return;
    ShowViewPositionStatus(text);
}

void LQuorvinDocument::ShowPositionStatusOf(LViewKind kind, const std::u16string& text) {
    if (kind == m_viewKind)
        ShowViewPositionStatus(text);
}

void LQuorvinDocument::ShowViewPositionStatus(const std::u16string& text) {
    // A document behind another (the other tab group's, one still opening) does not speak for
    // the caret field; the active one is asked again when it comes to the front.
    LQuorvinEditorParentWnd* editor = Editor();
    if (m_services && (!editor || editor->GetActiveDocument() == this))
        m_services->ShowPositionStatus(text);
}

void LQuorvinDocument::ShowContextMenu(wxWindow* window, const wxPoint& point) {
    if (m_services)
        m_services->ShowEditorContextMenu(window, point);
}

std::u16string LQuorvinDocument::GetCheckPath() const {
    return m_path.empty() ? GetDisplayName() : m_path;
}

LDocumentLoader* LQuorvinDocument::GetDocumentLoader() {
    return m_services ? m_services->GetDocumentLoader() : nullptr;
}

std::int32_t LQuorvinDocument::GetMaxParserResults() const {
    return m_services ? m_services->GetSettings().m_MaxCountParserResults : 100;
}

bool LQuorvinDocument::LookupSchemaEntryHelpers(LXMLCaretContext& context) {
    if (!m_services || context.m_openStartTags.empty())
        return false;
    return LookupSchemaFacts(GetEntryHelperSource(), context);
}

const LJSONNode* LQuorvinDocument::GetJSONSchemaTree() {
    if (m_contentFormat != LContentFormat::JSON)
        return nullptr;
    const std::u16string path = AssignedSchemaPath(GetJSONSchemaPath(), m_path);
    // The file is looked at again at most once a second: the scans ask on every idle slice.
    const std::uint32_t now = SteadyMilliseconds();
    if (path == m_jsonSchemaTreePath && now - m_jsonSchemaTreeChecked < 1000)
        return m_jsonSchemaTree.get();
    m_jsonSchemaTreeChecked = now;
    LFileStamp stamp;
    if (!path.empty() && !LFileStamp::Take(path, stamp))
        stamp = LFileStamp();
    if (path == m_jsonSchemaTreePath && stamp == m_jsonSchemaTreeStamp)
        return m_jsonSchemaTree.get();
    // The contexts hold nodes of the old tree: they start over with the new one.
    m_textView.OnJSONSchemaTreeChanged();
    m_jsonSchemaTree.reset();
    m_jsonSchemaTreePath = path;
    m_jsonSchemaTreeStamp = stamp;
    if (path.empty())
        return nullptr;
    LDocumentReadResult read = ReadDocumentFile(path, 1252, 0);
    if (read.m_status != LDocumentReadStatus::Ok)
        return nullptr;
    bool ok = false;
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(read.m_text, false, ok);
    if (tree && ok) {
        tree->SetPath(path.c_str());
        m_jsonSchemaTree = std::move(tree);
    }
    return m_jsonSchemaTree.get();
}

const LRDFClassCatalog* LQuorvinDocument::GetClassCatalog() {
    return m_services ? m_services->GetClassCatalog() : nullptr;
}

bool LQuorvinDocument::ShowStatusMessage(const std::u16string& text) {
    return m_services && m_services->SetStatusMessage(text);
}

std::uint64_t LQuorvinDocument::GetStatusMessageSerial() const {
    return m_services ? m_services->GetStatusMessageSerial() : 0;
}

bool LQuorvinDocument::IsJSONPointerInStatus() const {
    return m_services && m_services->IsJSONPointerInStatus();
}

struct LQuorvinDocument::EntryHelperLoad {
    LQuorvinDocument* document;
};

void LQuorvinDocument::ClearEntryHelpers() {
    m_entryHelperLoad.reset();
    m_entryHelperSchema.Clear();
}

void LQuorvinDocument::ReloadEntryHelpers() {
    if (m_contentFormat == LContentFormat::JSON) {
        ClearEntryHelpers();
        // The schema tree is read again on its next use; the contexts drop what they found in it.
        m_jsonSchemaTreePath.clear();
        m_jsonSchemaTreeStamp = LFileStamp();
        m_textView.ClearJSONSchemaCandidates();
        return;
    }
    if (m_contentFormat != LContentFormat::XML) {
        ClearEntryHelpers();
        return;
    }
    // What the root start tag names, read from what the user sees: the large-file view shows
    // the file, the JSON Schema view no XML.
    LXMLInfo info;
    const std::u16string path = GetCheckPath();
    if (m_viewKind == LViewKind::LargeFile) {
        ScanXMLInfo(nullptr, m_path, info, nullptr, true);
    } else if (m_viewKind != LViewKind::JSONSchema) {
        std::u16string text;
        if (LQuorvinView* view = GetActiveView())
            view->GetText(text);
        else
            m_textView.GetText(text);
        LStringInputSource source(std::move(text));
        source.setSystemId(path.c_str());
        // What the scan found up to a failure still counts: the root's attributes come first.
        ScanXMLInfo(&source, path, info, nullptr, true);
    }
    m_entryHelperLoad.reset();
    const std::u16string schemaPath = m_entryHelperSchema.Prepare(info, m_documentType, m_path);
    // Facts found with the old schema go; the contexts look them up again.
    m_textView.GetCaretXMLContext().Reset();
    m_textView.GetDwellXMLContext().Reset();
    // The built-in schemas are compiled on first use.
    if (m_entryHelperSchema.UsesBuiltInSchemas() && m_services)
        m_services->GetEntryHelperValidator();
    if (schemaPath.empty())
        return;
    if (!m_services) {
        m_entryHelperSchema.Adopt(LEntryHelperSchema::Compile(schemaPath, nullptr));
        return;
    }
    // The schema may be remote or large: it is compiled on a worker with a parser and grammar
    // pool of its own, which the document takes over once the worker is done.
    auto load = std::make_shared<EntryHelperLoad>(EntryHelperLoad{this});
    m_entryHelperLoad = load;
    // A worker still loading at exit keeps the library initialized until its grammar is gone
    // (members go in reverse order).
    struct Compiled {
        LXercesPlatform::Scope xerces;
        std::unique_ptr<LEntryHelperGrammar> grammar;
    };
    auto compiled = std::make_shared<Compiled>();
    std::shared_ptr<LDocumentLoader> loader = m_services->SnapshotDocumentLoader();
    auto work = [schemaPath, compiled, loader](const std::atomic<bool>& stop) {
        if (!stop.load() && compiled->xerces.ok())
            compiled->grammar = LEntryHelperSchema::Compile(schemaPath, loader);
    };
    auto done = [weak = std::weak_ptr<EntryHelperLoad>(load), compiled] {
        if (std::shared_ptr<EntryHelperLoad> current = weak.lock())
            current->document->AdoptEntryHelpers(std::move(compiled->grammar));
    };
    m_services->RunInBackground(u"Entry helpers schema", std::move(work), std::move(done));
}

void LQuorvinDocument::AdoptEntryHelpers(std::unique_ptr<LEntryHelperGrammar> grammar) {
    m_entryHelperLoad.reset();
    m_entryHelperSchema.Adopt(std::move(grammar));
    m_textView.GetCaretXMLContext().Reset();
    m_textView.GetDwellXMLContext().Reset();
}

LSchemaSource LQuorvinDocument::GetEntryHelperSource() {
    // The built-in schemas are compiled only for the documents that use them.
    LXercesValidator* builtIn = m_entryHelperSchema.UsesBuiltInSchemas() && m_services
                                    ? m_services->GetEntryHelperValidator()
                                    : nullptr;
    return m_entryHelperSchema.GetSource(builtIn);
}

LPreviewPlan LQuorvinDocument::PlanPreview(bool askEngine) {
    if (!m_services || m_previewFile.path.empty())
        return {};
    LPreviewRequest request;
    request.file = m_previewFile;
    request.path = m_path;
    request.displayName = GetDisplayName();
    request.format = m_contentFormat;
    GetText(request.text);
    request.stylesheet = m_associations.m_stylesheetPath;
    request.schemaDocStylesheet = m_services->GetSettings().m_XS3PStylesheetPath;
    const bool hasEngine = askEngine && m_services->GetXSLEngine() != nullptr;
    return ::PlanPreview(hasEngine, m_services->GetDocumentLoader(), request);
}

bool LQuorvinDocument::TakePreviewOutcome(LPreviewOutcome outcome, std::u16string& error) {
    error = std::move(outcome.error);
    switch (outcome.kind) {
    case LPreviewOutcome::Kind::File:
        m_previewPage.reset();
        return true;
    case LPreviewOutcome::Kind::Page:
        m_previewPage = std::move(outcome.page);
        return true;
    case LPreviewOutcome::Kind::Failed:
        break;
    }
    m_previewPage.reset();
    return false;
}
