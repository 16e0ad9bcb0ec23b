/*
 * Builds the update notice from texts made out of the version info: a bold headline, a version
 * line and an info line, each wrapped at 420 DIP, above a right-aligned row of two buttons. The
 * product-page button is enabled, default and focused only when IsOpenableProductURL accepts the
 * address; otherwise Continue takes default and focus. Pressing it runs GoToProductPage, which
 * hands the address to the opener and then ends the dialog.
 */
#include "app/ui/LNewVersionDlg.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/core/LUpdateCheck.h"
#include "app/core/LVersionXMLInfo.h"
#include "app/ui/WxText.h"
#include "engine/util/PathUtils.h"

LNewVersionDlg::LNewVersionDlg(const LVersionXMLInfo* info, wxWindow* parent, Opener opener)
    : LCentredDialog(parent, wxID_ANY, "Product update"), m_info(info),
      m_opener(opener ? std::move(opener)
                      : Opener([](const std::u16string& url) { return OpenWithDefaultVerb(url); })) {
    // Without info the labels get default-constructed texts.
    const LNewVersionTexts texts = info ? MakeNewVersionTexts(*info) : LNewVersionTexts{};
    const int gap = FromDIP(12);
    const int width = FromDIP(420);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The texts come from outside: shown as they are, never as markup or mnemonics.
    m_label1000 = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_label1000->SetLabelText(ToWx(texts.headline));
    m_label1000->SetFont(m_label1000->GetFont().Bold());
    m_label1000->Wrap(width);
    sizer->Add(m_label1000, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    m_label1001 = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_label1001->SetLabelText(ToWx(texts.version));
    m_label1001->Wrap(width);
    sizer->Add(m_label1001, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    m_label1002 = new wxStaticText(this, wxID_ANY, wxEmptyString);
    m_label1002->SetLabelText(ToWx(texts.info));
    m_label1002->Wrap(width);
    // The info line sits half a gap below the version line and has no top border of its own,
    // unlike the two labels above it.
    sizer->AddSpacer(gap / 2);
    sizer->Add(m_label1002, 0, wxLEFT | wxRIGHT, gap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_productPage = new wxButton(this, wxID_OK, "Go to product page!");
    // wxID_CANCEL lets wx's default dialog handling end the dialog on Continue, and SetEscapeId
    // below ties Escape to the same id.
    auto* carryOn = new wxButton(this, wxID_CANCEL, "Continue");
    buttons->Add(m_productPage, 0, wxRIGHT, gap / 2);
    buttons->Add(carryOn, 0);
    sizer->Add(buttons, 0, wxEXPAND | wxALL, gap);
    // Room for a line of text beside the two buttons.
    sizer->SetMinSize(FromDIP(380), -1);
    SetSizerAndFit(sizer);

    const bool openable = info && IsOpenableProductURL(info->m_productURL);
    m_productPage->Enable(openable);
    if (openable) {
        m_productPage->SetDefault();
        m_productPage->SetFocus();
    } else {
        carryOn->SetDefault();
        carryOn->SetFocus();
    }
    SetEscapeId(wxID_CANCEL);
    // The handler sits on the button itself and does not skip the event, so wx's default wxID_OK
    // handling never runs; GoToProductPage does the closing.
    m_productPage->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { GoToProductPage(); });
}

void LNewVersionDlg::GoToProductPage() {
    // Checked again here: a disabled button is no guard against a posted event.
    if (m_info && IsOpenableProductURL(m_info->m_productURL))
        m_opener(m_info->m_productURL);
    // EndModal applies only to a ShowModal run; a dialog shown modeless is hidden instead.
    if (IsModal())
        EndModal(wxID_OK);
    else
        Hide();
}
