// The conversion commands' three option dialogs: "Convert XML to JSON", "Import CSV ..." and
// "Convert JSON to CSV". Their state is the models of app/core/ConversionCommands.h; the
// dialogs draw it and tell it the user's changes. Previews are LReportCtrl lists; the column
// lists, which have check boxes and editable labels, are wxDataViewListCtrl.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "app/core/ConversionCommands.h"
#include "editor/ui/LCentredDialog.h"

class LColorTable;
class LJSONStcLexer;
class LReportCtrl;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDataViewEvent;
class wxDataViewListCtrl;
class wxRadioButton;
class wxStaticText;
class wxStyledTextCtrl;
class wxTextCtrl;

class LQuorvinXML2JSONConvertDlg : public LCentredDialog {
public:
    // transformAvailable false: the transformation controls stay disabled (no XSL engine).
    LQuorvinXML2JSONConvertDlg(wxWindow* parent, const LXML2JSONOptions& options, bool transformAvailable);

    // The options after OK; the ones given before otherwise.
    const LXML2JSONOptions& GetOptions() const { return m_options; }
    // Reads the controls into the state (also on OK).
    void ReadControls();
    void UpdateEnabling();
    const LXML2JSONDialogState& GetState() const { return m_state; }
    // "Convert": the options take the controls' values; the dialog ends with OK when modal.
    void Convert();

    wxCheckBox* m_keepPrefix = nullptr;
    wxTextCtrl* m_colon = nullptr;
    wxCheckBox* m_addPrefix = nullptr;
    wxTextCtrl* m_prefix = nullptr;
    wxCheckBox* m_transform = nullptr;
    wxTextCtrl* m_stylesheet = nullptr;
    wxButton* m_browse = nullptr;
    wxCheckBox* m_allStrings = nullptr;
    wxCheckBox* m_attributeStrings = nullptr;
    wxCheckBox* m_whitespace = nullptr;

private:
    void OnConvert(wxCommandEvent& event);
    void OnBrowse(wxCommandEvent& event);

    LXML2JSONOptions m_options;
    LXML2JSONDialogState m_state;
    bool m_transformAvailable;
};

class LQuorvinCSV2JSONDlg : public LCentredDialog {
public:
    LQuorvinCSV2JSONDlg(wxWindow* parent, LCSVImportModel& model, const std::u16string& path,
                        const LColorTable& colors);
    ~LQuorvinCSV2JSONDlg() override;

    LCSVImportModel& GetModel() { return m_model; }
    // The user's changes, as the controls send them (tests call them as the controls would).
    void ChooseSeparator(int separator);
    void ChooseHeader(bool header);
    void ChooseFormat(int format);
    void ChooseMethod(int method);
    void ChooseEncoding(int encoding);

    wxRadioButton* m_separators[3] = {};
    wxCheckBox* m_header = nullptr;
    wxChoice* m_encoding = nullptr;
    wxRadioButton* m_formats[2] = {};
    wxChoice* m_method = nullptr;
    LReportCtrl* m_inputPreview = nullptr;
    wxDataViewListCtrl* m_columns = nullptr;
    wxStaticText* m_outputLabel = nullptr;
    wxStyledTextCtrl* m_output = nullptr;
    // The reader's message when the previewed lines cannot be read (hidden while there is none).
    wxStaticText* m_readError = nullptr;

private:
    void FillMethods();
    void FillInputPreview();
    void FillColumns();
    void FillOutput();
    void OnColumnChanged(wxDataViewEvent& event);

    LCSVImportModel& m_model;
    const LColorTable& m_colors;
    std::unique_ptr<LJSONStcLexer> m_lexer;
    bool m_filling = false;
};

class LQuorvinJSON2CSVDlg : public LCentredDialog {
public:
    // The JSON comes from the text (the editor's) or, with none, from the file at the path.
    // pointerFromSelection: the JSON Pointer of the document's selection; empty without one.
    LQuorvinJSON2CSVDlg(wxWindow* parent, LJSON2CSVOptions& options, const std::u16string* jsonText,
                        const std::u16string& jsonPath,
                        std::function<bool(std::u16string&)> pointerFromSelection);

    const LJSON2CSVDialogState& GetState() const { return m_state; }
    // Reads the controls into the state and the options.
    void ReadControls();
    void UpdateEnabling();
    // The preview; refill: the column list from the columns found first.
    void Preview(bool refill);
    void SetFromSelection();
    // The column list's buttons on its selected row.
    void AddColumn();
    void RemoveColumn();
    void MoveColumn(bool up);
    // "Convert": the options take the controls' values; the dialog ends with OK when modal.
    void Convert();

    wxRadioButton* m_topLevel = nullptr;
    wxRadioButton* m_atPointer = nullptr;
    wxTextCtrl* m_pointer = nullptr;
    wxButton* m_fromSelection = nullptr;
    wxCheckBox* m_nameCheck = nullptr;
    wxTextCtrl* m_name = nullptr;
    wxCheckBox* m_children = nullptr;
    wxButton* m_update = nullptr;
    wxDataViewListCtrl* m_columns = nullptr;
    wxButton* m_add = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_up = nullptr;
    wxButton* m_down = nullptr;
    LReportCtrl* m_preview = nullptr;
    wxRadioButton* m_separators[3] = {};
    wxChoice* m_encoding = nullptr;
    wxCheckBox* m_headerRow = nullptr;
    // The engine's message about the JSON (a file it cannot read, a syntax error); hidden while
    // there is none.
    wxStaticText* m_message = nullptr;

private:
    void FillColumnList();
    void OnConvert(wxCommandEvent& event);

    LJSON2CSVOptions& m_options;
    const std::u16string* m_jsonText;
    std::u16string m_jsonPath;
    std::u16string m_fileText; // the file's JSON, read once
    std::u16string m_fileError;
    bool m_fileRead = false;
    std::function<bool(std::u16string&)> m_pointerFromSelection;
    LJSON2CSVDialogState m_state;
};
