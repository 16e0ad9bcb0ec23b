/*
 * Implements three dialogs for the conversions: XML to JSON, CSV import and JSON to CSV, which
 * share helpers for the encoding list, the separator radio group, a hideable error line and
 * preview lists rebuilt on each change. The XML and JSON-to-CSV dialogs copy their controls into a
 * state object with ReadControls, let that state decide which controls are enabled, and write it
 * into m_options. The CSV import dialog instead forwards each choice to an LCSVImportModel and
 * refills only the views that choice affects. Convert in the two option dialogs ends the modal
 * loop with wxID_OK when shown modally and otherwise only sets the return code.
 */
#include "app/ui/ConversionDialogs.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dataview.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/stc/stc.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/ui/WxText.h"
#include "editor/ui/ColorRef.h"
#include "editor/ui/LJSONStcLexer.h"
#include "editor/ui/LReportCtrl.h"
#include "engine/settings/LColorTable.h"
#include "engine/util/PathUtils.h"
#include "engine/util/TextFiles.h"
#include "json/convert/JSONInputText.h"
#include "json/csv/LCSVReader.h"

namespace {

// Every preview list built by ReplaceColumns gets this background through FromColorRef.
constexpr std::uint32_t kPreviewBackground = 0xFFF0D2; // a COLORREF: light blue

// Entries are appended in LTextEncoding order starting at 0, so a selection index equals an
// encoding code; both dialogs rely on this when they call SetSelection(code) and cast GetSelection
// back.
wxChoice* MakeEncodingChoice(wxWindow* parent) {
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (int code = 0; code < kDialogEncodingCount; ++code)
        choice->Append(ToWx(GetEncodingDisplayName(static_cast<LTextEncoding>(code))));
    choice->SetMinSize(wxSize(170, -1));
    return choice;
}

// The Convert (default) and Cancel row closing each conversion dialog.
wxButton* AddConvertButtons(wxDialog* dialog, wxSizer* top) {
    // The Cancel button is left to wx's standard wxID_CANCEL handling. The OK button is returned
    // so a dialog can bind its own handler; the import dialog does not, so its wxID_OK is handled
    // by the standard dialog code.
    auto* buttons = new wxStdDialogButtonSizer();
    auto* ok = new wxButton(dialog, wxID_OK, "Convert");
    ok->SetDefault();
    buttons->AddButton(ok);
    buttons->AddButton(new wxButton(dialog, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxEXPAND | wxALL, 8);
    return ok;
}

// The Semicolon / Comma / Tabulator radio group; onChoose gets the index picked.
wxSizer* MakeSeparatorChoice(wxWindow* parent, const wxString& caption, wxRadioButton* (&buttons)[3],
                             const std::function<void(int)>& onChoose) {
    // The radio buttons are children of the box's static box, and only the first carries
    // wxRB_GROUP, so the three form one exclusive group.
    auto* box = new wxStaticBoxSizer(wxHORIZONTAL, parent, caption);
    const char* names[] = {"Semicolon", "Comma", "Tabulator"};
    for (int i = 0; i < 3; ++i) {
        buttons[i] = new wxRadioButton(box->GetStaticBox(), wxID_ANY, names[i], wxDefaultPosition,
                                       wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        box->Add(buttons[i], 0, wxALL, 4);
        // onChoose is captured by value, because callers pass a temporary lambda that is gone once
        // this function returns.
        buttons[i]->Bind(wxEVT_RADIOBUTTON, [onChoose, i](wxCommandEvent&) { onChoose(i); });
    }
    return box;
}

// A line for the engine's message about the input, red, empty (and taking no room) until there
// is one.
wxStaticText* MakeMessageLine(wxWindow* parent) {
    auto* line = new wxStaticText(parent, wxID_ANY, wxString());
    line->SetForegroundColour(*wxRED);
    // Hidden, so the sizer gives the line no height until ShowMessageLine shows it.
    line->Hide();
    return line;
}

void ShowMessageLine(wxStaticText* line, const std::u16string& text) {
    // Returns early when the label and visibility already match, avoiding a relayout; for example,
    // empty text on a hidden line does nothing.
    if (FromWx(line->GetLabel()) == text && line->IsShown() == !text.empty())
        return;
    line->SetLabel(ToWx(text));
    line->Show(!text.empty());
    // Showing or hiding changes what the sizer must hold, so the parent is laid out again.
    line->GetParent()->Layout();
}

void FillTable(LReportCtrl* list, const LTextTable& table) {
    list->DeleteAllItems();
    for (const auto& row : table.rows) {
        // The first cell creates the row and later cells are set by column index; an empty row
        // still adds a blank line.
        const long item = list->AppendItem(row.empty() ? wxString() : ToWx(row[0]));
        for (std::size_t column = 1; column < row.size(); ++column)
            list->SetItemText(item, static_cast<int>(column), ToWx(row[column]));
    }
}

// A fresh preview list in place of the old one (the control cannot drop or rename columns).
LReportCtrl* ReplaceColumns(LReportCtrl* old, wxWindow* parent, const LTextTable& table) {
    auto* list = new LReportCtrl(parent, wxID_ANY);
    list->SetBackgroundColour(FromColorRef(kPreviewBackground));
    list->SetNoItemsText("");
    for (const std::u16string& title : table.columns)
        list->AppendColumn(ToWx(title), std::max(60, list->GetCellWidthFor(ToWx(title)) + 16));
    // With no old list (during construction) the caller adds the new one to a sizer itself;
    // otherwise it takes the old one's sizer slot. Callers must keep the returned pointer because
    // the old list is destroyed.
    if (old) {
        old->GetContainingSizer()->Replace(old, list);
        old->Destroy();
        parent->Layout();
    }
    FillTable(list, table);
    return list;
}

} // namespace

// ---- Convert XML to JSON ----------------------------------------------------------------------

LQuorvinXML2JSONConvertDlg::LQuorvinXML2JSONConvertDlg(wxWindow* parent, const LXML2JSONOptions& options,
                                                       bool transformAvailable)
    : wxDialog(parent, wxID_ANY, "Convert XML to JSON", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_options(options), m_state(LXML2JSONDialogState::FromOptions(options)),
      m_transformAvailable(transformAvailable) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_transform = new wxCheckBox(this, wxID_ANY, "Transform XML before the conversion with:");
    top->Add(m_transform, 0, wxALL, 6);
    auto* xslRow = new wxBoxSizer(wxHORIZONTAL);
    xslRow->Add(new wxStaticText(this, wxID_ANY, "XSL:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_stylesheet = new wxTextCtrl(this, wxID_ANY);
    m_stylesheet->SetMinSize(wxSize(320, -1));
    xslRow->Add(m_stylesheet, 1, wxALIGN_CENTER_VERTICAL);
    m_browse = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(36, -1));
    xslRow->Add(m_browse, 0, wxLEFT, 4);
    top->Add(xslRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 18);

    auto* grid = new wxFlexGridSizer(2, 6, 6);
    grid->AddGrowableCol(1);
    m_keepPrefix = new wxCheckBox(this, wxID_ANY, "Keep Namespace prefix");
    grid->Add(m_keepPrefix, 0, wxALIGN_CENTER_VERTICAL);
    auto* colonRow = new wxBoxSizer(wxHORIZONTAL);
    colonRow->Add(new wxStaticText(this, wxID_ANY, "Replace colon with:"), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_colon = new wxTextCtrl(this, wxID_ANY);
    colonRow->Add(m_colon, 1);
    grid->Add(colonRow, 1, wxEXPAND);
    m_addPrefix = new wxCheckBox(this, wxID_ANY, "Add prefix to attribute names:");
    grid->Add(m_addPrefix, 0, wxALIGN_CENTER_VERTICAL);
    m_prefix = new wxTextCtrl(this, wxID_ANY);
    grid->Add(m_prefix, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 6);
    m_allStrings = new wxCheckBox(this, wxID_ANY, "Convert all values to JSON string type");
    m_attributeStrings = new wxCheckBox(this, wxID_ANY, "Convert attribute values to JSON string type");
    m_whitespace = new wxCheckBox(this, wxID_ANY, "Preserve element whitespace");
    for (wxCheckBox* box : {m_allStrings, m_attributeStrings, m_whitespace})
        top->Add(box, 0, wxLEFT | wxRIGHT | wxBOTTOM, 6);

    wxButton* ok = AddConvertButtons(this, top);
    // Sizes the dialog to fit its controls; this dialog has no fixed initial size.
    SetSizerAndFit(top);

    // The state is loaded after layout; ChangeValue on the text fields sends no text events.
    m_keepPrefix->SetValue(m_state.keepPrefix);
    m_colon->ChangeValue(ToWx(m_state.colonReplacement));
    m_addPrefix->SetValue(m_state.addAttributePrefix);
    m_prefix->ChangeValue(ToWx(m_state.attributePrefix));
    // The transform box is only ticked when a transform can actually run, whatever the stored
    // state says.
    m_transform->SetValue(m_state.transformFirst && m_transformAvailable);
    m_stylesheet->ChangeValue(ToWx(m_state.stylesheetPath));
    m_allStrings->SetValue(m_state.allValuesAsStrings);
    m_attributeStrings->SetValue(m_state.attributeValuesAsStrings);
    m_whitespace->SetValue(m_state.preserveWhitespace);
    // UpdateEnabling reads the controls back into m_state, so it must follow the value loading
    // above.
    UpdateEnabling();

    for (wxCheckBox* box : {m_keepPrefix, m_addPrefix, m_transform})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
    m_browse->Bind(wxEVT_BUTTON, &LQuorvinXML2JSONConvertDlg::OnBrowse, this);
    ok->Bind(wxEVT_BUTTON, &LQuorvinXML2JSONConvertDlg::OnConvert, this);
}

void LQuorvinXML2JSONConvertDlg::ReadControls() {
    m_state.keepPrefix = m_keepPrefix->GetValue();
    m_state.colonReplacement = FromWx(m_colon->GetValue());
    m_state.addAttributePrefix = m_addPrefix->GetValue();
    m_state.attributePrefix = FromWx(m_prefix->GetValue());
    // Forced to false when no transform is available, so a ticked but disabled box can never reach
    // the options.
    m_state.transformFirst = m_transformAvailable && m_transform->GetValue();
    m_state.stylesheetPath = FromWx(m_stylesheet->GetValue());
    m_state.allValuesAsStrings = m_allStrings->GetValue();
    m_state.attributeValuesAsStrings = m_attributeStrings->GetValue();
    m_state.preserveWhitespace = m_whitespace->GetValue();
}

void LQuorvinXML2JSONConvertDlg::UpdateEnabling() {
    // Reads the controls first so the state's predicates see the boxes the user just changed.
    ReadControls();
    m_colon->Enable(m_state.ColonEditEnabled());
    m_prefix->Enable(m_state.AttributePrefixEditEnabled());
    m_transform->Enable(m_transformAvailable);
    // The stylesheet path and its browse button need both an available transform and the state's
    // consent.
    m_stylesheet->Enable(m_transformAvailable && m_state.StylesheetEnabled());
    m_browse->Enable(m_transformAvailable && m_state.StylesheetEnabled());
}

void LQuorvinXML2JSONConvertDlg::OnBrowse(wxCommandEvent&) {
    std::u16string path = FromWx(m_stylesheet->GetValue());
    // The dialog opens at the current path; on confirmation the field is updated through
    // ChangeValue, which raises no event.
    if (ShowOpenFileDialog(path, u"Select stylesheet", {u"XSL files (*.xsl, *.xslt)", u"All files (*.*)"},
                           {u"*.xsl;*.xslt", u"*.*"}, true))
        m_stylesheet->ChangeValue(ToWx(path));
}

void LQuorvinXML2JSONConvertDlg::OnConvert(wxCommandEvent&) {
    Convert();
}

void LQuorvinXML2JSONConvertDlg::Convert() {
    ReadControls();
    // Applies the state only here, so cancelling leaves m_options as it was loaded.
    m_state.ApplyTo(m_options);
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}

// ---- Import CSV -------------------------------------------------------------------------------

LQuorvinCSV2JSONDlg::LQuorvinCSV2JSONDlg(wxWindow* parent, LCSVImportModel& model, const std::u16string& path,
                                         const LColorTable& colors)
    : wxDialog(parent, wxID_ANY, "Import CSV ...", wxDefaultPosition, wxSize(900, 640),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_model(model), m_colors(colors), m_lexer(std::make_unique<LJSONStcLexer>()) {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->Add(new wxStaticText(this, wxID_ANY, "CSV input file:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 6);
    auto* pathEdit =
        new wxTextCtrl(this, wxID_ANY, ToWx(path), wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    // The path is read-only and shown in bold, limited to 500 characters.
    pathEdit->SetMaxLength(500);
    pathEdit->SetFont(pathEdit->GetFont().Bold());
    pathRow->Add(pathEdit, 1);
    top->Add(pathRow, 0, wxEXPAND | wxALL, 6);

    auto* settingsRow = new wxBoxSizer(wxHORIZONTAL);
    wxSizer* separatorBox =
        MakeSeparatorChoice(this, "Column separator", m_separators, [this](int i) { ChooseSeparator(i); });
    settingsRow->Add(separatorBox, 0, wxRIGHT, 12);
    settingsRow->Add(new wxStaticText(this, wxID_ANY, "Use encoding:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                     6);
    m_encoding = MakeEncodingChoice(this);
    settingsRow->Add(m_encoding, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(settingsRow, 0, wxEXPAND | wxLEFT | wxRIGHT, 6);

    auto* inputBox = new wxStaticBoxSizer(wxVERTICAL, this, "Input file preview (shows first 20 lines)");
    // An empty placeholder list that FillInputPreview later swaps in place through ReplaceColumns.
    m_inputPreview = ReplaceColumns(nullptr, this, {});
    inputBox->Add(m_inputPreview, 1, wxEXPAND | wxALL, 4);
    m_readError = MakeMessageLine(this);
    inputBox->Add(m_readError, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    top->Add(inputBox, 1, wxEXPAND | wxALL, 6);

    m_header = new wxCheckBox(this, wxID_ANY, "First line in CSV file is header");
    top->Add(m_header, 0, wxLEFT | wxRIGHT, 6);

    auto* lower = new wxBoxSizer(wxHORIZONTAL);
    m_columns = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(220, -1));
    // The toggle cells can be clicked and the label cells edited; both raise the value-changed
    // event handled by OnColumnChanged.
    m_columns->AppendToggleColumn("Select", wxDATAVIEW_CELL_ACTIVATABLE, 60);
    m_columns->AppendTextColumn("Column label", wxDATAVIEW_CELL_EDITABLE, 150);
    lower->Add(m_columns, 0, wxEXPAND | wxRIGHT, 8);
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* formatRow = new wxBoxSizer(wxHORIZONTAL);
    formatRow->Add(new wxStaticText(this, wxID_ANY, "Output format:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   6);
    m_formats[0] = new wxRadioButton(this, wxID_ANY, "JSON", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_formats[1] = new wxRadioButton(this, wxID_ANY, "XML");
    formatRow->Add(m_formats[0], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    formatRow->Add(m_formats[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 18);
    formatRow->Add(new wxStaticText(this, wxID_ANY, "Conversion method:"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_method = new wxChoice(this, wxID_ANY);
    formatRow->Add(m_method, 1, wxALIGN_CENTER_VERTICAL);
    right->Add(formatRow, 0, wxEXPAND | wxBOTTOM, 6);
    m_outputLabel = new wxStaticText(this, wxID_ANY, "JSON output preview:");
    right->Add(m_outputLabel, 0, wxBOTTOM, 2);
    // Read-only UTF-8 preview with a line-number margin 0 and margin 1 hidden; FillOutput lifts
    // read-only only while it sets the text.
    m_output = new wxStyledTextCtrl(this, wxID_ANY);
    m_output->SetCodePage(wxSTC_CP_UTF8);
    m_output->SetWrapMode(wxSTC_WRAP_NONE);
    m_output->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    m_output->SetMarginWidth(0, 30);
    m_output->SetMarginWidth(1, 0);
    m_output->SetUseHorizontalScrollBar(true);
    m_output->SetReadOnly(true);
    right->Add(m_output, 1, wxEXPAND);
    lower->Add(right, 1, wxEXPAND);
    top->Add(lower, 1, wxEXPAND | wxALL, 6);

    AddConvertButtons(this, top);
    // SetSizer and Layout rather than SetSizerAndFit, so the 900 by 640 size from the constructor
    // is kept.
    SetSizer(top);
    Layout();

    // The encoding follows the reader's file code page; a code outside the dialog's list leaves
    // the choice unselected.
    const LTextEncoding code = EncodingFromCodePage(m_model.GetReader().GetFile().GetCodePage());
    if (code >= 0 && code < kDialogEncodingCount)
        m_encoding->SetSelection(code);
    // The model's separator indexes the radio array directly, so it must be 0, 1 or 2.
    m_separators[m_model.GetSeparator()]->SetValue(true);
    m_header->SetValue(m_model.IsHeader());
    m_formats[m_model.GetFormat() == kCSVOutputXML ? 1 : 0]->SetValue(true);
    // The model is refreshed before every view is filled, in the same order the Choose methods
    // use: methods, input, columns, output.
    m_model.RefreshAll();
    FillMethods();
    FillInputPreview();
    FillColumns();
    FillOutput();

    // Handlers are bound after the initial fill; the separator radios were bound earlier in
    // MakeSeparatorChoice, and programmatic SetValue on radio buttons raises no event.
    m_header->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ChooseHeader(m_header->GetValue()); });
    m_encoding->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseEncoding(m_encoding->GetSelection()); });
    m_formats[0]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseFormat(kCSVOutputJSON); });
    m_formats[1]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { ChooseFormat(kCSVOutputXML); });
    m_method->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ChooseMethod(m_method->GetSelection()); });
    m_columns->Bind(wxEVT_DATAVIEW_ITEM_VALUE_CHANGED, &LQuorvinCSV2JSONDlg::OnColumnChanged, this);
}

LQuorvinCSV2JSONDlg::~LQuorvinCSV2JSONDlg() {
    // Detaches the JSON lexer from m_output explicitly before the lexer member is destroyed with
    // the dialog.
    m_lexer->Detach();
}

// The separator changes how the file is split, so the input preview, column list and output are
// all rebuilt.
void LQuorvinCSV2JSONDlg::ChooseSeparator(int separator) {
    m_separators[separator]->SetValue(true);
    m_model.SetSeparator(separator);
    FillInputPreview();
    FillColumns();
    FillOutput();
}

void LQuorvinCSV2JSONDlg::ChooseHeader(bool header) {
    // Setting the control as well lets this method be called without a user click; a header change
    // does not touch the raw input preview, only the columns and output.
    m_header->SetValue(header);
    m_model.SetHeader(header);
    FillColumns();
    FillOutput();
}

void LQuorvinCSV2JSONDlg::ChooseFormat(int format) {
    // The method list depends on the format, so it is refilled before the columns and output.
    m_formats[format == kCSVOutputXML ? 1 : 0]->SetValue(true);
    m_model.SetFormat(format);
    FillMethods();
    FillColumns();
    FillOutput();
}

void LQuorvinCSV2JSONDlg::ChooseMethod(int method) {
    m_method->SetSelection(method);
    m_model.SetMethod(method);
    FillOutput();
}

void LQuorvinCSV2JSONDlg::ChooseEncoding(int encoding) {
    // A negative index (no selection) is ignored rather than cast to an encoding.
    if (encoding < 0)
        return;
    m_encoding->SetSelection(encoding);
    // A new encoding means rereading the file, so every view that depends on its text is refilled.
    m_model.SetCodePage(CodePageFromEncoding(static_cast<LTextEncoding>(encoding)));
    FillInputPreview();
    FillColumns();
    FillOutput();
}

void LQuorvinCSV2JSONDlg::FillMethods() {
    m_method->Clear();
    for (const std::u16string& entry : LCSVImportModel::MethodEntries(m_model.GetFormat()))
        m_method->Append(ToWx(entry));
    // The model's method indexes the fresh list, so it must be a valid index for MethodEntries of
    // the current format.
    m_method->SetSelection(m_model.GetMethod());
}

void LQuorvinCSV2JSONDlg::FillInputPreview() {
    // The busy cursor covers rereading and splitting the file.
    wxBusyCursor wait;
    m_inputPreview = ReplaceColumns(m_inputPreview, m_inputPreview->GetParent(), m_model.InputPreview());
    // An empty error text hides the message line again.
    ShowMessageLine(m_readError, CSVReadErrorText(m_model.GetReadError()));
}

void LQuorvinCSV2JSONDlg::FillColumns() {
    // m_filling makes OnColumnChanged ignore value events raised while the list is rebuilt.
    m_filling = true;
    m_columns->DeleteAllItems();
    for (const LCSVImportModel::Column& column : m_model.Columns()) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(column.selected));
        row.push_back(wxVariant(ToWx(column.label)));
        m_columns->AppendItem(row);
    }
    m_filling = false;
}

void LQuorvinCSV2JSONDlg::OnColumnChanged(wxDataViewEvent& event) {
    // Events raised by FillColumns or by the deferred relabelling below must not be sent back to
    // the model.
    if (m_filling)
        return;
    const int row = m_columns->ItemToRow(event.GetItem());
    if (row < 0)
        return;
    // Column 0 is the selection toggle and column 1 the editable label.
    if (event.GetColumn() == 0) {
        m_model.SetColumnSelected(static_cast<std::size_t>(row), m_columns->GetToggleValue(row, 0));
    } else {
        m_model.RenameColumn(static_cast<std::size_t>(row), FromWx(m_columns->GetTextValue(row, 1)));
        // The list shows the names as the output uses them: a new name may take another
        // column's or give one back.
        CallAfter([this] {
            const std::vector<LCSVImportModel::Column> columns = m_model.Columns();
            m_filling = true;
            for (int i = 0; i < m_columns->GetItemCount() && static_cast<std::size_t>(i) < columns.size();
                 ++i)
                if (FromWx(m_columns->GetTextValue(i, 1)) != columns[static_cast<std::size_t>(i)].label)
                    m_columns->SetTextValue(ToWx(columns[static_cast<std::size_t>(i)].label), i, 1);
            m_filling = false;
        });
    }
    // Both toggling and renaming change the output, so the preview is rebuilt in either case.
    FillOutput();
}

void LQuorvinCSV2JSONDlg::FillOutput() {
    const bool xml = m_model.GetFormat() == kCSVOutputXML;
    m_outputLabel->SetLabel(xml ? "XML output preview:" : "JSON output preview:");
    if (xml) {
        // The JSON lexer is detached first so the built-in XML lexer and its fixed per-style
        // colours take over the control.
        m_lexer->Detach();
        m_output->SetLexer(wxSTC_LEX_XML);
        const std::pair<int, std::uint32_t> colours[] = {{0, 0x000000}, {1, 0x140082}, {3, 0x960000},
                                                         {9, 0x8200},   {10, 0xB4},    {12, 0x646400},
                                                         {13, 0x646400}};
        for (const auto& [style, colour] : colours)
            m_output->StyleSetForeground(style, FromColorRef(colour));
        m_output->SetProperty("fold", "1");
        m_output->SetProperty("fold.html", "1");
    } else {
        // JSON uses the program's own lexer with the user's colour table, with folding turned off
        // and the folding margin hidden.
        m_lexer->Attach(m_output, LJSONLexerMode::JSON, m_colors);
        m_output->SetProperty("fold", "0");
        m_output->SetProperty("fold.html", "0");
        m_output->SetMarginWidth(2, 0);
    }
    // The text can only be replaced while read-only is off; Colourise from 0 to -1 restyles the
    // whole new text before read-only is set again.
    m_output->SetReadOnly(false);
    m_output->SetText(ToWx(m_model.OutputPreview()));
    m_output->Colourise(0, -1);
    m_output->SetReadOnly(true);
}

// ---- Convert JSON to CSV ----------------------------------------------------------------------

LQuorvinJSON2CSVDlg::LQuorvinJSON2CSVDlg(wxWindow* parent, LJSON2CSVOptions& options,
                                         const std::u16string* jsonText, const std::u16string& jsonPath,
                                         std::function<bool(std::u16string&)> pointerFromSelection)
    : wxDialog(parent, wxID_ANY, "Convert JSON to CSV", wxDefaultPosition, wxSize(860, 600),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_options(options), m_jsonText(jsonText), m_jsonPath(jsonPath),
      m_pointerFromSelection(std::move(pointerFromSelection)) {
    // The Set from selection button can only work when a callback was given.
    m_state.hasDocument = static_cast<bool>(m_pointerFromSelection);
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_topLevel = new wxRadioButton(this, wxID_ANY, "Take only top-level objects", wxDefaultPosition,
                                   wxDefaultSize, wxRB_GROUP);
    top->Add(m_topLevel, 0, wxALL, 4);
    auto* pointerRow = new wxBoxSizer(wxHORIZONTAL);
    m_atPointer = new wxRadioButton(this, wxID_ANY, "Take values from objects at JSON Pointer:");
    pointerRow->Add(m_atPointer, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_pointer = new wxTextCtrl(this, wxID_ANY);
    pointerRow->Add(m_pointer, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_fromSelection = new wxButton(this, wxID_ANY, "Set from selection");
    pointerRow->Add(m_fromSelection, 0);
    top->Add(pointerRow, 0, wxEXPAND | wxALL, 4);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    m_nameCheck = new wxCheckBox(this, wxID_ANY, "Only objects at starting level with the name:");
    nameRow->Add(m_nameCheck, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    m_name = new wxTextCtrl(this, wxID_ANY);
    nameRow->Add(m_name, 1);
    top->Add(nameRow, 0, wxEXPAND | wxALL, 4);
    auto* childRow = new wxBoxSizer(wxHORIZONTAL);
    m_children = new wxCheckBox(this, wxID_ANY, "Include child objects and values");
    childRow->Add(m_children, 1, wxALIGN_CENTER_VERTICAL);
    m_update = new wxButton(this, wxID_ANY, "Update preview");
    childRow->Add(m_update, 0);
    top->Add(childRow, 0, wxEXPAND | wxALL, 4);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    auto* columnSide = new wxBoxSizer(wxVERTICAL);
    columnSide->Add(new wxStaticText(this, wxID_ANY, "JSON values to take and their order in CSV output:"), 0,
                    wxBOTTOM, 2);
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    m_columns = new wxDataViewListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(240, 160), wxDV_SINGLE);
    m_columns->AppendTextColumn("Column label", wxDATAVIEW_CELL_EDITABLE, 200);
    listRow->Add(m_columns, 1, wxEXPAND | wxRIGHT, 4);
    auto* columnButtons = new wxBoxSizer(wxVERTICAL);
    m_add = new wxButton(this, wxID_ANY, "Add");
    m_remove = new wxButton(this, wxID_ANY, "Remove");
    m_up = new wxButton(this, wxID_ANY, "Up");
    m_down = new wxButton(this, wxID_ANY, "Down");
    for (wxButton* button : {m_add, m_remove, m_up, m_down})
        columnButtons->Add(button, 0, wxEXPAND | wxBOTTOM, 4);
    listRow->Add(columnButtons, 0);
    columnSide->Add(listRow, 1, wxEXPAND);
    middle->Add(columnSide, 0, wxEXPAND | wxRIGHT, 8);
    auto* previewBox = new wxStaticBoxSizer(wxVERTICAL, this, "CSV output preview (shows first 20 lines)");
    m_preview = ReplaceColumns(nullptr, this, {});
    previewBox->Add(m_preview, 1, wxEXPAND | wxALL, 4);
    m_message = MakeMessageLine(this);
    previewBox->Add(m_message, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    middle->Add(previewBox, 1, wxEXPAND);
    top->Add(middle, 1, wxEXPAND | wxALL, 4);

    auto* outputRow = new wxBoxSizer(wxHORIZONTAL);
    wxSizer* separatorBox = MakeSeparatorChoice(this, "Column separator for CSV output", m_separators,
                                                [this](int) { Preview(false); });
    outputRow->Add(separatorBox, 0, wxRIGHT, 12);
    outputRow->Add(new wxStaticText(this, wxID_ANY, "Use encoding:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   6);
    m_encoding = MakeEncodingChoice(this);
    // The options' encoding (the user's last choice), UTF-8 when it is none of the list's.
    if (options.m_encoding >= 0 && options.m_encoding < kDialogEncodingCount)
        m_state.encoding = options.m_encoding;
    // The stored encoding indexes the choice directly, as MakeEncodingChoice lists encodings in
    // code order.
    m_encoding->SetSelection(m_state.encoding);
    outputRow->Add(m_encoding, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
    m_headerRow = new wxCheckBox(this, wxID_ANY, "Create header row");
    outputRow->Add(m_headerRow, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(outputRow, 0, wxEXPAND | wxALL, 4);

    wxButton* ok = AddConvertButtons(this, top);
    SetSizer(top);
    Layout();

    // The dialog always starts with top-level objects and the first separator chosen; Preview then
    // fills the column list from the engine's result.
    m_topLevel->SetValue(true);
    m_headerRow->SetValue(m_state.headerRow);
    m_separators[0]->SetValue(true);
    UpdateEnabling();
    Preview(true);

    // Switching to top-level objects recomputes the columns from scratch.
    m_topLevel->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        UpdateEnabling();
        Preview(true);
    });
    m_atPointer->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) {
        ReadControls();
        UpdateEnabling();
        // The pointer choice only previews once a pointer has been typed.
        if (!m_state.pointer.empty())
            Preview(true);
    });
    m_pointer->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the normal focus handling continue after the preview is updated.
        event.Skip();
        ReadControls();
        if (!m_state.pointer.empty())
            Preview(true);
    });
    // The name check only changes enabling; the name is applied at the next preview.
    m_nameCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { UpdateEnabling(); });
    m_children->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Preview(true); });
    m_headerRow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { Preview(false); });
    // Update preview keeps the user's column list and order, unlike changes to the starting point,
    // which refill it.
    m_update->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Preview(false); });
    m_fromSelection->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { SetFromSelection(); });
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddColumn(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveColumn(); });
    m_up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveColumn(true); });
    m_down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveColumn(false); });
    m_columns->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, [this](wxDataViewEvent&) { UpdateEnabling(); });
    ok->Bind(wxEVT_BUTTON, &LQuorvinJSON2CSVDlg::OnConvert, this);
}

