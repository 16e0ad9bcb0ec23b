#include "json/schema/LJSONSchemaValidator.h"

#include "platform/LargeStack.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "json/schema/LJSONDecimal.h"
#include "json/schema/LJSONRegex.h"
#include "json/schema/LJSONSchemaFormats.h"
#include "json/schema/LJSONSchemaMetaSchemas.h"
#include "json/schema/LJSONSchemaURI.h"
#include "json/schema/LJSONValueBuilder.h"

namespace {

using u16 = std::u16string;
using u16v = std::u16string_view;

// Bits of the primitive types.
enum : std::uint32_t {
    kArray = 1,
    kBoolean = 2,
    kInteger = 4,
    kNull = 8,
    kNumber = 16,
    kObject = 32,
    kString = 64,
    kAny = 128,
};

const char16_t* TypeName(LJSONType t) {
    switch (t) {
    case LJSONType::Null:
        return u"null";
    case LJSONType::Boolean:
        return u"boolean";
    case LJSONType::Integer:
        return u"integer";
    case LJSONType::Number:
        return u"number";
    case LJSONType::String:
        return u"string";
    case LJSONType::Array:
        return u"array";
    case LJSONType::Object:
        return u"object";
    }
    return u"";
}

std::uint32_t TypeBit(LJSONType t) {
    switch (t) {
    case LJSONType::Null:
        return kNull;
    case LJSONType::Boolean:
        return kBoolean;
    case LJSONType::Integer:
        return kInteger;
    case LJSONType::Number:
        return kNumber;
    case LJSONType::String:
        return kString;
    case LJSONType::Array:
        return kArray;
    case LJSONType::Object:
        return kObject;
    }
    return 0;
}

std::uint32_t TypeBitFromName(u16v name, int draft) {
    if (name == u"array")
        return kArray;
    if (name == u"boolean")
        return kBoolean;
    if (name == u"integer")
        return kInteger;
    if (name == u"null")
        return kNull;
    if (name == u"number")
        return kNumber;
    if (name == u"object")
        return kObject;
    if (name == u"string")
        return kString;
    if (draft == 3 && name == u"any")
        return kAny;
    return 0;
}

bool TypeMatches(std::uint32_t mask, LJSONType t) {
    if (mask & kAny)
        return true;
    std::uint32_t bit = TypeBit(t);
    if (bit == kInteger && (mask & kNumber))
        return true;
    return (mask & bit) != 0;
}

u16 Decimal(std::int64_t n) {
    std::string s = std::to_string(n);
    return u16(s.begin(), s.end());
}

u16 JsonString(u16v s) {
    u16 out;
    AppendJSONStringLiteral(out, s);
    return out;
}

// Escapes a member name as a JSON Pointer segment.
void AppendPointerSegment(u16& out, u16v name) {
    out += u'/';
    for (char16_t c : name) {
        if (c == u'~')
            out += u"~0";
        else if (c == u'/')
            out += u"~1";
        else
            out += c;
    }
}

// Arguments of messages.
LJSONSchemaArgument ArgJson(u16v name, u16 json, bool scalar, u16 scalarText) {
    LJSONSchemaArgument a;
    a.name = u16(name);
    a.json = std::move(json);
    a.scalar = scalar;
    a.scalarText = std::move(scalarText);
    return a;
}

constexpr std::size_t kArgLimit = 1000;

LJSONSchemaArgument ArgValue(u16v name, const LJSONValue& v) {
    u16 json = SerializeJSONValue(v, kArgLimit);
    bool scalar = !v.IsArray() && !v.IsObject();
    u16 text;
    if (scalar) {
        if (v.IsString()) {
            text = json.size() >= 2 && json.back() == u'"' ? json.substr(1, json.size() - 2) : json.substr(1);
        } else {
            text = json;
        }
    }
    return ArgJson(name, std::move(json), scalar, std::move(text));
}

LJSONSchemaArgument ArgString(u16v name, u16v s) {
    u16 json = JsonString(s);
    return ArgJson(name, json, true, json.substr(1, json.size() - 2));
}

LJSONSchemaArgument ArgInt(u16v name, std::int64_t n) {
    return ArgJson(name, Decimal(n), true, Decimal(n));
}

LJSONSchemaArgument ArgBool(u16v name, bool b) {
    return ArgJson(name, b ? u"true" : u"false", true, b ? u"true" : u"false");
}

LJSONSchemaArgument ArgStrings(u16v name, const std::vector<u16>& items) {
    u16 json = u"[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            json += u',';
        AppendJSONStringLiteral(json, items[i]);
    }
    json += u']';
    return ArgJson(name, json, false, u"");
}

// Replaces each "%s" in turn.
u16 Fmt(u16v templ, std::initializer_list<u16v> args) {
    u16 out;
    auto it = args.begin();
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == u'%' && i + 1 < templ.size() && templ[i + 1] == u's') {
            if (it != args.end())
                out += *it++;
            ++i;
        } else {
            out += templ[i];
        }
    }
    return out;
}

// Value equality as JSON Schema defines it: numbers by value, objects without regard to order.
bool ValuesEqual(const LJSONValue& a, const LJSONValue& b) {
    LJSONType ta = a.Type(), tb = b.Type();
    if (a.IsNumeric() && b.IsNumeric())
        return LJSONDecimal::Compare(LJSONDecimal::FromText(a.NumberText()),
                                     LJSONDecimal::FromText(b.NumberText())) == 0;
    if (ta != tb)
        return false;
    switch (ta) {
    case LJSONType::Null:
        return true;
    case LJSONType::Boolean:
        return a.BoolValue() == b.BoolValue();
    case LJSONType::String:
        return a.StringValue() == b.StringValue();
    case LJSONType::Array:
        if (a.Size() != b.Size())
            return false;
        for (std::uint32_t i = 0; i < a.Size(); ++i)
            if (!ValuesEqual(a.Item(i), b.Item(i)))
                return false;
        return true;
    case LJSONType::Object:
        if (a.Size() != b.Size())
            return false;
        for (std::uint32_t i = 0; i < a.Size(); ++i) {
            LJSONValue other = b.Find(a.MemberName(i));
            if (!other.IsValid() || !ValuesEqual(a.MemberValue(i), other))
                return false;
        }
        return true;
    default:
        return false;
    }
}

// A hash that agrees with ValuesEqual (numbers hashed by their normalized value).
std::size_t ValueHash(const LJSONValue& v) {
    std::hash<u16v> hs;
    switch (v.Type()) {
    case LJSONType::Null:
        return 0x9e37;
    case LJSONType::Boolean:
        return v.BoolValue() ? 3 : 5;
    case LJSONType::Integer:
    case LJSONType::Number: {
        // Significant digits and exponent: strip sign, dot, exponent and zeros in one pass.
        std::string_view t = v.NumberText();
        std::string digits;
        bool neg = !t.empty() && t[0] == '-';
        for (char c : t) {
            if (c == 'e' || c == 'E')
                break;
            if (c >= '0' && c <= '9')
                digits += c;
        }
        std::size_t a = digits.find_first_not_of('0');
        if (a == std::string::npos)
            return 7;
        std::size_t b = digits.find_last_not_of('0');
        // The exponent is left out: equal values share a digit string, that is enough.
        return std::hash<std::string_view>()(std::string_view(digits).substr(a, b - a + 1)) ^
               (neg ? 0x55 : 0);
    }
    case LJSONType::String:
        return hs(v.StringValue());
    case LJSONType::Array: {
        std::size_t h = 0x1234 + v.Size();
        for (std::uint32_t i = 0; i < v.Size() && i < 16; ++i)
            h = h * 31 + ValueHash(v.Item(i));
        return h;
    }
    case LJSONType::Object: {
        std::size_t h = 0x4321 + v.Size();
        for (std::uint32_t i = 0; i < v.Size(); ++i)
            h += hs(v.MemberName(i)); // order does not matter
        return h;
    }
    }
    return 0;
}

struct PathSegment {
    bool isIndex;
    std::uint32_t index;
    u16v name;
};

struct DocInfo;

struct CSchema {
    DocInfo* doc = nullptr;
    LJSONValue node;
    u16 pointer;
    u16 base; // resolution scope
    int draft = 4;
    bool compiled = false;

    // $ref
    bool hasRef = false;
    u16 refText;
    bool refResolved = false;
    CSchema* refTarget = nullptr;

    bool hasType = false;
    std::uint32_t typeMask = 0;
    std::vector<CSchema*> typeSchemas;
    LJSONValue typeValue;
    bool hasDisallow = false;
    std::uint32_t disallowMask = 0;
    std::vector<CSchema*> disallowSchemas;
    LJSONValue disallowValue;
    std::vector<CSchema*> extends;

    LJSONValue enumValue;
    std::optional<LJSONDecimal> minimum, maximum, multipleOf;
    LJSONValue minimumValue, maximumValue, multipleOfValue;
    bool exclusiveMinimum = false, exclusiveMaximum = false;
    const char16_t* multipleOfKeyword = u"multipleOf";

    std::int64_t minLength = -1, maxLength = -1, minItems = -1, maxItems = -1, minProperties = -1,
                 maxProperties = -1;
    LJSONRegex* pattern = nullptr;
    u16 patternText;
    bool uniqueItems = false;

    bool hasItems = false;
    bool itemsIsArray = false;
    CSchema* items = nullptr;
    std::vector<CSchema*> itemsArray;
    int additionalItemsMode = 0; // 0 anything, 1 forbidden, 2 schema
    CSchema* additionalItems = nullptr;

