/*
 * Binds the Help link commands and the feedback command to one handler, which opens the address
 * HelpLinkAddress gives for the command. When that address converts to a file path, the file must
 * exist, or an error message is shown instead.
 */
#include "app/ui/LAppHelpLinks.h"

#include <sys/stat.h>

#include <wx/event.h>

#include "app/core/ExplorerCommandIds.h"
#include "app/ui/CMainFrame.h"
#include "app/ui/CommandUi.h"
#include "platform/FileUrl.h"
#include "platform/Folders.h"
#include "platform/UiHooks.h"
#include "platform/Utf.h"

namespace {

// Every id here is bound to OnHelpLink.
constexpr int kHelpLinks[] = {cmd::kHelpOnline,        cmd::kHelpFeedback,        cmd::kHelpContact,
                              cmd::kHelpHowToValidate, cmd::kHelpHowToSchematron, cmd::kHelpHowToLargeFiles,
                              cmd::kHelpHowToBatch,    cmd::kGiveFeedback};

bool IsFile(const std::u16string& path) {
    struct stat st {};
    return ::stat(qv::PathToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

void LAppHelpLinks::Attach(CMainFrame* frame) {
    m_frame = frame;
    if (!frame)
        return;
    for (const int id : kHelpLinks)
        frame->BindCommand(id, &LAppHelpLinks::OnHelpLink, this);
}

void LAppHelpLinks::OnHelpLink(wxCommandEvent& event) {
    OpenPage(FromWxId(event.GetId()));
}

void LAppHelpLinks::OpenPage(int commandId) {
    // With no program folder set, the running program's folder is used.
    const std::u16string address = HelpLinkAddress(
        m_settings, commandId, m_programFolder.empty() ? qv::ProgramFolder() : m_programFolder);
    // An empty address opens nothing.
    if (address.empty())
        return;
    // A page of ours that is not there (an incomplete install) is said to be missing.
    std::u16string page;
    // The fragment is dropped before the file check; for example, ".../help/batch.html#top" checks
    // ".../help/batch.html".
    if (qv::PathFromFileUrl(address.substr(0, address.find(u'#')), page) && !IsFile(page)) {
        qv::GetUiHooks().ShowMessage(u"The help pages were not found:\n" + page, u"Help",
                                     qv::MessageKind::Error);
        return;
    }
    OpenOnDesktop(address, u"the page", u"Help", m_opener);
}
