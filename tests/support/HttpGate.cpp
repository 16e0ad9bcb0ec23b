/*
 * Serves a loopback HTTP gate from one server thread. Serve accepts each connection and reads its
 * request head. It then answers at once with a text queued by Release, or parks the socket in
 * m_waiting. Release, on the test's thread, answers the oldest parked connection or queues its
 * text for the next fetch. The destructor sets m_closing so later fetches get the last text,
 * answers every parked one, and shuts the listening socket to end Serve. m_mutex guards the
 * queues, the last text and the flag shared by both threads.
 */
#include "tests/support/HttpGate.h"

#include <cerrno>
#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qv::test {

HttpGate::HttpGate() {
    m_listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zero-initialised port lets the system pick a free one, which getsockname then reads back
    // into address.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listening < 0 ||
        ::bind(m_listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listening, 16) != 0 ||
        ::getsockname(m_listening, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        // errno is saved first because close may change it.
        const int error = errno;
        if (m_listening >= 0)
            ::close(m_listening);
        throw std::system_error(error, std::generic_category(), "cannot serve the gate");
    }
    m_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/gate";
    m_server = std::thread([this] { Serve(); });
}

HttpGate::~HttpGate() {
    std::deque<int> waiting;
    {
        std::lock_guard lock(m_mutex);
        m_closing = true;
        // The flag is set in the same locked step that takes the parked sockets out. Serve then
        // parks nothing more, and the answers are sent without holding the lock.
        waiting.swap(m_waiting);
    }
    for (int connection : waiting)
        Answer(connection, m_lastText);
    ::shutdown(m_listening, SHUT_RDWR);
    m_server.join();
    ::close(m_listening);
}

void HttpGate::Release(std::string text) {
    int connection = -1;
    {
        std::lock_guard lock(m_mutex);
        m_lastText = text;
        if (m_waiting.empty()) {
            // Released texts meet fetches first in, first out, whichever side comes first.
            m_released.push_back(std::move(text));
            return;
        }
        connection = m_waiting.front();
        m_waiting.pop_front();
    }
    // The send runs outside the lock so a slow fetcher cannot hold up Serve.
    Answer(connection, text);
}

void HttpGate::Serve() {
    for (;;) {
        const int connection = ::accept4(m_listening, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR)
                continue;
            return; // shut down
        }
        // The request, to the end of its head.
        std::string request;
        char buffer[4096];
        // Only the head is awaited and any body is ignored. A peer that closes or fails early
        // still gets an answer.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<std::size_t>(n));
        }
        std::string text;
        {
            std::lock_guard lock(m_mutex);
            if (!m_released.empty()) {
                text = std::move(m_released.front());
                m_released.pop_front();
            } else if (m_closing) {
                text = m_lastText;
            } else {
                m_waiting.push_back(connection);
                // The socket stays open while parked, and the loop goes straight back to accept.
                continue;
            }
        }
        Answer(connection, text);
    }
}

void HttpGate::Answer(int connection, const std::string& text) {
    const std::string response =
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
        std::to_string(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    for (std::size_t sent = 0; sent < response.size();) {
        // MSG_NOSIGNAL turns a fetcher that has gone into an error instead of SIGPIPE. The
        // connection is always closed afterwards, matching "Connection: close".
        const ssize_t n = ::send(connection, response.data() + sent, response.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    ::close(connection);
}

} // namespace qv::test