    std::vector<std::pair<u16v, CSchema*>> properties;
    std::unordered_map<u16v, CSchema*> propertyMap;
    std::vector<std::pair<LJSONRegex*, CSchema*>> patternProperties;
    int additionalPropertiesMode = 0;
    CSchema* additionalProperties = nullptr;
    std::vector<u16> required;
    bool hasRequired = false;
    bool hasDraft3Required = false;
    std::vector<u16> draft3Required;

    struct Dependency {
        u16 name;
        bool isSchema = false;
        std::vector<u16> properties;
        CSchema* schema = nullptr;
    };
    std::vector<Dependency> dependencies;

    std::vector<CSchema*> allOf, anyOf, oneOf;
    bool hasAllOf = false, hasAnyOf = false, hasOneOf = false;
    CSchema* notSchema = nullptr;

    bool hasFormat = false;
    u16 format;
};

struct DocInfo {
    std::unique_ptr<LJSONDocument> owned;
    const LJSONDocument* doc = nullptr;
    u16 uri; // without fragment
    int draft = 4;
};

// A schema is known by its document and node.
struct NodeKey {
    const LJSONDocument* doc;
    std::uint32_t node;
    bool operator==(const NodeKey& o) const { return doc == o.doc && node == o.node; }
};
struct NodeKeyHash {
    std::size_t operator()(const NodeKey& k) const {
        return std::hash<const void*>()(k.doc) * 31 + std::hash<std::uint32_t>()(k.node);
    }
};

NodeKey Key(const LJSONDocument* doc, std::uint32_t node) {
    return {doc, node};
}

const std::set<u16v>& KnownKeywords(int draft) {
    static const std::set<u16v> v4 = {u"$schema",
                                      u"id",
                                      u"$ref",
                                      u"title",
                                      u"description",
                                      u"default",
                                      u"definitions",
                                      u"format",
                                      u"multipleOf",
                                      u"maximum",
                                      u"exclusiveMaximum",
                                      u"minimum",
                                      u"exclusiveMinimum",
                                      u"maxLength",
                                      u"minLength",
                                      u"pattern",
                                      u"additionalItems",
                                      u"items",
                                      u"maxItems",
                                      u"minItems",
                                      u"uniqueItems",
                                      u"maxProperties",
                                      u"minProperties",
                                      u"required",
                                      u"additionalProperties",
                                      u"properties",
                                      u"patternProperties",
                                      u"dependencies",
                                      u"enum",
                                      u"type",
                                      u"allOf",
                                      u"anyOf",
                                      u"oneOf",
                                      u"not"};
    static const std::set<u16v> v3 = {u"$schema",      u"id",
                                      u"$ref",         u"title",
                                      u"description",  u"default",
                                      u"format",       u"divisibleBy",
                                      u"maximum",      u"exclusiveMaximum",
                                      u"minimum",      u"exclusiveMinimum",
                                      u"maxLength",    u"minLength",
                                      u"pattern",      u"additionalItems",
                                      u"items",        u"maxItems",
                                      u"minItems",     u"uniqueItems",
                                      u"required",     u"additionalProperties",
                                      u"properties",   u"patternProperties",
                                      u"dependencies", u"enum",
                                      u"type",         u"disallow",
                                      u"extends"};
    return draft == 3 ? v3 : v4;
}

int DraftFromSchemaURI(u16v s) {
    std::u16string_view base = LJSONSchemaURI::StripFragment(s);
    if (base == u"http://json-schema.org/draft-03/schema")
        return 3;
    return 4;
}

bool IsIntegerValue(const LJSONValue& v) {
    return v.Type() == LJSONType::Integer;
}

std::int64_t IntValue(const LJSONValue& v) {
    std::string_view t = v.NumberText();
    std::int64_t n = 0;
    bool neg = !t.empty() && t[0] == '-';
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            if (n > (INT64_MAX - 9) / 10)
                return neg ? INT64_MIN : INT64_MAX;
            n = n * 10 + (c - '0');
        }
    }
    return neg ? -n : n;
}

std::int64_t CodePointLength(u16v s) {
    std::int64_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        ++n;
        if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF)
            ++i;
    }
    return n;
}

} // namespace

struct LJSONSchemaValidator::Impl {
    Loader loader;
    std::uint32_t maxDepth = kDefaultMaxDepth;

    std::vector<std::unique_ptr<DocInfo>> docs;
    std::unordered_map<u16, DocInfo*> docsByURI;
    std::unordered_map<const LJSONDocument*, DocInfo*> docsByPtr;
    // Absolute ids (with or without fragment) to their schema.
    std::unordered_map<u16, std::pair<DocInfo*, std::uint32_t>> ids;
    std::unordered_map<NodeKey, std::unique_ptr<CSchema>, NodeKeyHash> schemas;
    std::unordered_set<NodeKey, NodeKeyHash> syntaxChecked;
    // The outcome of each syntax check by the schema it started from, so that a validator used
    // again refuses an invalid schema again.
    std::unordered_map<NodeKey, bool, NodeKeyHash> syntaxOutcome;
    std::unordered_map<u16, std::unique_ptr<LJSONRegex>> regexes;
    std::unordered_set<u16> failedRegexes;

    std::vector<PathSegment> path;
    struct Active {
        CSchema* schema;
        const LJSONDocument* doc;
        std::uint32_t node;
    };
    std::vector<Active> active;
    std::uint32_t depth = 0;
    bool aborted = false;
    LJSONSchemaMessage fatal;

    // ---------------------------------------------------------------- documents and ids

    DocInfo* AddDocument(const LJSONDocument* doc, std::unique_ptr<LJSONDocument> owned, u16v uri) {
        auto info = std::make_unique<DocInfo>();
        info->doc = doc;
        info->owned = std::move(owned);
        info->uri = u16(uri);
        LJSONValue root = doc->Root();
        info->draft = 4;
        if (root.IsObject()) {
            LJSONValue s = root.Find(u"$schema");
            if (s.IsString())
                info->draft = DraftFromSchemaURI(s.StringValue());
        }
        DocInfo* raw = info.get();
        docs.push_back(std::move(info));
        docsByURI[raw->uri] = raw;
        docsByPtr[doc] = raw;
        IndexIds(raw);
        return raw;
    }

    // Schemas with an "id" become reachable by their absolute URI.
    void IndexIds(DocInfo* info) {
        struct Item {
            LJSONValue v;
            u16 base;
        };
        std::vector<Item> stack{{info->doc->Root(), info->uri}};
        while (!stack.empty()) {
            Item it = std::move(stack.back());
            stack.pop_back();
            if (!it.v.IsObject())
                continue;
            u16 base = it.base;
            LJSONValue id = it.v.Find(u"id");
            if (id.IsString()) {
                base = LJSONSchemaURI::Resolve(base, id.StringValue());
                ids.emplace(base, std::make_pair(info, it.v.Index()));
                u16 noFragment(LJSONSchemaURI::StripFragment(base));
                ids.emplace(noFragment, std::make_pair(info, it.v.Index()));
            }
            for (std::uint32_t i = 0; i < it.v.Size(); ++i) {
                u16v name = it.v.MemberName(i);
                LJSONValue child = it.v.MemberValue(i);
                if (name == u"enum" || name == u"default" || name == u"required")
                    continue;
                if (child.IsObject() || child.IsArray()) {
                    if (child.IsArray()) {
                        for (std::uint32_t k = 0; k < child.Size(); ++k)
                            stack.push_back({child.Item(k), base});
                    } else {
                        stack.push_back({child, base});
                    }
                }
            }
        }
    }

    CSchema* GetSchema(DocInfo* doc, LJSONValue node, u16 pointer, u16 base) {
        auto key = Key(doc->doc, node.Index());
        auto it = schemas.find(key);
        if (it != schemas.end())
            return it->second.get();
        auto s = std::make_unique<CSchema>();
        s->doc = doc;
        s->node = node;
        s->pointer = std::move(pointer);
        s->base = std::move(base);
        s->draft = doc->draft;
        if (node.IsObject()) {
            LJSONValue id = node.Find(u"id");
            if (id.IsString())
                s->base = LJSONSchemaURI::Resolve(s->base, id.StringValue());
        }
        CSchema* raw = s.get();
        schemas.emplace(key, std::move(s));
        return raw;
    }

    CSchema* Child(CSchema* parent, LJSONValue node, u16v keyword) {
        u16 p = parent->pointer;
        AppendPointerSegment(p, keyword);
        return GetSchema(parent->doc, node, std::move(p), parent->base);
    }
    CSchema* Child(CSchema* parent, LJSONValue node, u16v keyword, u16v name) {
        u16 p = parent->pointer;
        AppendPointerSegment(p, keyword);
        AppendPointerSegment(p, name);
        return GetSchema(parent->doc, node, std::move(p), parent->base);
    }
    CSchema* Child(CSchema* parent, LJSONValue node, u16v keyword, std::uint32_t index) {
        u16 p = parent->pointer;
        AppendPointerSegment(p, keyword);
        p += u'/';
        p += Decimal(index);
        return GetSchema(parent->doc, node, std::move(p), parent->base);
    }

    LJSONRegex* Regex(u16v pattern) {
        u16 key(pattern);
        auto it = regexes.find(key);
        if (it != regexes.end())
            return it->second.get();
        if (failedRegexes.count(key))
            return nullptr;
        auto re = std::make_unique<LJSONRegex>();
        u16 error;
        if (!re->Compile(pattern, error)) {
            failedRegexes.insert(key);
            return nullptr;
        }
        LJSONRegex* raw = re.get();
        regexes.emplace(std::move(key), std::move(re));
        return raw;
    }

    // ---------------------------------------------------------------- messages

