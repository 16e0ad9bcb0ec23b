/*
 * The editor area: two tab groups, the right one hidden until the area is split, and the open
 * documents it owns in m_documents in the order they were opened. OpenDocument reads the file (or
 * takes a given text), builds the document and its windows, chooses the first view and, when a
 * view became active, adds the document's views parent to the left group as a tab. Activation goes
 * both ways: a group's page change asks the application services to activate that tab's document,
 * and ActivateDocument sets m_active and tells the services once. Every method taking a document
 * pointer first checks it against m_documents, so a pointer to a closed document is refused
 * without being read. The LDocumentInterface methods find the matching open document and forward
 * to it.
 */
#include "editor/ui/LQuorvinEditorParentWnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/settings.h>

#include "editor/core/LDocumentFile.h"
#include "editor/ui/LEditorAppServices.h"
#include "editor/ui/LQuorvinDocument.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/results/LValidateResults.h"
#include "engine/settings/LAppSettingsData.h"
#include "engine/settings/LEditorFont.h"
#include "engine/settings/LFileExtensionList.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// Converts through UTF-8, which wxString::FromUTF8 reads back.
wxString ToWxText(std::u16string_view text) {
    return wxString::FromUTF8(qv::U8(text));
}

// The display toggles belong to the text view.
LViewTextEditing* ActiveTextEditing(LQuorvinDocument* document) {
    // Null for a null document, a document without an active view, or a view lacking text editing,
    // so each toggle below then does nothing.
    return document ? document->GetActiveCapability<LViewTextEditing>() : nullptr;
}

} // namespace

LEditorWndTabCtrl::LEditorWndTabCtrl(LQuorvinEditorParentWnd* editor, wxWindow* parent, int id)
    : wxAuiNotebook(parent, id, wxDefaultPosition, wxDefaultSize,
                    wxAUI_NB_BOTTOM | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS |
                        wxAUI_NB_WINDOWLIST_BUTTON),
      m_editor(editor) {}

LQuorvinEditorParentWnd::LQuorvinEditorParentWnd(wxWindow* parent, int id, LEditorAppServices* services)
    : wxWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN),
      m_services(services) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // Both groups take the editor area as parent and as their editor; the right one stays hidden
    // until ToggleSplit shows it.
    m_left = new LEditorWndTabCtrl(this, this, kLeftTabGroupId);
    m_right = new LEditorWndTabCtrl(this, this, kRightTabGroupId);
    m_right->Hide();
    Bind(wxEVT_SIZE, &LQuorvinEditorParentWnd::OnSize, this);
    m_left->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LQuorvinEditorParentWnd::OnPageChanged, this);
    m_right->Bind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LQuorvinEditorParentWnd::OnPageChanged, this);
    LayOut();
    // The node images from the program folder (PNG, read by the handler the start-up
    // registered); a missing one leaves its place blank.
    wxLogNull quiet;
    // For example the first image is read from the program folder's "editor/node-element.png"; the
    // images are added in the order element, attribute, error, so that is their index in m_images.
    const std::string folder = qv::Utf16ToUtf8(qv::ProgramFolder()) + "editor/node-";
    for (const char* name : {"element", "attribute", "error"}) {
        wxImage image;
        // Either failure puts a 16 by 16 cleared image in the slot, so the indices of the later
        // images do not shift.
        if (!image.LoadFile(folder + name + ".png", wxBITMAP_TYPE_PNG) || !image.IsOk())
            image = wxImage(16, 16, true);
        m_images.Add(wxBitmap(image));
    }
}

