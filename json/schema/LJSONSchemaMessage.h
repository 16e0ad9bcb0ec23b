// One message of a schema validation report, in the form the validator class reads back:
// level, text, instance pointer, schema location with keyword, named arguments and nested
// reports keyed by schema pointer.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class LJSONSchemaLevel { Debug, Info, Warning, Error, Fatal };

struct LJSONSchemaArgument {
    std::u16string name;
    std::u16string json;       // the argument as JSON text
    bool scalar = false;       // not an object or array
    std::u16string scalarText; // scalars: strings without quotes (escapes kept), others as written
};

struct LJSONSchemaMessage {
    LJSONSchemaLevel level = LJSONSchemaLevel::Error;
    std::u16string domain; // "validation" or "syntax"
    std::u16string message;
    bool hasInstance = false;
    std::u16string instancePointer;
    std::u16string schemaURI;
    std::u16string schemaPointer;
    std::u16string keyword;
    std::vector<LJSONSchemaArgument> arguments;
    std::vector<std::pair<std::u16string, std::vector<LJSONSchemaMessage>>> reports;

    // The message's JSON form (level, schema, instance, domain, keyword, message, arguments,
    // reports), as a processing report writes it.
    std::u16string ToJSON() const;
    const LJSONSchemaArgument* FindArgument(std::u16string_view name) const;
};

const char16_t* LevelName(LJSONSchemaLevel level);

class LJSONSchemaReport {
public:
    void Add(LJSONSchemaMessage message) {
        if (message.level >= LJSONSchemaLevel::Error)
            m_success = false;
        m_messages.push_back(std::move(message));
    }
    bool IsSuccess() const { return m_success; }
    const std::vector<LJSONSchemaMessage>& Messages() const { return m_messages; }
    std::vector<LJSONSchemaMessage>& Messages() { return m_messages; }
    std::u16string ToJSON() const;

private:
    std::vector<LJSONSchemaMessage> m_messages;
    bool m_success = true;
};