    u16 InstancePointer() const {
        u16 p;
        for (const auto& s : path) {
            if (s.isIndex) {
                p += u'/';
                p += Decimal(s.index);
            } else {
                AppendPointerSegment(p, s.name);
            }
        }
        return p;
    }

    LJSONSchemaMessage NewMessage(const CSchema* s, u16v keyword, u16 text,
                                  LJSONSchemaLevel level = LJSONSchemaLevel::Error) {
        LJSONSchemaMessage m;
        m.level = level;
        m.domain = u"validation";
        m.message = std::move(text);
        m.hasInstance = true;
        m.instancePointer = InstancePointer();
        if (s) {
            m.schemaURI = s->doc->uri.empty() ? u"#" : s->doc->uri + u"#";
            m.schemaPointer = s->pointer;
        }
        m.keyword = u16(keyword);
        return m;
    }

    void Fatal(LJSONSchemaMessage m) {
        if (aborted)
            return;
        m.level = LJSONSchemaLevel::Fatal;
        aborted = true;
        fatal = std::move(m);
    }

    // ---------------------------------------------------------------- syntax

    struct SyntaxItem {
        DocInfo* doc;
        LJSONValue v;
        u16 pointer;
    };

    // Checks the schema at the given place and every schema inside it (once per schema).
    // Returns false when an error was reported.
    bool CheckSyntax(DocInfo* doc, LJSONValue start, u16 startPointer, LJSONSchemaReport& report) {
        bool ok = true;
        std::vector<SyntaxItem> stack;
        stack.push_back({doc, start, std::move(startPointer)});
        auto syntaxMessage = [&](const u16& pointer, u16v keyword, u16 text, LJSONSchemaLevel level) {
            LJSONSchemaMessage m;
            m.level = level;
            m.domain = u"syntax";
            m.message = std::move(text);
            m.schemaURI = doc->uri.empty() ? u"#" : doc->uri + u"#";
            m.schemaPointer = pointer;
            m.keyword = u16(keyword);
            return m;
        };
        while (!stack.empty()) {
            SyntaxItem item = std::move(stack.back());
            stack.pop_back();
            auto key = Key(item.doc->doc, item.v.Index());
            if (!syntaxChecked.insert(key).second)
                continue;
            int draft = item.doc->draft;
            const u16& ptr = item.pointer;
            auto error = [&](u16v keyword, u16 text, std::vector<LJSONSchemaArgument> args = {}) {
                auto m = syntaxMessage(ptr, keyword, std::move(text), LJSONSchemaLevel::Error);
                m.arguments = std::move(args);
                report.Add(std::move(m));
                ok = false;
            };
            auto incorrectType = [&](u16v keyword, const LJSONValue& v, std::vector<u16> expected) {
                u16 exp = ArgStrings(u"expected", expected).json;
                error(keyword,
                      Fmt(u"value has incorrect type (found %s, expected one of %s)",
                          {TypeName(v.Type()), exp}),
                      {ArgString(u"found", TypeName(v.Type())), ArgStrings(u"expected", expected)});
            };
            if (!item.v.IsObject()) {
                incorrectType(u"", item.v, {u"object"});
                continue;
            }
            LJSONValue s = item.v;
            std::vector<u16> unknown;
            const auto& known = KnownKeywords(draft);
            for (std::uint32_t i = 0; i < s.Size(); ++i) {
                if (!known.count(s.MemberName(i)))
                    unknown.emplace_back(s.MemberName(i));
            }
            if (!unknown.empty()) {
                std::sort(unknown.begin(), unknown.end());
                auto m = syntaxMessage(ptr, u"",
                                       Fmt(u"the following keywords are unknown and will be ignored: %s",
                                           {ArgStrings(u"", unknown).json}),
                                       LJSONSchemaLevel::Warning);
                m.arguments.push_back(ArgStrings(u"ignored", unknown));
                report.Add(std::move(m));
            }
            auto push = [&](const LJSONValue& v, u16 p) { stack.push_back({item.doc, v, std::move(p)}); };
            auto sub = [&](u16v k) {
                u16 p = ptr;
                AppendPointerSegment(p, k);
                return p;
            };
            auto sub2 = [&](u16v k, u16v n) {
                u16 p = ptr;
                AppendPointerSegment(p, k);
                AppendPointerSegment(p, n);
                return p;
            };
            auto subIndex = [&](u16v k, std::uint32_t i) {
                u16 p = ptr;
                AppendPointerSegment(p, k);
                p += u'/';
                p += Decimal(i);
                return p;
            };
            auto uniqueItems = [&](const LJSONValue& arr) {
                for (std::uint32_t i = 0; i < arr.Size(); ++i)
                    for (std::uint32_t j = i + 1; j < arr.Size(); ++j)
                        if (ValuesEqual(arr.Item(i), arr.Item(j)))
                            return false;
                return true;
            };
            auto typeLike = [&](u16v k, const LJSONValue& v) {
                auto checkName = [&](const LJSONValue& n) {
                    if (!TypeBitFromName(n.StringValue(), draft) && draft == 4)
                        error(k, Fmt(u"unknown primitive type \"%s\"", {n.StringValue()}),
                              {ArgValue(u"found", n)});
                };
                if (v.IsString()) {
                    checkName(v);
                } else if (v.IsArray()) {
                    if (v.Size() == 0 && draft == 4)
                        error(k, u"array must have at least one element");
                    if (!uniqueItems(v))
                        error(k, u"elements in the array are not unique");
                    for (std::uint32_t i = 0; i < v.Size(); ++i) {
                        LJSONValue e = v.Item(i);
                        if (e.IsString())
                            checkName(e);
                        else if (draft == 3 && e.IsObject())
                            push(e, subIndex(k, i));
                        else
                            incorrectType(k, e,
                                          draft == 3 ? std::vector<u16>{u"object", u"string"}
                                                     : std::vector<u16>{u"string"});
                    }
                } else {
                    incorrectType(k, v, {u"array", u"string"});
                }
            };
            auto nonNegative = [&](u16v k, const LJSONValue& v) {
                if (!IsIntegerValue(v))
                    incorrectType(k, v, {u"integer"});
                else if (LJSONDecimal::FromText(v.NumberText()).IsNegative())
                    error(k, u"value must not be negative", {ArgValue(u"found", v)});
            };
            auto schemaArray = [&](u16v k, const LJSONValue& v) {
                if (!v.IsArray()) {
                    incorrectType(k, v, {u"array"});
                    return;
                }
                if (v.Size() == 0)
                    error(k, u"array must have at least one element");
                for (std::uint32_t i = 0; i < v.Size(); ++i)
                    push(v.Item(i), subIndex(k, i));
            };
            for (std::uint32_t i = 0; i < s.Size(); ++i) {
                u16v k = s.MemberName(i);
                LJSONValue v = s.MemberValue(i);
                if (!known.count(k))
                    continue;
                if (k == u"$schema" || k == u"id" || k == u"$ref" || k == u"title" || k == u"description" ||
                    k == u"format") {
                    if (!v.IsString())
                        incorrectType(k, v, {u"string"});
                } else if (k == u"definitions" || k == u"properties" || k == u"patternProperties") {
                    if (!v.IsObject()) {
                        incorrectType(k, v, {u"object"});
                        continue;
                    }
                    for (std::uint32_t m = 0; m < v.Size(); ++m) {
                        if (k == u"patternProperties") {
                            LJSONRegex re;
                            u16 err;
                            if (!re.Compile(v.MemberName(m), err))
                                error(k, Fmt(u"ECMA 262 regex \"%s\" is invalid", {v.MemberName(m)}),
                                      {ArgString(u"value", v.MemberName(m))});
                        }
                        push(v.MemberValue(m), sub2(k, v.MemberName(m)));
                    }
                } else if (k == u"multipleOf" || k == u"divisibleBy") {
                    if (!v.IsNumeric())
                        incorrectType(k, v, {u"integer", u"number"});
                    else {
                        auto d = LJSONDecimal::FromText(v.NumberText());
                        if (d.IsZero() || d.IsNegative())
                            error(k, u"divisor must be strictly greater than 0", {ArgValue(u"found", v)});
                    }
                } else if (k == u"maximum" || k == u"minimum") {
                    if (!v.IsNumeric())
                        incorrectType(k, v, {u"integer", u"number"});
                } else if (k == u"exclusiveMaximum" || k == u"exclusiveMinimum") {
                    if (!v.IsBoolean())
                        incorrectType(k, v, {u"boolean"});
                    else if (!s.Find(k == u"exclusiveMaximum" ? u"maximum" : u"minimum").IsValid())
                        error(k, Fmt(u"keyword \"%s\" requires keyword \"%s\"",
                                     {k, k == u"exclusiveMaximum" ? u"maximum" : u"minimum"}));
                } else if (k == u"maxLength" || k == u"minLength" || k == u"maxItems" || k == u"minItems" ||
                           k == u"maxProperties" || k == u"minProperties") {
                    nonNegative(k, v);
                } else if (k == u"pattern") {
                    if (!v.IsString()) {
                        incorrectType(k, v, {u"string"});
                    } else {
                        LJSONRegex re;
                        u16 err;
                        if (!re.Compile(v.StringValue(), err))
                            error(k, Fmt(u"ECMA 262 regex \"%s\" is invalid", {v.StringValue()}),
                                  {ArgValue(u"value", v)});
                    }
                } else if (k == u"additionalItems" || k == u"additionalProperties") {
                    if (v.IsObject())
                        push(v, sub(k));
                    else if (!v.IsBoolean())
                        incorrectType(k, v, {u"boolean", u"object"});
                } else if (k == u"items") {
                    if (v.IsObject()) {
                        push(v, sub(k));
                    } else if (v.IsArray()) {
                        for (std::uint32_t m = 0; m < v.Size(); ++m)
                            push(v.Item(m), subIndex(k, m));
                    } else {
                        incorrectType(k, v, {u"array", u"object"});
                    }
                } else if (k == u"uniqueItems") {
                    if (!v.IsBoolean())
                        incorrectType(k, v, {u"boolean"});
                } else if (k == u"required") {
                    if (draft == 3) {
                        if (!v.IsBoolean())
                            incorrectType(k, v, {u"boolean"});
                    } else if (!v.IsArray()) {
                        incorrectType(k, v, {u"array"});
                    } else {
                        if (v.Size() == 0)
                            error(k, u"array must have at least one element");
                        for (std::uint32_t m = 0; m < v.Size(); ++m)
                            if (!v.Item(m).IsString())
                                incorrectType(k, v.Item(m), {u"string"});
                        if (!uniqueItems(v))
                            error(k, u"elements in the array are not unique");
                    }
                } else if (k == u"dependencies") {
                    if (!v.IsObject()) {
                        incorrectType(k, v, {u"object"});
                        continue;
                    }
                    for (std::uint32_t m = 0; m < v.Size(); ++m) {
                        LJSONValue d = v.MemberValue(m);
                        if (d.IsObject()) {
                            push(d, sub2(k, v.MemberName(m)));
                        } else if (d.IsArray()) {
                            if (d.Size() == 0 && draft == 4)
                                error(k, u"array must have at least one element");
                            for (std::uint32_t e = 0; e < d.Size(); ++e)
                                if (!d.Item(e).IsString())
                                    incorrectType(k, d.Item(e), {u"string"});
                            if (!uniqueItems(d))
                                error(k, u"elements in the array are not unique");
                        } else if (!(draft == 3 && d.IsString())) {
                            incorrectType(k, d,
                                          draft == 3 ? std::vector<u16>{u"array", u"object", u"string"}
                                                     : std::vector<u16>{u"array", u"object"});
                        }
                    }
                } else if (k == u"enum") {
                    if (!v.IsArray()) {
                        incorrectType(k, v, {u"array"});
                    } else {
                        if (v.Size() == 0)
                            error(k, u"array must have at least one element");
                        if (!uniqueItems(v))
                            error(k, u"elements in the array are not unique");
                    }
                } else if (k == u"type" || k == u"disallow") {
                    typeLike(k, v);
                } else if (k == u"allOf" || k == u"anyOf" || k == u"oneOf") {
                    schemaArray(k, v);
                } else if (k == u"not") {
                    push(v, sub(k));
                } else if (k == u"extends") {
                    if (v.IsObject()) {
                        push(v, sub(k));
                    } else if (v.IsArray()) {
                        for (std::uint32_t m = 0; m < v.Size(); ++m)
                            push(v.Item(m), subIndex(k, m));
                    } else {
                        incorrectType(k, v, {u"array", u"object"});
                    }
                }
            }
        }
        return ok;
    }

