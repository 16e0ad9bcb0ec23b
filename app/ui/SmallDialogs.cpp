/*
 * Builds the small dialogs with vertical box sizers whose spacing is scaled from DIPs. Each modal
 * dialog keeps its results in public members. TransferDataToWindow copies those members into the
 * controls when the dialog is shown, and the OK handlers copy the check boxes back as 0 or 1
 * before ending the modal loop. The Cancel task dialog is the exception: its handlers only set a
 * flag, which the command reads and resets. The feedback dialog sizes itself only once its texts
 * are transferred, because both of its labels are empty when it is constructed.
 */
#include "app/ui/SmallDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "app/core/MainWindowLayout.h"
#include "app/ui/AppIcon.h"
#include "app/ui/WxText.h"

namespace {

// Wraps text to a dialog's width so the sizer can measure its height.
wxStaticText* WrappedText(wxWindow* parent, const wxString& text, int width) {
    // Wrap takes pixels, so the width is given in DIPs and converted by the parent's FromDIP; on a
    // display scaled by two, a width of 480 wraps at 960 pixels.
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->Wrap(parent->FromDIP(width));
    return label;
}

// A bold copy of the label's own font; it is used for section headings and for the feedback
// dialog's first line.
wxStaticText* Heading(wxWindow* parent, const wxString& text) {
    auto* label = new wxStaticText(parent, wxID_ANY, text);
    label->SetFont(label->GetFont().Bold());
    return label;
}

} // namespace

LCancelTaskDlg::LCancelTaskDlg(wxWindow* parent)
    : LCentredDialog(parent, wxID_ANY, ToWx(kMainWindowTitle) + " - Running") {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // A fixed width of 380 DIPs with wxST_NO_AUTORESIZE stops a long task text from growing the
    // dialog; ellipsizing in the middle keeps both the start and the end of the text, such as a
    // folder and a file name.
    m_text = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, FromDIP(wxSize(380, -1)),
                              wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_MIDDLE);
    sizer->Add(m_text, 1, wxEXPAND | wxALL, FromDIP(12));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // Cancel is bound to OnCancel below, which does not Skip, so wx's own Cancel handling does not
    // end or hide the dialog.
    buttons->Add(new wxButton(this, wxID_CANCEL));
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &LCancelTaskDlg::OnCancel, this, wxID_CANCEL);
    // The close box asks the same as Cancel.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { m_cancel = true; });
}

// With no autoresize, the new text is fitted into the same width and the dialog does not change
// size.
void LCancelTaskDlg::SetTaskText(const wxString& text) {
    m_text->SetLabel(text);
}

// IsCancelled reports this flag to the running command, and ClearCancel resets it before the next
// one.
void LCancelTaskDlg::OnCancel(wxCommandEvent&) {
    m_cancel = true;
}

LLargeFileViewInfoDlg::LLargeFileViewInfoDlg(wxWindow* parent)
    : LCentredDialog(parent, wxID_ANY, "Working with large files") {
    // The wrap width in DIPs that is shared by both paragraphs.
    constexpr int width = 480;
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(12);
    // Headings sit a full gap below what precedes them, while each paragraph sits half a gap under
    // its heading.
    sizer->Add(Heading(this, "Set a file size limit to use the Large File view"), 0, wxLEFT | wxRIGHT | wxTOP,
               gap);
    sizer->Add(
        WrappedText(this,
                    "Set a file size limit to specify if a file should be opened and loaded much faster in "
                    "the Large File view. You can change this setting at any time on the \"Editor\" page of "
                    "the Options dialog.",
                    width),
        0, wxLEFT | wxRIGHT | wxTOP, gap / 2);
    sizer->Add(Heading(this, "On open a large file, well-formed checks are turned off"), 0,
               wxLEFT | wxRIGHT | wxTOP, gap);
    sizer->Add(
        WrappedText(this,
                    "Well-formed checking is always disabled for large files to open them in the editor "
                    "quickly. You can run a well-formed check using the standard commands as usual after "
                    "the document is loaded.",
                    width),
        0, wxLEFT | wxRIGHT | wxTOP, gap / 2);
    // This check box is read only in OnOK, so Cancel leaves m_dontShowAgain unchanged.
    m_dontShow = new wxCheckBox(this, wxID_ANY, "Don't show this dialog again");
    sizer->Add(m_dontShow, 0, wxALL, gap);
    // A separator line above a standard OK button row.
    sizer->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(sizer);
    // Esc and the close box answer Cancel and read nothing back (wx would take Esc as OK, the
    // only button).
    SetEscapeId(wxID_CANCEL);
    // The key hook sees keys before the focused control does; every key other than Escape is
    // passed on by Skip.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            EndModal(wxID_CANCEL);
        else
            event.Skip();
    });
    Bind(wxEVT_BUTTON, &LLargeFileViewInfoDlg::OnOK, this, wxID_OK);
}

