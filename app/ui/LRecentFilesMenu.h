// The recent files of the File menu: the list (newest first, paths as opened) kept in the
// registry store, shown by wx's file history in a "Recent Files" submenu, whose items are the
// commands 57616 upward.
#pragma once

#include <memory>
#include <string>

#include "app/core/LRecentFileList.h"

class wxFileHistory;
class wxMenuBar;
class wxMenu;

namespace qv {
class RegistryStore;
}

class LRecentFilesMenu {
public:
    LRecentFilesMenu();
    ~LRecentFilesMenu();
    LRecentFilesMenu(const LRecentFilesMenu&) = delete;
    LRecentFilesMenu& operator=(const LRecentFilesMenu&) = delete;

    // Puts the submenu into the menu bar's File menu, before Exit.
    void Attach(wxMenuBar* bar);
    void Load(qv::RegistryStore& store);
    bool Save(qv::RegistryStore& store) const;

    void Add(const std::u16string& path);
    // The entry equal to the path goes; nothing when there is none.
    void Remove(const std::u16string& path);
    // The path of a recent-file command; empty when the command has no entry.
    std::u16string GetPath(int commandId) const;
    const LRecentFileList& GetList() const { return m_list; }
    wxMenu* GetMenu() const { return m_menu; }

private:
    void Refresh();

    LRecentFileList m_list;
    std::unique_ptr<wxFileHistory> m_history;
    wxMenu* m_menu = nullptr; // owned by the menu bar
};
