// Schemas and instances that once crashed the JSON Schema check or ran it without bound, each
// with how its check must end: the driver, a batch unit and the desktop's F11 run the same table.
#pragma once

#include <string>
#include <vector>

namespace qv::test {

struct HostileSchemaCase {
    std::string name;
    std::string schema;
    std::string instance;
    std::string outcome;    // the start of the verdict line's text after the file name
    std::string lastRecord; // empty: any
};

// A chain of n references, each to the next definition.
inline std::string ReferenceChain(const std::string& draft, const std::string& defs, int n) {
    std::string s = R"({"$schema":")" + draft + R"(","$ref":"#/)" + defs + R"(/a0",")" + defs + R"(":{)";
    for (int i = 0; i < n; ++i)
        s += "\"a" + std::to_string(i) + R"(":{"$ref":"#/)" + defs + "/a" + std::to_string(i + 1) + "\"},";
    return s + "\"a" + std::to_string(n) + R"(":{"type":"string"}}})";
}

// Each level refers twice to the next: 2^levels paths to the leaf.
inline std::string FanOut(int levels, const std::string& leaf) {
    std::string s =
        R"({"$schema":"https://json-schema.org/draft/2020-12/schema","$ref":"#/$defs/d0","$defs":{)";
    for (int i = 0; i < levels; ++i) {
        const std::string next = "\"#/$defs/d" + std::to_string(i + 1) + "\"";
        s += "\"d" + std::to_string(i) + R"(":{"allOf":[{"$ref":)" + next + R"(},{"$ref":)" + next + "}]},";
    }
    return s + "\"d" + std::to_string(levels) + "\":" + leaf + "}}";
}

inline std::vector<HostileSchemaCase> HostileSchemaCases() {
    const std::string d2020 = "https://json-schema.org/draft/2020-12/schema";
    std::string million = "[";
    for (int i = 0; i < 1000000; ++i)
        million += (i ? "," : "") + std::to_string(i);
    million += "]";
    std::string strings = "[";
    for (int i = 0; i < 10000; ++i)
        strings += std::string(i ? "," : "") + "\"" + std::string(20, 'a') + "!\"";
    strings += "]";
    std::string nested = R"({"$schema":")" + d2020 + "\",";
    for (int i = 0; i < 9999; ++i)
        nested += R"("items":{)";
    nested += std::string(9999, '}') + "}";
    // Patterns the automaton does not take, each searched alone for every member: more searches
    // than the check's steps.
    std::string lookAhead = R"({"$schema":")" + d2020 + R"(","patternProperties":{)";
    for (int i = 0; i < 2100; ++i)
        lookAhead += (i ? ",\"^(?=x)x" : "\"^(?=x)x") + std::to_string(i) + R"(_[a-z]+$":{"type":"string"})";
    lookAhead += "}}";
    std::string members = "{";
    for (int i = 0; i < 1000; ++i)
        members += (i ? ",\"k" : "\"k") + std::to_string(i) + "_abcdefgh\":1";
    members += "}";
    const std::string depthLimit =
        "Not checked: references and sub-schemas nest deeper than the limit of 10000 levels";
    const std::string steps = "Not checked: validation needs more than 2000000 steps";
    return {
        {"40,000 references in a chain", ReferenceChain(d2020, "$defs", 40000), "\"hello\"", depthLimit, ""},
        {"100,000 references in a chain (draft 4)",
         ReferenceChain("http://json-schema.org/draft-04/schema#", "definitions", 100000), "\"hello\"",
         depthLimit, ""},
        {"a schema of 9,999 nested items", nested, "[]",
         "Not checked: the schema nests deeper than the limit of 1000 levels; the schema is refused", ""},
        {"a fan-out of 40 levels", FanOut(40, R"({"type":"string"})"), "\"hello\"", steps, ""},
        {"a fan-out of 40 levels to a failing leaf", FanOut(40, R"({"type":"object"})"), "\"hello\"", steps,
         ""},
        {"a million items that fail", R"({"items":{"type":"string"}})", million, "invalid",
         "999000 further messages were not kept"},
        {"10,000 values that each cost a pattern's limit",
         R"({"$schema":")" + d2020 + R"(","items":{"pattern":"^(?=(a+)+$)a"}})", strings,
         "Not checked: regular expression matching needs more than 100000000 steps in this check", ""},
        {"2,100 patternProperties with look-ahead against 1,000 members", lookAhead, members, steps, ""},
        {"an instance 1,500 levels deep", R"({"items":{"$ref":"#"}})",
         std::string(1500, '[') + std::string(1500, ']'),
         "Not checked: instance nesting exceeds the limit of 1000 levels", ""},
    };
}

} // namespace qv::test
