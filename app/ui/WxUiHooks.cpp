#include "app/ui/WxUiHooks.h"

#include <cstdio>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "app/core/MainWindowLayout.h"
#include "app/ui/WxText.h"
#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

namespace {

wxString Caption(const std::u16string& caption) {
    return ToWx(caption.empty() ? kMainWindowTitle : std::u16string_view(caption));
}

void ToStandardError(const std::u16string& caption, const std::u16string& text) {
    std::fprintf(stderr, "%s: %s\n", qv::Utf16ToUtf8(caption.empty() ? kMainWindowTitle : caption).c_str(),
                 qv::Utf16ToUtf8(text).c_str());
}

} // namespace

WxUiHooks::WxUiHooks(std::function<wxWindow*()> parent) : m_parent(std::move(parent)) {}

void WxUiHooks::ShowMessage(const std::u16string& text, const std::u16string& caption, qv::MessageKind kind) {
    if (m_silent) {
        ToStandardError(caption, text);
        return;
    }
    long icon = wxICON_INFORMATION;
    if (kind == qv::MessageKind::Warning)
        icon = wxICON_WARNING;
    else if (kind == qv::MessageKind::Error)
        icon = wxICON_ERROR;
    wxMessageDialog dialog(m_parent(), ToWx(text), Caption(caption), wxOK | icon);
    dialog.ShowModal();
}

bool WxUiHooks::AskYesNo(const std::u16string& question, const std::u16string& caption, bool defaultAnswer) {
    if (m_silent)
        return defaultAnswer;
    wxMessageDialog dialog(m_parent(), ToWx(question), Caption(caption),
                           wxYES_NO | wxICON_QUESTION | (defaultAnswer ? wxYES_DEFAULT : wxNO_DEFAULT));
    return dialog.ShowModal() == wxID_YES;
}

qv::Answer WxUiHooks::AskYesNoCancel(const std::u16string& question, const std::u16string& caption,
                                     qv::Answer defaultAnswer) {
    if (m_silent)
        return defaultAnswer;
    long style = wxYES_NO | wxCANCEL | wxICON_QUESTION;
    if (defaultAnswer == qv::Answer::No)
        style |= wxNO_DEFAULT;
    else if (defaultAnswer == qv::Answer::Cancel)
        style |= wxCANCEL_DEFAULT;
    wxMessageDialog dialog(m_parent(), ToWx(question), Caption(caption), style);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return qv::Answer::Yes;
    case wxID_NO:
        return qv::Answer::No;
    default:
        return qv::Answer::Cancel;
    }
}

bool WxUiHooks::ShowOpenFileDialog(const qv::FileDialogRequest& request, std::u16string& path) {
    return ShowFileDialog(false, request, path);
}

bool WxUiHooks::ShowSaveFileDialog(const qv::FileDialogRequest& request, std::u16string& path) {
    return ShowFileDialog(true, request, path);
}

bool WxUiHooks::ShowFileDialog(bool save, const qv::FileDialogRequest& request, std::u16string& path) {
    if (m_silent)
        return false;
    wxString wildcard;
    for (std::size_t i = 0; i < request.filterNames.size() && i < request.filterPatterns.size(); ++i) {
        if (!wildcard.empty())
            wildcard += '|';
        wildcard += ToWx(request.filterNames[i]) + '|' + ToWx(request.filterPatterns[i]);
    }
    long style = save ? wxFD_SAVE : wxFD_OPEN;
    if (save && request.overwritePrompt)
        style |= wxFD_OVERWRITE_PROMPT;
    if (!save && request.fileMustExist)
        style |= wxFD_FILE_MUST_EXIST;
    std::u16string folder;
    const std::u16string name = SplitPath(path, folder);
    wxFileDialog dialog(m_parent(), ToWx(request.title), ToWx(folder), ToWx(name),
                        wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard, style);
    if (!wildcard.empty())
        dialog.SetFilterIndex(static_cast<int>(request.initialFilter));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    std::u16string chosen = FromWx(dialog.GetPath());
    if (chosen.empty())
        return false;
    // The GTK chooser adds no extension: a name typed without one gets the default.
    if (save && !request.defaultExtension.empty()) {
        std::u16string chosenFolder;
        const std::u16string chosenName = SplitPath(chosen, chosenFolder);
        if (chosenName.find(u'.') == std::u16string::npos) {
            chosen += u'.';
            chosen += request.defaultExtension;
        }
    }
    path = chosen;
    return true;
}

bool WxUiHooks::AskPassword(const std::u16string& prompt, const std::u16string& caption,
                            std::u16string& password) {
    if (m_silent)
        return false;
    wxPasswordEntryDialog dialog(m_parent(), ToWx(prompt), Caption(caption));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    password = FromWx(dialog.GetValue());
    return true;
}

void WxUiHooks::BeginWaitCursor() {
    wxBeginBusyCursor();
}

void WxUiHooks::EndWaitCursor() {
    if (wxIsBusy())
        wxEndBusyCursor();
}
