/*
 * Keeps compiled stylesheets as global references in a list ordered most recently used first,
 * keyed by the stylesheet path. Find checks an entry against the given stamp and freshly taken
 * stamps of its modules, drops a stale entry, and moves a hit to the front. Add replaces any entry
 * of the same path and evicts from the back before inserting in front. Clear must run before
 * destruction, since releasing a global reference needs a JNIEnv.
 */
#include "engine/xslt/LSaxonTemplatesCache.h"

#include <cassert>
#include <cstring>

namespace {

// A text stylesheet's key holds its whole text: compared as bytes, not character by character.
bool SameKey(const std::u16string& a, const std::u16string& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(char16_t)) == 0;
}

} // namespace

LSaxonTemplatesCache::~LSaxonTemplatesCache() {
    // The owner clears the cache on the Java thread before it goes.
    assert(m_entries.empty());
}

jobject LSaxonTemplatesCache::Find(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (!SameKey(it->m_path, path))
            continue;
        bool current = it->m_stamp == stamp;
        for (const Module& module : it->m_modules) {
            LFileStamp now;
            // A module whose stamp can no longer be taken counts as changed; once current is false
            // the first module breaks out, and with no modules only the stylesheet stamp decides.
            if (!current || !LFileStamp::Take(module.m_path, now) || now != module.m_stamp) {
                current = false;
                break;
            }
        }
        if (!current) {
            env->DeleteGlobalRef(it->m_templates);
            m_entries.erase(it);
            return nullptr;
        }
        // splice relinks the node without invalidating it, so it still reaches the entry now at
        // the front.
        m_entries.splice(m_entries.begin(), m_entries, it);
        return it->m_templates;
    }
    return nullptr;
}

void LSaxonTemplatesCache::Add(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp,
                               std::vector<Module> modules, jobject templates) {
    // A null templates or a failed NewGlobalRef leaves the cache untouched, including any older
    // entry of the path.
    jobject global = templates ? env->NewGlobalRef(templates) : nullptr;
    if (!global)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (SameKey(it->m_path, path)) {
            env->DeleteGlobalRef(it->m_templates);
            m_entries.erase(it);
            break;
        }
    // With 8 entries one is evicted, leaving 7, so the push below brings the size back to 8.
    while (m_entries.size() >= kCapacity) {
        env->DeleteGlobalRef(m_entries.back().m_templates);
        m_entries.pop_back();
    }
    m_entries.push_front(Entry{path, stamp, std::move(modules), global});
}

void LSaxonTemplatesCache::Clear(JNIEnv* env) {
    for (Entry& entry : m_entries)
        env->DeleteGlobalRef(entry.m_templates);
    m_entries.clear();
}

const std::vector<LSaxonTemplatesCache::Module>*
LSaxonTemplatesCache::Modules(const std::u16string& path) const {
    for (const Entry& entry : m_entries)
        if (SameKey(entry.m_path, path))
            return &entry.m_modules;
    return nullptr;
}
