#include "json/schema/LJSONSchemaDrafts.h"

namespace LJSONSchemaDrafts {

namespace {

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
    if (!uri.empty() && uri.back() == u'#')
        uri.remove_suffix(1);
    std::u16string_view rest = WithoutScheme(uri);
    if (rest.empty())
        return 0;
    for (const DraftRow& row : kDrafts) {
        std::u16string_view known = WithoutScheme(row.uri);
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

} // namespace LJSONSchemaDrafts
