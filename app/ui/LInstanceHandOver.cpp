/*
 * Lets a second start of the app pass a file to the instance already running. A lock file in a
 * private runtime folder, named by a key, tells whether another instance holds the lock. The
 * holder serves IPC on a socket in the same folder, and a new start sends it the file name and its
 * working directory. Accepted names reach the receiver later on the GUI thread; connections are
 * refused while the shared refusal flag reads true.
 */
#include "app/ui/LInstanceHandOver.h"

#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/ipc.h>
#include <wx/snglinst.h>

#include "app/core/HandOverMessage.h"
#include "platform/Folders.h"
#include "platform/Utf.h"

namespace {

// The lock and the socket are named from the same key, so each key has its own pair.
std::string LockName(const std::string& key) {
    return "QuorvinApp-" + key + ".lock";
}

std::string SocketName(const std::string& key) {
    return "QuorvinApp-" + key + ".ipc";
}

wxString ToNative(const std::u16string& path) {
    return wxString(qv::PathToNative(path).c_str(), *wxConvFileName);
}

class HandOverConnection : public wxConnection {
public:
    explicit HandOverConnection(const LInstanceHandOver::Receiver* receiver) : m_receiver(receiver) {}

    bool OnExecute(const wxString& topic, const void* data, size_t size, wxIPCFormat) override {
        if (topic != kHandOverTopic)
            return false;
        const auto path = ParseHandOverMessage(data, size);
        if (!path)
            return false;
        // Answer the sender first; the window is raised and the file queued afterwards.
        const LInstanceHandOver::Receiver* receiver = m_receiver;
        const std::u16string accepted = *path;
        // CallAfter defers the receiver so OnExecute answers the sender at once; the receiver
        // pointer points into the server, which must still exist when the queued call runs.
        wxTheApp->CallAfter([receiver, accepted] { (*receiver)(accepted); });
        return true;
    }

private:
    const LInstanceHandOver::Receiver* m_receiver;
};

class HandOverServer : public wxServer {
public:
    HandOverServer(LInstanceHandOver::Receiver receiver, LInstanceHandOver::Refusal refusal)
        : m_receiver(std::move(receiver)), m_refusal(std::move(refusal)) {}

    // m_refusal is shared with LInstanceHandOver, so setting it there stops new connections here.
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override {
        // Refused before the sender is answered: it then starts a window of its own.
        if (topic != kHandOverTopic || m_refusal->load())
            return nullptr;
        return new HandOverConnection(&m_receiver);
    }

private:
    LInstanceHandOver::Receiver m_receiver;
    LInstanceHandOver::Refusal m_refusal;
};

} // namespace

// An empty folder or an empty key selects the default.
LInstanceHandOver::LInstanceHandOver(std::u16string folder, std::string key)
    : m_folder(folder.empty() ? RuntimeFolder() : std::move(folder)),
      m_key(key.empty() ? HandOverKey(::getuid(), CurrentDisplayName()) : std::move(key)) {
    // The trailing slash lets the lock and socket names be appended directly.
    if (!m_folder.empty() && m_folder.back() != u'/')
        m_folder += u'/';
}

LInstanceHandOver::~LInstanceHandOver() = default;

std::u16string LInstanceHandOver::RuntimeFolder() {
    // Only an absolute XDG_RUNTIME_DIR is considered; anything else, or a folder that fails the
    // checks, falls back to the temp folder.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && runtime[0] == '/') {
        // The 077 mask covers the group and other permission bits, all of which must be clear.
        struct stat info {};
        // The folder must be ours and private, as the base directory rules require.
        if (::stat(runtime, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
            (info.st_mode & 077) == 0) {
            const std::string folder = std::string(runtime) + "/" + qv::U8(qv::kProductFolderName);
            if (qv::CreatePrivateFolders(folder))
                return qv::NativeToPath(folder + "/");
        }
    }
    return qv::TempFolder();
}

bool LInstanceHandOver::EnsureChecker() {
    // With no folder there is no lock, so IsAnotherRunning and StartServer both report false.
    if (m_folder.empty())
        return false;
    // The checker is made once and kept; a failed Create discards it, so a later call tries again.
    if (!m_checker) {
        if (!qv::CreatePrivateFolders(qv::PathToNative(m_folder)))
            return false;
        m_checker = std::make_unique<wxSingleInstanceChecker>();
        if (!m_checker->Create(wxString::FromUTF8(LockName(m_key)), ToNative(m_folder))) {
            m_checker.reset();
            return false;
        }
    }
    return true;
}

bool LInstanceHandOver::IsAnotherRunning() {
    return EnsureChecker() && m_checker->IsAnotherRunning();
}

LHandOverOutcome LInstanceHandOver::Send(const std::u16string& fileName, std::chrono::milliseconds timeout) {
    std::error_code error;
    const std::filesystem::path cwd = std::filesystem::current_path(error);
    // Without a working directory nothing is sent, and the result reads as no running instance.
    if (error)
        return LHandOverOutcome::NotRunning;
    const std::string message = MakeHandOverMessage(fileName, qv::NativeToPath(cwd.native()));
    // An empty message, or one larger than kMaxHandOverMessage, is not sent.
    if (message.empty() || message.size() > kMaxHandOverMessage)
        return LHandOverOutcome::NotRunning;
    // Not wx's own client: it would wait ten minutes for a start that does not answer.
    return SendHandOver(qv::PathToNative(m_folder) + SocketName(m_key), kHandOverTopic, message, timeout);
}

bool LInstanceHandOver::StartServer(Receiver receiver) {
    // A second call keeps the first server and its receiver, and ignores the new receiver.
    if (m_server)
        return true;
    // Only the lock holder may serve: making the server replaces the socket file, even one
    // that another start still listens on.
    if (!EnsureChecker() || m_checker->IsAnotherRunning())
        return false;
    auto server = std::make_unique<HandOverServer>(std::move(receiver), m_refusal);
    if (!server->Create(ToNative(m_folder) + wxString::FromUTF8(SocketName(m_key))))
        return false;
    m_server = std::move(server);
    return true;
}
