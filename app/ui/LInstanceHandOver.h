// One program per user and display session: the first start holds a lock and serves the
// hand-over; a later start with a file sends the file's absolute path to it and ends. Lock and
// socket live in a private (0700) per-user folder, named by user and display. A start that holds
// the lock but does not answer within a few seconds (stopped, hung) is given up.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/core/HandOverMessage.h"

class wxSingleInstanceChecker;
class wxServerBase;

class LInstanceHandOver {
public:
    using Receiver = std::function<void(const std::u16string& path)>;

    // How long a running start has to take a file.
    static constexpr std::chrono::milliseconds kAnswerTimeout{3000};

    // folder: where lock and socket go; empty: the private runtime folder (RuntimeFolder()).
    // key: what tells this program's lock and socket from others'; empty: this user and display
    // (HandOverKey).
    explicit LInstanceHandOver(std::u16string folder = {}, std::string key = {});
    ~LInstanceHandOver();
    LInstanceHandOver(const LInstanceHandOver&) = delete;
    LInstanceHandOver& operator=(const LInstanceHandOver&) = delete;

    // $XDG_RUNTIME_DIR/Ostrelin/ when the runtime folder is usable, else the private temporary
    // folder; created 0700. Ends with '/'.
    static std::u16string RuntimeFolder();

    // True when another start holds the lock.
    bool IsAnotherRunning();
    // Sends fileName (made absolute against this process's working folder) to the running
    // start, waiting at most kAnswerTimeout (or timeout) for it.
    LHandOverOutcome Send(const std::u16string& fileName, std::chrono::milliseconds timeout = kAnswerTimeout);
    // Serves hand-overs when this start holds the lock; false otherwise or when the socket
    // cannot be made. receiver runs on the GUI thread with each accepted path.
    bool StartServer(Receiver receiver);
    // From the moment the program begins its end, a later start is refused (it opens a window of
    // its own): a file taken now would never open. The flag may be set from any thread.
    using Refusal = std::shared_ptr<std::atomic<bool>>;
    const Refusal& GetRefusal() const { return m_refusal; }

private:
    bool EnsureChecker();

    std::u16string m_folder;
    std::string m_key;
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<wxServerBase> m_server;
    Refusal m_refusal = std::make_shared<std::atomic<bool>>(false);
};