LQuorvinEditorParentWnd::~LQuorvinEditorParentWnd() {
    // Documents go first, in the order they were opened, while their windows still exist; the
    // groups' selection changes on the way tell nobody.
    m_left->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LQuorvinEditorParentWnd::OnPageChanged, this);
    m_right->Unbind(wxEVT_AUINOTEBOOK_PAGE_CHANGED, &LQuorvinEditorParentWnd::OnPageChanged, this);
    // Cleared first so GetActiveDocument cannot hand out a document being destroyed.
    m_active = nullptr;
    for (auto& document : m_documents) {
        LEditorWndTabCtrl* group = nullptr;
        const int index = FindDocumentTab(document.get(), &group);
        // RemovePage takes the tab away without destroying the page's window; the document
        // destroys its own windows.
        if (index >= 0)
            group->RemovePage(static_cast<size_t>(index));
    }
    // Each document leaves the vector before it is destroyed, front first, so during its
    // destructor IsOpen already returns false for it.
    while (!m_documents.empty()) {
        std::unique_ptr<LQuorvinDocument> document = std::move(m_documents.front());
        m_documents.erase(m_documents.begin());
        document.reset();
    }
}

void LQuorvinEditorParentWnd::LayOut() {
    const wxSize size = GetClientSize();
    const LTabGroupLayout layout = LayOutTabGroups({0, 0, size.x, size.y}, m_split);
    m_left->SetSize(layout.m_left.x, layout.m_left.y, layout.m_left.width, layout.m_left.height);
    m_right->SetSize(layout.m_right.x, layout.m_right.y, layout.m_right.width, layout.m_right.height);
}

void LQuorvinEditorParentWnd::OnSize(wxSizeEvent& event) {
    LayOut();
    // Lets the default size handling run as well.
    event.Skip();
}

void LQuorvinEditorParentWnd::OnPageChanged(wxAuiNotebookEvent& event) {
    // Skipped first so the notebook's own handling runs on every path out of this handler.
    event.Skip();
    auto* group = dynamic_cast<wxAuiNotebook*>(event.GetEventObject());
    // A selection of -1 means no page is selected.
    if (!group || event.GetSelection() < 0)
        return;
    LQuorvinDocument* document =
        FindDocumentByWindow(group->GetPage(static_cast<size_t>(event.GetSelection())));
    if (document && m_services)
        m_services->ActivateDocumentFromTab(document);
}

// Only compares pointers and never reads the document, which lets a stale pointer be tested.
bool LQuorvinEditorParentWnd::IsOpen(const LQuorvinDocument* document) const {
    return document && std::any_of(m_documents.begin(), m_documents.end(),
                                   [document](const auto& d) { return d.get() == document; });
}

