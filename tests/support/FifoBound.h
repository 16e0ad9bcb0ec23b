// Work that could wait on a FIFO for ever (a read with no writer, a write with no reader), run so
// that a test fails instead of hanging: on a thread of its own, and when it has not ended after
// the bound the test fails and this side opens the FIFOs, as a writer that writes nothing and as
// a reader that drains what comes, until the work ends. Work that never waits ends as it would.
#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qv::test {

template <typename Work>
auto RunFreeingFifos(const std::vector<std::filesystem::path>& fifos, Work work,
                     std::chrono::seconds bound = std::chrono::seconds(120)) {
    auto run = std::async(std::launch::async, std::move(work));
    if (run.wait_for(bound) != std::future_status::ready) {
        ADD_FAILURE() << "the work waited on a FIFO";
        std::vector<int> readers;
        while (run.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready)
            for (const std::filesystem::path& fifo : fifos) {
                // A reader that waits gets the end of the file; a writer that waits gets a reader.
                ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
                const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (reader >= 0)
                    readers.push_back(reader);
                char drained[4096];
                for (int fd : readers)
                    while (::read(fd, drained, sizeof drained) > 0) {
                    }
            }
        for (int fd : readers)
            ::close(fd);
    }
    return run.get();
}

} // namespace qv::test