void LLargeFileViewInfoDlg::OnOK(wxCommandEvent&) {
    // Stored as 0 or 1 before the modal loop returns wxID_OK.
    m_dontShowAgain = m_dontShow->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}

LSampleFilesDlg::LSampleFilesDlg(wxWindow* parent) : LCentredDialog(parent, wxID_ANY, "Example files") {
    constexpr int width = 480;
    const int gap = FromDIP(12);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(
        WrappedText(this,
                    "Please select which sample documents you want to open in the editor. The files will "
                    "help you to make your first steps using " +
                        ToWx(kMainWindowTitle) + ":",
                    width),
        0, wxLEFT | wxRIGHT | wxTOP, gap);
    // Adds one bold check box and its indented description to the sizer, and returns the box so it
    // can be kept in a member.
    const auto addChoice = [&](const wxString& label, const wxString& description) {
        auto* box = new wxCheckBox(this, wxID_ANY, label);
        // GTK measures the check box before its bold label is applied: it is given the width
        // the bold text needs, or it warns of a negative size when laid out.
        const wxSize normal = box->GetBestSize();
        const int plainWidth = box->GetTextExtent(label).x;
        box->SetFont(box->GetFont().Bold());
        // For example, with a best width of 150, a plain text width of 100 and a bold text width
        // of 110, the minimum width becomes 160.
        box->SetMinSize(wxSize(normal.x + box->GetTextExtent(label).x - plainWidth, normal.y));
        sizer->Add(box, 0, wxLEFT | wxRIGHT | wxTOP, gap);
        // The description is wrapped 24 DIPs narrower and indented 24 DIPs further, so it starts
        // under the label text and keeps the same right edge as the intro paragraph.
        sizer->Add(WrappedText(this, description, width - 24), 0, wxLEFT | wxRIGHT, gap + FromDIP(24));
        return box;
    };
    m_purchaseOrderBox =
        addChoice("Purchase order XML files",
                  "XML purchase order with HTML preview using an XSLT stylesheet. Schema "
                  "documentation is also generated automatically for the assigned W3C schema.");
    m_batchLogBox = addChoice("XML validation batch log",
                              "Batch XML validation log generated with " + ToWx(kMainWindowTitle) +
                                  " for several thousand documents. The validation "
                                  "log is also transformed to HTML.");
    m_jsonSampleBox =
        addChoice("JSON sample: Book library files",
                  "Besides JSON schema validation this sample also shows how to transform JSON data "
                  "to HTML.");
    m_dontShow = new wxCheckBox(this, wxID_ANY, "Don't show this dialog again");
    sizer->Add(m_dontShow, 0, wxALL, gap);
    // OK and Cancel are both bound to handlers, so each path decides what is read back.
    sizer->Add(CreateSeparatedButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(sizer);
    Bind(wxEVT_BUTTON, &LSampleFilesDlg::OnOK, this, wxID_OK);
    // Escape and the window's close box come here as Cancel too.
    Bind(wxEVT_BUTTON, &LSampleFilesDlg::OnCancel, this, wxID_CANCEL);
}

// wx calls this when the dialog is initialised for showing; any nonzero member checks its box.
bool LSampleFilesDlg::TransferDataToWindow() {
    m_dontShow->SetValue(m_dontShowAgain != 0);
    m_purchaseOrderBox->SetValue(m_purchaseOrder != 0);
    m_batchLogBox->SetValue(m_batchLog != 0);
    m_jsonSampleBox->SetValue(m_jsonSample != 0);
    return true;
}

// Only the "don't show" choice is kept; the three sample choices keep their previous values.
void LSampleFilesDlg::OnCancel(wxCommandEvent&) {
    m_dontShowAgain = m_dontShow->GetValue() ? 1 : 0;
    EndModal(wxID_CANCEL);
}

// Every box is read back as 0 or 1, so the next TransferDataToWindow shows the same choices.
void LSampleFilesDlg::OnOK(wxCommandEvent&) {
    m_dontShowAgain = m_dontShow->GetValue() ? 1 : 0;
    m_purchaseOrder = m_purchaseOrderBox->GetValue() ? 1 : 0;
    m_batchLog = m_batchLogBox->GetValue() ? 1 : 0;
    m_jsonSample = m_jsonSampleBox->GetValue() ? 1 : 0;
    EndModal(wxID_OK);
}

LQuorvinFeedbackDlg::LQuorvinFeedbackDlg(wxWindow* parent) : LCentredDialog(parent, wxID_ANY, "Feedback") {
    const int gap = FromDIP(12);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // Both labels start empty; TransferDataToWindow fills them from m_text1 and m_text2.
    m_label1 = Heading(this, wxString());
    m_label2 = new wxStaticText(this, wxID_ANY, wxString());
    // The minimum width equals the width the text is later wrapped at, so the sizer reserves that
    // width for it.
    m_label2->SetMinSize(FromDIP(wxSize(kTextWidth, -1)));
    sizer->Add(m_label1, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    sizer->Add(m_label2, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, gap);
    // The offer first, as the dialog reads ("Open ..." or "No, thanks"), not in the toolkit's order
    // of a standard button row, which puts the affirmative button last.
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // Being wxID_OK, this button ends ShowModal with wxID_OK without a handler of its own.
    auto* open = new wxButton(this, wxID_OK, "Open online feedback form!");
    open->SetDefault();
    // The focus on the default button: a focused "No, thanks" would take Enter itself.
    open->SetFocus();
    buttons->Add(open, 0, wxRIGHT, gap / 2);
    buttons->Add(new wxButton(this, wxID_CANCEL, "No, thanks"));
    sizer->Add(buttons, 0, wxEXPAND | wxALL, gap);
    // The sizer is set without Fit, because the size is only known once the texts are set.
    SetSizer(sizer);
}

bool LQuorvinFeedbackDlg::TransferDataToWindow() {
    m_label1->SetLabel(m_text1);
    m_label2->SetLabel(m_text2);
    // Wrapped at the label's own width: a wider wrap is wrapped again by the toolkit, and the
    // lines it adds do not fit the height the sizer gave.
    m_label2->Wrap(FromDIP(kTextWidth));
    // After the labels change, the dialog is fitted to the sizer's new minimum size, which also
    // becomes its minimum size.
    GetSizer()->SetSizeHints(this);
    return true;
}

CAboutDlg::CAboutDlg(wxWindow* parent) : LCentredDialog(parent, wxID_ANY, "About " + ToWx(kMainWindowTitle)) {
    const int gap = FromDIP(16);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The application icon is taken at 64 DIPs from the icon bundle.
    const wxIcon icon = CreateAppIcons().GetIcon(FromDIP(64));
    row->Add(new wxStaticBitmap(this, wxID_ANY, icon), 0, wxALIGN_TOP | wxRIGHT, gap);
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* name = new wxStaticText(this, 1026, ToWx(kMainWindowTitle));
    // The program name is shown bold and 1.4 times the normal size.
    name->SetFont(name->GetFont().Bold().Scaled(1.4f));
    texts->Add(name);
    texts->Add(new wxStaticText(this, wxID_ANY, "Version 5.4"), 0, wxTOP, gap / 2);
    row->Add(texts, 1, wxALIGN_CENTER_VERTICAL);
    sizer->Add(row, 1, wxEXPAND | wxALL, gap);
    sizer->Add(CreateSeparatedButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizerAndFit(sizer);
}