LQuorvinDocument* LQuorvinEditorParentWnd::OpenDocument(const std::u16string& path,
                                                        const std::u16string& title,
                                                        const std::u16string* text,
                                                        LContentFormat templateFormat,
                                                        const LValidateResults* results, LViewKind viewKind) {
    if (!m_services)
        return nullptr;
    const LAppSettingsData& settings = m_services->GetSettings();
    LDocumentReadResult read;
    bool readFile = false;
    bool tooLarge = false;
    // The file is read only when no text is given and there is a path. The limit is the setting in
    // millions of bytes: 5 gives 5,000,000; a setting of 0 or less passes 0.
    if (!text && !path.empty()) {
        const std::uint64_t limit =
            settings.m_LargeFileViewSize > 0
                ? static_cast<std::uint64_t>(settings.m_LargeFileViewSize) * 1'000'000u
                : 0;
        {
            qv::WaitCursor wait;
            read = ReadDocumentFile(path, settings.m_NoDetectionDefaultEncoding, limit);
        }
        // A file too large to read opens in the large-file view, when the program has one.
        if (read.m_status == LDocumentReadStatus::TooLarge &&
            m_services->GetViewFactory(LViewKind::LargeFile)) {
            tooLarge = true;
        } else if (read.m_status != LDocumentReadStatus::Ok) {
            qv::GetUiHooks().ShowMessage(LoadErrorMessage(path, read.m_errorText), u"",
                                         qv::MessageKind::Error);
            return nullptr;
        }
        // A too-large file is not taken as read, so its format and stamp are not applied below.
        readFile = !tooLarge;
    }

    // Owned locally until its windows exist; when CreateWindows fails the document is freed here
    // and was never added to m_documents.
    auto owned = std::make_unique<LQuorvinDocument>(m_services);
    LQuorvinDocument* document = owned.get();
    if (readFile)
        document->SetTextFormat(read.m_format);
    // A new document is always built in the left group, sized to that group's client area.
    const wxRect rect(wxPoint(0, 0), m_left->GetClientSize());
    if (!document->CreateWindows(this, m_left, rect))
        return nullptr;
    m_documents.push_back(std::move(owned));

    if (!path.empty()) {
        document->SetPath(path);
        if (readFile)
            document->SetFileStamp(read.m_stamp);
    } else {
        // Without a path the document gets the given title, or the next untitled title from
        // m_untitledCounter.
        document->SetTitle(title.empty() ? NextUntitledTitle(m_untitledCounter) : title);
    }

    const LFileExtensionRecord* record = document->LookupFileExtension();
    LOpenViewInput input;
    // The view chosen from the requested kind, the file's signature, its size, its name, its
    // extension record and the JSON grid setting.
    input.m_requestedKind = viewKind;
    input.m_signed = read.m_signed;
    input.m_tooLarge = tooLarge;
    input.m_displayName = document->GetDisplayName();
    input.m_record = record;
    input.m_onOpenJSONUseGrid = settings.m_OnOpenJSONUseGrid;
    const LViewKind kind = ChooseOpenViewKind(input);

    // The caller's text, else the file's text when non-empty, else null, so SetViewKind starts a
    // new document from the template of templateFormat.
    const std::u16string* initial = text;
    if (!text && readFile && !read.m_text.empty())
        initial = &read.m_text;
    document->SetViewKind(kind, false, initial, templateFormat);
    // Applied after the view is set: without a record the content format and type come from what
    // the active view detects.
    document->ApplyFileExtension(record);

    // Without an active view the document is still kept and returned, but it has no tab, so
    // FindDocumentTab returns -1 for it.
    if (document->GetActiveView()) {
        m_left->AddPage(document->GetViewsParent(), wxString(), false);
        document->GetActiveView()->ApplyFont(m_services->GetEditorFont());
    }
    UpdateTabTitle(document);
    // Stores a copy without stamping or publishing it; null results pass through as given.
    document->SetResults(results);
    return document;
}

bool LQuorvinEditorParentWnd::CloseDocument(LQuorvinDocument* document) {
    LEditorWndTabCtrl* group = nullptr;
    // -1 for a document not open here, so a stale pointer returns false.
    int index = FindDocumentTab(document, &group);
    if (index < 0)
        return false;
    if (m_services) {
        // Told before anything is torn down; the handlers may move or close the document
        // themselves.
        m_services->OnDocumentClosed(document);
        // Those told may have moved it, or closed it already.
        index = FindDocumentTab(document, &group);
        if (index < 0)
            return !IsOpen(document);
    }
    // Runs while the document's windows and tab still exist.
    document->PrepareClose();
    auto it = std::find_if(m_documents.begin(), m_documents.end(),
                           [document](const auto& d) { return d.get() == document; });
    // Leaves m_documents before the selection moves, so the change notification cannot find this
    // document as the tab's.
    std::unique_ptr<LQuorvinDocument> owned = std::move(*it);
    m_documents.erase(it);
    const int count = static_cast<int>(group->GetPageCount());
    // The selection moves off the tab being closed, to the next tab, else the previous: with three
    // tabs, closing selected index 2 selects index 1, whose document the notification then
    // activates.
    if (group->GetSelection() == index) {
        if (index + 1 < count)
            group->SetSelection(static_cast<size_t>(index + 1));
        else if (index > 0)
            group->SetSelection(static_cast<size_t>(index - 1));
    }
    // RemovePage, not DeletePage: the document's window holder destroys the views parent.
    group->RemovePage(static_cast<size_t>(index));
    const bool wasActive = m_active == document;
    if (wasActive)
        m_active = nullptr;
    // Destroyed only after its tab is gone and m_active no longer points to it.
    owned.reset();
    // The last document of its group went: no other took its place, so the panes hear of none.
    if (wasActive && m_services)
        m_services->OnActiveDocumentChanged();
    return true;
}

