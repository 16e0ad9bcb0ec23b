/*
 * Rules about documents that need no window. They cover names and tab titles, which view a
 * document opens in and whether a view switch is allowed, and whether an opening check runs and in
 * which format. They also give the document type from a file-extension record, the JSON Schema
 * keywords that completion offers and the draft a text names. The last ones plan the steps that
 * bring a validation result into view, split the tab area and find the schema a document names.
 * Apart from the counter that NextUntitledTitle advances and the keyword lists built once, nothing
 * here keeps state; callers pass in the settings and records.
 */
#include "editor/core/DocumentRules.h"

#include "engine/results/LValidateResult.h"
#include "engine/settings/LFileExtensionList.h"
#include "engine/util/PathUtils.h"
#include "platform/AsciiText.h"
#include "platform/Utf.h"
#include "json/schema/LJSONSchemaDrafts.h"

std::u16string FileExtension(std::u16string_view path) {
    std::u16string folder;
    std::u16string extension;
    // SplitPath gives the name after the last folder, so a dot in a folder name never becomes the
    // extension.
    SplitExtension(SplitPath(path, folder), extension);
    return extension;
}

std::u16string DisplayName(std::u16string_view title, std::u16string_view path) {
    if (!title.empty())
        return std::u16string(title);
    std::u16string folder;
    return SplitPath(path, folder);
}

std::u16string TabTitle(std::u16string_view displayName, bool modified) {
    std::u16string title(displayName);
    if (modified)
        title += u'*';
    return title;
}

std::u16string NextUntitledTitle(std::int32_t& counter) {
    // The counter goes up before use: a counter at 0 gives "Untitled1" and is left at 1.
    ++counter;
    return u"Untitled" + qv::U16(std::to_string(counter));
}

bool SameDocumentPath(std::u16string_view a, std::u16string_view b) {
    std::u16string first(a);
    std::u16string second(b);
    NormalizePath(first, false);
    NormalizePath(second, false);
    // Both paths are normalized before comparing. Two empty paths never match, so unsaved
    // documents are never taken for the same one.
    return !first.empty() && first == second;
}

LDocumentType DocumentTypeForName(std::u16string_view displayName, LDocumentType type) {
    // Only a ".sch" extension, in any case, overrides the type given.
    return qv::EqualsAsciiNoCase(FileExtension(displayName), u"sch") ? LDocumentType::Schematron : type;
}

std::u16string TemplateText(LContentFormat templateFormat) {
    switch (templateFormat) {
    case LContentFormat::XML:
        return u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    case LContentFormat::JSON:
        return u"{\n\t\n}\n";
    default:
        // YAML and Other start with no template text.
        return {};
    }
}

bool LAvailableViews::Has(LViewKind kind) const {
    switch (kind) {
    case LViewKind::Text:
        return true;
    case LViewKind::LargeFile:
        return m_largeFile;
    case LViewKind::Grid:
        return m_grid;
    case LViewKind::JSONSchema:
        return m_jsonSchema;
    case LViewKind::None:
        break;
    }
    return false;
}

LViewKind ChooseOpenViewKind(const LOpenViewInput& input) {
    bool explicitKind = input.m_requestedKind != LViewKind::None;
    LViewKind kind = explicitKind ? input.m_requestedKind : LViewKind::Text;
    // A too-large file goes to the large-file view even when another view was requested. A signed
    // one is forced to Text and counted as explicit, so the settings below cannot move it into the
    // grid.
    if (input.m_tooLarge) {
        kind = LViewKind::LargeFile;
    } else if (input.m_signed) {
        kind = LViewKind::Text;
        explicitKind = true;
    }
    // An explicit request, the large-file view or a nameless document skips the settings below.
    if (input.m_displayName.empty() || kind == LViewKind::LargeFile || explicitKind)
        return kind;
    const std::u16string extension = FileExtension(input.m_displayName);
    // Example: "data.JSON" with the grid setting on becomes Grid, but a record whose DefaultView
    // is 0 then sets it back to Text, because the record decides last.
    if (input.m_onOpenJSONUseGrid && qv::EqualsAsciiNoCase(extension, u"json"))
        kind = LViewKind::Grid;
    // The record's DefaultView: 0 text, 1 grid, anything else leaves the choice.
    if (input.m_record) {
        if (input.m_record->m_defaultView == 0)
            kind = LViewKind::Text;
        else if (input.m_record->m_defaultView == 1)
            kind = LViewKind::Grid;
    }
    return kind;
}

