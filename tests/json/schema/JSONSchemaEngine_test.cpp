#include <gtest/gtest.h>

#include "json/schema/LJSONSchemaValidator.h"
#include "json/schema/LJSONValueBuilder.h"
#include "platform/Utf.h"

using qv::U16;
using qv::U8;

TEST(JSONSchemaEngine, Smoke) {
    std::u16string err;
    auto schema = ParseJSONValueDocument(U16(R"({"properties":{"a":{"type":"string"}}})"), err);
    auto inst = ParseJSONValueDocument(U16(R"({"a":1})"), err);
    ASSERT_TRUE(schema && inst);
    LJSONSchemaValidator v;
    LJSONSchemaReport r;
    v.Validate(schema->Root(), u"", inst->Root(), r);
    EXPECT_FALSE(r.IsSuccess());
    EXPECT_EQ(U8(r.ToJSON()), "");
}
