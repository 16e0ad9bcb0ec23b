// One message of an XSL transformation: a warning or error of the processor, or the output of
// xsl:message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LXSLMessage {
    // The codes of the validation results.
    static constexpr std::int32_t kUndefined = 0;
    static constexpr std::int32_t kWarning = 1;
    static constexpr std::int32_t kError = 2;
    static constexpr std::int32_t kMessage = 3;

    std::int32_t m_type = kMessage;
    std::u16string m_text;
    std::int32_t m_line = 0;   // 0: no position
    std::int32_t m_column = 0; // 0: no position
    // True when the message concerns the stylesheet, false when it concerns the input document.
    bool m_inStylesheet = true;
};

using LXSLMessageList = std::vector<LXSLMessage>;

// The first message of type warning or error: what callers report as a failure's text.
inline const LXSLMessage* FindFirstFailureMessage(const LXSLMessageList& messages) {
    for (const auto& message : messages)
        if (message.m_type == LXSLMessage::kWarning || message.m_type == LXSLMessage::kError)
            return &message;
    return nullptr;
}