void LQuorvinEditorParentWnd::ToggleSplit() {
    // Flipped before LayOut so the groups are sized for the new state.
    m_split = !m_split;
    LayOut();
    m_right->Show(m_split);
    if (!m_split) {
        // Unsplitting moves every right-group tab to the left; a page that belongs to no document
        // ends the loop.
        while (m_right->GetPageCount() > 0) {
            LQuorvinDocument* document = FindDocumentByWindow(m_right->GetPage(0));
            if (!document)
                break;
            MoveDocumentToLeftPane(document);
        }
    }
}

void LQuorvinEditorParentWnd::ToggleWordWrap() {
    if (auto* text = ActiveTextEditing(GetActiveDocument()))
        text->ToggleWordWrap();
}

void LQuorvinEditorParentWnd::ToggleLineNumbers() {
    if (auto* text = ActiveTextEditing(GetActiveDocument()))
        text->ToggleLineNumbers();
}

void LQuorvinEditorParentWnd::ToggleIndentationGuides() {
    if (auto* text = ActiveTextEditing(GetActiveDocument()))
        text->ToggleIndentationGuides();
}

void LQuorvinEditorParentWnd::ToggleWhitespace() {
    if (auto* text = ActiveTextEditing(GetActiveDocument()))
        text->ToggleWhitespace();
}

void LQuorvinEditorParentWnd::ToggleLineEndings() {
    if (auto* text = ActiveTextEditing(GetActiveDocument()))
        text->ToggleLineEndings();
}

void LQuorvinEditorParentWnd::MoveDocument(LQuorvinDocument* document, LEditorWndTabCtrl* target) {
    // Only a document with an active view that has a window can move.
    if (!IsOpen(document) || !document->GetActiveView() || !document->GetActiveView()->GetViewWindow())
        return;
    LEditorWndTabCtrl* group = nullptr;
    const int index = FindDocumentTab(document, &group);
    // Nothing to do when the document has no tab or already sits in the target group.
    if (index < 0 || group == target)
        return;
    // RemovePage keeps the page's window: the views parent moves to the other group.
    wxWindow* window = document->GetViewsParent();
    group->RemovePage(static_cast<size_t>(index));
    // The window must belong to the target notebook before it is added there as a page.
    window->Reparent(target);
    // Added with empty text and selected; the title and tooltip are set again just after.
    target->AddPage(window, wxString(), true);
    UpdateTabTitle(document);
}

void LQuorvinEditorParentWnd::MoveDocumentToLeftPane(LQuorvinDocument* document) {
    MoveDocument(document, m_left);
}

void LQuorvinEditorParentWnd::MoveDocumentToRightPane(LQuorvinDocument* document) {
    // The right group takes documents only while the area is split.
    if (m_split)
        MoveDocument(document, m_right);
}

int LQuorvinEditorParentWnd::FindDocumentTab(LQuorvinDocument* document, LEditorWndTabCtrl** group) {
    if (group)
        *group = nullptr;
    // A closed document's pointer is refused before it is read: callers may still hold one.
    if (!IsOpen(document) || !document->GetActiveView() || !document->GetViewsParent())
        return -1;
    // The left group is searched first.
    for (LEditorWndTabCtrl* candidate : {m_left, m_right}) {
        const int index = candidate->GetPageIndex(document->GetViewsParent());
        if (index != wxNOT_FOUND) {
            if (group)
                *group = candidate;
            return index;
        }
    }
    return -1;
}

