/*
 * Builds three modal dialogs for XML digital signatures: a certificate picker that lists one
 * store's certificates and can import a file into that store, a dialog of signing options, and a
 * dialog that chooses the key for verifying. The signing and verifying dialogs keep their settings
 * in m_choices. ShowModal copies m_choices into the widgets through ToControls while m_filling is
 * set, and each later user change runs FromControls and then UpdateControls, which enables
 * controls and the action button through CanSign or CanVerify. ChooseCertificate is the path from
 * both dialogs' Select buttons to the picker, and a picked identity is looked up again in its
 * store before it is shown. In the signing dialog, the reference list mirrors m_choices.references
 * row for row, and ShownTransforms decides which vector the transform list edits.
 */
#include "app/ui/SignatureDialogs.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dataview.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/ui/WxText.h"
#include "engine/dsig/LCertificateStore.h"
#include "engine/dsig/Pkcs12.h"
#include "platform/AsciiText.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// Shown by ChooseCertificate when EnumCertificateStores returns no names; the picker is then not
// opened at all.
constexpr std::u16string_view kNoStoreMessage = u"Unable to access system store for certificates!";

// Rows indented under their radio button or check box in a group box, with room on the right
// and below so that buttons and the edits' frames keep clear of the box's border.
void AddIndented(wxSizer& group, wxSizer* rows) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The 20-pixel spacer is the indent. The rows sizer takes proportion 1, so it fills the rest
    // of the width.
    row->AddSpacer(20);
    row->Add(rows, 1, wxEXPAND);
    // Proportion 0 in the vertical group keeps the row at its natural height while wxEXPAND
    // stretches it across; the 8-pixel border applies only to the right and bottom sides.
    group.Add(row, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 8);
}

// Wraps a single control in its own horizontal sizer, so the control stretches to the indented
// width, and reuses the sizer overload for the spacing.
void AddIndented(wxSizer& group, wxWindow* control) {
    auto* rows = new wxBoxSizer(wxHORIZONTAL);
    rows->Add(control, 1, wxEXPAND);
    AddIndented(group, rows);
}

// The label has a fixed 260-pixel width and an ellipsized end, so a long issuer or subject name is
// cut with an ellipsis instead of widening the dialog. The text starts empty by default and is
// filled later through SetLabel.
wxStaticText* Label(wxWindow* parent, int id = wxID_ANY, const wxString& text = "") {
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxSize(260, -1), wxST_ELLIPSIZE_END);
}

// The shown certificate of an identity: found again in its store.
LCertificateHandle FindAgain(const LCertificateID& identity) {
    // An identity with no store name or with no positive key ID length returns null without
    // opening any store, so callers show blank labels for it.
    if (identity.m_Store.empty() || identity.m_IDLen <= 0)
        return nullptr;
    // Callers test the handle for truth, and a null result leaves their labels empty.
    return identity.GetCertificateContext();
}

// Ends an in-place edit without taking its text: the program sets the cell itself.
void CancelCellEditing(wxDataViewListCtrl* list) {
    // Every column is checked, but only a renderer with a live editor control is cancelled. When
    // no edit is open, the call does nothing.
    for (unsigned i = 0; i < list->GetColumnCount(); ++i)
        if (wxDataViewRenderer* renderer = list->GetColumn(i)->GetRenderer();
            renderer && renderer->GetEditorCtrl())
            renderer->CancelEditing();
}

// Joins the cells with one '|' between neighbours and none at the ends. For example, {"a", "b",
// "c"} gives "a|b|c", one cell gives that cell unchanged, and an empty vector gives an empty
// string.
std::u16string Row(const std::vector<std::u16string>& cells) {
    std::u16string row;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i)
            row += u'|';
        row += cells[i];
    }
    return row;
}

// The dialog's action button (OK, default) and Cancel, closing the dialog's layout.
wxButton* AddDefaultAndCancel(wxDialog* dialog, wxSizer* top, const wxString& label) {
    // The action button has wxID_OK, and SetDefault lets Enter press it. Realize arranges both
    // buttons in the platform's order. The button is returned so that the caller can bind its own
    // handler to it and enable or disable it.
    auto* buttons = new wxStdDialogButtonSizer;
    auto* ok = new wxButton(dialog, wxID_OK, label);
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    return ok;
}

} // namespace

// Returns false and leaves chosen untouched when there is no store or when the picker is
// cancelled.
bool ChooseCertificate(wxWindow* parent, LCertificateID& chosen) {
    std::vector<std::u16string> stores = EnumCertificateStores();
    if (stores.empty()) {
        // The caption is empty, and the message is an error.
        qv::GetUiHooks().ShowMessage(std::u16string(kNoStoreMessage), u"", qv::MessageKind::Error);
        return false;
    }
    LCertificateSelectDlg dialog(parent, std::move(stores), u"");
    // The picker's OK button is enabled only once a row sets a positive m_IDLen, so an OK result
    // carries a picked identity.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // The whole LCertificateID is copied, including the store name that PickRow set.
    chosen = dialog.m_identity;
    return true;
}

// "Select certificate"

