// What a validator is asked to check, and how.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class LValidateItem {
public:
    std::u16string m_path;                  // also the system identifier for in-memory text
    const std::u16string* m_text = nullptr; // in-memory text, not owned; null: read the file
    std::int32_t m_resultLimit = 0;         // 0 or less: no limit
    std::int32_t m_timeout = -1;            // milliseconds; -1: none
    // Not owned, null: none. Turned true (by another thread), the check ends early as stopped.
    const std::atomic<bool>* m_stop = nullptr;
    bool m_useCachedGrammars = false;
    std::u16string m_externalSchema; // empty: none
};
