// The decisions of a document and of the editor area that need no window: which view a document
// opens in and what a view switch does, content format and document type, names and tab labels,
// where a click on a result leads, the tab groups' layout and the JSON schema words.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <optional>

#include "editor/core/DocumentKinds.h"

struct LFileExtensionRecord;
class LValidateResult;

// A text known by its length and hash: whether another text is the same one, without keeping a
// copy of a large document.
class LTextFingerprint {
public:
    explicit LTextFingerprint(std::u16string_view text)
        : m_size(text.size()), m_hash(std::hash<std::u16string_view>{}(text)) {}
    bool Matches(std::u16string_view text) const {
        return text.size() == m_size && std::hash<std::u16string_view>{}(text) == m_hash;
    }

private:
    std::size_t m_size;
    std::size_t m_hash;
};

// The text after the last '.' of the file-name part; empty without one.
std::u16string FileExtension(std::u16string_view path);
// The title, or when it is empty the file-name part of the path.
std::u16string DisplayName(std::u16string_view title, std::u16string_view path);
// The tab label: the display name, "*" appended while modified.
std::u16string TabTitle(std::u16string_view displayName, bool modified);
// "Untitled%d" with the counter plus one; the counter is increased.
std::u16string NextUntitledTitle(std::int32_t& counter);
// Whether two document paths name the same document: compared as they are (case matters), after
// trimming blanks and trailing separators and reading '\' as '/'. Empty paths never match.
bool SameDocumentPath(std::u16string_view a, std::u16string_view b);
// Schematron for a display name whose extension is "sch" in any case, else the type given.
LDocumentType DocumentTypeForName(std::u16string_view displayName, LDocumentType type);

// The first text of a new document without text, by its template's format: XML the XML
// declaration, JSON an empty object, anything else nothing.
std::u16string TemplateText(LContentFormat templateFormat);

// Which views exist in this build (the text view always does).
struct LAvailableViews {
    bool m_largeFile = false;
    bool m_grid = false;
    bool m_jsonSchema = false;
    bool Has(LViewKind kind) const;
};

// The view a file or text opens in. requestedKind None lets the editor choose; any other
// kind is used as it stands, except that a signed document always opens as text and a file too
// large to read opens in the large-file view.
struct LOpenViewInput {
    LViewKind m_requestedKind = LViewKind::None;
    bool m_tooLarge = false;      // the file exceeds the large-file limit
    bool m_signed = false;        // the scan found an XML Signature
    std::u16string m_displayName; // with its extension
    const LFileExtensionRecord* m_record = nullptr;
    bool m_onOpenJSONUseGrid = false;
};
LViewKind ChooseOpenViewKind(const LOpenViewInput& input);

// What SetViewKind does, without the views. The old view is the current kind's (none for
// LViewKind::None). A view this build lacks refuses its text as a view that cannot show it does: with
// an old view the switch fails and the old view shows again; without one the text view shows the
// text, or the template's text.
enum class LViewSwitchAction {
    Nothing,        // already the kind: success
    Refuse,         // failure; the old view (if any) is shown again
    ShowText,       // the text view gets the text (or the template's text)
    ShowLargeFile,  // the large-file view reopens the file
    ShowGrid,       // the grid gets the text or the template
    ShowJSONSchema, // the JSON Schema view gets the text or the template
};
struct LViewSwitchPlan {
    LViewSwitchAction m_action = LViewSwitchAction::Refuse;
    // When the target view refuses the text: true shows the text view instead (first view),
    // false fails the switch (an old view exists).
    bool m_textViewOnRefusal = false;
};
LViewSwitchPlan PlanViewSwitch(LViewKind currentKind, LViewKind targetKind, bool hasText,
                               LContentFormat templateFormat, const LAvailableViews& views);

// Word wrap goes off before a text longer than this is shown.
constexpr std::uint64_t kWordWrapTextLimit = 10'000'000;
bool TurnWordWrapOffFor(std::uint64_t textLength);

// The content format a file-extension record gives: none when the content decides (no record, or
// format 5); 1 JSON, 2 YAML, 3 other text, any other value XML.
std::optional<LContentFormat> ContentFormatFromRecord(const LFileExtensionRecord* record);
// The well-formedness check a file gets when it opens: its extension's record decides (XML or
// JSON; none for YAML and other text). Without a record that does, a JSON document is checked as
// JSON, an XML one only when its name ends in ".xml" or its text begins with markup (the first
// character that is no blank is '<'): plain text (a ".txt") is not checked as XML.
std::optional<LContentFormat> OpenCheckFormat(std::optional<LContentFormat> recordFormat,
                                              LContentFormat contentFormat, std::u16string_view fileName,
                                              std::u16string_view textStart);
// Whether OpenCheckFormat's answer depends on the text's start (an XML document without a record
// and without the ".xml" name): elsewhere the text need not be read.
bool OpenCheckReadsTextStart(std::optional<LContentFormat> recordFormat, LContentFormat contentFormat,
                             std::u16string_view fileName);
// The document type a record gives (type 3 Schematron, 4 JSON-LD); others keep the type.
LDocumentType DocumentTypeFromRecord(const LFileExtensionRecord* record, LDocumentType type);
// The record marks its files as JSON-LD documents.
bool IsJSONLDRecord(const LFileExtensionRecord* record);

// The 37 keywords of JSON Schema drafts 3 and 4 that the JSON completion offers while the
// document is marked as a JSON schema.
const std::vector<std::u16string>& JSONSchemaWords();
// The keywords of one draft (3, 4, 6, 7, 2019 for 2019-09, 2020 for 2020-12): those of drafts 3
// and 4 for 3 and 4, each newer draft's own set for the others.
const std::vector<std::u16string>& JSONSchemaWordsOfDraft(int draft);
// The draft a schema's text names in its first "$schema" member: 4 without one or for an
// address of no draft, as the validator reads it.
int JSONSchemaDraftOfText(std::u16string_view text);

// The schema an XML document names, as written: the first xsi:schemaLocation value (the
// location of its first namespace-location pair), else the first
// xsi:noNamespaceSchemaLocation value; empty when it names none.
std::u16string NamedSchemaLocation(const std::vector<std::u16string>& schemaLocations,
                                   const std::vector<std::u16string>& noNamespaceSchemaLocations);
// That location as a path to open: a relative one taken from the document's folder (as it stands
// when the document has no path).
std::u16string AssignedSchemaPath(std::u16string_view location, std::u16string_view documentPath);

// Where a click on a result leads. A result of another file opens that file with the result and
// moves nothing here; otherwise the steps are tried in order until one places the selection.
enum class LGoToStep {
    SelectXPath,       // the view selects the record's XPath
    SelectJSONPointer, // the grid selects the pointer
    LocatePointer,     // the pointer is located in the text, then GoToPosition(line, column, -1)
    GoToLine,          // GoToPosition(line, column, -1)
};
struct LGoToResultPlan {
    bool m_openElsewhere = false;
    std::u16string m_file; // the file to open with the result
    std::u16string m_pointer;
    std::vector<LGoToStep> m_steps;
};
LGoToResultPlan PlanGoToResult(const LValidateResult& record, std::u16string_view documentPath,
                               LViewKind viewKind);

// The tab groups' rectangles in the editor area's client rectangle.
struct LTabRect {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LTabRect&) const = default;
};
struct LTabGroupLayout {
    LTabRect m_left;
    LTabRect m_right;
};
LTabGroupLayout LayOutTabGroups(const LTabRect& client, bool split);