void LQuorvinJSON2CSVDlg::ReadControls() {
    m_state.startRadio = m_atPointer->GetValue() ? 1 : 0;
    m_state.pointer = FromWx(m_pointer->GetValue());
    m_state.nameCheck = m_nameCheck->GetValue();
    m_state.name = FromWx(m_name->GetValue());
    m_state.includeChildren = m_children->GetValue();
    // The separator index is taken from the radio buttons: 2 if the tab button is set, else 1 if
    // comma, else 0.
    m_state.separator = m_separators[2]->GetValue() ? 2 : m_separators[1]->GetValue() ? 1 : 0;
    m_state.headerRow = m_headerRow->GetValue();
    const int encoding = m_encoding->GetSelection();
    // A missing selection (-1) keeps the previous encoding.
    if (encoding >= 0)
        m_state.encoding = static_cast<LTextEncoding>(encoding);
    // The column list is copied row by row, so labels edited in place are included.
    m_state.columns.clear();
    for (int row = 0; row < m_columns->GetItemCount(); ++row)
        m_state.columns.push_back(FromWx(m_columns->GetTextValue(row, 0)));
    // Applying on every read keeps m_options in step with the controls, so Preview and Convert
    // pass current settings.
    m_state.ApplyTo(m_options);
}

void LQuorvinJSON2CSVDlg::UpdateEnabling() {
    // Only the two fields enabling depends on are read; a full ReadControls would also rebuild the
    // columns and rewrite the options.
    m_state.startRadio = m_atPointer->GetValue() ? 1 : 0;
    m_state.nameCheck = m_nameCheck->GetValue();
    m_pointer->Enable(m_state.PointerEditEnabled());
    m_fromSelection->Enable(m_state.SetFromSelectionEnabled());
    m_name->Enable(m_state.NameEditEnabled());
    const bool oneRow = m_columns->GetSelectedRow() != wxNOT_FOUND;
    m_remove->Enable(oneRow);
    // Up needs a row above and Down a row below: with three rows and row 2 selected, Down is
    // disabled.
    m_up->Enable(oneRow && m_columns->GetSelectedRow() > 0);
    m_down->Enable(oneRow && m_columns->GetSelectedRow() + 1 < m_columns->GetItemCount());
}