    // True when the schema at the place passed its syntax check (run once per starting place;
    // a place inside an already checked schema is covered by that check).
    bool CheckedSyntax(DocInfo* doc, LJSONValue start, const u16& pointer, LJSONSchemaReport& report) {
        NodeKey key = Key(doc->doc, start.Index());
        auto it = syntaxOutcome.find(key);
        if (it != syntaxOutcome.end())
            return it->second;
        if (syntaxChecked.count(key))
            return true;
        bool ok = CheckSyntax(doc, start, pointer, report);
        syntaxOutcome[key] = ok;
        return ok;
    }

    // ---------------------------------------------------------------- compilation

    void Compile(CSchema* s) {
        s->compiled = true;
        LJSONValue n = s->node;
        if (!n.IsObject())
            return;
        LJSONValue ref = n.Find(u"$ref");
        if (ref.IsString()) {
            s->hasRef = true;
            s->refText = u16(ref.StringValue());
            return; // the other keywords are ignored beside a reference
        }
        int draft = s->draft;
        auto typeLike = [&](const LJSONValue& v, std::uint32_t& mask, std::vector<CSchema*>& subs, u16v k) {
            auto add = [&](const LJSONValue& e, std::uint32_t index, bool inArray) {
                if (e.IsString()) {
                    mask |= TypeBitFromName(e.StringValue(), draft);
                } else if (e.IsObject() && draft == 3 && inArray) {
                    subs.push_back(Child(s, e, k, index));
                }
            };
            if (v.IsArray()) {
                for (std::uint32_t i = 0; i < v.Size(); ++i)
                    add(v.Item(i), i, true);
            } else {
                add(v, 0, false);
            }
        };
        for (std::uint32_t i = 0; i < n.Size(); ++i) {
            u16v k = n.MemberName(i);
            LJSONValue v = n.MemberValue(i);
            if (k == u"type") {
                s->hasType = true;
                s->typeValue = v;
                typeLike(v, s->typeMask, s->typeSchemas, k);
            } else if (k == u"disallow" && draft == 3) {
                s->hasDisallow = true;
                s->disallowValue = v;
                typeLike(v, s->disallowMask, s->disallowSchemas, k);
            } else if (k == u"extends" && draft == 3) {
                if (v.IsObject())
                    s->extends.push_back(Child(s, v, k));
                else if (v.IsArray())
                    for (std::uint32_t m = 0; m < v.Size(); ++m)
                        s->extends.push_back(Child(s, v.Item(m), k, m));
            } else if (k == u"enum") {
                if (v.IsArray())
                    s->enumValue = v;
            } else if (k == u"minimum" && v.IsNumeric()) {
                s->minimum = LJSONDecimal::FromText(v.NumberText());
                s->minimumValue = v;
            } else if (k == u"maximum" && v.IsNumeric()) {
                s->maximum = LJSONDecimal::FromText(v.NumberText());
                s->maximumValue = v;
            } else if (k == u"exclusiveMinimum") {
                s->exclusiveMinimum = v.IsBoolean() && v.BoolValue();
            } else if (k == u"exclusiveMaximum") {
                s->exclusiveMaximum = v.IsBoolean() && v.BoolValue();
            } else if ((k == u"multipleOf" && draft == 4) || (k == u"divisibleBy" && draft == 3)) {
                if (v.IsNumeric()) {
                    auto d = LJSONDecimal::FromText(v.NumberText());
                    if (!d.IsZero() && !d.IsNegative()) {
                        s->multipleOf = d;
                        s->multipleOfValue = v;
                        s->multipleOfKeyword = draft == 3 ? u"divisibleBy" : u"multipleOf";
                    }
                }
            } else if (k == u"minLength" && IsIntegerValue(v)) {
                s->minLength = IntValue(v);
            } else if (k == u"maxLength" && IsIntegerValue(v)) {
                s->maxLength = IntValue(v);
            } else if (k == u"minItems" && IsIntegerValue(v)) {
                s->minItems = IntValue(v);
            } else if (k == u"maxItems" && IsIntegerValue(v)) {
                s->maxItems = IntValue(v);
            } else if (k == u"minProperties" && IsIntegerValue(v) && draft == 4) {
                s->minProperties = IntValue(v);
            } else if (k == u"maxProperties" && IsIntegerValue(v) && draft == 4) {
                s->maxProperties = IntValue(v);
            } else if (k == u"pattern" && v.IsString()) {
                s->pattern = Regex(v.StringValue());
                s->patternText = u16(v.StringValue());
            } else if (k == u"uniqueItems") {
                s->uniqueItems = v.IsBoolean() && v.BoolValue();
            } else if (k == u"items") {
                if (v.IsObject()) {
                    s->hasItems = true;
                    s->items = Child(s, v, k);
                } else if (v.IsArray()) {
                    s->hasItems = true;
                    s->itemsIsArray = true;
                    for (std::uint32_t m = 0; m < v.Size(); ++m)
                        s->itemsArray.push_back(Child(s, v.Item(m), k, m));
                }
            } else if (k == u"additionalItems") {
                if (v.IsBoolean())
                    s->additionalItemsMode = v.BoolValue() ? 0 : 1;
                else if (v.IsObject()) {
                    s->additionalItemsMode = 2;
                    s->additionalItems = Child(s, v, k);
                }
            } else if (k == u"properties" && v.IsObject()) {
                for (std::uint32_t m = 0; m < v.Size(); ++m) {
                    u16v name = v.MemberName(m);
                    CSchema* c = Child(s, v.MemberValue(m), k, name);
                    s->properties.emplace_back(name, c);
                    s->propertyMap[name] = c;
                    if (draft == 3) {
                        LJSONValue r =
                            v.MemberValue(m).IsObject() ? v.MemberValue(m).Find(u"required") : LJSONValue();
                        if (r.IsValid() && r.IsBoolean() && r.BoolValue()) {
                            s->hasDraft3Required = true;
                            s->draft3Required.emplace_back(name);
                        }
                    }
                }
            } else if (k == u"patternProperties" && v.IsObject()) {
                for (std::uint32_t m = 0; m < v.Size(); ++m) {
                    LJSONRegex* re = Regex(v.MemberName(m));
                    if (re)
                        s->patternProperties.emplace_back(re, Child(s, v.MemberValue(m), k, v.MemberName(m)));
                }
            } else if (k == u"additionalProperties") {
                if (v.IsBoolean())
                    s->additionalPropertiesMode = v.BoolValue() ? 0 : 1;
                else if (v.IsObject()) {
                    s->additionalPropertiesMode = 2;
                    s->additionalProperties = Child(s, v, k);
                }
            } else if (k == u"required" && draft == 4 && v.IsArray()) {
                s->hasRequired = true;
                for (std::uint32_t m = 0; m < v.Size(); ++m)
                    if (v.Item(m).IsString())
                        s->required.emplace_back(v.Item(m).StringValue());
            } else if (k == u"dependencies" && v.IsObject()) {
                for (std::uint32_t m = 0; m < v.Size(); ++m) {
                    CSchema::Dependency d;
                    d.name = u16(v.MemberName(m));
                    LJSONValue dv = v.MemberValue(m);
                    if (dv.IsObject()) {
                        d.isSchema = true;
                        d.schema = Child(s, dv, k, v.MemberName(m));
                    } else if (dv.IsArray()) {
                        for (std::uint32_t e = 0; e < dv.Size(); ++e)
                            if (dv.Item(e).IsString())
                                d.properties.emplace_back(dv.Item(e).StringValue());
                    } else if (dv.IsString()) {
                        d.properties.emplace_back(dv.StringValue());
                    } else {
                        continue;
                    }
                    s->dependencies.push_back(std::move(d));
                }
            } else if ((k == u"allOf" || k == u"anyOf" || k == u"oneOf") && draft == 4 && v.IsArray()) {
                auto& list = k == u"allOf" ? s->allOf : (k == u"anyOf" ? s->anyOf : s->oneOf);
                (k == u"allOf" ? s->hasAllOf : (k == u"anyOf" ? s->hasAnyOf : s->hasOneOf)) = true;
                for (std::uint32_t m = 0; m < v.Size(); ++m)
                    list.push_back(Child(s, v.Item(m), k, m));
            } else if (k == u"not" && draft == 4 && v.IsObject()) {
                s->notSchema = Child(s, v, k);
            } else if (k == u"format" && v.IsString()) {
                s->hasFormat = true;
                s->format = u16(v.StringValue());
            }
        }
    }

