// The validator class: files, relative schema paths, the document loader, general messages and
// the records it reads from the engine's report.
#include <gtest/gtest.h>

#include <map>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/validation/LDocumentLoader.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"
#include "json/validation/LJSONSchemaFileValidator.h"

using qv::U16;
using qv::U8;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

namespace {

// Flattens each record to one line: the type number, the instance and schema pointers in brackets,
// then the description. Tests compare whole outputs in this form, so record order counts.
std::string Records(const LValidateResults& results) {
    std::string out;
    for (const auto& record : results.GetRecords())
        out += std::to_string(record->m_type) + " [" + U8(record->m_instancePointer) + "] [" +
               U8(record->m_schemaPointer) + "] " + U8(record->m_description) + "\n";
    return out;
}

// A document loader that serves only the texts placed in open, looked up by exact path, and counts
// every request whether it succeeds or not. The openDocumentsOnly and sizeLimit arguments are
// ignored.
class FakeLoader : public LDocumentLoader {
public:
    std::map<std::u16string, std::u16string> open;
    int calls = 0;
    bool LoadDocumentText(const std::u16string& path, std::u16string& text, std::u16string& errorText,
                          bool openDocumentsOnly, std::int32_t sizeLimit) override {
        ++calls;
        auto it = open.find(path);
        // A path not in the map fails with an error text that names it.
        if (it == open.end()) {
            errorText = u"not open: " + path;
            return false;
        }
        text = it->second;
        return true;
    }
};

} // namespace

// The relative schema path schemas/main.json is resolved against the folder of data/doc.json, and
// main.json then refers to common.json beside it, so the records come from both schema files.
TEST(LJSONSchemaFileValidator, ValidatesFilesWithRelativeSchemaAndSiblingReference) {
    TempDir dir;
    WriteFileBytes(dir / "data" / "doc.json", R"({"a": 1, "b": "x", "c": [1, "y"]})");
    WriteFileBytes(dir / "data" / "schemas" / "main.json",
                   R"({"properties":{"a":{"type":"string"},"b":{"$ref":"common.json#/definitions/short"},
                       "c":{"items":{"oneOf":[{"type":"string"},{"type":"integer","minimum":5}]}}}})");
    WriteFileBytes(dir / "data" / "schemas" / "common.json", R"({"definitions":{"short":{"maxLength":0}}})");
    LJSONSchemaFileValidator validator;
    LValidateItem item;
    item.m_path = U16Path(dir / "data" / "doc.json");
    item.m_externalSchema = u"schemas/main.json";
    auto results = validator.Validate(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    EXPECT_TRUE(results->m_usesExternalSchema);
    EXPECT_EQ(results->m_generalMessage, u"");
    // Type 2 marks an error. The schema pointer of the /b record is relative to common.json, the
    // document that holds maxLength, not to main.json.
    EXPECT_EQ(Records(*results),
              "2 [/a] [/properties/a/type] instance type (integer) does not match any allowed primitive type "
              "(allowed: [\"string\"])\n"
              "2 [/b] [/definitions/short/maxLength] string \"x\" is too long (length: 1, maximum allowed: "
              "0): x\n");
    const auto& first = *results->GetRecords()[0];
    // GetText joins the description, the instance position and the schema position on separate
    // lines.
    EXPECT_EQ(U8(first.GetText()),
              "instance type (integer) does not match any allowed primitive type (allowed: [\"string\"])\n"
              "Position: /a\nAt schema position: /properties/a/type");
    // Nested reports, once the earlier errors are gone.
    WriteFileBytes(dir / "data" / "doc.json", R"({"a": "s", "b": "", "c": [1, "y"]})");
    results = validator.Validate(item);
    // A failed oneOf gives one record for the keyword and one for each branch. Each branch record
    // starts with that branch's schema path in parentheses.
    EXPECT_EQ(
        Records(*results),
        "2 [/c/0] [/properties/c/items/oneOf] instance failed to match exactly one schema (matched 0 out of "
        "2)\n"
        "2 [/c/0] [/properties/c/items/oneOf/0/type] (/properties/c/items/oneOf/0) - instance type (integer) "
        "does not match any allowed primitive type (allowed: [\"string\"])\n"
        "2 [/c/0] [/properties/c/items/oneOf/1/minimum] (/properties/c/items/oneOf/1) - numeric instance is "
        "lower than the required minimum (minimum: 5, found: 1)\n");
    WriteFileBytes(dir / "data" / "doc.json", R"({"a": "s", "b": "", "c": [7, "y"]})");
    // With 7, the integer branch meets minimum 5 and "y" matches the string branch, so each item
    // matches exactly one schema and no record remains.
    results = validator.Validate(item);
    EXPECT_TRUE(results->m_done);
    EXPECT_TRUE(results->m_valid);
    EXPECT_EQ(results->GetCount(), 0u);
}

