#include "tests/support/FifoGate.h"

#include <csignal>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv::test {

namespace fs = std::filesystem;

namespace {

// Made beside and renamed into place: a reader finds the old pipe or the new one, never none.
bool MakeFifo(const fs::path& path) {
    const fs::path fresh = path.string() + ".new";
    ::unlink(fresh.c_str());
    return ::mkfifo(fresh.c_str(), 0600) == 0 && ::rename(fresh.c_str(), path.c_str()) == 0;
}

void WriteAll(int fd, const std::string& text) {
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return; // the reader went: nothing left to hand over
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

FifoGate::FifoGate(fs::path path) : m_path(std::move(path)) {
    if (!MakeFifo(m_path))
        throw std::system_error(errno, std::generic_category(), "cannot make the pipe " + m_path.string());
}

FifoGate::~FifoGate() {
    // A writer still waiting for its reader is let go by a reader of our own.
    if (m_writer.joinable()) {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_writer.join();
        if (fd >= 0)
            ::close(fd);
    }
    // Readers waiting on the pipe now get the text as it is replaced by a file; later ones read
    // the file.
    const int fd = ::open(m_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    const fs::path file = m_path.string() + ".open";
    {
        const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (out >= 0) {
            WriteAll(out, m_lastText);
            ::close(out);
        }
    }
    ::rename(file.c_str(), m_path.c_str());
    if (fd >= 0) {
        WriteAll(fd, m_lastText);
        ::close(fd);
    }
}

void FifoGate::JoinWriter() {
    if (m_writer.joinable())
        m_writer.join();
}

void FifoGate::Release(std::string text) {
    JoinWriter();
    m_lastText = text;
    m_writer = std::thread([path = m_path, text = std::move(text)] {
        // A reader that leaves before the text is written must not end the test with SIGPIPE.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // Blocks until a reader opens the pipe.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        MakeFifo(path);
        WriteAll(fd, text);
        ::close(fd);
    });
}

} // namespace qv::test