LViewSwitchPlan PlanViewSwitch(LViewKind currentKind, LViewKind targetKind, bool hasText,
                               LContentFormat templateFormat, const LAvailableViews& views) {
    LViewSwitchPlan plan;
    const bool oldView = currentKind != LViewKind::None;
    // Only a document with no view yet may fall back to the text view when a switch is refused;
    // the JSON Schema and None refusals below clear this.
    plan.m_textViewOnRefusal = !oldView;
    if (targetKind == currentKind) {
        plan.m_action = LViewSwitchAction::Nothing;
        return plan;
    }
    switch (targetKind) {
    case LViewKind::Text:
        plan.m_action = LViewSwitchAction::ShowText;
        return plan;
    case LViewKind::LargeFile:
        // Only a new document opens in the large-file view.
        plan.m_action =
            !oldView && views.m_largeFile ? LViewSwitchAction::ShowLargeFile : LViewSwitchAction::Refuse;
        return plan;
    case LViewKind::Grid:
        // A document that already has a view keeps it when the grid is missing, while a new one
        // gets the text view instead.
        if (views.m_grid)
            plan.m_action = LViewSwitchAction::ShowGrid;
        else
            plan.m_action = oldView ? LViewSwitchAction::Refuse : LViewSwitchAction::ShowText;
        return plan;
    case LViewKind::JSONSchema:
        // The JSON Schema view takes a text only for JSON templates (or none), and without a text
        // only the empty JSON template.
        if (hasText ? (templateFormat != LContentFormat::JSON && templateFormat != LContentFormat::Other)
                    : templateFormat != LContentFormat::JSON) {
            // Example: a YAML template with text, or an Other template without text, is refused
            // outright, with no text-view fallback.
            plan.m_action = LViewSwitchAction::Refuse;
            plan.m_textViewOnRefusal = false;
            return plan;
        }
        if (views.m_jsonSchema)
            plan.m_action = LViewSwitchAction::ShowJSONSchema;
        else
            plan.m_action = oldView ? LViewSwitchAction::Refuse : LViewSwitchAction::ShowText;
        return plan;
    case LViewKind::None:
        break;
    }
    // This is reached only for None, which is never a switch target.
    plan.m_action = LViewSwitchAction::Refuse;
    plan.m_textViewOnRefusal = false;
    return plan;
}

bool TurnWordWrapOffFor(std::uint64_t textLength) {
    // Only a text strictly longer than the limit loses word wrap; one of exactly
    // kWordWrapTextLimit keeps it.
    return textLength > kWordWrapTextLimit;
}

std::optional<LContentFormat> ContentFormatFromRecord(const LFileExtensionRecord* record) {
    // Format 5 is treated like no record, so the caller keeps its own format.
    if (!record || record->m_format == 5)
        return std::nullopt;
    switch (record->m_format) {
    case 1:
        return LContentFormat::JSON;
    case 2:
        return LContentFormat::YAML;
    case 3:
        return LContentFormat::Other;
    // 0 and every unlisted number read as XML.
    default:
        return LContentFormat::XML;
    }
}

bool OpenCheckReadsTextStart(std::optional<LContentFormat> recordFormat, LContentFormat contentFormat,
                             std::u16string_view fileName) {
    // The text start is needed only when no record sets the format, the content is XML and the
    // name lacks ".xml".
    return !recordFormat && contentFormat == LContentFormat::XML && !HasFileExtension(fileName, u"xml");
}

std::optional<LContentFormat> OpenCheckFormat(std::optional<LContentFormat> recordFormat,
                                              LContentFormat contentFormat, std::u16string_view fileName,
                                              std::u16string_view textStart) {
    const LContentFormat format = recordFormat.value_or(contentFormat);
    // JSON always gets an opening check; YAML and Other never do.
    if (format == LContentFormat::JSON)
        return format;
    if (format != LContentFormat::XML)
        return std::nullopt;
    if (!OpenCheckReadsTextStart(recordFormat, contentFormat, fileName))
        return format;
    // Blanks and a byte-order mark before the first character are skipped. For example, "\n
    // <root/>" is checked as XML, while "hello" or an all-blank start gets no check.
    const std::size_t first = textStart.find_first_not_of(u" \t\r\n\uFEFF");
    if (first != std::u16string_view::npos && textStart[first] == u'<')
        return format;
    return std::nullopt;
}