TEST(LJSONSchemaFileValidator, GeneralMessagesAndFileProblems) {
    TempDir dir;
    WriteFileBytes(dir / "bad.json", "{\"a\": 1,}");
    WriteFileBytes(dir / "s.json", "{\"type\": \"object\"}");
    LJSONSchemaFileValidator validator;
    LValidateItem item;
    item.m_path = U16Path(dir / "bad.json");
    item.m_externalSchema = U16Path(dir / "s.json");
    // The closing brace after the trailing comma stands at column 9. The instance then fails to
    // load, so validation is not done and the general message carries the parser's place.
    auto results = validator.Validate(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Error on loading JSON instance:\n", 0), 0u)
        << U8(results->m_generalMessage);
    EXPECT_NE(U8(results->m_generalMessage).find("line 1, column 9"), std::string::npos)
        << U8(results->m_generalMessage);

    // A missing schema: its reason as a message, then the schema cannot be loaded.
    WriteFileBytes(dir / "ok.json", "{}");
    item.m_path = U16Path(dir / "ok.json");
    item.m_externalSchema = U16Path(dir / "missing.json");
    results = validator.Validate(item);
    EXPECT_FALSE(results->m_done);
    ASSERT_EQ(results->GetCount(), 1u);
    // The single record, of type 3, names missing.json. The general message then reports that the
    // schema could not be loaded.
    EXPECT_EQ(results->GetRecords()[0]->m_type, 3);
    EXPECT_NE(U8(results->GetRecords()[0]->m_description).find("missing.json"), std::string::npos);
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Error on loading JSON schema:\n", 0), 0u);

    // A relative schema path without a folder to resolve it against is tried as given.
    std::u16string text = u"{}";
    // The text comes through m_text and the path is a bare file name, so there is no folder to
    // resolve no-such-schema.json against. The first record says so, and the schema still fails to
    // load.
    item.m_path = u"untitled.json";
    item.m_text = &text;
    item.m_externalSchema = u"no-such-schema.json";
    results = validator.Validate(item);
    ASSERT_GE(results->GetCount(), 1u);
    EXPECT_EQ(results->GetRecords()[0]->m_description,
              u"Unable to resolve relative schema path. No base path is provided.");
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Error on loading JSON schema:\n", 0), 0u);
}

// A schema that cannot be applied (not a valid schema, a reference to nothing or in a loop, a
// pattern whose matching is given up at its limit) says nothing of the instance: it is not
// checked, and the general message says why; the engine's messages stay the records. A schema
// that applies gives its verdict.
TEST(LJSONSchemaFileValidator, SchemasThatCannotBeAppliedLeaveTheInstanceNotChecked) {
    // Sixty a's followed by ! never end in a, so the nested quantifier (a+)+ inside the lookahead
    // backtracks through many splittings before it fails. The matcher stops at its limit instead.
    const std::string backtracking = R"({"a": ")" + std::string(60, 'a') + R"(!"})";
    // By default a case expects an invalid instance and uses {"a": 1}. Only the two pattern cases
    // switch to the backtracking instance.
    const struct {
        const char* name;
        const char* schema;
        const char* general; // empty: checked
        bool valid = false;
        std::string instance = R"({"a": 1})";
    } kCases[] = {
        {"invalid schema", R"({"type": 5})", "Not checked: invalid JSON Schema, cannot continue"},
        {"pointer to nothing", R"({"properties": {"a": {"$ref": "#/definitions/missing"}}})",
         "Not checked: unresolvable JSON Reference"},
        {"missing document", R"({"$ref": "absent.json#/x"})", "Not checked: unresolvable JSON Reference"},
        {"reference cycle",
         R"({"$ref": "#/definitions/a", "definitions": {"a": {"$ref": "#/definitions/b"},
             "b": {"$ref": "#/definitions/a"}}})",
         "Not checked: JSON Reference loop detected"},
        {"recursion without progress", R"({"anyOf": [{"$ref": "#"}]})",
         "Not checked: JSON Reference loop detected"},
        {"pattern past its limit", R"x({"properties": {"a": {"pattern": "^(?=(a+)+$)"}}})x",
         "Not checked: regular expression matching exceeded its limits (pathological pattern?) (^(?=(a+)+$))",
         false, backtracking},
        {"pattern within its limit", R"({"properties": {"a": {"pattern": "^a+!$"}}})", "", true,
         backtracking},
        {"applies, instance invalid", R"({"properties": {"a": {"type": "string"}}})", ""},
        {"applies, instance valid", R"({"properties": {"a": {"type": "integer"}}})", "", true},
        {"recursion that reaches deeper values", R"({"properties": {"a": {"$ref": "#"}}})", "", true},
    };
    TempDir dir;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / "doc.json", c.instance);
        WriteFileBytes(dir / "schema.json", c.schema);
        LJSONSchemaFileValidator validator;
        LValidateItem item;
        item.m_path = U16Path(dir / "doc.json");
        item.m_externalSchema = U16Path(dir / "schema.json");
        auto results = validator.Validate(item);
        ASSERT_TRUE(results);
        const std::string general = U8(results->m_generalMessage);
        // An empty general text marks a case the engine checks, judged by m_valid. Every other
        // case must end NotDone, with that text as the start of the message, and keep at least one
        // record.
        if (*c.general == 0) {
            EXPECT_TRUE(results->m_done);
            EXPECT_EQ(results->m_valid, c.valid);
            EXPECT_EQ(general, "");
            continue;
        }
        EXPECT_FALSE(results->m_done);
        EXPECT_FALSE(results->m_valid);
        EXPECT_EQ(results->GetOutcome(), LValidateResults::Outcome::NotDone);
        EXPECT_EQ(general.rfind(c.general, 0), 0u) << general;
        EXPECT_GE(results->GetCount(), 1u) << "the engine's messages stay the records";
    }
}