LCertificateSelectDlg::LCertificateSelectDlg(wxWindow* parent, std::vector<std::u16string> storeNames,
                                             const std::u16string& initialDescription)
    : LCentredDialog(parent, 3001, "Select certificate", wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_storeNames(std::move(storeNames)) {
    // The layout runs top to bottom: the store row with Import, the certificate list, a group box
    // with the picked certificate's details, and then OK and Cancel.
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* storeRow = new wxBoxSizer(wxHORIZONTAL);
    storeRow->Add(new wxStaticText(this, wxID_ANY, "Store:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The combo is read-only and sorted, so its order can differ from m_storeNames. The code below
    // therefore reads names back from the combo and never indexes m_storeNames by the combo's
    // position.
    m_stores = new wxComboBox(this, sigdlg::kStoreCombo, "", wxDefaultPosition, wxDefaultSize, 0, nullptr,
                              wxCB_READONLY | wxCB_SORT);
    for (const std::u16string& name : m_storeNames)
        m_stores->Append(ToWx(name));
    storeRow->Add(m_stores, 1, wxEXPAND);
    // Whether Import is enabled is decided per store in ShowStore.
    m_import = new wxButton(this, sigdlg::kImport, "Import...");
    storeRow->Add(m_import, 0, wxLEFT, 6);
    top->Add(storeRow, 0, wxEXPAND | wxALL, 8);

    // With wxDV_SINGLE, at most one row is selected, so GetSelectedRow names the one picked row.
    m_list = new wxDataViewListCtrl(this, sigdlg::kCertificateList, wxDefaultPosition, wxSize(620, 180),
                                    wxDV_SINGLE | wxDV_ROW_LINES);
    // The columns are inert, so cells cannot be edited. GetRows reads these four columns by their
    // index, 0 to 3, in this order.
    m_list->AppendTextColumn("Issued to", wxDATAVIEW_CELL_INERT, 170);
    m_list->AppendTextColumn("Issued by", wxDATAVIEW_CELL_INERT, 150);
    m_list->AppendTextColumn("Expires", wxDATAVIEW_CELL_INERT, 170);
    m_list->AppendTextColumn("Friendly name", wxDATAVIEW_CELL_INERT, 120);
    top->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);

    // Controls inside a static box sizer are created as children of its static box, as the static
    // box sizer requires.
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Currently selected certificate");
    // Two columns, with a 4-pixel vertical gap and an 8-pixel horizontal gap. Column 1 grows, so
    // the value labels take the spare width.
    auto* grid = new wxFlexGridSizer(2, 4, 8);
    grid->AddGrowableCol(1, 1);
    grid->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "Issued by:"));
    m_issuedBy = Label(group->GetStaticBox(), sigdlg::kIssuedByLabel);
    grid->Add(m_issuedBy, 1, wxEXPAND);
    grid->Add(new wxStaticText(group->GetStaticBox(), wxID_ANY, "Issued for:"));
    m_issuedFor = Label(group->GetStaticBox(), sigdlg::kIssuedForLabel);
    grid->Add(m_issuedFor, 1, wxEXPAND);
    group->Add(grid, 0, wxEXPAND | wxALL, 4);
    // The description is fixed at 600 by 64 pixels and shows initialDescription until PickRow
    // replaces it with the picked certificate's details.
    m_description = new wxStaticText(group->GetStaticBox(), sigdlg::kDescriptionLabel,
                                     ToWx(initialDescription), wxDefaultPosition, wxSize(600, 64));
    group->Add(m_description, 0, wxEXPAND | wxALL, 4);
    top->Add(group, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxStdDialogButtonSizer;
    // Unlike the other dialogs, OK is not made the default here. UpdateControls at the end of the
    // constructor disables it until a row is picked.
    m_ok = new wxButton(this, wxID_OK, "OK");
    buttons->AddButton(m_ok);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    // SetSizerAndFit sizes the dialog to the sizers' minimum, with the list at 620 by 180 pixels.
    SetSizerAndFit(top);

    // The user's own store first: "my" of any case, else the current user's MY.
    int selection = -1;
    // The loops stop as soon as a selection is found. For example, with the sorted names {"CA",
    // "My", "Root"}, the first pass picks index 1. With no name matching either pass, index 0 is
    // picked. With an empty combo, nothing is picked and the list stays empty.
    for (unsigned i = 0; i < m_stores->GetCount() && selection < 0; ++i)
        if (qv::StartsWithAsciiNoCase(FromWx(m_stores->GetString(i)), u"my"))
            selection = static_cast<int>(i);
    for (unsigned i = 0; i < m_stores->GetCount() && selection < 0; ++i)
        if (qv::StartsWithAsciiNoCase(FromWx(m_stores->GetString(i)),
                                      std::u16string(kCurrentUserStorePrefix) + u"my"))
            selection = static_cast<int>(i);
    if (selection < 0 && m_stores->GetCount() > 0)
        selection = 0;
    // This must come before ShowStore, because ShowStore calls UpdateControls, which reads
    // m_IDLen; a length of 0 keeps OK disabled until a row is picked.
    m_identity.m_IDLen = 0;
    if (selection >= 0) {
        // The event handlers are bound only after this point, so the first store is loaded by this
        // direct call.
        m_stores->SetSelection(selection);
        ShowStore(FromWx(m_stores->GetString(static_cast<unsigned>(selection))));
    }
    // In a read-only combo, GetValue is the selected store's name, which ShowStore reopens each
    // time the selection changes.
    m_stores->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) { ShowStore(FromWx(m_stores->GetValue())); });
    // A deselection reports no row. The last picked identity and its labels then stay as they are.
    m_list->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) {
        const int row = m_list->GetSelectedRow();
        if (row != wxNOT_FOUND)
            PickRow(row);
    });
    m_import->Bind(wxEVT_BUTTON, &LCertificateSelectDlg::OnImport, this);
    // Sets OK's state for the case in which no store was selected and ShowStore never ran.
    UpdateControls();
}

// The list and m_shown are cleared together, so row i of the list always shows m_shown[i].
// m_shownStore is set even when opening fails, because ImportFile reopens the store by this name.
// m_identity is not reset here, so a certificate picked in another store stays chosen.
void LCertificateSelectDlg::ShowStore(const std::u16string& storeName) {
    m_list->DeleteAllItems();
    m_shown.clear();
    m_shownStore = storeName;
    // The store object lives only for this call. The certificate handles copied into m_shown
    // outlive it.
    if (std::unique_ptr<LCertificateStore> store = OpenCertificateStore(storeName)) {
        m_shown = store->Certificates();
        // Import is enabled only for a store that opened and is not read-only. A store that fails
        // to open shows an empty list and disables Import.
        m_import->Enable(!store->IsReadOnly());
    } else {
        m_import->Enable(false);
    }
    for (const LCertificateHandle& certificate : m_shown) {
        wxVector<wxVariant> cells;
        // The cell order matches the column headings: subject, issuer, expiry text and friendly
        // name.
        cells.push_back(wxVariant(ToWx(certificate->SubjectDisplayName())));
        cells.push_back(wxVariant(ToWx(certificate->IssuerDisplayName())));
        cells.push_back(wxVariant(ToWx(certificate->NotAfterText())));
        cells.push_back(wxVariant(ToWx(certificate->FriendlyName())));
        m_list->AppendItem(cells);
    }
    UpdateControls();
}

// Reads the list back from its cells, one string per row. For example, a row with the cells S, I,
// E and an empty friendly name gives "S|I|E|".
std::vector<std::u16string> LCertificateSelectDlg::GetRows() const {
    std::vector<std::u16string> rows;
    for (unsigned row = 0; row < static_cast<unsigned>(m_list->GetItemCount()); ++row) {
        std::vector<std::u16string> cells;
        for (unsigned column = 0; column < 4; ++column)
            cells.push_back(FromWx(m_list->GetTextValue(row, column)));
        rows.push_back(Row(cells));
    }
    return rows;
}

// A row outside m_shown, such as -1, is ignored. The selection is changed only when it differs, so
// calls from ImportFile also highlight the imported row.
void LCertificateSelectDlg::PickRow(int row) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_shown.size())
        return;
    if (m_list->GetSelectedRow() != row)
        m_list->SelectRow(static_cast<unsigned>(row));
    const LCertificate& certificate = *m_shown[static_cast<std::size_t>(row)];
    // Resetting first keeps any field of an earlier pick out of the new identity. The store name
    // is set so that FindAgain can reopen the certificate later.
    m_identity = LCertificateID();
    m_identity.SetKeyId(certificate);
    m_identity.m_Store = m_shownStore;
    m_issuedBy->SetLabel(ToWx(certificate.IssuerDisplayName()));
    m_issuedFor->SetLabel(ToWx(certificate.SubjectDisplayName()));
    // For example, this gives "Subject: …\nIssuer: …\nExpires: …", and a fourth line is added only
    // when the friendly name is not empty.
    std::u16string description = u"Subject: " + certificate.SubjectOneLine() + u"\nIssuer: " +
                                 certificate.IssuerOneLine() + u"\nExpires: " + certificate.NotAfterText();
    if (const std::u16string friendly = certificate.FriendlyName(); !friendly.empty())
        description += u"\nFriendly name: " + friendly;
    m_description->SetLabel(ToWx(description));
    // OK follows m_IDLen as SetKeyId left it.
    UpdateControls();
}

