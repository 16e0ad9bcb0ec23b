#include "explorer/ui/LFolderWatcher.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/filename.h>
#include <wx/fswatcher.h>
#include <wx/log.h>

#include "engine/util/LBackgroundJob.h"
#include "platform/Utf.h"

namespace {

// Reading a file (the XML-information reader does) is no change.
constexpr int kChangeEvents =
    wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY | wxFSW_EVENT_ATTRIB;

} // namespace

LFolderWatcher::LFolderWatcher(LNotifyCallback notify, int changedId)
    : m_notify(std::move(notify)), m_changedId(changedId), m_id(NextJobId()), m_timer(this) {
    Bind(wxEVT_TIMER, &LFolderWatcher::OnTimer, this);
    Bind(wxEVT_FSWATCHER, &LFolderWatcher::OnFileSystemEvent, this);
}

LFolderWatcher::~LFolderWatcher() {
    Stop();
}

void LFolderWatcher::SetFolders(std::vector<std::u16string> folders) {
    if (folders == m_folders && (m_watcher || m_applyQueued))
        return;
    m_folders = std::move(folders);
    // The toolkit's watcher attaches to the running event loop when it is made.
    // (The application may be a console one: wxTheApp would be a wrong downcast.)
    wxAppConsole* const app = wxAppConsole::GetInstance();
    if (wxEventLoopBase::GetActive() || !app) {
        Apply();
    } else if (!m_applyQueued) {
        m_applyQueued = true;
        // Queued on this handler: it goes with the watcher.
        CallAfter([this] {
            m_applyQueued = false;
            Apply();
        });
    }
}

void LFolderWatcher::Stop() {
    m_timer.Stop();
    m_burst.OnTimer();
    m_watcher.reset();
    m_watchedCount = 0;
    m_folders.clear();
}

void LFolderWatcher::Apply() {
    m_watchedCount = 0;
    if (m_folders.empty()) {
        m_watcher.reset();
        return;
    }
    if (!wxEventLoopBase::GetActive())
        return;
    if (!m_watcher) {
        m_watcher = std::make_unique<wxFileSystemWatcher>();
        m_watcher->SetOwner(this);
    } else {
        m_watcher->RemoveAll();
    }
    // A folder that cannot be watched is left out; the others still are.
    wxLogNull quiet;
    for (const std::u16string& folder : m_folders) {
        wxFileName name = wxFileName::DirName(wxString::FromUTF8(qv::Utf16ToUtf8(folder)));
        if (m_watcher->Add(name, kChangeEvents))
            ++m_watchedCount;
    }
}

void LFolderWatcher::OnFileSystemEvent(wxFileSystemWatcherEvent& event) {
    // An error means a watch was lost; a warning (the queue overflowed) that changes were.
    if (event.GetChangeType() & wxFSW_EVENT_ERROR)
        return;
    if (!(event.GetChangeType() & (kChangeEvents | wxFSW_EVENT_WARNING)))
        return;
    if (m_burst.OnChange())
        m_timer.StartOnce(LChangeBurst::kDelayMs);
}

void LFolderWatcher::OnTimer(wxTimerEvent&) {
    if (m_burst.OnTimer() && m_notify)
        m_notify(m_changedId, m_id);
}
