/*
 * Implements schema pickers that share one base: a path edit with a browse button, a multi-select
 * history list with a Remove button, and OK/Cancel. The list is the working copy of m_history:
 * ShowModal fills the list from m_history, and StoreList writes the list back. As a result,
 * m_history changes only where StoreList runs. Derived dialogs set the browse title and filters,
 * and can react when a schema is chosen. The create-XML dialog then loads the schema's grammar,
 * fills the namespace and root-element choices, and reads them back on OK.
 */
#include "editor/ui/QuorvinSchemaDialogs.h"

#include <filesystem>
#include <system_error>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "editor/core/XMLCommands.h"
#include "engine/xmlschema/LSchemaRootElements.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

wxString Wx(std::u16string_view text) {
    return wxString::FromUTF8(qv::Utf16ToUtf8(text));
}

std::u16string FromWx(const wxString& text) {
    return qv::Utf8ToUtf16(text.utf8_string());
}

// Always the first entry of the namespace choice, so index 0 means "no namespace" and is read back
// as an empty string.
constexpr char kNoNamespace[] = "<no namespace>";

} // namespace

LSchemaHistoryDialog::LSchemaHistoryDialog(wxWindow* parent, int dialogId, const wxString& caption,
                                           int pathId, int browseId, int listId, int removeId,
                                           const wxString& okText)
    : LCentredDialog(parent, dialogId, caption, wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    m_top = new wxBoxSizer(wxVERTICAL);
    m_top->Add(new wxStaticText(this, wxID_ANY, "Schema:"), 0, wxLEFT | wxRIGHT | wxTOP, 8);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    m_pathEdit = new wxTextCtrl(this, pathId);
    pathRow->Add(m_pathEdit, 1, wxEXPAND);
    auto* browse = new wxButton(this, browseId, "...", wxDefaultPosition, wxSize(40, -1));
    pathRow->Add(browse, 0, wxLEFT, 4);
    m_top->Add(pathRow, 0, wxEXPAND | wxALL, 8);
    m_top->Add(new wxStaticText(this, wxID_ANY, "Recently used schema files:"), 0, wxLEFT | wxRIGHT, 8);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListBox(this, listId, wxDefaultPosition, wxSize(520, 160), 0, nullptr,
                           wxLB_EXTENDED | wxLB_HSCROLL | wxLB_NEEDED_SB);
    listRow->Add(m_list, 1, wxEXPAND);
    m_remove = new wxButton(this, removeId, "Remove");
    listRow->Add(m_remove, 0, wxLEFT, 4);
    m_top->Add(listRow, 1, wxEXPAND | wxALL, 8);
    m_ok = new wxButton(this, wxID_OK, okText);
    m_ok->SetDefault();

    // m_schemaPath follows every keystroke, so the OK button's state always matches the edit.
    m_pathEdit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        m_schemaPath = FromWx(m_pathEdit->GetValue());
        UpdateButtons();
    });
    // Clearing the list selection when the edit gains focus stops a stale list selection from
    // disagreeing with the typed path.
    m_pathEdit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        m_list->DeselectAll();
        UpdateButtons();
    });
    // Leaving the edit counts as choosing a schema; the create-XML dialog loads it at that moment.
    m_pathEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnSchemaChosen();
    });
    browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        Browse();
        UpdateButtons();
    });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        wxArrayInt selected;
        m_list->GetSelections(selected);
        // Deleting from the end of the selection array keeps the remaining indices valid when they
        // are ascending. For example, with 1 and 3 selected, 3 is deleted first, and 1 still names
        // the same entry.
        for (std::size_t i = selected.size(); i-- > 0;)
            m_list->Delete(static_cast<unsigned>(selected[i]));
        UpdateButtons();
    });
    m_list->Bind(wxEVT_LISTBOX, &LSchemaHistoryDialog::OnListSelection, this);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnListDoubleClick(); });
}