TEST(LJSONSchemaFileValidator, ReadsOpenDocumentsThroughTheLoader) {
    // Every text, the instance included, comes through FakeLoader, which takes three calls:
    // schema.json is resolved against /open/, and types.json against the schema's folder.
    FakeLoader loader;
    loader.open[u"/open/doc.json"] = u"{\"n\": \"text\"}";
    loader.open[u"/open/schema.json"] = u"{\"$schema\":\"http://json-schema.org/draft-06/"
                                        u"schema#\",\"properties\":{\"n\":{\"$ref\":\"types.json\"}}}";
    loader.open[u"/open/types.json"] = u"{\"type\":\"number\",\"examples\":[1]}";
    LJSONSchemaFileValidator validator;
    validator.Init(nullptr, &loader, false);
    LValidateItem item;
    item.m_path = u"/open/doc.json";
    item.m_externalSchema = u"schema.json";
    auto results = validator.Validate(item);
    EXPECT_EQ(loader.calls, 3);
    // "examples" is a draft-6 keyword, and the referenced document is read as the draft of the
    // one that refers to it.
    EXPECT_EQ(Records(*results), "2 [/n] [/type] instance type (string) does not match any allowed primitive "
                                 "type (allowed: [\"number\"])\n");
    // After Validate returns, the validator still exposes the results it produced as its running
    // results.
    EXPECT_EQ(validator.GetRunningResults(), results.get());
}

