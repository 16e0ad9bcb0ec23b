// The Quick Associations pane without its window: the four fields it edits (stylesheet,
// Schematron schema, JSON schema, "Document is JSON Schema") with the rule of when a change is
// told to the application, which of its controls are usable, how the pane follows the documents,
// and where its browse and open buttons look. The pane (editor/ui) draws these fields; the
// application's glue writes them into the active document, whose associations are the one
// record that the checks, the transformation and the preview read.
#pragma once

#include <optional>
#include <string>

#include "editor/core/LFileAssociation.h"
#include "grid/core/CommandIds.h"
#include "platform/UiHooks.h"

// The pane's edits hold at most this many characters: a path as long as the system allows. The
// toolkit's limit cuts text that is set as well as typed, so a chosen file's long path must fit.
inline constexpr std::size_t kQuickAssocMaxPathLength = 4096;

// The three files a document can be associated with.
enum class LAssociationKind { Stylesheet, Schematron, JSONSchema };

// Told after any change of the pane's fields.
class LQuorvinQuickAssocPaneEvents {
public:
    virtual ~LQuorvinQuickAssocPaneEvents() = default;
    virtual void OnAssociationsChanged() = 0;
};

// The pane's four fields and its events pointer.
class LQuickAssocFields {
public:
    // Who hears the changes; null: nobody (changes are taken silently). Set once by the
    // application.
    LQuorvinQuickAssocPaneEvents* m_events = nullptr;

    // Writes all four fields. With fireEvents, one change is told for each of the three paths
    // (the check box's write tells nothing); without it, nothing is told. The record is whole
    // before the first one is told.
    void SetAssociations(const LFileAssociation& association, bool fireEvents);
    // The user changed one path's text (typing, pasting): one change told.
    void EditChanged(LAssociationKind kind, std::u16string text);
    // The user clicked the check box: its mark toggles, then one change is told.
    void CheckBoxClicked();

    const LFileAssociation& GetAssociations() const { return m_fields; }
    const std::u16string& GetPath(LAssociationKind kind) const;
    bool IsJSONSchema() const { return m_fields.m_isJSONSchema; }

private:
    void Tell() const;

    LFileAssociation m_fields;
};

// One path of a record by its kind.
std::u16string& AssociationPath(LFileAssociation& association, LAssociationKind kind);
const std::u16string& AssociationPath(const LFileAssociation& association, LAssociationKind kind);

// The kind a browse button (271, 273, 275) or an open button (279, 278, 277) works on; none for
// other numbers.
std::optional<LAssociationKind> BrowseButtonKind(int id);
std::optional<LAssociationKind> OpenButtonKind(int id);

// What decides the pane's controls.
struct LQuickAssocState {
    bool editorPage = false;      // the Editor page is the main window's selected page
    bool hasDocument = false;     // it has an active document
    LFileAssociation association; // that document's record
};

// Whether a control of the pane is usable: the edits, the browse buttons and the check box on the
// Editor page with an active document; an open button besides only while the document's record
// names its file. Other numbers: false.
bool IsQuickAssocControlEnabled(int id, const LQuickAssocState& state);

// What happened, as far as the pane cares.
enum class LQuickAssocEvent {
    ActiveDocumentChanged, // another document (or none) became the active one
    PanesRefreshed,        // the panes were asked to show the active document afresh
    AssociationsSet,       // a document's associations were set (by the pane or by a command)
    MainTabChanged,        // another page of the main window was selected
};

struct LQuickAssocRefreshInput {
    LQuickAssocEvent event = LQuickAssocEvent::ActiveDocumentChanged;
    bool editorPage = false;  // the selected page after the event
    bool hasDocument = false; // the Editor page has an active document
    // For AssociationsSet: whether the document whose record was set is the active one.
    bool eventDocumentIsActive = false;
};

enum class LQuickAssocRefresh {
    Keep,         // the fields stay as they are
    ShowDocument, // the active document's record, written without telling the application
    Clear,        // empty fields: there is no document to show
};

// How the pane follows an event: only the Editor page's documents are shown; a record set on a
// document in the background changes nothing; without a document the fields are emptied.
LQuickAssocRefresh PlanQuickAssocRefresh(const LQuickAssocRefreshInput& input);

// The file a path of the pane names: a relative path is taken from the folder of the document's
// file, or, for a document that has no file yet, from the program's current folder (where the
// path as written leads). Absolute paths and URLs come back as they are; empty stays empty.
std::u16string ResolveAssociatedPath(const std::u16string& path, const std::u16string& documentPath);

// The open-file dialog of a browse button: title, filters, the file must exist.
qv::FileDialogRequest BrowseDialogRequest(LAssociationKind kind);
// Where the dialog starts: the file the field names, else the document's folder; empty when
// there is neither.
std::u16string BrowseProposedPath(const std::u16string& fieldPath, const std::u16string& documentPath);
