// Schemas compiled once and shared, read-only, by later validations of a run that name them the
// same way. An entry holds a locked grammar pool built from one set of schema hints (the
// external schema locations and the root element's xsi attributes, seen from one folder); it
// serves a document only while every schema document it was compiled from is unchanged on disk
// (path, device, inode, size and times). Only grammars whose compilation reported nothing are
// kept, and only when every document came from a local file: a document served from them gets
// the same records as one that compiles its schemas itself. Thread-safe: the pool is locked,
// and validations on several threads may use one entry at once.
#pragma once

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <xercesc/framework/XMLGrammarPool.hpp>

#include "engine/xml/LReadLog.h"

class LSharedMemoryManager;

class LXercesGrammarCache {
public:
    static constexpr std::size_t kCapacity = 32;

    class Entry {
    public:
        ~Entry();
        xercesc::XMLGrammarPool& GetPool() const { return *m_pool; }
        // Every document the grammars came from is as it was when they were compiled.
        bool IsCurrent() const;

    private:
        friend class LXercesGrammarCache;
        Entry() = default;
        std::unique_ptr<LSharedMemoryManager> m_memory; // declared first: the pool goes before it
        std::unique_ptr<xercesc::XMLGrammarPool> m_pool;
        std::vector<LReadLog::File> m_documents;
    };

    // Compiles the grammars of one key into the pool (allocated from the manager); false when
    // they cannot be shared (the compilation reported something, a hint found no grammar).
    using Build = std::function<bool(xercesc::XMLGrammarPool& pool, xercesc::MemoryManager& memory)>;

    LXercesGrammarCache();
    ~LXercesGrammarCache();
    LXercesGrammarCache(const LXercesGrammarCache&) = delete;
    LXercesGrammarCache& operator=(const LXercesGrammarCache&) = delete;

    // The current entry of the key, built on the first request (other threads asking for the
    // same key meanwhile wait for it); null when its grammars cannot be shared: the validation
    // then compiles them itself. An entry whose documents changed is built again.
    std::shared_ptr<const Entry> Get(const std::u16string& key, const Build& build);

    // How many entries were built (shared or not): for tests.
    std::size_t GetBuildCount() const;

private:
    struct Slot {
        std::u16string m_key;
        bool m_building = false;
        bool m_shareable = true;
        std::shared_ptr<const Entry> m_entry;
    };
    std::shared_ptr<const Entry> BuildEntry(const Build& build);

    mutable std::mutex m_mutex;
    std::condition_variable m_built;
    std::list<Slot> m_slots; // most recently used first
    std::size_t m_builds = 0;
};
