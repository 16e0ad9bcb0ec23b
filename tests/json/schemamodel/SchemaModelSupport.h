// Shared by the schema model tests: the model of a schema text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "platform/Utf.h"
#include "json/convert/JSONToTree.h"
#include "json/schemamodel/LJSONSchemaNode.h"

namespace qv::test {

// The model owns its texts: the parsed tree is gone before the caller reads the model.
inline std::unique_ptr<LJSONSchemaNode> SchemaModel(std::u16string_view text) {
    bool ok = false;
    auto tree = ParseJSONToTree(text, false, ok);
    EXPECT_TRUE(ok) << qv::U8(text);
    return BuildJSONSchemaTree(tree.get());
}

} // namespace qv::test