// The store is reopened by m_shownStore on every call, because no store object is held between
// calls. Each failure writes its text into message and returns false.
bool LCertificateSelectDlg::ImportFile(const std::u16string& path, const LSecretText& password,
                                       std::u16string& message) {
    std::unique_ptr<LCertificateStore> store = OpenCertificateStore(m_shownStore);
    if (!store || store->IsReadOnly()) {
        message = u"The store " + m_shownStore + u" cannot take certificates.";
        return false;
    }
    std::string bytes;
    std::u16string reason;
    // ReadSmallFile takes a UTF-8 path. Its failure reason is passed on unchanged.
    if (!ReadSmallFile(qv::Utf16ToUtf8(path), bytes, reason)) {
        message = reason;
        return false;
    }
    // A PKCS#12 file is opened first: a wrong password says so in OpenSSL's words.
    if (LooksLikePkcs12(bytes) && !ImportPfxFile(path, password, reason)) {
        message = std::u16string(kPfxKeyError) + reason;
        return false;
    }
    LCertificateHandle imported;
    // On success, imported holds the handle of the new certificate, which is matched by key ID
    // below.
    if (!store->Import(path, &password, imported, message))
        return false;
    // Reloading rebuilds m_shown, so the search runs over fresh handles. With a null handle, the
    // loop does not run and no row is picked. When several rows match, each is picked in turn and
    // the last one stays. The result is true even when no row matches.
    ShowStore(m_shownStore);
    for (std::size_t i = 0; imported && i < m_shown.size(); ++i)
        if (m_shown[i]->KeyId() == imported->KeyId())
            PickRow(static_cast<int>(i));
    return true;
}

// Runs the file dialog, asks for a password only for PKCS#12 data, and hands the file to
// ImportFile; any failure text is shown as an error.
void LCertificateSelectDlg::OnImport(wxCommandEvent&) {
    qv::FileDialogRequest request;
    request.title = u"Import certificate";
    // The filter names and patterns pair up by index: the first name goes with "*.pfx;*.p12", and
    // so on.
    request.filterNames = {u"PFX files (*.pfx, *.p12)", u"Certificates (*.pem, *.crt, *.cer)",
                           u"All Files (*.*)"};
    request.filterPatterns = {u"*.pfx;*.p12", u"*.pem;*.crt;*.cer", u"*.*"};
    request.fileMustExist = true;
    std::u16string path;
    // A cancelled dialog or an empty path ends the import with no message.
    if (!qv::GetUiHooks().ShowOpenFileDialog(request, path) || path.empty())
        return;
    std::string bytes;
    std::u16string message;
    LSecretText password;
    // The file is read here only to decide whether to ask for a password. When reading fails, no
    // password is asked for, and ImportFile reads the file again and reports the reason.
    if (ReadSmallFile(qv::Utf16ToUtf8(path), bytes, message) && LooksLikePkcs12(bytes)) {
        std::u16string typed;
        // Cancelling the password prompt ends the import silently.
        if (!qv::GetUiHooks().AskPassword(u"Password of " + path + u":", u"Import certificate", typed))
            return;
        password = LSecretText(typed);
        // The plain copy is wiped once LSecretText holds the password. Files that are not PKCS#12
        // pass an empty LSecretText.
        WipeText(typed);
    }
    if (!ImportFile(path, password, message))
        qv::GetUiHooks().ShowMessage(message, u"", qv::MessageKind::Error);
}

void LCertificateSelectDlg::UpdateControls() {
    // OK is enabled only while the identity has a positive key ID length.
    m_ok->Enable(m_identity.m_IDLen > 0);
}

// "Sign XML with Digital Signature"

