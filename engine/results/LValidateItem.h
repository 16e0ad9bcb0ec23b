// What a validator is asked to check, and how.
#pragma once

#include <cstdint>
#include <string>

class LValidateItem {
public:
    std::u16string m_path;                  // also the system identifier for in-memory text
    const std::u16string* m_text = nullptr; // in-memory text, not owned; null: read the file
    std::int32_t m_resultLimit = 0;         // 0 or less: no limit
    std::int32_t m_timeout = -1;            // milliseconds; -1: none
    bool m_useCachedGrammars = false;
    std::u16string m_externalSchema; // empty: none
};
