// Text for a chunk buffer gathered in a string and handed over in large pieces: the writers
// append many small texts, and one buffer append per element costs more than the element.
#pragma once

#include <cstddef>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "json/schemamodel/SchemaOutput.h"

class SchemaTextSink {
public:
    explicit SchemaTextSink(LMemChunkBuffer& out, const LSchemaOutputDrain* drain = nullptr)
        : m_out(out), m_drain(drain != nullptr && *drain ? drain : nullptr) {
        m_text.reserve(kFlushUnits + 4096);
    }
    ~SchemaTextSink() { Flush(); }
    SchemaTextSink(const SchemaTextSink&) = delete;
    SchemaTextSink& operator=(const SchemaTextSink&) = delete;

    std::u16string& Text() { return m_text; }
    // Hands the gathered text over once there is enough of it.
    void Step() {
        if (m_text.size() >= kFlushUnits)
            Flush();
    }
    void Flush() {
        if (!m_text.empty()) {
            m_out.AppendString(m_text);
            m_text.clear();
            if (m_drain != nullptr)
                (*m_drain)(m_out);
        }
    }

private:
    static constexpr std::size_t kFlushUnits = 64 * 1024;
    LMemChunkBuffer& m_out;
    const LSchemaOutputDrain* m_drain;
    std::u16string m_text;
};