LDSIGSignDlg::LDSIGSignDlg(wxWindow* parent)
    : LCentredDialog(parent, 3000, ToWx(kSignDialogTitle), wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    // The dialog is laid out in two columns. The left column holds the key and the signed content,
    // and the right column holds placement, canonicalization, KeyInfo and output.
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* right = new wxBoxSizer(wxVERTICAL);

    // The key.
    auto* key = new wxStaticBoxSizer(wxVERTICAL, this, "Key");
    // Controls are created as children of each group's static box. box is reassigned for every
    // group below.
    wxWindow* box = key->GetStaticBox();
    // wxRB_GROUP starts a radio group, so this button and m_useFile form one group. The next
    // wxRB_GROUP, on m_signWhole, begins another.
    m_useCertificate = new wxRadioButton(box, sigdlg::kUseCertificate, "Use certificate", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
    key->Add(m_useCertificate, 0, wxALL, 3);
    // Three columns: label, value and button. On rows that have no button, AddSpacer fills the
    // third cell so that the next row starts in column 0.
    auto* certificate = new wxFlexGridSizer(3, 6, 8);
    certificate->AddGrowableCol(1, 1);
    certificate->Add(new wxStaticText(box, wxID_ANY, "Issued by:"));
    m_issuedBy = Label(box, sigdlg::kSignIssuedBy);
    certificate->Add(m_issuedBy, 1, wxEXPAND);
    m_selectCertificate = new wxButton(box, sigdlg::kSelectCertificate, "Select...");
    certificate->Add(m_selectCertificate);
    certificate->Add(new wxStaticText(box, wxID_ANY, "Issued for:"));
    m_issuedFor = Label(box, sigdlg::kSignIssuedFor);
    certificate->Add(m_issuedFor, 1, wxEXPAND);
    certificate->AddSpacer(1);
    AddIndented(*key, certificate);
    m_useFile = new wxRadioButton(box, sigdlg::kUseFile, "Use file or password");
    key->Add(m_useFile, 0, wxALL, 3);
    auto* file = new wxFlexGridSizer(3, 6, 8);
    file->AddGrowableCol(1, 1);
    file->Add(new wxStaticText(box, wxID_ANY, "Key type:"), 0, wxALIGN_CENTER_VERTICAL);
    // The choice's index is stored in m_choices.keyType, and ToControls clamps it to 0..2. Key
    // type 2 disables the file path and the browse button in UpdateControls.
    m_keyType = new wxChoice(box, sigdlg::kKeyType);
    for (const std::u16string& name : SignKeyTypeNames())
        m_keyType->Append(ToWx(name));
    file->Add(m_keyType, 1, wxEXPAND);
    file->AddSpacer(1);
    file->Add(new wxStaticText(box, wxID_ANY, "Hash method:"), 0, wxALIGN_CENTER_VERTICAL);
    m_hash = new wxChoice(box, sigdlg::kHash);
    for (const std::u16string& name : SignHashNames())
        m_hash->Append(ToWx(name));
    file->Add(m_hash, 1, wxEXPAND);
    file->AddSpacer(1);
    file->Add(new wxStaticText(box, wxID_ANY, "File:"), 0, wxALIGN_CENTER_VERTICAL);
    m_pfxFile = new wxTextCtrl(box, sigdlg::kPfxFile);
    m_pfxFile->SetHint("Set path to PFX key file");
    m_pfxFile->SetMinSize(wxSize(320, -1));
    file->Add(m_pfxFile, 1, wxEXPAND);
    m_pfxBrowse = new wxButton(box, sigdlg::kPfxBrowse, "...", wxDefaultPosition, wxSize(36, -1));
    file->Add(m_pfxBrowse);
    file->Add(new wxStaticText(box, wxID_ANY, "Password:"), 0, wxALIGN_CENTER_VERTICAL);
    // The masked text is copied into m_choices.password by FromControls on every keystroke.
    m_password = new wxTextCtrl(box, sigdlg::kPassword, "", wxDefaultPosition, wxDefaultSize, wxTE_PASSWORD);
    file->Add(m_password, 1, wxEXPAND);
    file->AddSpacer(1);
    AddIndented(*key, file);
    left->Add(key, 0, wxEXPAND | wxALL, 4);

    // What is signed.
    auto* what = new wxStaticBoxSizer(wxVERTICAL, this, "Signed content");
    box = what->GetStaticBox();
    m_signWhole = new wxRadioButton(box, sigdlg::kSignWhole, "Sign complete XML document", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    what->Add(m_signWhole, 0, wxALL, 3);
    // This button has no wxRB_GROUP, so it shares a group with m_signWhole, and exactly one of the
    // two is on.
    m_signByIds = new wxRadioButton(box, sigdlg::kSignByIds, "Sign elements with the following IDs");
    what->Add(m_signByIds, 0, wxALL, 3);
    auto* referenceRow = new wxBoxSizer(wxHORIZONTAL);
    m_references = new wxDataViewListCtrl(box, sigdlg::kReferenceList, wxDefaultPosition, wxSize(300, 90),
                                          wxDV_SINGLE | wxDV_ROW_LINES);
    // Only the ID column is editable. OnReferenceEditStart also vetoes any edit that starts in the
    // location column.
    m_references->AppendTextColumn("ID", wxDATAVIEW_CELL_EDITABLE, 100);
    m_references->AppendTextColumn("Location", wxDATAVIEW_CELL_INERT, 190);
    referenceRow->Add(m_references, 1, wxEXPAND);
    auto* referenceButtons = new wxBoxSizer(wxVERTICAL);
    m_addReference = new wxButton(box, sigdlg::kAddReference, "Add");
    m_removeReference = new wxButton(box, sigdlg::kRemoveReference, "Remove");
    referenceButtons->Add(m_addReference, 0, wxBOTTOM, 4);
    referenceButtons->Add(m_removeReference);
    referenceRow->Add(referenceButtons, 0, wxLEFT, 4);
    what->Add(referenceRow, 1, wxEXPAND | wxALL, 3);
    what->Add(new wxStaticText(box, 1041, "Transformations:"), 0, wxLEFT | wxTOP, 3);
    auto* transformRow = new wxBoxSizer(wxHORIZONTAL);
    m_transforms = new wxDataViewListCtrl(box, sigdlg::kTransformList, wxDefaultPosition, wxSize(300, 80),
                                          wxDV_SINGLE | wxDV_ROW_LINES);
    wxArrayString kinds;
    // Only the first seven names of TransformKindNames are offered in the Type editor.
    // OnTransformChanged maps a picked name back to its index by searching the whole list.
    for (std::size_t i = 0; i < 7; ++i)
        kinds.Add(ToWx(TransformKindNames()[i]));
    // A choice renderer on model column 0, with width 170 and the "string" variant type, so the
    // cell holds the kind's name as text.
    m_transforms->AppendColumn(
        new wxDataViewColumn("Type", new wxDataViewChoiceRenderer(kinds, wxDATAVIEW_CELL_EDITABLE), 0, 170),
        "string");
    m_transforms->AppendTextColumn("Value", wxDATAVIEW_CELL_EDITABLE, 120);
    transformRow->Add(m_transforms, 1, wxEXPAND);
    auto* transformButtons = new wxBoxSizer(wxVERTICAL);
    m_addTransform = new wxButton(box, sigdlg::kAddTransform, "Add");
    m_removeTransform = new wxButton(box, sigdlg::kRemoveTransform, "Remove");
    transformButtons->Add(m_addTransform, 0, wxBOTTOM, 4);
    transformButtons->Add(m_removeTransform);
    transformRow->Add(transformButtons, 0, wxLEFT, 4);
    what->Add(transformRow, 1, wxEXPAND | wxALL, 3);
    left->Add(what, 1, wxEXPAND | wxALL, 4);

    // Placement and canonicalization.
    auto* placement = new wxStaticBoxSizer(wxVERTICAL, this, "Signature");
    box = placement->GetStaticBox();
    m_enveloped = new wxRadioButton(box, sigdlg::kPlacementEnveloped, "Enveloped", wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP);
    m_enveloping = new wxRadioButton(box, sigdlg::kPlacementEnveloping, "Enveloping");
    placement->Add(m_enveloped, 0, wxALL, 3);
    placement->Add(m_enveloping, 0, wxALL, 3);
    // Its state enables or disables m_elementId in UpdateControls.
    m_createAtElement =
        new wxCheckBox(box, sigdlg::kCreateAtElement, "Instead of root, create at element with Id:");
    placement->Add(m_createAtElement, 0, wxALL, 3);
    m_elementId = new wxTextCtrl(box, sigdlg::kElementId);
    AddIndented(*placement, m_elementId);
    right->Add(placement, 0, wxEXPAND | wxALL, 4);

    auto* canonical = new wxStaticBoxSizer(wxVERTICAL, this, "Canonicalization");
    box = canonical->GetStaticBox();
    const char* canonicalNames[4] = {"Canonical XML", "Canonical XML with comments",
                                     "Canonical XML Exclusive", "Canonical XML Exclusive with comments"};
    for (int i = 0; i < 4; ++i) {
        // The IDs are consecutive from kCanonicalFirst, and index i is the value stored as
        // m_choices.canonicalization. Only the first button carries wxRB_GROUP, so all four are
        // one group.
        m_canonical[i] = new wxRadioButton(box, sigdlg::kCanonicalFirst + i, canonicalNames[i],
                                           wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        canonical->Add(m_canonical[i], 0, wxALL, 3);
    }
    right->Add(canonical, 0, wxEXPAND | wxALL, 4);

    auto* keyInfo = new wxStaticBoxSizer(wxVERTICAL, this, "KeyInfo");
    box = keyInfo->GetStaticBox();
    m_addKeyInfo = new wxCheckBox(box, sigdlg::kAddKeyInfo, "Add KeyInfo with public key");
    m_addX509 = new wxCheckBox(box, sigdlg::kAddX509, "Add X.509 Data element");
    m_addKeyName = new wxCheckBox(box, sigdlg::kAddKeyName, "Add KeyName element");
    m_keyName = new wxTextCtrl(box, sigdlg::kKeyName);
    keyInfo->Add(m_addKeyInfo, 0, wxALL, 3);
    keyInfo->Add(m_addX509, 0, wxLEFT | wxALL, 3);
    keyInfo->Add(m_addKeyName, 0, wxLEFT | wxALL, 3);
    AddIndented(*keyInfo, m_keyName);
    right->Add(keyInfo, 0, wxEXPAND | wxALL, 4);

    auto* output = new wxStaticBoxSizer(wxVERTICAL, this, "Signed files");
    box = output->GetStaticBox();
    m_outputAsk =
        new wxRadioButton(box, sigdlg::kOutputAsk, "Ask for signed file destination separately for each file",
                          wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    // automaticOutputOnly disables the Ask button, and ShowModal then forces this one on.
    m_outputAutomatic = new wxRadioButton(box, sigdlg::kOutputAutomatic, "Save signed files automatically");
    output->Add(m_outputAsk, 0, wxALL, 3);
    output->Add(m_outputAutomatic, 0, wxALL, 3);
    auto* postfixRow = new wxBoxSizer(wxHORIZONTAL);
    postfixRow->Add(new wxStaticText(box, wxID_ANY, "Append to filename:"), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_postfix = new wxTextCtrl(box, sigdlg::kPostfix);
    postfixRow->Add(m_postfix, 1, wxEXPAND);
    AddIndented(*output, postfixRow);
    right->Add(output, 0, wxEXPAND | wxALL, 4);

    columns->Add(left, 1, wxEXPAND | wxALL, 4);
    columns->Add(right, 0, wxEXPAND | wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(columns, 1, wxEXPAND);
    // Sign is the default button, so Enter runs OnSign, which closes the dialog only when CanSign
    // passes.
    m_sign = AddDefaultAndCancel(this, top, "Sign");
    SetSizerAndFit(top);

    // Copies every control into m_choices and then updates enabling. Writes made by ToControls,
    // SetReferenceId and SetTransform set m_filling, so they do not run this.
    auto refresh = [this](wxCommandEvent&) {
        if (m_filling)
            return;
        FromControls();
        UpdateControls();
    };
    // m_signWhole and m_signByIds are left out here, because their own handlers below also switch
    // the transform list.
    for (wxWindow* control : std::initializer_list<wxWindow*>{m_useCertificate, m_useFile, m_enveloped,
                                                              m_enveloping, m_outputAsk, m_outputAutomatic})
        control->Bind(wxEVT_RADIOBUTTON, refresh);
    for (wxRadioButton* control : m_canonical)
        control->Bind(wxEVT_RADIOBUTTON, refresh);
    for (wxCheckBox* control : {m_addKeyInfo, m_addX509, m_addKeyName, m_createAtElement})
        control->Bind(wxEVT_CHECKBOX, refresh);
    m_keyType->Bind(wxEVT_CHOICE, refresh);
    m_hash->Bind(wxEVT_CHOICE, refresh);
    // wxEVT_TEXT fires for each keystroke, so m_choices follows the text fields as they are typed.
    // ChangeValue sends no such event.
    for (wxTextCtrl* control : {m_password, m_pfxFile, m_postfix, m_keyName, m_elementId})
        control->Bind(wxEVT_TEXT, refresh);
    // Switching to the whole document drops the reference selection and shows documentTransforms,
    // which ShownTransforms also returns in this mode.
    m_signWhole->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        FromControls();
        m_currentReference = -1;
        m_references->UnselectAll();
        ShowTransforms(&m_choices.documentTransforms);
        UpdateControls();
    });
    // Switching to signing by IDs makes the first reference current, if there is one.
    // SelectCurrentReference loads its transforms, or it clears the list and sets -1 when there
    // are no references, and then calls UpdateControls.
    m_signByIds->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        FromControls();
        if (m_references->GetItemCount() > 0)
            m_references->SelectRow(0);
        SelectCurrentReference();
    });
    m_selectCertificate->Bind(wxEVT_BUTTON, &LDSIGSignDlg::OnSelectCertificate, this);
    m_pfxBrowse->Bind(wxEVT_BUTTON, &LDSIGSignDlg::OnBrowsePfx, this);
    m_addReference->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddReference(u""); });
    m_removeReference->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelectedReference(); });
    m_addTransform->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddTransform(); });
    m_removeTransform->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelectedTransform(); });
    m_references->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &LDSIGSignDlg::OnReferenceSelected, this);
    // Vetoing here keeps column 1 from being edited in place. ID edits end in OnReferenceChanged.
    m_references->Bind(wxEVT_DATAVIEW_ITEM_START_EDITING, &LDSIGSignDlg::OnReferenceEditStart, this);
    m_references->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &LDSIGSignDlg::OnReferenceChanged, this);
    m_transforms->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &LDSIGSignDlg::OnTransformChanged, this);
    // OnSign does not skip the event, so this binding takes the place of the dialog's own OK
    // handling. The dialog closes only through the EndModal in OnSign.
    m_sign->Bind(wxEVT_BUTTON, &LDSIGSignDlg::OnSign, this);
}