void LQuorvinEditorParentWnd::UpdateTabTitle(LQuorvinDocument* document) {
    LEditorWndTabCtrl* group = nullptr;
    const int index = FindDocumentTab(document, &group);
    if (index < 0)
        return;
    const auto page = static_cast<size_t>(index);
    // The modified mark comes from IsModified(false), which does not commit pending edits first.
    group->SetPageText(page, ToWxText(TabTitle(document->GetDisplayName(), document->IsModified(false))));
    group->SetPageToolTip(page, ToWxText(document->GetPath()));
}

LQuorvinDocument* LQuorvinEditorParentWnd::GetActiveDocument() {
    // Forgets an active pointer whose document has been closed since.
    if (m_active && !IsOpen(m_active))
        m_active = nullptr;
    return m_active;
}

void LQuorvinEditorParentWnd::ActivateDocument(LQuorvinDocument* document, bool setFocus) {
    if (!IsOpen(document))
        return;
    if (GetActiveDocument() != document) {
        // Set before the selection changes, so the notification's activation finds this document
        // already active.
        m_active = document;
        LEditorWndTabCtrl* group = nullptr;
        const int index = FindDocumentTab(document, &group);
        // The group's change notification asks the application to activate the tab's document,
        // which is this one already: that call tells nobody, so the change is told here, once.
        if (index >= 0 && group->GetSelection() != index)
            group->SetSelection(static_cast<size_t>(index));
        // Checked again because the selection change's handlers may have activated another
        // document.
        if (m_services && m_active == document)
            m_services->OnActiveDocumentChanged();
    }
    // Focus is given even when the document was already active.
    if (setFocus && document->GetActiveView())
        document->GetActiveView()->SetFocus();
}

LQuorvinDocument* LQuorvinEditorParentWnd::FindDocumentByPath(const std::u16string& path) {
    // SameDocumentPath decides what counts as the same path; the first match in opening order
    // wins.
    for (const auto& document : m_documents)
        if (SameDocumentPath(document->GetPath(), path))
            return document.get();
    return nullptr;
}

LQuorvinDocument* LQuorvinEditorParentWnd::FindDocument(const LDocumentInterface* document) const {
    for (const auto& open : m_documents)
        if (static_cast<const LDocumentInterface*>(open.get()) == document)
            return open.get();
    return nullptr;
}

LQuorvinDocument* LQuorvinEditorParentWnd::FindDocumentByWindow(const wxWindow* window) {
    // Climbs from the window through its parents, so a window inside a view still finds the
    // document that hosts it.
    for (; window; window = window->GetParent())
        for (const auto& document : m_documents)
            if (document->GetViewsParent() == window)
                return document.get();
    return nullptr;
}

void LQuorvinEditorParentWnd::MarkDocumentUnmodified(LQuorvinDocument* document) {
    // Only an editable active view lets the flag change; the tab's modified mark follows.
    if (!IsOpen(document) || !document->GetActiveView() || !document->GetActiveView()->IsEditable())
        return;
    document->SetModifiedFlag(false);
    UpdateTabTitle(document);
}

void LQuorvinEditorParentWnd::MarkDocumentModified(LQuorvinDocument* document) {
    if (!IsOpen(document) || !document->GetActiveView() || !document->GetActiveView()->IsEditable())
        return;
    document->SetModifiedFlag(true);
    UpdateTabTitle(document);
}

void LQuorvinEditorParentWnd::ApplyFontToAllDocuments(const LEditorFont& font) {
    for (const auto& document : m_documents)
        if (LQuorvinView* view = document->GetActiveView())
            view->ApplyFont(font);
}

void LQuorvinEditorParentWnd::ApplyGridCompactMode(bool compact) {
    // Only documents whose grid view has been made are changed.
    for (const auto& document : m_documents)
        if (LViewGridEditing* grid = document->GetGridView())
            grid->SetCompactMode(compact);
}

bool LQuorvinEditorParentWnd::SetActiveDocumentView(LViewKind viewKind, bool setFocus) {
    LQuorvinDocument* document = GetActiveDocument();
    if (!document)
        return false;
    qv::WaitCursor wait;
    // A null text makes the new view take the old view's text.
    return document->SetViewKind(viewKind, setFocus, nullptr, LContentFormat::Other);
}

