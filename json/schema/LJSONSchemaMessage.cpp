/*
 * Serializes schema validation messages to JSON and collects them into reports under an optional
 * shared budget. ToJSON writes a message's fixed fields, then its arguments as already-encoded
 * JSON, then its nested reports recursively through AppendMessages. LJSONSchemaReport::Add counts
 * errors and measures each message's weight, meaning the message plus everything nested in it.
 * When a budget is set, Add trims or drops messages so the check's own report and all live reports
 * stay within the limits, and tallies what it leaves out. KeepFirst does the trimming depth-first,
 * keeping a prefix of the nested messages.
 */
#include "json/schema/LJSONSchemaMessage.h"

#include "json/schema/LJSONValue.h"

const char16_t* LevelName(LJSONSchemaLevel level) {
    switch (level) {
    case LJSONSchemaLevel::Debug:
        return u"debug";
    case LJSONSchemaLevel::Info:
        return u"info";
    case LJSONSchemaLevel::Warning:
        return u"warning";
    case LJSONSchemaLevel::Error:
        return u"error";
    case LJSONSchemaLevel::Fatal:
        return u"fatal";
    }
    // Reached only for a value outside the enum's named levels.
    return u"";
}

// Linear scan; if names repeat, the first argument with the name wins.
const LJSONSchemaArgument* LJSONSchemaMessage::FindArgument(std::u16string_view name) const {
    for (const auto& a : arguments)
        if (a.name == name)
            return &a;
    return nullptr;
}

static void AppendMessages(std::u16string& out, const std::vector<LJSONSchemaMessage>& messages) {
    out += u'[';
    for (std::size_t i = 0; i < messages.size(); ++i) {
        if (i)
            out += u',';
        out += messages[i].ToJSON();
    }
    out += u']';
}

std::u16string LJSONSchemaMessage::ToJSON() const {
    std::u16string out = u"{\"level\":";
    AppendJSONStringLiteral(out, LevelName(level));
    out += u",\"schema\":{\"loadingURI\":";
    // An empty schema URI is written as "#", so loadingURI is never an empty string.
    AppendJSONStringLiteral(out, schemaURI.empty() ? u"#" : schemaURI);
    out += u",\"pointer\":";
    AppendJSONStringLiteral(out, schemaPointer);
    out += u'}';
    if (hasInstance) {
        out += u",\"instance\":{\"pointer\":";
        AppendJSONStringLiteral(out, instancePointer);
        out += u'}';
    }
    out += u",\"domain\":";
    AppendJSONStringLiteral(out, domain);
    if (!keyword.empty()) {
        out += u",\"keyword\":";
        AppendJSONStringLiteral(out, keyword);
    }
    out += u",\"message\":";
    AppendJSONStringLiteral(out, message);
    // Arguments become top-level fields after "message". Their json is pasted in as is, so it must
    // already be JSON text.
    for (const auto& a : arguments) {
        out += u',';
        AppendJSONStringLiteral(out, a.name);
        out += u':';
        out += a.json;
    }
    if (!reports.empty()) {
        out += u",\"reports\":{";
        for (std::size_t i = 0; i < reports.size(); ++i) {
            if (i)
                out += u',';
            AppendJSONStringLiteral(out, reports[i].first);
            out += u':';
            AppendMessages(out, reports[i].second);
        }
        out += u'}';
    }
    out += u'}';
    return out;
}

std::u16string LJSONSchemaReport::ToJSON() const {
    std::u16string out;
    AppendMessages(out, m_messages);
    return out;
}

namespace {

// A weight of 0 means no budget counted the message, and it then stands for itself alone.
std::size_t Weight(const LJSONSchemaMessage& m) {
    return m.weight ? m.weight : 1;
}

// Keeps the message and, in order, as many of its nested messages as room (at least 1) allows;
// returns how many it kept.
std::size_t KeepFirst(LJSONSchemaMessage& m, std::size_t room) {
    // Counting starts at 1 for m itself. With room 3 and one report holding A (weight 1) and B
    // (weight 3), A fits and kept becomes 2. B does not fit, so it is cut to room 1, itself only,
    // giving 3. Nested entries and reports past the last one reached are erased.
    std::size_t kept = 1;
    std::size_t r = 0;
    for (; r < m.reports.size() && kept < room; ++r) {
        auto& nested = m.reports[r].second;
        std::size_t k = 0;
        for (; k < nested.size() && kept < room; ++k) {
            if (kept + Weight(nested[k]) > room)
                kept += KeepFirst(nested[k], room - kept);
            else
                kept += Weight(nested[k]);
        }
        nested.erase(nested.begin() + static_cast<std::ptrdiff_t>(k), nested.end());
    }
    m.reports.erase(m.reports.begin() + static_cast<std::ptrdiff_t>(r), m.reports.end());
    m.weight = kept;
    return kept;
}

} // namespace

void LJSONSchemaReport::Add(LJSONSchemaMessage message) {
    // Errors are counted before any budget check, so Errors and IsSuccess include messages that
    // are then dropped.
    if (message.level >= LJSONSchemaLevel::Error) {
        m_success = false;
        ++m_errors;
    }
    // Without a budget every message is kept whole, and its weight is left as given.
    if (!m_budget) {
        m_messages.push_back(std::move(message));
        return;
    }
    // Weight is this message plus each nested message's recorded weight, with 0 read as 1: two
    // nested messages of weights 1 and 4 give 6.
    std::size_t weight = 1;
    std::uint64_t notKept = 0;
    for (const auto& [key, nested] : message.reports)
        for (const auto& m : nested) {
            weight += m.weight ? m.weight : 1;
            notKept += m.notKeptInside + m.notKeptAfter;
        }
    message.weight = weight;
    message.notKeptInside = notKept;
    // A fatal message ends the check and says why: it is always kept.
    const bool fatal = message.level == LJSONSchemaLevel::Fatal;
    // The check's own report keeps its first records, nested ones counted, and counts the rest.
    if (m_top) {
        // In the check's own report, the counts not kept further down move into m_dropped and are
        // zeroed, so Dropped gives the total for the whole check.
        m_dropped += message.notKeptInside + message.notKeptAfter;
        message.notKeptInside = message.notKeptAfter = 0;
    }
    if (m_top && !fatal) {
        // room is what topLimit still allows: with a limit of 10 and 8 kept, room is 2, so a
        // message of weight 5 is trimmed to 2 and 3 are counted as dropped.
        const std::size_t room = m_kept < m_budget->topLimit ? m_budget->topLimit - m_kept : 0;
        if (room == 0) {
            m_dropped += weight;
            return;
        }
        if (weight > room) {
            const std::size_t kept = KeepFirst(message, room);
            m_dropped += weight - kept;
            weight = kept;
        }
    }
    // aliveLimit bounds all reports of the check at once. A message over it is dropped whole,
    // together with the counts it had already left out. Fatal messages pass both limits.
    if (!fatal && m_budget->alive + weight > m_budget->aliveLimit) {
        m_dropped += weight + message.notKeptInside + message.notKeptAfter;
        return;
    }
    // m_counted records what this report adds to alive, so Release can give it back when the
    // report is destroyed, reassigned or emptied by TakeMessages.
    if (m_top)
        m_kept += weight;
    m_budget->alive += weight;
    m_counted += weight;
    m_messages.push_back(std::move(message));
}