// The caller fills m_choices before calling this. Everything below loads the widgets before the
// dialog is shown, and ToControls runs before FillReferenceList, so the reference rows come from
// m_choices as it stands.
int LDSIGSignDlg::ShowModal() {
    // An empty postfix becomes kDefaultPostfix. automaticOutputOnly forces outputMode to 1, and
    // UpdateControls then disables the Ask button.
    if (m_choices.postfix.empty())
        m_choices.postfix = kDefaultPostfix;
    if (m_choices.automaticOutputOnly)
        m_choices.outputMode = 1;
    ToControls();
    // The certificate is looked up even when the key comes from a file. A certificate that is not
    // found leaves both labels blank.
    LCertificateHandle certificate = FindAgain(m_choices.certificate);
    ShowCertificate(certificate.get());
    FillReferenceList();
    // IsShown is still false here, so a reference added before showing opens no cell editor.
    m_currentReference = -1;
    if (m_choices.signMode == 0) {
        ShowTransforms(&m_choices.documentTransforms);
    } else {
        if (m_references->GetItemCount() > 0)
            m_references->SelectRow(0);
        SelectCurrentReference();
    }
    UpdateControls();
    return wxDialog::ShowModal();
}

// m_filling is set for the whole copy. ChangeValue sends no text event, while SetValue on a radio
// button or check box may, and the guard blocks any such event from reaching the refresh handlers.
// The password field is not written here; it keeps its text. References and transforms are filled
// separately.
void LDSIGSignDlg::ToControls() {
    m_filling = true;
    const LDSIGSignChoices& c = m_choices;
    (c.keySource == 1 ? m_useFile : m_useCertificate)->SetValue(true);
    // Out-of-range values are clamped: keyType 5 becomes 2, hash -1 becomes 0, and
    // canonicalization 7 becomes 3.
    m_keyType->SetSelection(std::clamp(c.keyType, 0, 2));
    m_hash->SetSelection(std::clamp(c.hash, 0, 3));
    m_pfxFile->ChangeValue(ToWx(c.pfxFile));
    (c.signMode == 1 ? m_signByIds : m_signWhole)->SetValue(true);
    (c.placement == 1 ? m_enveloping : m_enveloped)->SetValue(true);
    m_createAtElement->SetValue(c.createAtElement);
    m_elementId->ChangeValue(ToWx(c.elementId));
    m_canonical[std::clamp(c.canonicalization, 0, 3)]->SetValue(true);
    m_addKeyInfo->SetValue(c.addKeyInfo);
    m_addX509->SetValue(c.addX509Data);
    m_addKeyName->SetValue(c.addKeyName);
    m_keyName->ChangeValue(ToWx(c.keyName));
    (c.outputMode == 1 ? m_outputAutomatic : m_outputAsk)->SetValue(true);
    m_postfix->ChangeValue(ToWx(c.postfix));
    m_filling = false;
}

