#include "engine/xslt/LSaxonTemplatesCache.h"

#include <cassert>

#include <sys/stat.h>

#include "platform/Utf.h"

bool LFileStamp::Take(const std::u16string& path, LFileStamp& stamp) {
    struct stat st;
    if (stat(qv::PathToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.m_device = st.st_dev;
    stamp.m_inode = st.st_ino;
    stamp.m_size = st.st_size;
    stamp.m_modifiedNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.m_changedNs = std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

bool LFileStamp::operator==(const LFileStamp& other) const {
    return m_device == other.m_device && m_inode == other.m_inode && m_size == other.m_size &&
           m_modifiedNs == other.m_modifiedNs && m_changedNs == other.m_changedNs;
}

LSaxonTemplatesCache::~LSaxonTemplatesCache() {
    // The owner clears the cache on the Java thread before it goes.
    assert(m_entries.empty());
}

jobject LSaxonTemplatesCache::Find(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->m_path != path)
            continue;
        bool current = it->m_stamp == stamp;
        for (const Module& module : it->m_modules) {
            LFileStamp now;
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
        m_entries.splice(m_entries.begin(), m_entries, it);
        return it->m_templates;
    }
    return nullptr;
}

void LSaxonTemplatesCache::Add(JNIEnv* env, const std::u16string& path, const LFileStamp& stamp,
                               std::vector<Module> modules, jobject templates) {
    jobject global = templates ? env->NewGlobalRef(templates) : nullptr;
    if (!global)
        return;
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
        if (it->m_path == path) {
            env->DeleteGlobalRef(it->m_templates);
            m_entries.erase(it);
            break;
        }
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