    // ---------------------------------------------------------------- references

    // Resolves a fragment (JSON Pointer or plain name) within a document; invalid when missing.
    LJSONValue ResolveFragment(DocInfo* doc, u16v fragment, bool& ok) {
        ok = true;
        u16 decoded;
        if (!LJSONSchemaURI::PercentDecode(fragment, decoded)) {
            ok = false;
            return {};
        }
        LJSONValue v = doc->doc->Root();
        if (decoded.empty())
            return v;
        if (decoded[0] != u'/') {
            ok = false;
            return {};
        }
        std::size_t pos = 1;
        while (true) {
            std::size_t slash = decoded.find(u'/', pos);
            u16 seg = decoded.substr(pos, slash == u16::npos ? u16::npos : slash - pos);
            u16 name;
            for (std::size_t i = 0; i < seg.size(); ++i) {
                if (seg[i] == u'~' && i + 1 < seg.size() && (seg[i + 1] == u'0' || seg[i + 1] == u'1')) {
                    name += seg[i + 1] == u'0' ? u'~' : u'/';
                    ++i;
                } else {
                    name += seg[i];
                }
            }
            if (v.IsObject()) {
                v = v.Find(name);
            } else if (v.IsArray()) {
                bool digits = !name.empty() && name.size() < 10 && (name == u"0" || name[0] != u'0');
                for (char16_t c : name)
                    digits = digits && c >= u'0' && c <= u'9';
                std::uint32_t index = 0;
                for (char16_t c : name)
                    index = index * 10 + (c - u'0');
                v = digits && index < v.Size() ? v.Item(index) : LJSONValue();
            } else {
                v = LJSONValue();
            }
            if (!v.IsValid()) {
                ok = false;
                return {};
            }
            if (slash == u16::npos)
                break;
            pos = slash + 1;
        }
        return v;
    }

    // The resolution scope in which the node reached by a pointer stands: the ids along the way,
    // not its own (GetSchema applies that).
    u16 BaseAlong(DocInfo* doc, u16v fragment) {
        u16 base = doc->uri;
        u16 decoded;
        LJSONSchemaURI::PercentDecode(fragment, decoded);
        LJSONValue v = doc->doc->Root();
        auto applyId = [&](const LJSONValue& n) {
            if (n.IsObject()) {
                LJSONValue id = n.Find(u"id");
                if (id.IsString())
                    base = LJSONSchemaURI::Resolve(base, id.StringValue());
            }
        };
        std::size_t pos = 1;
        while (!decoded.empty() && pos <= decoded.size() && v.IsValid()) {
            applyId(v);
            std::size_t slash = decoded.find(u'/', pos);
            u16 seg = decoded.substr(pos, slash == u16::npos ? u16::npos : slash - pos);
            u16 name;
            for (std::size_t i = 0; i < seg.size(); ++i) {
                if (seg[i] == u'~' && i + 1 < seg.size() && (seg[i + 1] == u'0' || seg[i + 1] == u'1')) {
                    name += seg[i + 1] == u'0' ? u'~' : u'/';
                    ++i;
                } else {
                    name += seg[i];
                }
            }
            if (v.IsObject())
                v = v.Find(name);
            else if (v.IsArray()) {
                std::uint32_t index = 0;
                for (char16_t c : name)
                    index = index * 10 + static_cast<std::uint32_t>(c - u'0');
                v = index < v.Size() ? v.Item(index) : LJSONValue();
            } else
                v = LJSONValue();
            if (slash == u16::npos)
                break;
            pos = slash + 1;
        }
        return base;
    }

    // Normalized pointer text (decoded from the fragment's %-escapes, kept in ~ form).
    static u16 PointerFromFragment(u16v fragment) {
        u16 decoded;
        LJSONSchemaURI::PercentDecode(fragment, decoded);
        return decoded;
    }

    DocInfo* LoadDocument(const u16& uri, u16& error) {
        auto it = docsByURI.find(uri);
        if (it != docsByURI.end())
            return it->second;
        u16 text(BuiltInSchemaText(uri));
        if (text.empty()) {
            if (!loader) {
                error = u"no loader for URI";
                return nullptr;
            }
            if (!loader(uri, text, error))
                return nullptr;
        }
        u16 parseError;
        auto doc = ParseJSONValueDocument(text, parseError);
        if (!doc) {
            error = parseError;
            return nullptr;
        }
        const LJSONDocument* raw = doc.get();
        return AddDocument(raw, std::move(doc), uri);
    }

    // Follows the reference of s (and of the schemas it leads to) to a schema without one.
    CSchema* ResolveRef(CSchema* s, LJSONSchemaReport& report) {
        // The common cases without a chain to keep: no reference, or one resolved reference to a
        // schema without one.
        if (s->compiled && !s->hasRef)
            return s;
        if (s->compiled && s->refResolved && s->refTarget && s->refTarget != s && s->refTarget->compiled &&
            !s->refTarget->hasRef)
            return s->refTarget;
        std::vector<CSchema*> chain;
        CSchema* cur = s;
        while (true) {
            if (!cur->compiled)
                Compile(cur);
            if (!cur->hasRef)
                break;
            if (cur->refResolved && cur->refTarget) {
                chain.push_back(cur);
                cur = cur->refTarget;
                if (std::find(chain.begin(), chain.end(), cur) != chain.end())
                    return Loop(s, chain);
                continue;
            }
            chain.push_back(cur);
            CSchema* target = ResolveOne(cur, report);
            if (!target)
                return nullptr;
            cur->refResolved = true;
            cur->refTarget = target;
            if (std::find(chain.begin(), chain.end(), target) != chain.end())
                return Loop(s, chain);
            cur = target;
        }
        return cur;
    }

    CSchema* Loop(CSchema* s, const std::vector<CSchema*>& chain) {
        auto m = NewMessage(s, u"$ref", u"JSON Reference loop detected");
        std::vector<u16> refs;
        for (CSchema* c : chain)
            refs.push_back(c->refText);
        m.arguments.push_back(ArgStrings(u"path", refs));
        Fatal(std::move(m));
        return nullptr;
    }

    CSchema* ResolveOne(CSchema* s, LJSONSchemaReport& report) {
        u16 full = LJSONSchemaURI::Resolve(s->base, s->refText);
        u16v fragment;
        u16 docURI(LJSONSchemaURI::StripFragment(full, &fragment));
        auto dangling = [&](u16 why) -> CSchema* {
            auto m = NewMessage(s, u"$ref", u"unresolvable JSON Reference");
            m.arguments.push_back(ArgString(u"ref", full));
            if (!why.empty())
                m.arguments.push_back(ArgString(u"reason", why));
            if (!why.empty())
                m.message += u": " + why;
            Fatal(std::move(m));
            return nullptr;
        };
        DocInfo* doc = nullptr;
        LJSONValue target;
        bool found = false;
        // An id of a loaded document (full URI first, then the document part).
        auto idIt = ids.find(full);
        if (idIt != ids.end()) {
            doc = idIt->second.first;
            target = LJSONValue(doc->doc, idIt->second.second);
            found = true;
        } else {
            auto docIt = docsByURI.find(docURI);
            if (docIt != docsByURI.end()) {
                doc = docIt->second;
            } else {
                auto idDoc = ids.find(docURI);
                if (idDoc != ids.end() && !fragment.empty() && fragment[0] == u'/') {
                    // A pointer relative to a schema that carries this id.
                    DocInfo* d = idDoc->second.first;
                    LJSONValue base(d->doc, idDoc->second.second);
                    bool ok = true;
                    LJSONValue v = base;
                    u16 ptr = PointerFromFragment(fragment);
                    // Walk from the id'd schema.
                    std::size_t pos = 1;
                    while (ok && pos <= ptr.size()) {
                        std::size_t slash = ptr.find(u'/', pos);
                        u16 seg = ptr.substr(pos, slash == u16::npos ? u16::npos : slash - pos);
                        v = v.IsObject() ? v.Find(seg) : LJSONValue();
                        ok = v.IsValid();
                        if (slash == u16::npos)
                            break;
                        pos = slash + 1;
                    }
                    if (!ok)
                        return dangling(u"");
                    return AdoptTarget(d, v, u16(), full, report);
                }
                if (!LJSONSchemaURI::HasScheme(docURI))
                    return dangling(u"");
                u16 error;
                doc = LoadDocument(docURI, error);
                if (!doc)
                    return dangling(error);
            }
        }
        if (!found) {
            bool ok = true;
            target = ResolveFragment(doc, fragment, ok);
            if (!ok)
                return dangling(u"");
        }
        u16 pointer = found ? u16() : PointerFromFragment(fragment);
        return AdoptTarget(doc, target, pointer, full, report);
    }