// References and transforms are not read here, because the edit handlers keep them in m_choices as
// they change.
void LDSIGSignDlg::FromControls() {
    LDSIGSignChoices& c = m_choices;
    c.keySource = m_useFile->GetValue() ? 1 : 0;
    // wxNOT_FOUND, which is -1, becomes 0, so a choice with nothing selected stores the first
    // entry.
    c.keyType = std::max(0, m_keyType->GetSelection());
    c.hash = std::max(0, m_hash->GetSelection());
    c.pfxFile = FromWx(m_pfxFile->GetValue());
    // The typed password is copied into an LSecretText, and the plain copy is wiped straight
    // after.
    std::u16string typed = FromWx(m_password->GetValue());
    c.password = LSecretText(typed);
    WipeText(typed);
    c.signMode = m_signByIds->GetValue() ? 1 : 0;
    c.placement = m_enveloping->GetValue() ? 1 : 0;
    c.createAtElement = m_createAtElement->GetValue();
    c.elementId = FromWx(m_elementId->GetValue());
    // Only a button that is on writes its index, so canonicalization keeps its old value if none
    // of the four is on.
    for (int i = 0; i < 4; ++i)
        if (m_canonical[i]->GetValue())
            c.canonicalization = i;
    c.addKeyInfo = m_addKeyInfo->GetValue();
    c.addX509Data = m_addX509->GetValue();
    c.addKeyName = m_addKeyName->GetValue();
    c.keyName = FromWx(m_keyName->GetValue());
    c.outputMode = m_outputAutomatic->GetValue() ? 1 : 0;
    c.postfix = FromWx(m_postfix->GetValue());
}

// Enabling is derived from m_choices, so FromControls must run first for changes to be seen.
void LDSIGSignDlg::UpdateControls() {
    const LDSIGSignChoices& c = m_choices;
    const bool fromFile = c.keySource == 1;
    // In editor mode, both output buttons are disabled and the postfix stays editable. Otherwise
    // the postfix follows outputMode 1.
    m_postfix->Enable(c.outputMode == 1 || m_editorMode);
    m_outputAsk->Enable(!c.automaticOutputOnly && !m_editorMode);
    m_outputAutomatic->Enable(!m_editorMode);
    // The X.509 and KeyName boxes depend on addKeyInfo. The name field needs both addKeyInfo and
    // addKeyName.
    m_addX509->Enable(c.addKeyInfo);
    m_addKeyName->Enable(c.addKeyInfo);
    m_keyName->Enable(c.addKeyInfo && c.addKeyName);
    m_keyType->Enable(fromFile);
    // Every key type has its hash; RSA and DSA keys come from a PFX file, opened with the password.
    m_hash->Enable(fromFile);
    // Key type 2 disables the file path and browse button but leaves the password field enabled.
    m_pfxFile->Enable(fromFile && c.keyType != 2);
    m_pfxBrowse->Enable(fromFile && c.keyType != 2);
    m_password->Enable(fromFile);
    m_selectCertificate->Enable(!fromFile);
    // CanSign alone decides the Sign button. OnSign checks it again after a final FromControls.
    m_sign->Enable(CanSign(c));
    const bool byIds = c.signMode == 1;
    m_addReference->Enable(byIds);
    m_removeReference->Enable(byIds && m_references->GetSelectedRow() != wxNOT_FOUND);
    m_references->Enable(byIds);
    // Transforms are editable in whole-document mode, or in by-ID mode once a reference is
    // current. For example, with signMode 1 and m_currentReference -1, all three transform
    // controls are disabled.
    const bool transforms = !byIds || m_currentReference >= 0;
    m_addTransform->Enable(transforms);
    m_removeTransform->Enable(transforms && m_transforms->GetSelectedRow() != wxNOT_FOUND);
    m_transforms->Enable(transforms);
    m_elementId->Enable(c.createAtElement);
}

// ChangeValue sends no text event, so the cleared field does not trigger refresh, and m_choices
// keeps the wiped password.
void LDSIGSignDlg::ForgetPassword() {
    m_choices.password.Wipe();
    m_password->ChangeValue(wxString());
}

void LDSIGSignDlg::ShowCertificate(const LCertificate* certificate) {
    // A null certificate clears both labels.
    m_issuedBy->SetLabel(certificate ? ToWx(certificate->IssuerDisplayName()) : wxString());
    m_issuedFor->SetLabel(certificate ? ToWx(certificate->SubjectDisplayName()) : wxString());
}

// A cancelled picker changes nothing.
void LDSIGSignDlg::OnSelectCertificate(wxCommandEvent&) {
    LCertificateID chosen;
    if (!ChooseCertificate(this, chosen))
        return;
    // Sign and the labels are cleared before the lookup. When the new identity cannot be found
    // again, the previous identity stays in m_choices, the labels stay blank, and UpdateControls
    // then decides Sign from CanSign.
    m_sign->Enable(false);
    ShowCertificate(nullptr);
    if (LCertificateHandle found = FindAgain(chosen)) {
        // The previous identity's m_Title is carried over to the new one.
        chosen.m_Title = m_choices.certificate.m_Title;
        m_choices.certificate = chosen;
        ShowCertificate(found.get());
    }
    UpdateControls();
}

void LDSIGSignDlg::OnBrowsePfx(wxCommandEvent&) {
    qv::FileDialogRequest request;
    request.title = u"Select PFX file";
    request.filterNames = {u"PFX files (*.pfx)", u"All Files (*.*)"};
    request.filterPatterns = {u"*.pfx;*.p12", u"*.*"};
    request.fileMustExist = true;
    // The file dialog starts from the current path and writes the picked path back into the same
    // string.
    std::u16string path = m_choices.pfxFile;
    if (!qv::GetUiHooks().ShowOpenFileDialog(request, path))
        return;
    // ChangeValue sends no text event, so m_choices is updated here by hand rather than through
    // refresh.
    m_choices.pfxFile = path;
    m_pfxFile->ChangeValue(ToWx(path));
    UpdateControls();
}

// One row per reference, in the same order, so row i is references[i]. The location column shows
// the stored m_location without a new lookup.
void LDSIGSignDlg::FillReferenceList() {
    m_references->DeleteAllItems();
    for (const LDSIGReference& reference : m_choices.references) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(ToWx(reference.m_id)));
        cells.push_back(wxVariant(ToWx(reference.m_location)));
        m_references->AppendItem(cells);
    }
}

// The row and the empty reference are appended together to keep rows and the vector index-aligned.
// The new row becomes current, and since the new reference has no transforms, the transform list
// shows none.
void LDSIGSignDlg::AddReference(const std::u16string& id) {
    wxVector<wxVariant> cells;
    cells.push_back(wxVariant(wxString()));
    cells.push_back(wxVariant(wxString()));
    m_references->AppendItem(cells);
    m_choices.references.emplace_back();
    const int row = m_references->GetItemCount() - 1;
    m_references->SelectRow(static_cast<unsigned>(row));
    SelectCurrentReference();
    // A given ID is written and looked up at once. Otherwise the ID cell opens for typing, which
    // is done only while the dialog is visible.
    if (!id.empty()) {
        SetReferenceId(row, id);
        return;
    }
    if (IsShown())
        m_references->EditItem(m_references->RowToItem(row), m_references->GetColumn(0));
}

