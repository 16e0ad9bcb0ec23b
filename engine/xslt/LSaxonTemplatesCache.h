// Compiled stylesheets kept between transformations, so that a batch run with one stylesheet
// compiles it once. An entry belongs to a stylesheet file and the modules it included or imported;
// it is used only while none of those files changed on disk (same file, size, modification and
// status-change times). Only successful compilations are kept; the least recently used entry goes
// first. Entries hold global references: every call runs on the Java thread.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include <jni.h>

#include "engine/util/LFileStamp.h"

class LSaxonTemplatesCache {
public:
    static constexpr std::size_t kCapacity = 8;

    struct Module {
        std::u16string m_path;
        LFileStamp m_stamp;
    };

    LSaxonTemplatesCache() = default;
    ~LSaxonTemplatesCache();
    LSaxonTemplatesCache(const LSaxonTemplatesCache&) = delete;
    LSaxonTemplatesCache& operator=(const LSaxonTemplatesCache&) = delete;

    // The compiled stylesheet of an absolute path with that stamp whose modules are all unchanged
    // (a global reference the cache keeps), or none. An out-of-date entry is dropped.
    jobject Find(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp);
    // Keeps a new global reference to templates; evicts the least recently used entry when full.
    void Add(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp, std::vector<Module> modules,
             jobject templates);
    void Clear(JNIEnv* env);
    // The modules of the entry of a path; none when there is no entry.
    const std::vector<Module>* Modules(const std::u16string& path) const;
    std::size_t GetSize() const { return m_entries.size(); }

private:
    struct Entry {
        std::u16string m_path;
        LFileStamp m_stamp;
        std::vector<Module> m_modules;
        jobject m_templates = nullptr; // global reference
    };
    std::list<Entry> m_entries; // most recently used first
};