// The extra sizer goes between the list and the OK/Cancel row. Every derived constructor shown
// calls this method last, after its own controls exist.
void LSchemaHistoryDialog::FinishLayout(wxSizer* extra) {
    if (extra)
        m_top->Add(extra, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(m_ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    m_top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(m_top);
}

void LSchemaHistoryDialog::SetSchemaPath(const std::u16string& path) {
    m_schemaPath = path;
    m_pathEdit->ChangeValue(Wx(path));
    UpdateButtons();
}

int LSchemaHistoryDialog::ShowModal() {
    // The list is rebuilt from m_history on every show, so the caller must set the history before
    // calling ShowModal.
    FillList();
    UpdateButtons();
    return wxDialog::ShowModal();
}

void LSchemaHistoryDialog::FillList() {
    m_list->Clear();
    for (const std::u16string& entry : m_history)
        m_list->Append(Wx(entry));
}

void LSchemaHistoryDialog::StoreList() {
    // Until this runs, removals made in the list do not reach m_history.
    m_history.clear();
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        m_history.push_back(FromWx(m_list->GetString(i)));
}

void LSchemaHistoryDialog::UpdateButtons() {
    // OK needs a non-empty path, and Remove needs at least one selected entry.
    m_ok->Enable(!m_schemaPath.empty());
    wxArrayInt selected;
    m_remove->Enable(m_list->GetSelections(selected) > 0);
}

void LSchemaHistoryDialog::OnListSelection(wxCommandEvent&) {
    wxArrayInt selected;
    // Only a single selection becomes the path. A multiple selection, made for removal, leaves the
    // path as it was.
    if (m_list->GetSelections(selected) == 1) {
        SetSchemaPath(FromWx(m_list->GetString(static_cast<unsigned>(selected[0]))));
        OnSchemaChosen();
    }
    UpdateButtons();
}

void LSchemaHistoryDialog::OnListDoubleClick() {
    wxArrayInt selected;
    if (m_list->GetSelections(selected) != 1)
        return;
    // The path is not read from the list here; m_schemaPath is whatever earlier events set.
    StoreList();
    EndModal(wxID_OK);
}

void LSchemaHistoryDialog::BrowseFor(const std::u16string& title, std::vector<std::u16string> names,
                                     std::vector<std::u16string> patterns) {
    qv::FileDialogRequest request;
    request.title = title;
    request.filterNames = std::move(names);
    request.filterPatterns = std::move(patterns);
    request.fileMustExist = true;
    std::u16string path;
    // A cancelled dialog or an empty answer changes nothing.
    if (!qv::GetUiHooks().ShowOpenFileDialog(request, path) || path.empty())
        return;
    // Storing first keeps removals already made in the list; otherwise FillList would bring back
    // the old entries from m_history.
    StoreList();
    AddToSchemaHistory(path, m_history);
    FillList();
    SetSchemaPath(path);
    OnSchemaChosen();
}

// ---- validate against a schema ---------------------------------------------------------------

QuorvinValidateSelectSchemaDlg::QuorvinValidateSelectSchemaDlg(wxWindow* parent)
    : LSchemaHistoryDialog(parent, 6007, "Validate against W3C (XSD) or RelaxNG schema", 6005, 6004, 6006,
                           1005, "Validate") {
    // This handler does not Skip, so it replaces the default OK handling: it writes the history
    // back, then closes.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            StoreList();
            EndModal(wxID_OK);
        },
        wxID_OK);
    // The history is stored as soon as entries are removed.
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        // Bound after the base class's Remove handler, so it runs first. Skip passes the event on
        // to the handler that deletes the entries. CallAfter then delays the store until those
        // deletions are done.
        event.Skip();
        CallAfter([this] { StoreList(); });
    });
    FinishLayout(nullptr);
}

void QuorvinValidateSelectSchemaDlg::Browse() {
    BrowseFor(u"Please select W3C (XSD) or RelaxNG schema",
              {u"Supported Schema file (*.xsd; *.rng)", u"W3C Schema (*.xsd)", u"RelaxNG Schema (*.rng)",
               u"All files (*.*)"},
              {u"*.xsd;*.dtd;*.rng", u"*.xsd", u"*.rng", u"*"});
}

// ---- create XML from a schema ----------------------------------------------------------------