// Out-of-range rows are ignored. Any open editor is cancelled before the cell is written, and
// m_filling is saved and restored so that nested calls keep the caller's state.
void LDSIGSignDlg::SetReferenceId(int row, const std::u16string& id) {
    if (row < 0 || static_cast<std::size_t>(row) >= m_choices.references.size())
        return;
    CancelCellEditing(m_references);
    LDSIGReference& reference = m_choices.references[static_cast<std::size_t>(row)];
    reference.m_id = id;
    // Setting a cell reports a changed value too: not an edit of the user's.
    const bool filling = m_filling;
    m_filling = true;
    m_references->SetTextValue(ToWx(id), static_cast<unsigned>(row), 0);
    // Without a document, the location cell is left unchanged. With one, column 1 shows what
    // LookUpReferenceId returns, but the stored location changes only when the lookup yields a
    // non-empty location, so a failed lookup keeps the old location.
    if (m_document) {
        std::u16string location;
        const std::u16string shown = LookUpReferenceId(m_document, id, location);
        if (!location.empty())
            reference.m_location = location;
        m_references->SetTextValue(ToWx(shown), static_cast<unsigned>(row), 1);
    }
    m_filling = filling;
}

// The row and the vector entry at the same index are removed together. No reference is current
// afterwards, so in by-ID mode UpdateControls disables the transform controls.
void LDSIGSignDlg::RemoveSelectedReference() {
    const int row = m_references->GetSelectedRow();
    if (row == wxNOT_FOUND || static_cast<std::size_t>(row) >= m_choices.references.size())
        return;
    m_references->DeleteItem(static_cast<unsigned>(row));
    m_choices.references.erase(m_choices.references.begin() + row);
    m_currentReference = -1;
    m_transforms->DeleteAllItems();
    UpdateControls();
}

// A selection beyond the vector, or no selection, clears the transform list and sets
// m_currentReference to -1.
void LDSIGSignDlg::SelectCurrentReference() {
    const int row = m_references->GetSelectedRow();
    if (row != wxNOT_FOUND && static_cast<std::size_t>(row) < m_choices.references.size()) {
        m_currentReference = row;
        ShowTransforms(&m_choices.references[static_cast<std::size_t>(row)].m_transforms);
    } else {
        m_currentReference = -1;
        m_transforms->DeleteAllItems();
    }
    UpdateControls();
}

// The list is cleared first, and a null list leaves it empty. Each row shows the kind's name from
// TransformKindName, not its number.
void LDSIGSignDlg::ShowTransforms(const std::vector<LDSIGTransform>* list) {
    m_transforms->DeleteAllItems();
    if (!list)
        return;
    for (const LDSIGTransform& transform : *list) {
        wxVector<wxVariant> cells;
        cells.push_back(wxVariant(ToWx(TransformKindName(transform.m_kind))));
        cells.push_back(wxVariant(ToWx(transform.m_value)));
        m_transforms->AppendItem(cells);
    }
}

// Returns the vector that the transform list edits. For example, with signMode 1,
// m_currentReference 2 and three references, this is references[2].m_transforms; with
// m_currentReference 3 it is null.
std::vector<LDSIGTransform>* LDSIGSignDlg::ShownTransforms() {
    if (m_choices.signMode == 0)
        return &m_choices.documentTransforms;
    if (m_currentReference >= 0 && static_cast<std::size_t>(m_currentReference) < m_choices.references.size())
        return &m_choices.references[static_cast<std::size_t>(m_currentReference)].m_transforms;
    return nullptr;
}

// With no vector to edit, nothing is added. Otherwise a default LDSIGTransform is appended, and
// its row shows the name of kind 0 and an empty value.
void LDSIGSignDlg::AddTransform() {
    std::vector<LDSIGTransform>* list = ShownTransforms();
    if (!list)
        return;
    list->push_back(LDSIGTransform{});
    wxVector<wxVariant> cells;
    cells.push_back(wxVariant(ToWx(TransformKindName(0))));
    cells.push_back(wxVariant(wxString()));
    m_transforms->AppendItem(cells);
    const int row = m_transforms->GetItemCount() - 1;
    m_transforms->SelectRow(static_cast<unsigned>(row));
    // The type cell opens for editing only while the dialog is visible.
    if (IsShown())
        m_transforms->EditItem(m_transforms->RowToItem(row), m_transforms->GetColumn(0));
    UpdateControls();
}

void LDSIGSignDlg::RemoveSelectedTransform() {
    std::vector<LDSIGTransform>* list = ShownTransforms();
    const int row = m_transforms->GetSelectedRow();
    // Both a vector to edit and a selected row within that vector's size are needed.
    if (!list || row == wxNOT_FOUND || static_cast<std::size_t>(row) >= list->size())
        return;
    m_transforms->DeleteItem(static_cast<unsigned>(row));
    list->erase(list->begin() + row);
    UpdateControls();
}

// Works like SetReferenceId: the open edit is cancelled, the transform is replaced, and both cells
// are written under m_filling so that OnTransformChanged ignores the writes.
void LDSIGSignDlg::SetTransform(int row, int kind, const std::u16string& value) {
    std::vector<LDSIGTransform>* list = ShownTransforms();
    if (!list || row < 0 || static_cast<std::size_t>(row) >= list->size())
        return;
    CancelCellEditing(m_transforms);
    (*list)[static_cast<std::size_t>(row)] = LDSIGTransform{kind, value};
    const bool filling = m_filling;
    m_filling = true;
    m_transforms->SetTextValue(ToWx(TransformKindName(kind)), static_cast<unsigned>(row), 0);
    m_transforms->SetTextValue(ToWx(value), static_cast<unsigned>(row), 1);
    m_filling = filling;
}

// Each row becomes "id|location", read from the cells.
std::vector<std::u16string> LDSIGSignDlg::GetReferenceRows() const {
    std::vector<std::u16string> rows;
    for (unsigned row = 0; row < static_cast<unsigned>(m_references->GetItemCount()); ++row)
        rows.push_back(
            Row({FromWx(m_references->GetTextValue(row, 0)), FromWx(m_references->GetTextValue(row, 1))}));
    return rows;
}

// Each row becomes "type name|value", read from the cells.
std::vector<std::u16string> LDSIGSignDlg::GetTransformRows() const {
    std::vector<std::u16string> rows;
    for (unsigned row = 0; row < static_cast<unsigned>(m_transforms->GetItemCount()); ++row)
        rows.push_back(
            Row({FromWx(m_transforms->GetTextValue(row, 0)), FromWx(m_transforms->GetTextValue(row, 1))}));
    return rows;
}

void LDSIGSignDlg::OnReferenceSelected(wxDataViewEvent&) {
    SelectCurrentReference();
}

void LDSIGSignDlg::OnReferenceEditStart(wxDataViewEvent& event) {
    // The location is looked up, never typed.
    if (event.GetColumn() == 1)
        event.Veto();
}

// Writes made under m_filling are ignored. A user edit of an ID passes the typed text through
// SetReferenceId, which also looks up its location.
void LDSIGSignDlg::OnReferenceChanged(wxDataViewEvent& event) {
    if (m_filling)
        return;
    const int row = m_references->ItemToRow(event.GetItem());
    if (event.GetColumn() == 0 && row != wxNOT_FOUND)
        SetReferenceId(row, FromWx(m_references->GetTextValue(static_cast<unsigned>(row), 0)));
}

