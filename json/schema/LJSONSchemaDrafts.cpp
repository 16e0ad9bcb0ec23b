/*
 * Maps JSON Schema drafts 3, 4, 6, 7, 2019 and 2020 to their meta-schema addresses and display
 * names through the single table kDrafts. It also builds each newer draft's keyword list from
 * layered keyword arrays. FromSchemaURI strips an empty trailing fragment and the scheme before
 * comparing the address with each row, so the http and https forms meet. SchemaURI and DisplayName
 * are plain lookups that return an empty view for an unknown draft. Keywords builds its lists
 * once, on the first call, and hands out references to them.
 */
#include "json/schema/LJSONSchemaDrafts.h"

#include <iterator>

namespace LJSONSchemaDrafts {

namespace {

// Keywords common to drafts 6 and later. Later arrays only add to this one, and Keywords appends
// them in declaration order, so every draft's list starts with these 38.
constexpr const char16_t* kKeywords6[] = {u"$schema",
                                          u"$id",
                                          u"$ref",
                                          u"title",
                                          u"description",
                                          u"default",
                                          u"examples",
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
                                          u"contains",
                                          u"maxProperties",
                                          u"minProperties",
                                          u"required",
                                          u"additionalProperties",
                                          u"definitions",
                                          u"properties",
                                          u"patternProperties",
                                          u"dependencies",
                                          u"propertyNames",
                                          u"const",
                                          u"enum",
                                          u"type",
                                          u"format",
                                          u"allOf",
                                          u"anyOf",
                                          u"oneOf",
                                          u"not"};
constexpr const char16_t* kKeywords7[] = {
    u"$comment", u"if", u"then", u"else", u"readOnly", u"writeOnly", u"contentMediaType", u"contentEncoding"};
constexpr const char16_t* kKeywords2019[] = {
    u"$anchor",      u"$defs",       u"$vocabulary",      u"dependentRequired",     u"dependentSchemas",
    u"maxContains",  u"minContains", u"unevaluatedItems", u"unevaluatedProperties", u"deprecated",
    u"contentSchema"};
// Used only by draft 2019: Keywords adds these when the draft equals 2019, so draft 2020's list
// lacks them.
constexpr const char16_t* kKeywordsOnly2019[] = {u"$recursiveRef", u"$recursiveAnchor"};
constexpr const char16_t* kKeywords2020[] = {u"prefixItems", u"$dynamicRef", u"$dynamicAnchor"};

// One known draft: its number, its meta-schema address as "$schema" writes it, and the name shown
// to users. Every row's uri is non-empty, which the back() call in FromSchemaURI relies on.
struct DraftRow {
    int draft;
    const char16_t* uri;
    const char16_t* name;
};

constexpr DraftRow kDrafts[] = {
    {3, u"http://json-schema.org/draft-03/schema#", u"draft 3"},
    {4, u"http://json-schema.org/draft-04/schema#", u"draft 4"},
    {6, u"http://json-schema.org/draft-06/schema#", u"draft 6"},
    {7, u"http://json-schema.org/draft-07/schema#", u"draft 7"},
    {2019, u"https://json-schema.org/draft/2019-09/schema", u"draft 2019-09"},
    {2020, u"https://json-schema.org/draft/2020-12/schema", u"draft 2020-12"},
};

std::u16string_view WithoutScheme(std::u16string_view u) {
    if (u.substr(0, 7) == u"http://")
        return u.substr(7);
    if (u.substr(0, 8) == u"https://")
        return u.substr(8);
    return {};
}

} // namespace

int FromSchemaURI(std::u16string_view uri) {
    // Only one trailing '#' is removed, so an address ending in an empty fragment matches the same
    // row as one without it. A non-empty fragment stays and matches nothing.
    if (!uri.empty() && uri.back() == u'#')
        uri.remove_suffix(1);
    std::u16string_view rest = WithoutScheme(uri);
    // An unknown scheme, or nothing after the scheme, is no draft.
    if (rest.empty())
        return 0;
    for (const DraftRow& row : kDrafts) {
        std::u16string_view known = WithoutScheme(row.uri);
        // The draft 3 to 7 rows end in '#' while the 2019 and 2020 rows do not. Trimming puts
        // every row in the same form as the already-trimmed input.
        if (known.back() == u'#')
            known.remove_suffix(1);
        // Drafts 3 and 4 were only ever published under http.
        if (rest == known && (row.draft >= 6 || uri.substr(0, 7) == u"http://"))
            return row.draft;
    }
    return 0;
}

std::u16string_view SchemaURI(int draft) {
    for (const DraftRow& row : kDrafts)
        if (row.draft == draft)
            return row.uri;
    return {};
}

std::u16string_view DisplayName(int draft) {
    for (const DraftRow& row : kDrafts)
        if (row.draft == draft)
            return row.name;
    return {};
}

const std::vector<std::u16string>& Keywords(int draft) {
    // make builds the lists cumulatively: draft 6 has 38 keywords, draft 7 has 46 (38 + 8), draft
    // 2019 has 59 (+11 +2) and draft 2020 has 60 (46 + 11 + 3, without the two 2019-only ones).
    auto make = [](int d) {
        std::vector<std::u16string> words;
        auto add = [&](const auto& list) { words.insert(words.end(), std::begin(list), std::end(list)); };
        add(kKeywords6);
        if (d >= 7)
            add(kKeywords7);
        if (d >= 2019)
            add(kKeywords2019);
        if (d == 2019)
            add(kKeywordsOnly2019);
        if (d >= 2020)
            add(kKeywords2020);
        return words;
    };
    // These function-local statics are initialized once, on the first call, so the returned
    // references stay valid for the rest of the run. none is the shared empty list returned for
    // drafts 3, 4 and any unknown number.
    static const std::vector<std::u16string> draft6 = make(6), draft7 = make(7), draft2019 = make(2019),
                                             draft2020 = make(2020), none;
    switch (draft) {
    case 6:
        return draft6;
    case 7:
        return draft7;
    case 2019:
        return draft2019;
    case 2020:
        return draft2020;
    default:
        return none;
    }
}

} // namespace LJSONSchemaDrafts