QuorvinCreateXMLFromSchemaDlg::QuorvinCreateXMLFromSchemaDlg(wxWindow* parent, LDocumentLoader* loader)
    : LSchemaHistoryDialog(parent, 6012, "Create XML from Schema", 6008, 6009, 6011, 6010, "Create XML"),
      m_schema(std::make_unique<LSchemaRootElements>(loader)) {
    // Two columns, labels and controls; the second column takes the extra width.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Target namespace:"), 0, wxALIGN_CENTER_VERTICAL);
    m_targetNamespaceEdit =
        new wxTextCtrl(this, 1009, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    grid->Add(m_targetNamespaceEdit, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Namespace:"), 0, wxALIGN_CENTER_VERTICAL);
    m_namespaces = new wxChoice(this, 1010);
    grid->Add(m_namespaces, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Root element:"), 0, wxALIGN_CENTER_VERTICAL);
    m_roots = new wxChoice(this, 1006);
    grid->Add(m_roots, 1, wxEXPAND);
    m_namespaces->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        const int selection = m_namespaces->GetSelection();
        // Both index 0 ("<no namespace>") and no selection (-1) filter the root elements by the
        // empty namespace.
        FillRootElements(selection <= 0 ? std::u16string() : FromWx(m_namespaces->GetString(selection)));
    });
    Bind(wxEVT_BUTTON, &QuorvinCreateXMLFromSchemaDlg::OnOk, this, wxID_OK);
    FinishLayout(grid);
}

QuorvinCreateXMLFromSchemaDlg::~QuorvinCreateXMLFromSchemaDlg() = default;

std::u16string QuorvinCreateXMLFromSchemaDlg::GetTargetNamespace() const {
    return m_schema->GetTargetNamespace();
}

void QuorvinCreateXMLFromSchemaDlg::Browse() {
    BrowseFor(u"Please select W3C schema", {u"W3C Schema (*.xsd)", u"All files (*.*)"}, {u"*.xsd", u"*"});
}

void QuorvinCreateXMLFromSchemaDlg::OnSchemaChosen() {
    LoadSchema(m_schemaPath);
}

// Routed through OnOk rather than the base behaviour, so the chosen root element and namespace are
// captured before the dialog closes.
void QuorvinCreateXMLFromSchemaDlg::OnListDoubleClick() {
    wxArrayInt selected;
    if (m_list->GetSelections(selected) != 1)
        return;
    wxCommandEvent ok(wxEVT_BUTTON, wxID_OK);
    OnOk(ok);
}

void QuorvinCreateXMLFromSchemaDlg::LoadSchema(const std::u16string& path) {
    std::error_code error;
    // The error_code overload of exists does not throw on a bad path. A missing file returns
    // before anything is reset, so the previous schema's controls stay as they were.
    if (path.empty() || !std::filesystem::exists(qv::PathToNative(path), error))
        return;
    qv::WaitCursor wait;
    // The controls are reset before loading, so a failed load leaves the placeholder text, no root
    // elements, and only "<no namespace>".
    m_targetNamespaceEdit->ChangeValue("no namespace set");
    m_roots->Clear();
    m_namespaces->Clear();
    m_namespaces->Append(kNoNamespace);
    m_namespaces->SetSelection(0);
    if (!m_schema->Load(path))
        return;
    m_targetNamespaceEdit->ChangeValue(Wx(m_schema->GetTargetNamespace()));
    // Without a grammar, the target namespace is still shown, but no namespaces or root elements
    // are offered.
    if (!m_schema->HasGrammar())
        return;
    for (const std::u16string& ns : m_schema->GetNamespaces())
        m_namespaces->Append(Wx(ns));
    const std::u16string& target = m_schema->GetTargetNamespace();
    if (!target.empty()) {
        // The case-sensitive search selects the target namespace when it is listed; otherwise the
        // selection stays on "<no namespace>".
        const int index = m_namespaces->FindString(Wx(target), true);
        if (index != wxNOT_FOUND)
            m_namespaces->SetSelection(index);
    }
    FillRootElements(target);
}

void QuorvinCreateXMLFromSchemaDlg::FillRootElements(const std::u16string& ns) {
    m_roots->Clear();
    m_rootNamespaces.clear();
    if (m_schema->HasGrammar())
        for (LSchemaRootElement& root : m_schema->RootElementsWithNamespaces(ns)) {
            m_roots->Append(Wx(root.name));
            // m_rootNamespaces stays index-aligned with the root choice's entries; OnOk relies on
            // this.
            m_rootNamespaces.push_back(std::move(root.ns));
        }
    // An empty list disables the choice; otherwise the first root element is preselected.
    m_roots->Enable(m_roots->GetCount() > 0);
    if (m_roots->GetCount() > 0)
        m_roots->SetSelection(0);
}

void QuorvinCreateXMLFromSchemaDlg::OnOk(wxCommandEvent&) {
    StoreList();
    const int root = m_roots->GetSelection();
    m_rootElement = root == wxNOT_FOUND ? std::u16string() : FromWx(m_roots->GetString(root));
    // The bounds check gives an empty namespace if a root index has no matching entry in
    // m_rootNamespaces.
    m_rootNamespace = root == wxNOT_FOUND || static_cast<std::size_t>(root) >= m_rootNamespaces.size()
                          ? std::u16string()
                          : m_rootNamespaces[static_cast<std::size_t>(root)];
    const int ns = m_namespaces->GetSelection();
    // Index 0 is the "<no namespace>" entry, so, like no selection, it yields an empty namespace.
    m_namespace = ns <= 0 ? std::u16string() : FromWx(m_namespaces->GetString(ns));
    EndModal(wxID_OK);
}
