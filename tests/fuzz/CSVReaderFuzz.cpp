// Fuzz target over the CSV import. Input: one byte of settings (separator, header, layout), then
// the CSV bytes. Traps when a JSON output that the writer calls a success is not valid JSON.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/util/LMemChunkBuffer.h"
#include "json/csv/LCSV2JSONOutput.h"
#include "json/csv/LCSV2XMLOutput.h"
#include "json/csv/LCSVReader.h"
#include "json/validation/LJSONValidator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    LMemChunkBuffer text;
    if (size > 1)
        text.AppendBytes(data + 1, static_cast<std::uint32_t>(size - 1));
    LCSVReader reader;
    if (!reader.Open(nullptr, &text))
        return 0;
    reader.SetSeparator(data[0] % 3);
    reader.SetFirstRowIsHeader((data[0] & 0x10) != 0);
    if (reader.IsFirstRowHeader())
        reader.ReadColumnNames();
    else
        reader.MakeDefaultColumnNames();
    LCSV2JSONOutput json(&reader);
    json.m_layout = (data[0] >> 2) % 3;
    LMemChunkBuffer output;
    if (json.Write((data[0] & 0x20) ? 3 : 0, &output)) {
        std::u16string written;
        output.GetText(written, false);
        LJSONValidator validator;
        validator.Init(nullptr, nullptr, false);
        LValidateItem item;
        item.m_text = &written;
        if (validator.CheckWellFormed(item)->GetCount() != 0)
            std::abort();
    }
    LCSV2XMLOutput xml(&reader);
    xml.Write(0, &output);
    return 0;
}