void LQuorvinJSON2CSVDlg::Preview(bool refill) {
    ReadControls();
    const std::u16string* json = m_jsonText;
    if (!json) {
        // Read as the conversion reads it, so that the preview shows what it will write.
        if (!m_fileRead && !m_jsonPath.empty()) {
            m_fileRead = true;
            if (!ReadJSONFileText(m_jsonPath, m_fileText, m_fileError)) {
                m_fileText.clear();
                if (m_fileError.empty())
                    m_fileError = u"The file cannot be read.";
                m_fileError = m_jsonPath + u": " + m_fileError;
            }
        }
        ShowMessageLine(m_message, m_fileError);
        // An empty text, whether from a failed or an empty file, stops here after the message is
        // shown.
        if (m_fileText.empty())
            return;
        json = &m_fileText;
    }
    wxBusyCursor wait;
    // The preview runs with the options just applied by ReadControls; refill asks it to work out
    // the columns again.
    const LJSON2CSVPreview preview = MakeJSON2CSVPreview(*json, m_options, refill);
    ShowMessageLine(m_message, preview.message);
    // When the engine did not run, the previous table and column list stay as they were.
    if (!preview.ran)
        return;
    if (refill) {
        m_state.columns.clear();
        // After a refill the column names are taken from m_options, which the preview call has
        // just filled.
        for (const LCSVColumn& column : m_options.m_columns)
            m_state.columns.push_back(column.name);
        FillColumnList();
    }
    m_preview = ReplaceColumns(m_preview, m_preview->GetParent(), preview.table);
    // The rebuilt column list lost its selection, so the buttons are enabled again from the
    // current rows.
    UpdateEnabling();
}