    CSchema* AdoptTarget(DocInfo* doc, LJSONValue target, u16 pointer, const u16& full,
                         LJSONSchemaReport& report) {
        auto key = Key(doc->doc, target.Index());
        auto it = schemas.find(key);
        if (it != schemas.end())
            return it->second.get();
        if (pointer.empty() && target.Index() != doc->doc->Root().Index()) {
            // Reached by id: the pointer is found by searching the document.
            pointer = FindPointer(doc->doc->Root(), target);
        }
        u16 base = BaseAlong(doc, pointer);
        if (!CheckedSyntax(doc, target, pointer, report)) {
            auto m = NewMessage(nullptr, u"$ref", u"invalid JSON Schema, cannot continue");
            m.schemaURI = doc->uri + u"#";
            m.schemaPointer = pointer;
            m.arguments.push_back(ArgString(u"ref", full));
            Fatal(std::move(m));
            return nullptr;
        }
        return GetSchema(doc, target, std::move(pointer), std::move(base));
    }

    static u16 FindPointer(LJSONValue root, LJSONValue target) {
        struct Item {
            LJSONValue v;
            u16 p;
        };
        std::vector<Item> stack{{root, u""}};
        while (!stack.empty()) {
            Item it = std::move(stack.back());
            stack.pop_back();
            if (it.v == target)
                return it.p;
            if (it.v.IsObject()) {
                for (std::uint32_t i = 0; i < it.v.Size(); ++i) {
                    u16 p = it.p;
                    AppendPointerSegment(p, it.v.MemberName(i));
                    stack.push_back({it.v.MemberValue(i), std::move(p)});
                }
            } else if (it.v.IsArray()) {
                for (std::uint32_t i = 0; i < it.v.Size(); ++i)
                    stack.push_back({it.v.Item(i), it.p + u"/" + Decimal(i)});
            }
        }
        return u"";
    }

    // ---------------------------------------------------------------- validation

    // Validates a sub-schema in a fresh report (allOf, anyOf, oneOf, not, draft-03 type unions).
    bool ValidateSub(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& sub) {
        Apply(s, inst, sub);
        return sub.IsSuccess();
    }

    void Apply(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        if (aborted)
            return;
        CSchema* target = ResolveRef(s, report);
        if (!target || aborted)
            return;
        s = target;
        // The same schema on the same value, already under way: a reference cycle that never
        // reaches a deeper value.
        for (auto it = active.rbegin();
             it != active.rend() && it->doc == inst.Document() && it->node == inst.Index(); ++it) {
            if (it->schema == s) {
                auto m = NewMessage(s, u"$ref", u"JSON Reference loop detected");
                Fatal(std::move(m));
                return;
            }
        }
        active.push_back({s, inst.Document(), inst.Index()});
        ValidateKeywords(s, inst, report);
        if (!aborted && report.IsSuccess())
            ValidateChildren(s, inst, report);
        active.pop_back();
    }

    void Descend(CSchema* s, const LJSONValue& child, LJSONSchemaReport& report) {
        if (depth >= maxDepth) {
            auto m = NewMessage(s, u"",
                                u"instance nesting exceeds the limit of " + Decimal(maxDepth) +
                                    u" levels; validation stopped");
            m.arguments.push_back(ArgInt(u"limit", maxDepth));
            Fatal(std::move(m));
            return;
        }
        ++depth;
        Apply(s, child, report);
        --depth;
    }

    void ValidateChildren(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        if (inst.IsArray()) {
            if (!s->hasItems && s->additionalItemsMode != 2)
                return;
            for (std::uint32_t i = 0; i < inst.Size() && !aborted; ++i) {
                CSchema* c = nullptr;
                if (s->hasItems && !s->itemsIsArray)
                    c = s->items;
                else if (s->itemsIsArray && i < s->itemsArray.size())
                    c = s->itemsArray[i];
                else if (s->additionalItemsMode == 2)
                    c = s->additionalItems;
                if (!c)
                    continue;
                path.push_back({true, i, {}});
                Descend(c, inst.Item(i), report);
                path.pop_back();
            }
        } else if (inst.IsObject()) {
            if (s->properties.empty() && s->patternProperties.empty() && s->additionalPropertiesMode != 2)
                return;
            for (std::uint32_t i = 0; i < inst.Size() && !aborted; ++i) {
                u16v name = inst.MemberName(i);
                LJSONValue v = inst.MemberValue(i);
                bool matched = false;
                path.push_back({false, 0, name});
                if (!s->propertyMap.empty()) {
                    auto it = s->propertyMap.find(name);
                    if (it != s->propertyMap.end()) {
                        matched = true;
                        Descend(it->second, v, report);
                    }
                }
                for (auto& [re, c] : s->patternProperties) {
                    if (aborted)
                        break;
                    auto r = re->Search(name);
                    if (r == LJSONRegex::MatchResult::Match) {
                        matched = true;
                        Descend(c, v, report);
                    } else if (r != LJSONRegex::MatchResult::NoMatch) {
                        RegexFailure(s, u"patternProperties", c->pointer, name);
                        break;
                    }
                }
                if (!matched && s->additionalPropertiesMode == 2 && !aborted)
                    Descend(s->additionalProperties, v, report);
                path.pop_back();
            }
        }
    }

    void RegexFailure(CSchema* s, u16v keyword, u16v pattern, u16v subject) {
        auto m = NewMessage(s, keyword,
                            u"regular expression matching exceeded its limits (pathological pattern?)");
        m.arguments.push_back(ArgString(u"regex", pattern));
        Fatal(std::move(m));
    }