LDocumentType DocumentTypeFromRecord(const LFileExtensionRecord* record, LDocumentType type) {
    if (!record)
        return type;
    // Types 3 and 4 set the type; any other record type keeps the one given.
    if (record->m_type == 3)
        return LDocumentType::Schematron;
    if (record->m_type == 4)
        return LDocumentType::JSONLD;
    return type;
}

bool IsJSONLDRecord(const LFileExtensionRecord* record) {
    // With Plain as the base, only a type-4 record yields JSONLD.
    return DocumentTypeFromRecord(record, LDocumentType::Plain) == LDocumentType::JSONLD;
}

const std::vector<std::u16string>& JSONSchemaWords() {
    // The list is built once on the first call and lives for the program, so the returned
    // reference stays valid. It is also the list for drafts that have none of their own.
    static const std::vector<std::u16string> words = {u"type",
                                                      u"properties",
                                                      u"patternProperties",
                                                      u"additionalProperties",
                                                      u"items",
                                                      u"additionalItems",
                                                      u"required",
                                                      u"dependencies",
                                                      u"minimum",
                                                      u"maximum",
                                                      u"exclusiveMinimum",
                                                      u"exclusiveMaximum",
                                                      u"minItems",
                                                      u"maxItems",
                                                      u"uniqueItems",
                                                      u"pattern",
                                                      u"minLength",
                                                      u"maxLength",
                                                      u"enum",
                                                      u"default",
                                                      u"title",
                                                      u"description",
                                                      u"format",
                                                      u"divisibleBy",
                                                      u"disallow",
                                                      u"extends",
                                                      u"id",
                                                      u"$ref",
                                                      u"$schema",
                                                      u"definitions",
                                                      u"allOf",
                                                      u"oneOf",
                                                      u"anyOf",
                                                      u"not",
                                                      u"maxProperties",
                                                      u"minProperties",
                                                      u"multipleOf"};
    return words;
}

const std::vector<std::u16string>& JSONSchemaWordsOfDraft(int draft) {
    // The draft's keywords, less those the newer drafts keep only for older schemas: completion
    // offers what a new schema should use.
    auto offered = [](int d) {
        std::vector<std::u16string> words;
        // Example: draft 2019 drops "definitions" and "dependencies" but keeps "additionalItems",
        // and 2020 drops all three; drafts below 2019 keep every keyword.
        for (const std::u16string& w : LJSONSchemaDrafts::Keywords(d))
            if (d < 2019 ||
                (w != u"definitions" && w != u"dependencies" && (d == 2019 || w != u"additionalItems")))
                words.push_back(w);
        return words;
    };
    // All four lists are built together on the first call, whatever draft it asks for; a
    // function-local static is initialized only once, even across threads.
    static const std::vector<std::u16string> draft6 = offered(6), draft7 = offered(7),
                                             draft2019 = offered(2019), draft2020 = offered(2020);
    switch (draft) {
    case 6:
        return draft6;
    case 7:
        return draft7;
    case 2019:
        return draft2019;
    case 2020:
        return draft2020;
    // Any other draft number, including the default 4, gets the fixed list.
    default:
        return JSONSchemaWords();
    }
}

int JSONSchemaDraftOfText(std::u16string_view text) {
    static constexpr std::u16string_view kKey = u"\"$schema\"";
    // Only the first "$schema" key in the text counts, wherever it stands.
    const std::size_t at = text.find(kKey);
    // No key, a missing colon or opening quote, an unclosed string and a URI that FromSchemaURI
    // does not know (0) all give draft 4.
    if (at == std::u16string_view::npos)
        return 4;
    std::size_t pos = at + kKey.size();
    auto skipSpace = [&] {
        while (pos < text.size() &&
               (text[pos] == u' ' || text[pos] == u'\t' || text[pos] == u'\n' || text[pos] == u'\r'))
            ++pos;
    };
    skipSpace();
    if (pos >= text.size() || text[pos] != u':')
        return 4;
    ++pos;
    skipSpace();
    if (pos >= text.size() || text[pos] != u'"')
        return 4;
    const std::size_t end = text.find(u'"', pos + 1);
    if (end == std::u16string_view::npos)
        return 4;
    // Example: for '"$schema" : "X"', the blanks around the colon are skipped and X, without its
    // quotes, goes to FromSchemaURI.
    const int draft = LJSONSchemaDrafts::FromSchemaURI(text.substr(pos + 1, end - pos - 1));
    return draft == 0 ? 4 : draft;
}

