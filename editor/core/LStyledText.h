// The text of an editor component as the caret scans and the entry helpers read it: the
// component's bytes (UTF-8) with the style its lexer gave each, read in chunks so that a scan of
// a large document never copies it whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class LStyledTextSource {
public:
    virtual ~LStyledTextSource() = default;
    // The text's length in bytes.
    virtual std::int32_t GetLength() = 0;
    // The bytes and their styles of [start, end), clamped to the text; both outputs are replaced
    // and have the same size. The styles are current (the lexer has run over the range).
    virtual void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                            std::vector<unsigned char>& styles) = 0;
};

// Milliseconds of a monotonic clock; tests give their own.
using LMillisecondClock = std::function<std::uint32_t()>;
std::uint32_t SteadyMilliseconds();

// A source over a text held in memory (drivers and tests; the styles are given beside it).
class LStyledTextBuffer : public LStyledTextSource {
public:
    LStyledTextBuffer() = default;
    LStyledTextBuffer(std::string chars, std::vector<unsigned char> styles)
        : m_chars(std::move(chars)), m_styles(std::move(styles)) {
        m_styles.resize(m_chars.size());
    }
    std::int32_t GetLength() override { return static_cast<std::int32_t>(m_chars.size()); }
    void ReadStyled(std::int32_t start, std::int32_t end, std::string& chars,
                    std::vector<unsigned char>& styles) override;

    std::string m_chars;
    std::vector<unsigned char> m_styles;
};
