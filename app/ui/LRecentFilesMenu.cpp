/*
 * Keeps an LRecentFileList as the one source of entries and a wxFileHistory that mirrors it into a
 * submenu; every change to the list ends in Refresh, which rebuilds the history from scratch. The
 * history's menu ids start at cmd::kFirstRecentFile, so GetPath turns a command id back into a
 * history index. Until Attach finds a File menu, the history fills no menu.
 */
#include "app/ui/LRecentFilesMenu.h"

#include <algorithm>

#include <wx/filehistory.h>
#include <wx/menu.h>

#include "app/core/DocumentCommands.h"
#include "app/ui/CommandUi.h"
#include "app/ui/WxText.h"

LRecentFilesMenu::LRecentFilesMenu()
    : m_history(
          std::make_unique<wxFileHistory>(LRecentFileList::kDefaultSize, ToWxId(cmd::kFirstRecentFile))) {}

LRecentFilesMenu::~LRecentFilesMenu() {
    // The history still refers to the submenu the bar owns, so it is unhooked before the history
    // is destroyed.
    if (m_menu)
        m_history->RemoveMenu(m_menu);
}

void LRecentFilesMenu::Attach(wxMenuBar* bar) {
    if (!bar || m_menu)
        return;
    const int fileIndex = bar->FindMenu("File");
    if (fileIndex == wxNOT_FOUND)
        return;
    wxMenu* file = bar->GetMenu(static_cast<size_t>(fileIndex));
    m_menu = new wxMenu;
    // Without an Exit item the submenu goes to the end of File; otherwise it takes Exit's place,
    // followed by a separator and then Exit.
    size_t position = file->GetMenuItemCount();
    for (size_t i = 0; i < file->GetMenuItemCount(); ++i)
        if (file->FindItemByPosition(i)->GetId() == wxID_EXIT) {
            position = i;
            break;
        }
    file->Insert(position, wxID_ANY, "Recent &Files", m_menu);
    file->InsertSeparator(position + 1);
    // UseMenu comes first so that Refresh puts the entries already loaded into the new submenu.
    m_history->UseMenu(m_menu);
    Refresh();
}

void LRecentFilesMenu::Load(qv::RegistryStore& store) {
    m_list.Load(store);
    Refresh();
}

bool LRecentFilesMenu::Save(qv::RegistryStore& store) const {
    return m_list.Save(store);
}

void LRecentFilesMenu::Add(const std::u16string& path) {
    m_list.Add(path);
    Refresh();
}

void LRecentFilesMenu::Remove(const std::u16string& path) {
    const auto& files = m_list.GetFiles();
    const auto it = std::find(files.begin(), files.end(), path);
    if (it == files.end())
        return;
    m_list.Remove(static_cast<std::size_t>(it - files.begin()));
    Refresh();
}

std::u16string LRecentFilesMenu::GetPath(int commandId) const {
    const int index = commandId - cmd::kFirstRecentFile;
    if (index < 0 || static_cast<size_t>(index) >= m_history->GetCount())
        return {};
    return FromWx(m_history->GetHistoryFile(static_cast<size_t>(index)));
}

void LRecentFilesMenu::Refresh() {
    // The list decides; the history only shows it, the newest first.
    while (m_history->GetCount() > 0)
        m_history->RemoveFileFromHistory(0);
    const auto& files = m_list.GetFiles();
    // AddFileToHistory puts each file on top, so adding from oldest to newest keeps the list's
    // order: list [c, b, a] is added a, b, c and shows c, b, a.
    for (auto it = files.rbegin(); it != files.rend(); ++it)
        m_history->AddFileToHistory(ToWx(*it));
}
