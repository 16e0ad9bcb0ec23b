/*
 * Notes what the parser reads into the LReadLog current on this thread: the constructor makes
 * itself current and the destructor clears it, so notes made while no log is alive are dropped.
 */
#include "engine/xml/LReadLog.h"

#include <algorithm>

namespace {

thread_local LReadLog* t_log = nullptr;

} // namespace

LReadLog::LReadLog() {
    t_log = this;
}

LReadLog::~LReadLog() {
    t_log = nullptr;
}

void LReadLog::NoteFile(const std::u16string& path, int fd) {
    LReadLog* log = t_log;
    if (!log)
        return;
    File file{path, {}};
    // Without a usable descriptor or stamp the file counts as "other" reading.
    if (fd < 0 || !LFileStamp::TakeOpen(fd, file.m_stamp)) {
        log->m_other = true;
        return;
    }
    // A path noted again keeps its first stamp.
    const bool known = std::any_of(log->m_files.begin(), log->m_files.end(),
                                   [&](const File& f) { return f.m_path == path; });
    if (!known)
        log->m_files.push_back(std::move(file));
}

void LReadLog::NoteOther() {
    if (t_log)
        t_log->m_other = true;
}
