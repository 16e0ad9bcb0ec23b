// Collects the small pieces that the JSON listeners write and hands them to the output buffer in
// large blocks: one buffer call per token would cost more than the parse itself on big files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/util/LMemChunkBuffer.h"

class LJSONTextWriter {
public:
    explicit LJSONTextWriter(LMemChunkBuffer* output) : m_output(output) { m_stage.reserve(kBlock + 256); }
    ~LJSONTextWriter() { Flush(); }
    LJSONTextWriter(const LJSONTextWriter&) = delete;
    LJSONTextWriter& operator=(const LJSONTextWriter&) = delete;

    void Put(char16_t c) {
        m_stage.push_back(c);
        if (m_stage.size() >= kBlock) {
            Flush();
        }
    }
    void Put(std::u16string_view text) {
        if (text.size() >= kBlock) {
            Flush();
            Store(text);
            return;
        }
        m_stage.append(text);
        if (m_stage.size() >= kBlock) {
            Flush();
        }
    }
    // append writes straight into the staged text (escaped text, without a copy between).
    template <typename Append> void PutAppended(const Append& append) {
        append(m_stage);
        if (m_stage.size() >= kBlock) {
            Flush();
        }
    }
    void PutTabs(int count) {
        if (count > 0) {
            m_stage.append(static_cast<std::size_t>(count), u'\t');
            if (m_stage.size() >= kBlock) {
                Flush();
            }
        }
    }
    void Flush() {
        if (!m_stage.empty()) {
            Store(m_stage);
            m_stage.clear();
        }
    }
    // Nothing written yet, neither here nor in the buffer before.
    bool IsEmpty() const { return m_stage.empty() && (m_output == nullptr || !m_output->HasData()); }
    // A piece the buffer could not take (out of memory): the output is incomplete.
    bool Failed() const { return m_failed; }

private:
    static constexpr std::size_t kBlock = 32768; // code units

    void Store(std::u16string_view text) {
        if (m_output == nullptr) {
            return;
        }
        // The buffer takes at most 4 GB per piece.
        while (!text.empty()) {
            std::size_t n = text.size() < 0x40000000u ? text.size() : 0x40000000u;
            if (n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
                --n; // keep a surrogate pair in one piece
            }
            if (!m_output->AppendBytes(text.data(), static_cast<std::uint32_t>(n * sizeof(char16_t)))) {
                m_failed = true;
                return;
            }
            text.remove_prefix(n);
        }
    }

    LMemChunkBuffer* m_output;
    std::u16string m_stage;
    bool m_failed = false;
};
