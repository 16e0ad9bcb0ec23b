// What the XML parser read on this thread while a log is open: every local file it opened, with
// the stamp of what it opened, and whether it read anything else (a URL, a file it could not
// open). Compiled grammars are shared only when every document they came from is a local file
// that can be checked for changes.
#pragma once

#include <string>
#include <vector>

#include "engine/util/LFileStamp.h"

class LReadLog {
public:
    struct File {
        std::u16string m_path;
        LFileStamp m_stamp;
    };

    // Opens the log for this thread until it goes; logs do not nest.
    LReadLog();
    ~LReadLog();
    LReadLog(const LReadLog&) = delete;
    LReadLog& operator=(const LReadLog&) = delete;

    const std::vector<File>& GetFiles() const { return m_files; }
    // Something was read, or tried, that no stamp can vouch for.
    bool ReadOther() const { return m_other; }

    // Called by the parser's file manager and net accessor; no effect without an open log.
    static void NoteFile(const std::u16string& path, int fd);
    static void NoteOther();

private:
    std::vector<File> m_files;
    bool m_other = false;
};
