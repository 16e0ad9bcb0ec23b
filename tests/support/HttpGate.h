// An address on the loopback that holds whoever fetches it until the test lets one fetch through:
// a run made as slow as the test wants (a stylesheet's unparsed-text() of the address) without
// work that a busy machine would slow further. A stylesheet may not read a FIFO, so this is the
// stylesheets' form of FifoGate.
#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace qv::test {

class HttpGate {
public:
    // Starts serving on a port of its own.
    HttpGate();
    // Lets every waiting fetch through with the last text, and stops serving.
    ~HttpGate();
    HttpGate(const HttpGate&) = delete;
    HttpGate& operator=(const HttpGate&) = delete;

    // http://127.0.0.1:PORT/gate
    const std::string& url() const { return m_url; }
    // Lets the next fetch through with this text, now or when it comes; returns at once. The one
    // after waits for another Release.
    void Release(std::string text);

private:
    void Serve();
    static void Answer(int connection, const std::string& text);

    int m_listening = -1;
    std::string m_url;
    std::mutex m_mutex;
    std::deque<std::string> m_released; // texts for fetches still to come
    std::deque<int> m_waiting;          // fetches that wait for a text
    std::string m_lastText;
    bool m_closing = false;
    std::thread m_server;
};

} // namespace qv::test