void LQuorvinEditorParentWnd::OnMessageClicked(int /*row*/, std::intptr_t itemData, bool& allowDefault) {
    // Default handling stays allowed unless the result opened another file.
    allowDefault = true;
    LQuorvinDocument* document = GetActiveDocument();
    if (!document || !document->GetResults())
        return;
    bool openedElsewhere = false;
    document->GoToResult(static_cast<std::int32_t>(itemData), openedElsewhere);
    if (openedElsewhere)
        allowDefault = false;
}

void LQuorvinEditorParentWnd::OnMessageDoubleClicked(int /*row*/, std::intptr_t itemData) {
    LQuorvinDocument* document = GetActiveDocument();
    // Rows with negative item data name no result and are ignored here.
    if (!document || !document->GetResults() || itemData < 0)
        return;
    bool openedElsewhere = false;
    document->GoToResult(static_cast<std::int32_t>(itemData), openedElsewhere);
    // A row of another file opened that file, which took the keyboard as it came forward.
    if (openedElsewhere)
        return;
    // A single click leaves the keyboard in the list (its arrow keys walk the rows); a double
    // click or Enter means to work at the place.
    if (LQuorvinView* view = document->GetActiveView())
        view->SetFocus();
}

void LQuorvinEditorParentWnd::OnMessageSelected(const std::vector<std::int64_t>& selectedItemData,
                                                bool& allowDefault) {
    allowDefault = true;
    LQuorvinDocument* document = GetActiveDocument();
    // Only a single selected row moves to its result.
    if (!document || selectedItemData.size() != 1)
        return;
    bool openedElsewhere = false;
    document->GoToResult(static_cast<std::int32_t>(selectedItemData.front()), openedElsewhere);
    if (openedElsewhere)
        allowDefault = false;
}

void LQuorvinEditorParentWnd::OnMessageSelected(LReportCtrlValidatorWnd* window, bool& allowDefault) {
    std::vector<std::int64_t> selected;
    // Collects each selected row's item data; without a window or a list the vector stays empty
    // and nothing moves.
    if (LReportCtrl* list = window ? window->GetMessagesList() : nullptr)
        for (long item : list->GetSelectedItems())
            selected.push_back(static_cast<std::int64_t>(list->GetItemData(item)));
    OnMessageSelected(selected, allowDefault);
}

void LQuorvinEditorParentWnd::OnResultsCleared() {
    if (LQuorvinDocument* document = GetActiveDocument())
        document->ClearResults();
}

std::vector<LDocumentInterface*> LQuorvinEditorParentWnd::GetDocuments() {
    std::vector<LDocumentInterface*> documents;
    // In the order the documents were opened.
    for (const auto& document : m_documents)
        documents.push_back(document.get());
    return documents;
}

std::u16string LQuorvinEditorParentWnd::GetDisplayName(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    return open ? open->GetDisplayName() : std::u16string();
}

bool LQuorvinEditorParentWnd::GetModifiedFlag(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    return open && open->IsModified(false);
}

void LQuorvinEditorParentWnd::ShowDocument(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    if (!open)
        return;
    if (m_services)
        m_services->ShowEditorPage();
    ActivateDocument(open, true);
}

bool LQuorvinEditorParentWnd::FinishEditAndCheckModified(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    // IsModified(true) commits the views' pending edits before answering.
    return open && open->IsModified(true);
}

bool LQuorvinEditorParentWnd::Save(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    return open && open->Save(false);
}

void LQuorvinEditorParentWnd::ForgetPreview(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    // Nothing happens while no forget-preview callback is set.
    if (open && m_forgetPreview)
        m_forgetPreview(open);
}

bool LQuorvinEditorParentWnd::Close(LDocumentInterface* document) {
    LQuorvinDocument* open = FindDocument(document);
    return open && CloseDocument(open);
}
