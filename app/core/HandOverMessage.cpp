/*
 * Builds and checks the path message that a second start sends to the running one, and derives the
 * per-user, per-display key. It also sends that message over an AF_UNIX stream socket in wx's IPC
 * framing. The socket is non-blocking, and SendAll and WaitFor share one deadline fixed at the
 * start of SendHandOver, so the connect, the answer byte and the execute together fit within one
 * timeout. Failures that show nobody serving the socket map to NotRunning; a deadline passed while
 * the peer is still there maps to NoAnswer.
 */
#include "app/core/HandOverMessage.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/Utf.h"

std::string MakeHandOverMessage(const std::u16string& fileName, const std::u16string& workingFolder) {
    if (fileName.empty())
        return {};
    std::u16string path = fileName;
    // A leading slash marks an absolute path, which is sent as it is. Any other name is joined to
    // the working folder: doc.xml in /home/u gives /home/u/doc.xml, with the slash added only when
    // the folder lacks one.
    if (path.front() != u'/') {
        path = workingFolder;
        if (path.empty() || path.back() != u'/')
            path += u'/';
        path += fileName;
    }
    return qv::Utf16ToUtf8(path);
}

std::optional<std::u16string> ParseHandOverMessage(const void* data, std::size_t size) {
    // The size is checked before any byte is read, so a null, empty or oversized buffer never
    // reaches the indexing below.
    if (!data || size == 0 || size > kMaxHandOverMessage)
        return std::nullopt;
    const char* bytes = static_cast<const char*>(data);
    // A sender may count the terminating zero.
    if (bytes[size - 1] == '\0')
        --size;
    // After one trailing zero is dropped, an embedded zero or a first byte other than '/' rejects
    // the message. For example, /a followed by a zero (size 3) becomes /a (size 2).
    if (size == 0 || std::memchr(bytes, '\0', size) != nullptr || bytes[0] != '/')
        return std::nullopt;
    const std::string_view text(bytes, size);
    std::u16string path = qv::Utf8ToUtf16(text);
    // Invalid sequences come back as U+FFFD and no longer match the bytes received.
    if (qv::Utf16ToUtf8(path) != text)
        return std::nullopt;
    return path;
}

std::string HandOverKey(unsigned userId, std::string_view display) {
    std::string key = std::to_string(userId);
    key += '-';
    constexpr std::size_t kMaxDisplay = 64;
    // The display is cut to 64 bytes, and each byte other than a letter, digit, '.' or '-' becomes
    // '_': user 1000 on host:10.0 gives 1000-host_10.0.
    for (const char c : display.substr(0, kMaxDisplay)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-';
        key += plain ? c : '_';
    }
    return key;
}

std::string CurrentDisplayName() {
    // An empty variable counts as absent, so an empty DISPLAY falls through to WAYLAND_DISPLAY.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* value = std::getenv(name); value && value[0])
            return value;
    return {};
}

namespace {

// wx's IPC message codes and the format of raw data.
constexpr unsigned char kIpcExecute = 1;
constexpr unsigned char kIpcConnect = 10;
constexpr unsigned char kIpcDisconnect = 11;
constexpr unsigned char kIpcPrivateFormat = 20;

void PutLength(std::string& out, std::size_t length) {
    // wx's data streams write little-endian.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((length >> (8 * i)) & 0xFF);
}

using Clock = std::chrono::steady_clock;

// Waits for events on fd until the deadline; false on time-out or error.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        // Rounded up: a wait cut to whole milliseconds below would end just before the deadline,
        // and the caller would take a silent peer for none.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry{fd, events, 0};
        // After EINTR the loop repeats with the time left recomputed. A result whose revents lacks
        // the requested events, such as POLLERR or POLLHUP alone, counts as failure.
        const int ready = poll(&entry, 1, static_cast<int>(left.count()));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

enum class Step { Done, Failed, TimedOut };

Step SendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer an error return instead of SIGPIPE; a partial send
        // advances the view and loops.
        const ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!WaitFor(fd, POLLOUT, deadline))
                return Clock::now() >= deadline ? Step::TimedOut : Step::Failed;
            continue;
        }
        return Step::Failed;
    }
    return Step::Done;
}

} // namespace

LHandOverOutcome SendHandOver(const std::string& socketPath, std::string_view topic, std::string_view message,
                              std::chrono::milliseconds timeout) {
    const Clock::time_point deadline = Clock::now() + timeout;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path needs room for the terminating zero copied below, hence >=.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return LHandOverOutcome::NotRunning;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return LHandOverOutcome::NotRunning;
    // Closer closes the socket on every return below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // A full backlog: the running start has not accepted for a while.
        if (errno == EAGAIN)
            return LHandOverOutcome::NoAnswer;
        return LHandOverOutcome::NotRunning;
    }
    // The connect frame is the code, the topic's 4-byte length, then the topic.
    std::string hello(1, static_cast<char>(kIpcConnect));
    PutLength(hello, topic.size());
    hello += topic;
    switch (SendAll(fd, hello, deadline)) {
    case Step::Done:
        break;
    case Step::Failed:
        return LHandOverOutcome::NotRunning;
    case Step::TimedOut:
        return LHandOverOutcome::NoAnswer;
    }
    unsigned char answer = 0;
    for (;;) {
        if (!WaitFor(fd, POLLIN, deadline))
            return Clock::now() >= deadline ? LHandOverOutcome::NoAnswer : LHandOverOutcome::NotRunning;
        const ssize_t got = recv(fd, &answer, 1, 0);
        if (got == 1)
            break;
        if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        return LHandOverOutcome::NotRunning; // closed, or an error
    }
    // Any answer byte other than the connect code counts as a refused topic.
    if (answer != kIpcConnect)
        return LHandOverOutcome::NotRunning;
    // The execute frame is the code, the raw-data format, the length and the data; the disconnect
    // code follows in the same send.
    std::string execute{static_cast<char>(kIpcExecute), static_cast<char>(kIpcPrivateFormat)};
    PutLength(execute, message.size());
    execute += message;
    execute += static_cast<char>(kIpcDisconnect);
    switch (SendAll(fd, execute, deadline)) {
    case Step::Done:
        // Taken once every byte is sent; no reply to the execute is awaited.
        return LHandOverOutcome::Taken;
    case Step::Failed:
        return LHandOverOutcome::NotRunning;
    case Step::TimedOut:
        break;
    }
    return LHandOverOutcome::NoAnswer;
}