    void ValidateKeywords(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        LJSONType t = inst.Type();
        int draft = s->draft;
        // Keywords in the order of their names, "format" last.
        if (t == LJSONType::Array && s->itemsIsArray && s->additionalItemsMode == 1 &&
            inst.Size() > s->itemsArray.size()) {
            auto m = NewMessage(s, u"additionalItems",
                                u"array index out of range: additional items are not allowed (allowed: " +
                                    Decimal(static_cast<std::int64_t>(s->itemsArray.size())) + u", found: " +
                                    Decimal(inst.Size()) + u")");
            m.arguments.push_back(ArgInt(u"allowed", static_cast<std::int64_t>(s->itemsArray.size())));
            m.arguments.push_back(ArgInt(u"found", inst.Size()));
            report.Add(std::move(m));
        }
        if (t == LJSONType::Object && s->additionalPropertiesMode == 1)
            AdditionalProperties(s, inst, report);
        if (aborted)
            return;
        if (s->hasAllOf)
            Combination(s, u"allOf", s->allOf, inst, report);
        if (s->hasAnyOf && !aborted)
            Combination(s, u"anyOf", s->anyOf, inst, report);
        if (t == LJSONType::Object && !s->dependencies.empty() && !aborted)
            Dependencies(s, inst, report);
        if (draft == 3 && s->hasDisallow && !aborted)
            Disallow(s, inst, report);
        if (draft == 3 && s->multipleOf && inst.IsNumeric())
            MultipleOf(s, inst, report);
        if (!s->enumValue.IsValid()) {
        } else {
            bool found = false;
            for (std::uint32_t i = 0; i < s->enumValue.Size() && !found; ++i)
                found = ValuesEqual(s->enumValue.Item(i), inst);
            if (!found) {
                u16 value = SerializeJSONValue(inst, kArgLimit);
                u16 options = SerializeJSONValue(s->enumValue, kArgLimit);
                auto m = NewMessage(
                    s, u"enum",
                    Fmt(u"instance value (%s) not found in enum (possible values: %s)", {value, options}));
                m.arguments.push_back(ArgValue(u"value", inst));
                m.arguments.push_back(ArgValue(u"enum", s->enumValue));
                report.Add(std::move(m));
            }
        }
        if (draft == 3 && !s->extends.empty()) {
            for (CSchema* e : s->extends) {
                if (aborted)
                    return;
                Apply(e, inst, report);
            }
        }
        if (t == LJSONType::Array && s->maxItems >= 0 && inst.Size() > s->maxItems) {
            auto m = NewMessage(s, u"maxItems",
                                u"array is too long: must have at most " + Decimal(s->maxItems) +
                                    u" elements but instance has " + Decimal(inst.Size()) + u" elements");
            m.arguments.push_back(ArgInt(u"maxItems", s->maxItems));
            m.arguments.push_back(ArgInt(u"found", inst.Size()));
            report.Add(std::move(m));
        }
        if (t == LJSONType::String && (s->maxLength >= 0 || s->minLength >= 0)) {
            std::int64_t len = CodePointLength(inst.StringValue());
            if (s->maxLength >= 0 && len > s->maxLength) {
                auto m = NewMessage(
                    s, u"maxLength",
                    Fmt(u"string \"%s\" is too long (length: %s, maximum allowed: %s)",
                        {inst.StringValue().substr(0, kArgLimit), Decimal(len), Decimal(s->maxLength)}));
                m.arguments.push_back(ArgValue(u"value", inst));
                m.arguments.push_back(ArgInt(u"found", len));
                m.arguments.push_back(ArgInt(u"maxLength", s->maxLength));
                report.Add(std::move(m));
            }
            LengthMinimum(s, inst, len, report);
        }
        if (t == LJSONType::Object && s->maxProperties >= 0 && inst.Size() > s->maxProperties) {
            auto m = NewMessage(s, u"maxProperties",
                                u"object has too many properties (found " + Decimal(inst.Size()) +
                                    u" but schema requires at most " + Decimal(s->maxProperties) + u")");
            m.arguments.push_back(ArgInt(u"found", inst.Size()));
            m.arguments.push_back(ArgInt(u"maxProperties", s->maxProperties));
            report.Add(std::move(m));
        }
        if (inst.IsNumeric() && s->maximum) {
            auto d = LJSONDecimal::FromText(inst.NumberText());
            int c = LJSONDecimal::Compare(d, *s->maximum);
            if (c > 0) {
                auto m = NewMessage(
                    s, u"maximum",
                    Fmt(u"numeric instance is greater than the required maximum (maximum: %s, found: %s)",
                        {SerializeJSONValue(s->maximumValue), SerializeJSONValue(inst)}));
                m.arguments.push_back(ArgValue(u"maximum", s->maximumValue));
                m.arguments.push_back(ArgValue(u"found", inst));
                report.Add(std::move(m));
            } else if (c == 0 && s->exclusiveMaximum) {
                auto m =
                    NewMessage(s, u"maximum",
                               Fmt(u"numeric instance is not strictly lower than the required maximum %s",
                                   {SerializeJSONValue(s->maximumValue)}));
                m.arguments.push_back(ArgBool(u"exclusiveMaximum", true));
                m.arguments.push_back(ArgValue(u"maximum", s->maximumValue));
                m.arguments.push_back(ArgValue(u"found", inst));
                report.Add(std::move(m));
            }
        }
        if (t == LJSONType::Array && s->minItems >= 0 && inst.Size() < s->minItems) {
            auto m = NewMessage(s, u"minItems",
                                u"array is too short: must have at least " + Decimal(s->minItems) +
                                    u" elements but instance has " + Decimal(inst.Size()) + u" elements");
            m.arguments.push_back(ArgInt(u"minItems", s->minItems));
            m.arguments.push_back(ArgInt(u"found", inst.Size()));
            report.Add(std::move(m));
        }
        if (t == LJSONType::Object && s->minProperties >= 0 && inst.Size() < s->minProperties) {
            auto m = NewMessage(s, u"minProperties",
                                u"object has too few properties (found " + Decimal(inst.Size()) +
                                    u" but schema requires at least " + Decimal(s->minProperties) + u")");
            m.arguments.push_back(ArgInt(u"found", inst.Size()));
            m.arguments.push_back(ArgInt(u"minProperties", s->minProperties));
            report.Add(std::move(m));
        }
        if (inst.IsNumeric() && s->minimum) {
            auto d = LJSONDecimal::FromText(inst.NumberText());
            int c = LJSONDecimal::Compare(d, *s->minimum);
            if (c < 0) {
                auto m = NewMessage(
                    s, u"minimum",
                    Fmt(u"numeric instance is lower than the required minimum (minimum: %s, found: %s)",
                        {SerializeJSONValue(s->minimumValue), SerializeJSONValue(inst)}));
                m.arguments.push_back(ArgValue(u"minimum", s->minimumValue));
                m.arguments.push_back(ArgValue(u"found", inst));
                report.Add(std::move(m));
            } else if (c == 0 && s->exclusiveMinimum) {
                auto m =
                    NewMessage(s, u"minimum",
                               Fmt(u"numeric instance is not strictly greater than the required minimum %s",
                                   {SerializeJSONValue(s->minimumValue)}));
                m.arguments.push_back(ArgBool(u"exclusiveMinimum", true));
                m.arguments.push_back(ArgValue(u"minimum", s->minimumValue));
                m.arguments.push_back(ArgValue(u"found", inst));
                report.Add(std::move(m));
            }
        }
        if (draft == 4 && s->multipleOf && inst.IsNumeric())
            MultipleOf(s, inst, report);
        if (draft == 4 && s->notSchema && !aborted) {
            LJSONSchemaReport sub;
            if (ValidateSub(s->notSchema, inst, sub) && !aborted) {
                auto m = NewMessage(s, u"not", u"instance matched a schema which it should not have");
                report.Add(std::move(m));
            }
        }
        if (s->hasOneOf && !aborted)
            Combination(s, u"oneOf", s->oneOf, inst, report);
        if (t == LJSONType::String && s->pattern) {
            auto r = s->pattern->Search(inst.StringValue());
            if (r == LJSONRegex::MatchResult::NoMatch) {
                auto m = NewMessage(s, u"pattern",
                                    Fmt(u"ECMA 262 regex \"%s\" does not match input string \"%s\"",
                                        {s->patternText, inst.StringValue().substr(0, kArgLimit)}));
                m.arguments.push_back(ArgString(u"regex", s->patternText));
                m.arguments.push_back(ArgValue(u"string", inst));
                report.Add(std::move(m));
            } else if (r != LJSONRegex::MatchResult::Match) {
                RegexFailure(s, u"pattern", s->patternText, inst.StringValue());
                return;
            }
        }
        if (draft == 3 && t == LJSONType::Object && s->hasDraft3Required)
            Required(s, u"properties", s->draft3Required, inst, report);
        if (draft == 4 && t == LJSONType::Object && s->hasRequired)
            Required(s, u"required", s->required, inst, report);
        if (s->hasType && !aborted)
            Type(s, inst, report);
        if (t == LJSONType::Array && s->uniqueItems && !Unique(inst)) {
            auto m = NewMessage(s, u"uniqueItems", u"array must not contain duplicate elements");
            report.Add(std::move(m));
        }
        if (s->hasFormat && !aborted)
            FormatKeyword(s, inst, report);
    }

    void LengthMinimum(CSchema* s, const LJSONValue& inst, std::int64_t len, LJSONSchemaReport& report) {
        if (s->minLength >= 0 && len < s->minLength) {
            auto m = NewMessage(
                s, u"minLength",
                Fmt(u"string \"%s\" is too short (length: %s, required minimum: %s)",
                    {inst.StringValue().substr(0, kArgLimit), Decimal(len), Decimal(s->minLength)}));
            m.arguments.push_back(ArgValue(u"value", inst));
            m.arguments.push_back(ArgInt(u"found", len));
            m.arguments.push_back(ArgInt(u"minLength", s->minLength));
            report.Add(std::move(m));
        }
    }

    void MultipleOf(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        if (LJSONDecimal::IsMultipleOf(LJSONDecimal::FromText(inst.NumberText()), *s->multipleOf))
            return;
        auto m = NewMessage(s, s->multipleOfKeyword,
                            Fmt(u"remainder of division is not zero (%s / %s)",
                                {SerializeJSONValue(inst), SerializeJSONValue(s->multipleOfValue)}));
        m.arguments.push_back(ArgValue(u"value", inst));
        m.arguments.push_back(ArgValue(u"divisor", s->multipleOfValue));
        report.Add(std::move(m));
    }

    void AdditionalProperties(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        std::vector<u16> unwanted;
        for (std::uint32_t i = 0; i < inst.Size(); ++i) {
            u16v name = inst.MemberName(i);
            if (s->propertyMap.count(name))
                continue;
            bool matched = false;
            for (auto& [re, c] : s->patternProperties) {
                auto r = re->Search(name);
                if (r == LJSONRegex::MatchResult::Match) {
                    matched = true;
                    break;
                }
                if (r != LJSONRegex::MatchResult::NoMatch) {
                    RegexFailure(s, u"patternProperties", c->pointer, name);
                    return;
                }
            }
            if (!matched)
                unwanted.emplace_back(name);
        }
        if (unwanted.empty())
            return;
        std::sort(unwanted.begin(), unwanted.end());
        auto arg = ArgStrings(u"unwanted", unwanted);
        auto m =
            NewMessage(s, u"additionalProperties",
                       u"object instance has properties which are not allowed by the schema: " + arg.json);
        m.arguments.push_back(std::move(arg));
        report.Add(std::move(m));
    }

