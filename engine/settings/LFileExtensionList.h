// The file extensions the program treats as documents, with the format, view and schema kind of
// each, kept under "FileExtensions" of the settings key like the colour table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct LFileExtensionRecord {
    std::u16string m_extension; // without the dot
    std::u16string m_description;
    std::int32_t m_format = 0;      // 0 XML, 1 JSON, 2 YAML, 3 generic text
    std::int32_t m_defaultView = 0; // 0 text, 1 grid
    std::int32_t m_type = 0;        // 0 not set, 1 W3C Schema, 2 DTD, 3 Schematron, 4 JSON-LD

    bool operator==(const LFileExtensionRecord&) const = default;
};

class LFileExtensionList {
public:
    // The first record whose extension equals the text without regard to case (as the registry
    // store matches names); null for none and for an empty text.
    const LFileExtensionRecord* FindExtension(std::u16string_view extension) const;
    void Add(const LFileExtensionRecord& record);

    // As the colour table's; every record is read, also one without an extension.
    void Load();
    bool Save() const;

    std::vector<LFileExtensionRecord> m_Records;
    std::u16string m_RegistryKey;
    std::int32_t m_Version = 0; // read and written back; nothing else sets it
};

const std::vector<LFileExtensionRecord>& DefaultFileExtensions();

// Start-up: loads the list from registryKey and adds the defaults when it holds no record.
void LoadAndSeedFileExtensionList(LFileExtensionList& list, std::u16string_view registryKey);