// ValidateSchema checks a schema document against its metaschema. An unknown keyword gives a type
// 1 record at the root, and a bad type name and a string minimum each give a type 2 record at its
// schema pointer; all three have an empty instance pointer.
TEST(LJSONSchemaFileValidator, ChecksSchemaDocuments) {
    std::u16string text = u"{\"properties\":{\"a\":{\"type\":\"strin\",\"minimum\":\"0\"}},\"foo\":1}";
    LJSONSchemaFileValidator validator;
    LValidateItem item;
    item.m_path = u"/x/schema.json";
    item.m_text = &text;
    auto results = validator.ValidateSchema(item);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    EXPECT_EQ(Records(*results),
              "1 [] [] the following keywords are unknown and will be ignored: [\"foo\"]\n"
              "2 [] [/properties/a/type] unknown primitive type \"strin\"\n"
              "2 [] [/properties/a/minimum] value has incorrect type (found string, expected one of "
              "[\"integer\",\"number\"])\n");
    // A truncated schema text fails to load, so the check is not done.
    text = u"{\"type\":";
    results = validator.ValidateSchema(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Error on loading JSON instance:\n", 0), 0u);
    EXPECT_EQ(std::u16string(kJSONSchemaValidatorClassPathSetting), u"JSONSchemaValidatorClassPath");
}

// Files are parsed from their bytes when they are UTF-8 JSON, else as text: either way a file
// gets what its text gets when an editor hands it over.
TEST(LJSONSchemaFileValidator, FilesGetWhatTheirTextGets) {
    // Each file is validated once from its path and once from the text that LoadValidatorText
    // produces for it, and records, general message, done and valid must agree. The cases cover
    // counted non-ASCII lengths, a float for an integer, a duplicate key, an extra property, a
    // byte-order mark, a huge integer, UTF-16, broken syntax, a bare scalar and an empty file.
    TempDir dir;
    WriteFileBytes(dir / "s.json",
                   R"({"type": "object", "properties": {"n": {"type": "integer", "maximum": 3},
        "s": {"type": "string", "maxLength": 2}, "x": {"multipleOf": 0.1}}, "additionalProperties": false})");
    // The UTF-16 entry passes its length of 18 bytes, because the literal contains zero bytes and
    // would otherwise end at the first one.
    const std::string files[][2] = {
        {"valid.json", "{\"n\": 1, \"s\": \"\xc3\xa9\", \"x\": 0.3}"},
        {"invalid.json", "{\n  \"n\": 4.0,\n  \"s\": \"\xf0\x9f\x98\x80\xf0\x9f\x98\x80\",\n  \"x\": 0.35, "
                         "\"z\": 1, \"n\": 9}"},
        {"bom.json", "\xEF\xBB\xBF{\"n\": 12345678901234567890123}"},
        {"utf16.json", std::string("\xFF\xFE{\0\"\0n\0\"\0:\0 \0\x37\0}\0", 18)},
        {"broken.json", "{\"n\": 1,\n \"s\": \"x\"\n\"x\": 2}"},
        {"scalar.json", "  7 "},
        {"empty.json", ""},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        WriteFileBytes(dir / name, bytes);
        LJSONSchemaFileValidator fromFile;
        LValidateItem item;
        item.m_path = U16Path(dir / name);
        item.m_externalSchema = U16Path(dir / "s.json");
        const auto file = fromFile.Validate(item);
        std::u16string text, error;
        LJSONSchemaFileValidator reader;
        // LoadValidatorText must succeed for every file, the broken and empty ones included, since
        // only the parse judges them.
        ASSERT_TRUE(reader.LoadValidatorText(item.m_path, text, error)) << U8(error);
        LJSONSchemaFileValidator fromText;
        item.m_text = &text;
        const auto given = fromText.Validate(item);
        EXPECT_EQ(Records(*file), Records(*given));
        EXPECT_EQ(U8(file->m_generalMessage), U8(given->m_generalMessage));
        EXPECT_EQ(file->m_done, given->m_done);
        EXPECT_EQ(file->m_valid, given->m_valid);
    }
}

