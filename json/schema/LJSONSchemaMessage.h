// One message of a schema validation report, in the form the validator class reads back:
// level, text, instance pointer, schema location with keyword, named arguments and nested
// reports keyed by schema pointer.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // This message and the ones nested in it, as a report with a budget counted them.
    std::size_t weight = 0;
    // Records a budget did not keep: in the reports nested in this message, and in the report
    // this message came from, after it.
    std::uint64_t notKeptInside = 0;
    std::uint64_t notKeptAfter = 0;

    // The message's JSON form (level, schema, instance, domain, keyword, message, arguments,
    // reports), as a processing report writes it.
    std::u16string ToJSON() const;
    const LJSONSchemaArgument* FindArgument(std::u16string_view name) const;
};

const char16_t* LevelName(LJSONSchemaLevel level);

// The messages that every report of one check may hold at once (nested ones included), and
// the messages the check's own report keeps (nested ones included); what comes past them is
// counted, not kept.
struct LJSONSchemaMessageBudget {
    std::size_t aliveLimit = 0;
    std::size_t topLimit = 0;
    std::size_t alive = 0;
};

class LJSONSchemaReport {
public:
    LJSONSchemaReport() = default;
    // A report whose messages count against the budget (null: none); top: the check's own.
    explicit LJSONSchemaReport(LJSONSchemaMessageBudget* budget, bool top = false)
        : m_budget(budget), m_top(top) {}
    ~LJSONSchemaReport() { Release(); }
    LJSONSchemaReport(const LJSONSchemaReport&) = delete;
    LJSONSchemaReport& operator=(const LJSONSchemaReport&) = delete;
    LJSONSchemaReport(LJSONSchemaReport&& o) noexcept
        : m_messages(std::move(o.m_messages)), m_success(o.m_success), m_budget(o.m_budget),
          m_counted(o.m_counted), m_dropped(o.m_dropped), m_errors(o.m_errors), m_kept(o.m_kept),
          m_top(o.m_top) {
        o.m_messages.clear();
        o.m_counted = 0;
    }
    LJSONSchemaReport& operator=(LJSONSchemaReport&& o) noexcept {
        if (this != &o) {
            Release();
            m_messages = std::move(o.m_messages);
            m_success = o.m_success;
            m_budget = o.m_budget;
            m_counted = o.m_counted;
            m_dropped = o.m_dropped;
            m_errors = o.m_errors;
            m_kept = o.m_kept;
            m_top = o.m_top;
            o.m_messages.clear();
            o.m_counted = 0;
        }
        return *this;
    }

    void Add(LJSONSchemaMessage message);
    // An error without a message (nobody reads it).
    void Fail() {
        m_success = false;
        ++m_errors;
    }
    bool IsSuccess() const { return m_success; }
    // Errors (and fatal messages) given to the report, kept or not.
    std::uint64_t Errors() const { return m_errors; }
    const std::vector<LJSONSchemaMessage>& Messages() const { return m_messages; }
    std::vector<LJSONSchemaMessage>& Messages() { return m_messages; }
    // Takes the messages out (for a message's nested reports); the budget no longer counts them
    // here but in the message they go into, and the last one carries the count of those not kept.
    std::vector<LJSONSchemaMessage> TakeMessages() {
        Release();
        if (m_dropped && !m_messages.empty()) {
            m_messages.back().notKeptAfter += m_dropped;
            m_dropped = 0;
        }
        return std::move(m_messages);
    }
    // Records past the budget: counted, not kept (with the messages nested in them).
    std::uint64_t Dropped() const { return m_dropped; }
    std::u16string ToJSON() const;

private:
    void Release() {
        if (m_budget)
            m_budget->alive -= m_counted < m_budget->alive ? m_counted : m_budget->alive;
        m_counted = 0;
    }

    std::vector<LJSONSchemaMessage> m_messages;
    bool m_success = true;
    LJSONSchemaMessageBudget* m_budget = nullptr;
    std::size_t m_counted = 0;
    std::uint64_t m_dropped = 0;
    std::uint64_t m_errors = 0;
    std::size_t m_kept = 0; // the check's own report: messages kept, nested ones included
    bool m_top = false;
};
