#include "app/ui/LAppHelpLinks.h"

#include <wx/event.h>

#include "app/core/ExplorerCommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "engine/util/PathUtils.h"

namespace {
constexpr int kHelpLinks[] = {cmd::kHelpOnline,        cmd::kHelpFeedback,        cmd::kHelpContact,
                              cmd::kHelpHowToValidate, cmd::kHelpHowToSchematron, cmd::kHelpHowToLargeFiles,
                              cmd::kHelpHowToBatch};
} // namespace

void LAppHelpLinks::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    for (const int id : kHelpLinks) {
        frame->BindCommand(id, &LAppHelpLinks::OnHelpLink, this);
        frame->Bind(wxEVT_UPDATE_UI, &LAppHelpLinks::OnUpdateHelpLink, this, ToWxId(id));
    }
}

void LAppHelpLinks::OnHelpLink(wxCommandEvent& event) {
    const std::u16string address = HelpLinkAddress(m_settings, FromWxId(event.GetId()));
    if (!address.empty())
        OpenWithDefaultVerb(address);
}

void LAppHelpLinks::OnUpdateHelpLink(wxUpdateUIEvent& event) {
    event.Enable(!HelpLinkAddress(m_settings, FromWxId(event.GetId())).empty());
}
