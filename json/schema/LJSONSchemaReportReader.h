// Turns a validation report into result records as the validator class shows them: severity by
// level, the text with its "(schema pointer) - " prefix for nested reports and its value,
// expected and valid suffixes, the instance pointer and the schema pointer ending in the keyword.
// Records come in report order, each nested message after its parent.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "json/schema/LJSONSchemaMessage.h"

struct LJSONSchemaRecord {
    std::int32_t type = 0; // 1 warning, 2 error, 3 message
    std::u16string description;
    std::u16string instancePointer;
    std::u16string schemaPointer;
};

void ReadSchemaReport(const LJSONSchemaReport& report, std::vector<LJSONSchemaRecord>& records);
void ReadSchemaMessage(const LJSONSchemaMessage& message, const std::u16string& prefix,
                       std::vector<LJSONSchemaRecord>& records);
