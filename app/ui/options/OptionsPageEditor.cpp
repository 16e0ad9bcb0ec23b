/*
 * Builds the Editor page over an LEditorPageModel. It holds font name and size (with a spin
 * button), an encoding choice, large-file and tab-width edits, two check boxes, and nine colour
 * pickers beside a preview grid that shows a fixed sample JSON tree. Most controls write into the
 * model as they change. The limit and tab edits and the preview check box are read only by
 * ReadControls, which also checks the size again. Init loads the model from the settings, font and
 * colour table, then fills the controls and builds the preview. Colour changes go at once into the
 * process-wide grid colours, so open grids repaint with them.
 */
#include "app/ui/options/OptionsPageEditor.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include "app/ui/WxText.h"
#include "editor/ui/ColorRef.h"
#include "engine/util/TextFiles.h"
#include "grid/ui/LGridView.h"
#include "json/convert/JSONToTree.h"

using namespace optdlg;

namespace {

// A nested object holding an array, so the preview shows both kinds of nesting.
constexpr char16_t kSampleJSON[] =
    u"{\"this is\":{\"sample\":\"leonidas\",\"data\":\"xerxes\",\"thermopylen\":[300,10000,30000]}}";

// Red goes in the low byte, green in the next and blue in the third. For example, red 0x12, green
// 0x34 and blue 0x56 give 0x563412.
std::uint32_t BgrOf(const wxColour& colour) {
    return colour.Red() | (colour.Green() << 8) | (colour.Blue() << 16);
}

} // namespace