// Only the vector shown in the list is updated, and the row is not redrawn.
void LDSIGSignDlg::OnTransformChanged(wxDataViewEvent& event) {
    if (m_filling)
        return;
    std::vector<LDSIGTransform>* list = ShownTransforms();
    const int row = m_transforms->ItemToRow(event.GetItem());
    if (!list || row == wxNOT_FOUND || static_cast<std::size_t>(row) >= list->size())
        return;
    LDSIGTransform& transform = (*list)[static_cast<std::size_t>(row)];
    const wxString text =
        m_transforms->GetTextValue(static_cast<unsigned>(row), static_cast<unsigned>(event.GetColumn()));
    if (event.GetColumn() == 0) {
        // The name is matched against the whole TransformKindNames list. The name at position 3
        // gives m_kind 3, and a name not found gives 0.
        const auto& names = TransformKindNames();
        const auto at = std::find(names.begin(), names.end(), FromWx(text));
        transform.m_kind = at == names.end() ? 0 : static_cast<std::int32_t>(at - names.begin());
    } else {
        transform.m_value = FromWx(text);
    }
}

void LDSIGSignDlg::OnSign(wxCommandEvent&) {
    // A final read catches text typed since the last refresh. When CanSign fails, the dialog stays
    // open.
    FromControls();
    if (!CanSign(m_choices))
        return;
    EndModal(wxID_OK);
}

// "Please set key"

LDSIGAskPwdDlg::LDSIGAskPwdDlg(wxWindow* parent)
    : LCentredDialog(parent, 3002, ToWx(kKeyDialogTitle), wxDefaultPosition, wxDefaultSize,
                     wxDEFAULT_DIALOG_STYLE) {
    // The controls are children of the dialog itself, with no group boxes. The three radio buttons
    // are m_modes[0] to m_modes[2], and each button's index is the keyMode it stands for.
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_labelText = new wxStaticText(this, wxID_ANY, "");
    top->Add(m_labelText, 0, wxALL, 8);
    // wxRB_GROUP on the first button puts all three modes in one group.
    m_modes[0] = new wxRadioButton(this, sigdlg::kVerifyFromCertificate, "Take key from certificate",
                                   wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    top->Add(m_modes[0], 0, wxLEFT | wxRIGHT, 8);
    auto* certificate = new wxFlexGridSizer(3, 4, 8);
    certificate->AddGrowableCol(1, 1);
    certificate->Add(new wxStaticText(this, wxID_ANY, "Issued by:"));
    m_issuedBy = Label(this, sigdlg::kSignIssuedBy);
    certificate->Add(m_issuedBy, 1, wxEXPAND);
    m_select = new wxButton(this, sigdlg::kSelectCertificate, "Select...");
    certificate->Add(m_select);
    certificate->Add(new wxStaticText(this, wxID_ANY, "Issued for:"));
    m_issuedFor = Label(this, sigdlg::kSignIssuedFor);
    certificate->Add(m_issuedFor, 1, wxEXPAND);
    certificate->AddSpacer(1);
    top->Add(certificate, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 8);
    top->AddSpacer(4);
    m_modes[1] = new wxRadioButton(this, sigdlg::kVerifyFromPassword, "Use password (HMAC):");
    top->Add(m_modes[1], 0, wxLEFT | wxRIGHT | wxTOP, 8);
    m_password =
        new wxTextCtrl(this, sigdlg::kVerifyPassword, "", wxDefaultPosition, wxSize(280, -1), wxTE_PASSWORD);
    // The 28-pixel side border indents the password under its radio button.
    top->Add(m_password, 0, wxEXPAND | wxLEFT | wxRIGHT, 28);
    m_modes[2] = new wxRadioButton(this, sigdlg::kVerifyFromKeyInfo, "Detect key from KeyInfo element");
    top->Add(m_modes[2], 0, wxALL, 8);
    // Verify is the default button, so Enter runs the handler below.
    m_verify = AddDefaultAndCancel(this, top, "Verify");
    SetSizerAndFit(top);

    // Uses the same pattern as the signing dialog. Writes made while m_filling is set are ignored.
    auto refresh = [this](wxCommandEvent&) {
        if (m_filling)
            return;
        FromControls();
        UpdateControls();
    };
    for (wxRadioButton* mode : m_modes)
        mode->Bind(wxEVT_RADIOBUTTON, refresh);
    m_password->Bind(wxEVT_TEXT, refresh);
    // Unlike the signing dialog, this handler stores the chosen identity as it is, without keeping
    // the old m_Title, and does not disable Verify first. An identity that is not found again is
    // not stored.
    m_select->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        LCertificateID chosen;
        if (!ChooseCertificate(this, chosen))
            return;
        ShowCertificate(nullptr);
        if (LCertificateHandle found = FindAgain(chosen)) {
            m_choices.certificate = chosen;
            ShowCertificate(found.get());
        }
        UpdateControls();
    });
    // The dialog closes only when CanVerify accepts the freshly read choices.
    m_verify->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        FromControls();
        if (CanVerify(m_choices))
            EndModal(wxID_OK);
    });
}

// The label is set from m_label on every show, and Fit then resizes the dialog to the label's new
// length.
int LDSIGAskPwdDlg::ShowModal() {
    m_labelText->SetLabel(ToWx(m_label));
    ToControls();
    LCertificateHandle certificate = FindAgain(m_choices.certificate);
    ShowCertificate(certificate.get());
    UpdateControls();
    Fit();
    return wxDialog::ShowModal();
}

void LDSIGAskPwdDlg::ToControls() {
    m_filling = true;
    // keyMode is clamped to 0..2, so for example 5 selects the KeyInfo mode.
    m_modes[std::clamp(m_choices.keyMode, 0, 2)]->SetValue(true);
    // The field is cleared only when no password is stored. Otherwise it keeps its text, and the
    // secret is never written back into it.
    if (m_choices.password.empty())
        m_password->ChangeValue(wxString());
    m_filling = false;
}

// The last button that is on sets keyMode. The typed password is copied into an LSecretText, and
// the plain copy is wiped.
void LDSIGAskPwdDlg::FromControls() {
    for (int i = 0; i < 3; ++i)
        if (m_modes[i]->GetValue())
            m_choices.keyMode = i;
    std::u16string typed = FromWx(m_password->GetValue());
    m_choices.password = LSecretText(typed);
    WipeText(typed);
}

void LDSIGAskPwdDlg::UpdateControls() {
    // The password field follows mode 1 and Select follows mode 0. In mode 2, both are disabled.
    m_password->Enable(m_choices.keyMode == 1);
    m_select->Enable(m_choices.keyMode == 0);
    m_verify->Enable(CanVerify(m_choices));
}

// ChangeValue sends no text event, so the wiped secret is not refilled from the field.
void LDSIGAskPwdDlg::ForgetPassword() {
    m_choices.password.Wipe();
    m_password->ChangeValue(wxString());
}

void LDSIGAskPwdDlg::ShowCertificate(const LCertificate* certificate) {
    // A null certificate clears both labels.
    m_issuedBy->SetLabel(certificate ? ToWx(certificate->IssuerDisplayName()) : wxString());
    m_issuedFor->SetLabel(certificate ? ToWx(certificate->SubjectDisplayName()) : wxString());
}
