// The JSON entry helpers of the text view: what a typed character does in a JSON document (a
// quote that starts a member gets its closing quote, colon and blank and the property names; a
// name being typed gets the names; "@type" and "@id" values of JSON-LD documents get the
// classes), the lists offered, and the caret's skip past '": ' after a chosen name. Decisions
// only; the component is reached through LEditorOperations.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "editor/core/LEditorOperations.h"

class LRDFClassCatalog;
struct LJSONCaretContext;

// The names joined with '~' as UTF-8 (the component's list); nothing for no names.
std::optional<std::string> JoinCompletionList(const std::vector<std::u16string>& names);
std::optional<std::string> JoinCompletionList(const std::set<std::u16string>& names);
// The class names of a catalog (vocabularies in order, each by name), joined.
std::optional<std::string> ClassCompletionList(const LRDFClassCatalog& catalog);

class LJSONEntryHelpers {
public:
    // What CompleteJSON needs to know of the document beside the component.
    struct Document {
        bool isJSONLD = false;
        // The caret's JSON context as the idle update left it.
        const LJSONCaretContext* caretContext = nullptr;
        const LRDFClassCatalog* catalog = nullptr;
    };

    // A character c was typed and the caret stands at caret after it: true when handled.
    bool CompleteJSON(LEditorOperations& editor, int c, std::int32_t caret, const Document& document);
    // Shows a list (nothing without one): '~' separated, sorted by the component.
    static void ShowAutoCompletion(LEditorOperations& editor, const std::optional<std::string>& list,
                                   const char* fillUps, int entered);
    // A name was chosen from the list: true when '": ' follows the caret on its line, so that
    // the next caret update should move past it.
    static bool SkipsAfterCompletion(LEditorOperations& editor);
    // Names the lexer met: while collecting, added to the document's names (through add) and the
    // document list rebuilt from all of them.
    void OnPropertyNames(const std::set<std::u16string>& names,
                         const std::function<void(const std::u16string&)>& add,
                         const std::set<std::u16string>& documentNames);

    // The lists offered: the names met in the document, the names the schema allows at the
    // caret, the JSON-LD classes (built once).
    std::optional<std::string> m_documentList;
    std::optional<std::string> m_schemaList;
    std::optional<std::string> m_classList;

private:
    bool CompleteQuote(LEditorOperations& editor, std::int32_t caret, bool jsonLD);
    const std::optional<std::string>& PropertyList() const {
        return m_schemaList ? m_schemaList : m_documentList;
    }

    bool m_collectingNames = false;
};