// References to https addresses reach local copies through the user catalog: a "uri" entry for
// one document, a "rewriteURI" entry for a folder of them (nothing is fetched). Without the
// catalog the reference is unresolvable; a saved catalog keeps both kinds of entry.
TEST(LJSONSchemaFileValidator, CatalogEntriesMapReferencedAddressesToLocalFiles) {
    TempDir dir;
    WriteFileBytes(
        dir / "copies" / "types.json",
        R"({"$schema":"https://json-schema.org/draft/2020-12/schema","$defs":{"n":{"type":"integer"}}})");
    WriteFileBytes(dir / "one.json", R"({"$defs":{"s":{"type":"string"}}})");
    WriteFileBytes(
        dir / "catalog.xml",
        R"(<catalog><uri name="https://example.com/one.json" uri="one.json"/>)"
        R"(<rewriteURI uriStartString="https://schemas.example.com/" rewritePrefix="copies/"/></catalog>)");
    WriteFileBytes(dir / "schema.json", R"({"$schema":"https://json-schema.org/draft/2020-12/schema",
        "properties":{"n":{"$ref":"https://schemas.example.com/types.json#/$defs/n"},
                      "s":{"$ref":"https://example.com/one.json#/$defs/s"}}})");
    WriteFileBytes(dir / "good.json", R"({"n":1,"s":"x"})");
    WriteFileBytes(dir / "bad.json", R"({"n":"1","s":2})");
    // The user catalog is loaded from catalog.xml. Its uri entry maps one address; its rewriteURI
    // entry maps every address under the prefix into copies/, which resolves next to the catalog
    // file.
    LXMLCatalog catalog;
    catalog.SetUserCatalogPath(U16Path(dir / "catalog.xml"));
    ASSERT_TRUE(catalog.Load());
    for (const char* name : {"good.json", "bad.json"}) {
        LJSONSchemaFileValidator validator;
        validator.Init(&catalog, nullptr, false);
        LValidateItem item;
        item.m_path = U16Path(dir / name);
        item.m_externalSchema = U16Path(dir / "schema.json");
        auto results = validator.Validate(item);
        EXPECT_TRUE(results->m_done) << name << ": " << U8(results->m_generalMessage);
        // good.json has an integer n and a string s, while bad.json swaps the types. Both must be
        // done, which needs both references resolved, and only good.json is valid.
        EXPECT_EQ(results->m_valid, std::string(name) == "good.json") << name << "\n" << Records(*results);
    }
    // Without Init this validator has no catalog, so the https references stay unresolved and the
    // instance is not checked.
    LJSONSchemaFileValidator without;
    LValidateItem item;
    item.m_path = U16Path(dir / "good.json");
    item.m_externalSchema = U16Path(dir / "schema.json");
    auto results = without.Validate(item);
    EXPECT_FALSE(results->m_done);
    EXPECT_EQ(U8(results->m_generalMessage).rfind("Not checked: unresolvable JSON Reference", 0), 0u)
        << U8(results->m_generalMessage);
    std::u16string error;
    // Saving writes catalog.xml again; reading it back shows that both kinds of entry were kept.
    ASSERT_TRUE(catalog.SaveUserCatalog(error)) << U8(error);
    const std::string saved = qv::test::ReadFileBytes(dir / "catalog.xml");
    EXPECT_NE(saved.find(R"(uriStartString="https://schemas.example.com/")"), std::string::npos) << saved;
    EXPECT_NE(saved.find(R"(name="https://example.com/one.json")"), std::string::npos) << saved;
}
