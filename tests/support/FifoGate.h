// A named pipe that holds whoever opens it for reading until the test lets one reader through:
// a run made as slow as the test wants (a tool reading it) without work that a busy machine would
// slow further. Stylesheets read no FIFO: HttpGate is theirs.
#pragma once

#include <filesystem>
#include <string>
#include <thread>

namespace qv::test {

class FifoGate {
public:
    // Makes the pipe at path (replacing what is there).
    explicit FifoGate(std::filesystem::path path);
    // Lets every waiting reader through, and any that comes later (the path becomes a regular
    // file with the last text), so that a test that failed half-way leaves nothing stuck.
    ~FifoGate();
    FifoGate(const FifoGate&) = delete;
    FifoGate& operator=(const FifoGate&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // Lets the next reader through with this text, now or when it comes; returns at once. The
    // pipe is made anew as that reader opens it, so the one after waits for another Release.
    void Release(std::string text);

private:
    void JoinWriter();

    std::filesystem::path m_path;
    std::string m_lastText;
    std::thread m_writer;
};

} // namespace qv::test
