// Files written by one run of work (the outputs of a transformation over many documents), put in
// place together with the same promise as AtomicFile: after a crash each target holds its old
// content (or is absent, when it was new) or its whole new content, never a part, never an empty
// file. One file at a time that costs two waits for the disk per file (its content, then its
// folder); a group waits once for all of its contents (one sync of each file system holding
// them, before any of them takes its name), renames them, then syncs each folder once.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"

namespace qv {

class AtomicFileGroup {
public:
    struct Failure {
        std::string target;
        std::u16string errorText;
    };

    AtomicFileGroup();
    // Files not committed are dropped; their targets stay as they were.
    ~AtomicFileGroup();
    AtomicFileGroup(const AtomicFileGroup&) = delete;
    AtomicFileGroup& operator=(const AtomicFileGroup&) = delete;

    // Takes over the content written to file (opened and written, not committed); file is
    // closed afterwards. Commit puts it in place.
    void Add(AtomicFile& file);
    std::size_t Pending() const { return m_pending.size(); }
    // Pending files hold open descriptors: commit when the group is full.
    bool Full() const { return m_pending.size() >= m_capacity; }
    // Puts every pending file in place and returns those that failed, in the order they were
    // added. A file whose content may not have reached the disk keeps its old target.
    // refusal, when given, is asked for each target right before it takes its name: a reason
    // (a file the run read meanwhile) keeps the old target and is the failure's text.
    std::vector<Failure> Commit(const std::function<std::u16string(const std::string& target)>& refusal = {});

private:
    std::vector<std::unique_ptr<AtomicFile>> m_pending;
    std::size_t m_capacity;
};

} // namespace qv
