// A writer of CSV records read by an LCSVReader (not owned) into JSON or XML text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class LCSVReader;
class LMemChunkBuffer;

constexpr std::int32_t kCSVOutputJSON = 0;
constexpr std::int32_t kCSVOutputXML = 1;

class LCSV2OutputBase {
public:
    LCSV2OutputBase(LCSVReader* reader, std::int32_t kind) : m_reader(reader), m_outputKind(kind) {}
    virtual ~LCSV2OutputBase() = default;
    LCSV2OutputBase(const LCSV2OutputBase&) = delete;
    LCSV2OutputBase& operator=(const LCSV2OutputBase&) = delete;

    // Empties the output and writes the conversion of the records (a row limit of 0 or less:
    // all). False for a layout the writer does not know (the output stays empty), or when the
    // reader met a line it could not read (its error says which; the output is incomplete).
    virtual bool Write(std::int32_t rowLimit, LMemChunkBuffer* output) = 0;

    LCSVReader* GetReader() const { return m_reader; }
    std::int32_t GetOutputKind() const { return m_outputKind; }
    // What the last Write has to tell besides its output: the columns written under another
    // name than the header gives them, and why.
    const std::vector<std::u16string>& GetNotes() const { return m_notes; }

protected:
    LCSVReader* m_reader;
    std::int32_t m_outputKind;
    std::vector<std::u16string> m_notes;
};