LGoToResultPlan PlanGoToResult(const LValidateResult& record, std::u16string_view documentPath,
                               LViewKind viewKind) {
    LGoToResultPlan plan;
    // An empty result file means this document. A result in another file only asks for that file
    // to be opened, with no steps.
    if (!record.m_file.empty() && !SameDocumentPath(record.m_file, documentPath)) {
        plan.m_openElsewhere = true;
        plan.m_file = record.m_file;
        return plan;
    }
    // The instance pointer is preferred over the schema pointer, and a line of 0 means the result
    // has none.
    plan.m_pointer = !record.m_instancePointer.empty() ? record.m_instancePointer : record.m_schemaPointer;
    const bool hasLine = record.m_line != 0;
    // The grid gets XPath first, then the pointer, then the line; the text views get the pointer,
    // then the line, then XPath.
    if (viewKind == LViewKind::Grid) {
        if (!record.m_xpath.empty())
            plan.m_steps.push_back(LGoToStep::SelectXPath);
        if (!plan.m_pointer.empty())
            plan.m_steps.push_back(LGoToStep::SelectJSONPointer);
        if (hasLine)
            plan.m_steps.push_back(LGoToStep::GoToLine);
        return plan;
    }
    if (!plan.m_pointer.empty())
        plan.m_steps.push_back(LGoToStep::LocatePointer);
    if (hasLine)
        plan.m_steps.push_back(LGoToStep::GoToLine);
    if (!record.m_xpath.empty())
        plan.m_steps.push_back(LGoToStep::SelectXPath);
    return plan;
}

LTabGroupLayout LayOutTabGroups(const LTabRect& client, bool split) {
    LTabGroupLayout layout;
    if (!split) {
        layout.m_left = client;
        // When not split, the right group has zero size at the client's origin.
        layout.m_right = {client.x, client.y, 0, 0};
        return layout;
    }
    // Example: a width of 1000 gives a left width of 498 and a right group that starts 502 in,
    // with a width of 1000 - 502 - 2 = 496; that leaves a 4-unit gap in the middle and 2 units at
    // the right edge.
    const std::int32_t leftWidth = client.width / 2 - 2;
    layout.m_left = {client.x, client.y, leftWidth, client.height};
    const std::int32_t rightX = client.x + leftWidth + 4;
    const std::int32_t right = client.x + client.width;
    layout.m_right = {rightX, client.y, right - rightX - 2, client.height};
    return layout;
}

std::u16string NamedSchemaLocation(const std::vector<std::u16string>& schemaLocations,
                                   const std::vector<std::u16string>& noNamespaceSchemaLocations) {
    constexpr std::u16string_view kBlanks = u" \t\r\n";
    auto trimmed = [&](std::u16string_view text) {
        const std::size_t first = text.find_first_not_of(kBlanks);
        if (first == std::u16string_view::npos)
            return std::u16string();
        return std::u16string(text.substr(first, text.find_last_not_of(kBlanks) - first + 1));
    };
    // Only the first value of each list is read. A non-empty schemaLocation list wins over
    // noNamespaceSchemaLocation, even when its first value is all blanks, and the answer is then
    // empty.
    if (!schemaLocations.empty()) {
        // Namespace and location pairs: the first pair's location. One word alone is taken as
        // the location.
        const std::u16string pairs = trimmed(schemaLocations.front());
        const std::size_t blank = pairs.find_first_of(kBlanks);
        if (blank == std::u16string::npos)
            return pairs;
        // Example: " urn:a a.xsd urn:b b.xsd " trims to start at "urn:a"; the rest after its blank
        // is "a.xsd urn:b b.xsd", whose first word "a.xsd" is returned.
        const std::u16string rest = trimmed(std::u16string_view(pairs).substr(blank));
        return rest.substr(0, rest.find_first_of(kBlanks));
    }
    return noNamespaceSchemaLocations.empty() ? std::u16string()
                                              : trimmed(noNamespaceSchemaLocations.front());
}

std::u16string AssignedSchemaPath(std::u16string_view location, std::u16string_view documentPath) {
    if (location.empty())
        return {};
    // An absolute location, or a document without a folder, gives the location unchanged; a
    // relative one is resolved from the document's folder.
    const std::u16string folder = GetParentFolder(documentPath);
    if (folder.empty() || !IsRelativePath(location))
        return std::u16string(location);
    return ResolveRelativePath(folder, location);
}