LQuorvinAppSettingsFonts::LQuorvinAppSettingsFonts(wxWindow* parent, LEditorPageModel& model,
                                                   const LAppSettingsData& settings, LEditorFont& font,
                                                   const LColorTable& colors)
    : LOptionsPage(parent, model.shown), m_model(model), m_settings(settings), m_font(font),
      m_colors(colors) {
    using namespace optdlg;
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* fontBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Standard Editor font");
    wxWindow* box = fontBox->GetStaticBox();
    fontBox->Add(new wxStaticText(box, wxID_ANY, "Name:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fontBox->Add(new wxComboBox(box, kFontName, "", wxDefaultPosition, wxSize(220, -1), 0, nullptr,
                                wxCB_READONLY | wxCB_SORT),
                 1, wxALIGN_CENTER_VERTICAL);
    fontBox->Add(new wxStaticText(box, wxID_ANY, "Size:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 6);
    m_size = new wxTextCtrl(box, kFontSize, "", wxDefaultPosition, wxSize(50, -1));
    // Two characters at most. Whether the value lies in the model's range is decided by
    // SetSizeText.
    m_size->SetMaxLength(2);
    fontBox->Add(m_size, 0, wxALIGN_CENTER_VERTICAL);
    m_spin = new wxSpinButton(box, kFontSizeSpin, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    m_spin->SetRange(LEditorPageModel::kMinFontSize, LEditorPageModel::kMaxFontSize);
    fontBox->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(fontBox, 0, wxEXPAND | wxBOTTOM, 6);

    auto* options = new wxFlexGridSizer(2, 4, 6);
    options->Add(new wxStaticText(this, wxID_ANY, "Default encoding on loading:"), 0,
                 wxALIGN_CENTER_VERTICAL);
    auto* encoding = new wxChoice(this, kEncoding, wxDefaultPosition, wxSize(170, -1));
    // Entries are appended for codes 0 through kEncodingAscii in order, so an entry's index equals
    // its code.
    for (LTextEncoding code = 0; code <= kEncodingAscii; ++code)
        encoding->Append(ToWx(GetEncodingDisplayName(code)));
    options->Add(encoding);
    options->Add(new wxStaticText(this, wxID_ANY, "Large file size limit:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* largeRow = new wxBoxSizer(wxHORIZONTAL);
    // wxFILTER_DIGITS keeps the entry to digits, and the maximum length to three of them.
    auto* large = new wxTextCtrl(this, kLargeFileSize, "", wxDefaultPosition, wxSize(60, -1), 0,
                                 wxTextValidator(wxFILTER_DIGITS));
    large->SetMaxLength(3);
    largeRow->Add(large);
    largeRow->Add(new wxStaticText(this, wxID_ANY, "MB"), 0, wxLEFT | wxALIGN_CENTER_VERTICAL, 4);
    options->Add(largeRow);
    options->Add(new wxStaticText(this, wxID_ANY, "Text view tab width:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* tab = new wxTextCtrl(this, kTabWidth, "", wxDefaultPosition, wxSize(60, -1), 0,
                               wxTextValidator(wxFILTER_DIGITS));
    tab->SetMaxLength(2);
    options->Add(tab);
    top->Add(options, 0, wxBOTTOM, 6);
    top->Add(new wxCheckBox(this, kGeneratePreview, "Generate preview on open document"), 0, wxBOTTOM, 4);
    top->Add(new wxCheckBox(this, kCompactMode, "Use Grid view compact horizontal mode"), 0, wxBOTTOM, 6);

    auto* colorsBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Grid colors");
    box = colorsBox->GetStaticBox();
    auto* buttons = new wxFlexGridSizer(4, 3, 6);
    // Pickers start black until ShowColors runs in Init. Each handler captures its own i, so
    // picker i writes only model colour i.
    for (std::size_t i = 0; i < m_pickers.size(); ++i) {
        m_pickers[i] =
            new wxColourPickerCtrl(box, kGridColorButtons[i], *wxBLACK, wxDefaultPosition, wxSize(44, -1));
        buttons->Add(m_pickers[i], 0, wxALIGN_CENTER_VERTICAL);
        buttons->Add(new wxStaticText(box, wxID_ANY, ToWx(GridColorInfo()[i].label)), 0,
                     wxALIGN_CENTER_VERTICAL);
        m_pickers[i]->Bind(wxEVT_COLOURPICKER_CHANGED, [this, i](wxColourPickerEvent& event) {
            m_model.colors[i] = BgrOf(event.GetColour());
            ApplyLiveColors();
        });
    }
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(buttons);
    auto* themes = new wxBoxSizer(wxHORIZONTAL);
    themes->Add(new wxButton(box, kStandardTheme, "Standard theme"));
    themes->Add(new wxButton(box, kDarkTheme, "Dark theme"), 0, wxLEFT, 4);
    left->Add(themes, 0, wxTOP, 6);
    colorsBox->Add(left, 0, wxALL, 4);
    // The page is passed as the grid's manager, and the factory is passed by address, so both must
    // exist as long as the preview has content.
    m_preview = new LGridView(box, &m_factory, this, wxID_ANY, wxDefaultPosition, wxSize(260, 200));
    colorsBox->Add(m_preview, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 4);
    top->Add(colorsBox, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(top, 1, wxEXPAND | wxALL, 8);
    SetSizer(outer);

    Bind(
        wxEVT_COMBOBOX,
        [this](wxCommandEvent& event) {
            m_model.SetFontName(FromWx(event.GetString()), m_font);
            UpdatePreviewFont();
        },
        kFontName);
    m_size->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnSizeText(); });
    m_spin->Bind(wxEVT_SPIN, [this](wxSpinEvent& event) {
        // ChangeValue sends no wxEVT_TEXT, so OnSizeText is called here directly.
        m_size->ChangeValue(wxString::Format("%d", event.GetPosition()));
        OnSizeText();
    });
    Bind(
        wxEVT_CHOICE, [this](wxCommandEvent& event) { m_model.SetEncodingIndex(event.GetSelection()); },
        kEncoding);
    Bind(
        wxEVT_CHECKBOX,
        [this](wxCommandEvent& event) {
            m_model.compactMode = event.IsChecked();
            m_preview->SetCompactMode(m_model.compactMode, true);
        },
        kCompactMode);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTheme(StandardGridTheme()); }, kStandardTheme);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { SetTheme(DarkGridTheme()); }, kDarkTheme);
    // Skip lets the normal size handling run. The first column gets two thirds of the width, in
    // integer steps: 260 gives 260 / 3 * 2 = 172. Nothing changes before Init has given the
    // preview a root.
    m_preview->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        const int width = event.GetSize().GetWidth();
        if (width > 0 && m_preview->GetRoot())
            m_preview->SetColumnWidthAt(width / 3 * 2);
    });
}

// Detaches the preview's tree while this page's members still exist. The child windows are
// destroyed later by the wxWindow base.
LQuorvinAppSettingsFonts::~LQuorvinAppSettingsFonts() {
    if (m_preview)
        m_preview->SetRoot(nullptr);
}

