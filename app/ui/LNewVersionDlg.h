// "Product update": tells of a newer version (application, version, what is new) with "Go to
// product page!", which opens the product page in the browser, and "Continue". The button is
// disabled when the page's address is not an http or https address.
#pragma once

#include <functional>
#include <string>

#include <wx/dialog.h>

#include "editor/ui/LCentredDialog.h"

class LVersionXMLInfo;
class wxButton;
class wxStaticText;

class LNewVersionDlg : public LCentredDialog {
public:
    // Opens an address in the browser; true when it was handed on.
    using Opener = std::function<bool(const std::u16string& url)>;

    // info is shown, not kept beyond the dialog. Without an opener: the desktop's default one.
    LNewVersionDlg(const LVersionXMLInfo* info, wxWindow* parent, Opener opener = {});

    wxButton* GetProductPageButton() const { return m_productPage; }
    wxStaticText* GetHeadline() const { return m_label1000; }
    wxStaticText* GetVersionLabel() const { return m_label1001; }
    wxStaticText* GetInfoLabel() const { return m_label1002; }

    // "Go to product page!": opens the page (only an http or https one), then closes.
    void GoToProductPage();

private:
    const LVersionXMLInfo* m_info;
    Opener m_opener;
    wxStaticText* m_label1000 = nullptr;
    wxStaticText* m_label1001 = nullptr;
    wxStaticText* m_label1002 = nullptr;
    wxButton* m_productPage = nullptr;
};