void LQuorvinJSON2CSVDlg::FillColumnList() {
    m_columns->DeleteAllItems();
    for (const std::u16string& column : m_state.columns) {
        wxVector<wxVariant> row;
        row.push_back(wxVariant(ToWx(column)));
        m_columns->AppendItem(row);
    }
}

void LQuorvinJSON2CSVDlg::SetFromSelection() {
    if (!m_pointerFromSelection)
        return;
    std::u16string pointer;
    if (!m_pointerFromSelection(pointer))
        return;
    // ChangeValue raises no event, so Preview reads the new pointer itself; the pointer radio
    // button is not changed here.
    m_pointer->ChangeValue(ToWx(pointer));
    Preview(true);
}

void LQuorvinJSON2CSVDlg::AddColumn() {
    // Reading first keeps labels edited in the list before the state adds its new row.
    ReadControls();
    const int row = m_state.AddColumn();
    FillColumnList();
    m_columns->SelectRow(row);
    // The new row is selected and opened for editing so the user can type its label straight away.
    m_columns->EditItem(m_columns->RowToItem(row), m_columns->GetColumn(0));
    UpdateEnabling();
}

void LQuorvinJSON2CSVDlg::RemoveColumn() {
    ReadControls();
    const int row = m_state.RemoveColumn(m_columns->GetSelectedRow());
    FillColumnList();
    // The state returns the row to select after removal; a negative value means none is left.
    if (row >= 0)
        m_columns->SelectRow(row);
    UpdateEnabling();
}

void LQuorvinJSON2CSVDlg::MoveColumn(bool up) {
    ReadControls();
    const int selected = m_columns->GetSelectedRow();
    if (selected == wxNOT_FOUND)
        return;
    // The state returns the moved row's new index, which is selected again after the refill.
    const int row = up ? m_state.MoveColumnUp(selected) : m_state.MoveColumnDown(selected);
    FillColumnList();
    m_columns->SelectRow(row);
    UpdateEnabling();
}

void LQuorvinJSON2CSVDlg::OnConvert(wxCommandEvent&) {
    Convert();
}

void LQuorvinJSON2CSVDlg::Convert() {
    // ReadControls already writes the state into m_options, so no separate apply step is needed
    // here.
    ReadControls();
    if (IsModal())
        EndModal(wxID_OK);
    else
        SetReturnCode(wxID_OK);
}