    void Combination(CSchema* s, u16v keyword, const std::vector<CSchema*>& list, const LJSONValue& inst,
                     LJSONSchemaReport& report) {
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        std::int64_t matched = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            LJSONSchemaReport sub;
            bool ok = ValidateSub(list[i], inst, sub);
            if (aborted)
                return;
            if (ok)
                ++matched;
            if (keyword == u"anyOf" && ok)
                return;
            // The pointer keys are only needed when the combination fails: built below.
            reports.emplace_back(u16(), std::move(sub.Messages()));
        }
        auto n = static_cast<std::int64_t>(list.size());
        LJSONSchemaMessage m;
        if (keyword == u"allOf") {
            if (matched == n)
                return;
            m = NewMessage(s, keyword,
                           u"instance failed to match all required schemas (matched only " +
                               Decimal(matched) + u" out of " + Decimal(n) + u")");
            m.arguments.push_back(ArgInt(u"matched", matched));
            m.arguments.push_back(ArgInt(u"nrSchemas", n));
        } else if (keyword == u"anyOf") {
            m = NewMessage(s, keyword,
                           u"instance failed to match at least one required schema among " + Decimal(n));
            m.arguments.push_back(ArgInt(u"nrSchemas", n));
        } else {
            if (matched == 1)
                return;
            m = NewMessage(s, keyword,
                           u"instance failed to match exactly one schema (matched " + Decimal(matched) +
                               u" out of " + Decimal(n) + u")");
            m.arguments.push_back(ArgInt(u"matched", matched));
            m.arguments.push_back(ArgInt(u"nrSchemas", n));
        }
        for (std::size_t i = 0; i < reports.size(); ++i) {
            u16& key = reports[i].first;
            key = s->pointer;
            AppendPointerSegment(key, keyword);
            key += u'/';
            key += Decimal(static_cast<std::int64_t>(i));
        }
        m.reports = std::move(reports);
        report.Add(std::move(m));
    }

    void Dependencies(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        for (auto& d : s->dependencies) {
            if (aborted)
                return;
            if (!inst.Find(d.name).IsValid())
                continue;
            if (d.isSchema) {
                Apply(d.schema, inst, report);
                continue;
            }
            std::vector<u16> missing;
            for (auto& p : d.properties)
                if (!inst.Find(p).IsValid())
                    missing.push_back(p);
            if (missing.empty())
                continue;
            auto required = ArgStrings(u"required", d.properties);
            auto miss = ArgStrings(u"missing", missing);
            auto m = NewMessage(s, u"dependencies",
                                Fmt(u"property \"%s\" of object has missing property dependencies (schema "
                                    u"requires %s; missing: %s)",
                                    {d.name, required.json, miss.json}));
            m.arguments.push_back(ArgString(u"property", d.name));
            m.arguments.push_back(std::move(required));
            m.arguments.push_back(std::move(miss));
            report.Add(std::move(m));
        }
    }

    void Required(CSchema* s, u16v keyword, const std::vector<u16>& names, const LJSONValue& inst,
                  LJSONSchemaReport& report) {
        std::vector<u16> missing;
        for (auto& n : names)
            if (!inst.Find(n).IsValid())
                missing.push_back(n);
        if (missing.empty())
            return;
        std::vector<u16> sortedRequired = names;
        std::sort(sortedRequired.begin(), sortedRequired.end());
        std::sort(missing.begin(), missing.end());
        auto miss = ArgStrings(u"missing", missing);
        auto m = NewMessage(s, keyword, u"object has missing required properties (" + miss.json + u")");
        m.arguments.push_back(ArgStrings(u"required", sortedRequired));
        m.arguments.push_back(std::move(miss));
        report.Add(std::move(m));
    }

    std::vector<u16> TypeNames(std::uint32_t mask) {
        std::vector<u16> names;
        static const std::pair<std::uint32_t, const char16_t*> all[] = {
            {kAny, u"any"},   {kArray, u"array"},   {kBoolean, u"boolean"}, {kInteger, u"integer"},
            {kNull, u"null"}, {kNumber, u"number"}, {kObject, u"object"},   {kString, u"string"}};
        for (auto& [bit, name] : all)
            if (mask & bit)
                names.emplace_back(name);
        return names;
    }

    void Type(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        if (TypeMatches(s->typeMask, inst.Type()))
            return;
        std::vector<std::pair<u16, std::vector<LJSONSchemaMessage>>> reports;
        for (std::size_t i = 0; i < s->typeSchemas.size(); ++i) {
            LJSONSchemaReport sub;
            if (ValidateSub(s->typeSchemas[i], inst, sub))
                return;
            if (aborted)
                return;
            reports.emplace_back(s->typeSchemas[i]->pointer, std::move(sub.Messages()));
        }
        auto expected = ArgStrings(u"expected", TypeNames(s->typeMask));
        auto m = NewMessage(s, u"type",
                            Fmt(u"instance type (%s) does not match any allowed primitive type (allowed: %s)",
                                {TypeName(inst.Type()), expected.json}));
        m.arguments.push_back(ArgString(u"found", TypeName(inst.Type())));
        m.arguments.push_back(std::move(expected));
        m.reports = std::move(reports);
        report.Add(std::move(m));
    }

    void Disallow(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        auto disallowed = ArgStrings(u"disallowed", TypeNames(s->disallowMask));
        if (TypeMatches(s->disallowMask, inst.Type())) {
            auto m = NewMessage(s, u"disallow",
                                Fmt(u"instance type (%s) matches a disallowed type (disallowed: %s)",
                                    {TypeName(inst.Type()), disallowed.json}));
            m.arguments.push_back(ArgString(u"found", TypeName(inst.Type())));
            m.arguments.push_back(std::move(disallowed));
            report.Add(std::move(m));
            return;
        }
        for (CSchema* c : s->disallowSchemas) {
            LJSONSchemaReport sub;
            bool ok = ValidateSub(c, inst, sub);
            if (aborted)
                return;
            if (ok) {
                auto m = NewMessage(s, u"disallow", u"instance matches a disallowed schema");
                m.arguments.push_back(ArgString(u"schema", c->pointer));
                report.Add(std::move(m));
                return;
            }
        }
    }

    bool Unique(const LJSONValue& arr) {
        std::uint32_t n = arr.Size();
        if (n < 2)
            return true;
        if (n <= 8) {
            for (std::uint32_t i = 0; i < n; ++i)
                for (std::uint32_t j = i + 1; j < n; ++j)
                    if (ValuesEqual(arr.Item(i), arr.Item(j)))
                        return false;
            return true;
        }
        std::unordered_multimap<std::size_t, std::uint32_t> seen;
        seen.reserve(n);
        for (std::uint32_t i = 0; i < n; ++i) {
            LJSONValue v = arr.Item(i);
            std::size_t h = ValueHash(v);
            auto range = seen.equal_range(h);
            for (auto it = range.first; it != range.second; ++it)
                if (ValuesEqual(arr.Item(it->second), v))
                    return false;
            seen.emplace(h, i);
        }
        return true;
    }

    void FormatKeyword(CSchema* s, const LJSONValue& inst, LJSONSchemaReport& report) {
        u16 templ;
        auto r = LJSONSchemaFormats::CheckFormat(s->draft, s->format, inst, templ);
        if (r == LJSONSchemaFormats::Check::Unknown) {
            auto m = NewMessage(s, u"format", ::Fmt(u"format attribute \"%s\" not supported", {s->format}),
                                LJSONSchemaLevel::Warning);
            m.arguments.push_back(ArgString(u"attribute", s->format));
            report.Add(std::move(m));
        } else if (r == LJSONSchemaFormats::Check::Invalid) {
            u16 shown =
                inst.IsString() ? u16(inst.StringValue().substr(0, kArgLimit)) : SerializeJSONValue(inst);
            auto m = NewMessage(s, u"format", Fmt(templ, {shown}));
            m.arguments.push_back(ArgString(u"attribute", s->format));
            m.arguments.push_back(ArgValue(u"value", inst));
            report.Add(std::move(m));
        }
    }

    // ---------------------------------------------------------------- entry points

    void Reset() {
        aborted = false;
        fatal = LJSONSchemaMessage();
        path.clear();
        active.clear();
        depth = 0;
    }

    DocInfo* RootDocument(const LJSONValue& schema, u16v uri) {
        auto it = docsByPtr.find(schema.Document());
        if (it != docsByPtr.end())
            return it->second;
        return AddDocument(schema.Document(), nullptr, uri);
    }
};

LJSONSchemaValidator::LJSONSchemaValidator() : m(std::make_unique<Impl>()) {}
LJSONSchemaValidator::~LJSONSchemaValidator() = default;

void LJSONSchemaValidator::SetLoader(Loader loader) {
    m->loader = std::move(loader);
}
void LJSONSchemaValidator::SetMaxDepth(std::uint32_t depth) {
    m->maxDepth = depth;
}

void LJSONSchemaValidator::Validate(const LJSONValue& schema, std::u16string_view schemaURI,
                                    const LJSONValue& instance, LJSONSchemaReport& report) {
    // Validation recurses per level of the instance and the schema (about 2 KB a level).
    qv::RunWithLargeStack([&] { ValidateOnThisThread(schema, schemaURI, instance, report); });
}

void LJSONSchemaValidator::ValidateOnThisThread(const LJSONValue& schema, std::u16string_view schemaURI,
                                                const LJSONValue& instance, LJSONSchemaReport& report) {
    m->Reset();
    DocInfo* doc = m->RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
    if (!m->CheckedSyntax(doc, schema, u"", report)) {
        LJSONSchemaMessage fatal;
        fatal.level = LJSONSchemaLevel::Fatal;
        fatal.domain = u"validation";
        fatal.message = u"invalid JSON Schema, cannot continue";
        fatal.schemaURI = doc->uri + u"#";
        report.Add(std::move(fatal));
        return;
    }
    CSchema* root = m->GetSchema(doc, schema, u"", doc->uri);
    m->Apply(root, instance, report);
    if (m->aborted)
        report.Add(std::move(m->fatal));
}

void LJSONSchemaValidator::CheckSchema(const LJSONValue& schema, std::u16string_view schemaURI,
                                       LJSONSchemaReport& report) {
    qv::RunWithLargeStack([&] {
        m->Reset();
        DocInfo* doc = m->RootDocument(schema, LJSONSchemaURI::StripFragment(schemaURI));
        m->syntaxChecked.clear();
        m->syntaxOutcome.clear();
        m->CheckedSyntax(doc, schema, u"", report);
    });
}