void LQuorvinAppSettingsFonts::Init() {
    using namespace optdlg;
    m_model.Load(m_settings, m_font, m_colors);
    auto* names = Get<wxComboBox>(this, kFontName);
    // Faces are sorted, and those starting with "@" are skipped.
    wxArrayString faces = wxFontEnumerator::GetFacenames();
    faces.Sort();
    for (const wxString& face : faces)
        if (!face.StartsWith("@"))
            names->Append(face);
    // A name that is not in the list leaves nothing selected.
    names->SetStringSelection(ToWx(m_model.fontName));
    m_size->ChangeValue(wxString::Format("%d", m_model.fontSize));
    // The edit shows the model's size as it is, but the spin button needs a value inside its
    // range: a size of 72 would set the spin to 48.
    m_spin->SetValue(
        std::clamp(m_model.fontSize, LEditorPageModel::kMinFontSize, LEditorPageModel::kMaxFontSize));
    Get<wxChoice>(this, kEncoding)->SetSelection(m_model.GetEncodingIndex());
    Check(this, kGeneratePreview, m_model.generatePreviewOnOpen);
    Check(this, kCompactMode, m_model.compactMode);
    SetText(this, kLargeFileSize, m_model.largeFileSizeText);
    SetText(this, kTabWidth, m_model.tabWidthText);
    ShowColors();

    bool ok = false;
    // If parsing fails, the preview stays empty. On success, release passes the tree to
    // BuildGridBoxes, and the root it returns becomes owned by the preview.
    std::unique_ptr<LJSONNodeDoc> tree = ParseJSONToTree(kSampleJSON, false, ok);
    if (ok && tree) {
        LGridBox* root = nullptr;
        std::int64_t count = 0;
        BuildGridBoxes(tree.release(), true, root, m_preview, count);
        m_preview->SetRoot(std::unique_ptr<LGridBox>(root));
    }
    m_preview->SetCompactMode(m_model.compactMode, false);
    UpdatePreviewFont();
    // Before the first layout the client width may be 0. The floor of 90 then gives a first column
    // of 90 / 3 * 2 = 60.
    m_preview->SetColumnWidthAt(std::max(m_preview->GetClientSize().GetWidth(), 90) / 3 * 2);
    ApplyLiveColors();
}

void LQuorvinAppSettingsFonts::UpdatePreviewFont() {
    // A font that is not valid leaves the preview's font unchanged, but the preview is still
    // repainted.
    wxFont font(wxFontInfo(m_model.fontSize).FaceName(ToWx(m_model.fontName)));
    if (font.IsOk())
        m_preview->SetViewFont(font, true, true);
    m_preview->Refresh();
}

void LQuorvinAppSettingsFonts::OnSizeText() {
    // Text the model refuses, such as a half-typed number, leaves the spin button and the preview
    // as they were.
    if (m_model.SetSizeText(FromWx(m_size->GetValue()), m_font)) {
        m_spin->SetValue(m_model.fontSize);
        UpdatePreviewFont();
    }
}

void LQuorvinAppSettingsFonts::ShowColors() {
    for (std::size_t i = 0; i < m_pickers.size(); ++i)
        m_pickers[i]->SetColour(FromColorRef(m_model.colors[i]));
}

void LQuorvinAppSettingsFonts::SetTheme(const LGridColorSet& colors) {
    // The model, then the pickers, then the live colours are updated, so all three agree.
    m_model.SetColors(colors);
    ShowColors();
    ApplyLiveColors();
}

void LQuorvinAppSettingsFonts::ApplyLiveColors() {
    // Every grid view draws with the process's colours: the open documents' grids follow too.
    GetGridColors() = GridColorsOf(m_model.colors);
    // Every top-level window is repainted so the grids in it pick up the new colours.
    for (wxWindow* window : wxTopLevelWindows)
        window->Refresh();
}

std::u16string LQuorvinAppSettingsFonts::ReadControls() {
    using namespace optdlg;
    const wxString size = m_size->GetValue();
    // An empty edit keeps the model's last accepted size. Any other refused text returns the
    // message, and the sheet stays on this page.
    if (!size.empty() && !m_model.SetSizeText(FromWx(size), m_font))
        return u"Please enter a whole number from 6 to 48 for the size.";
    // Rewrites the edit with the number the model holds, so it shows the value that will be saved.
    m_size->ChangeValue(wxString::Format("%d", m_model.fontSize));
    m_model.generatePreviewOnOpen = Checked(this, kGeneratePreview);
    m_model.compactMode = Checked(this, kCompactMode);
    m_model.largeFileSizeText = FromWx(Text(this, kLargeFileSize));
    m_model.tabWidthText = FromWx(Text(this, kTabWidth));
    return {};
}
