/*
 * Holds the pane's association record and tells the listener once per change, maps paths and
 * button numbers to association kinds, decides which controls are enabled and when the pane
 * reloads, and works out the paths its browse and open buttons use. A relative path is taken
 * against the folder that SplitPath gives for the document's path. With an empty document path,
 * ResolveAssociatedPath falls back to the current folder, while BrowseProposedPath returns
 * nothing.
 */
#include "editor/core/QuickAssociations.h"

#include <iterator>

#include "engine/util/PathUtils.h"
#include "platform/AbsolutePath.h"

namespace {

// The three kinds that have a path. SetAssociations tells once for each of them, so the check
// box's write gets no notice of its own.
constexpr LAssociationKind kKinds[] = {LAssociationKind::Stylesheet, LAssociationKind::Schematron,
                                       LAssociationKind::JSONSchema};

} // namespace

void LQuickAssocFields::SetAssociations(const LFileAssociation& association, bool fireEvents) {
    // The whole record is stored before the first notice, so a listener that reads GetAssociations
    // already sees all four fields.
    m_fields = association;
    if (!fireEvents)
        return;
    // One for each edit written, as its own change notice would say.
    for (std::size_t i = 0; i < std::size(kKinds); ++i)
        Tell();
}

void LQuickAssocFields::EditChanged(LAssociationKind kind, std::u16string text) {
    AssociationPath(m_fields, kind) = std::move(text);
    Tell();
}

void LQuickAssocFields::CheckBoxClicked() {
    m_fields.m_isJSONSchema = !m_fields.m_isJSONSchema;
    Tell();
}

const std::u16string& LQuickAssocFields::GetPath(LAssociationKind kind) const {
    return AssociationPath(m_fields, kind);
}

void LQuickAssocFields::Tell() const {
    // Read at each call: a listener may let go of the pane while it hears a change.
    if (m_events)
        m_events->OnAssociationsChanged();
}

std::u16string& AssociationPath(LFileAssociation& association, LAssociationKind kind) {
    switch (kind) {
    case LAssociationKind::Stylesheet:
        return association.m_stylesheetPath;
    case LAssociationKind::Schematron:
        return association.m_schematronPath;
    case LAssociationKind::JSONSchema:
        // Breaking out of the switch makes the JSON schema path the answer for this kind and for
        // any value outside the three, so every path through the function returns a reference.
        break;
    }
    return association.m_jsonSchemaPath;
}

const std::u16string& AssociationPath(const LFileAssociation& association, LAssociationKind kind) {
    // The cast only lets one switch serve both overloads; the result goes back as a const
    // reference, so nothing is written through it.
    return AssociationPath(const_cast<LFileAssociation&>(association), kind);
}

std::optional<LAssociationKind> BrowseButtonKind(int id) {
    switch (id) {
    case cmd::kBrowseStylesheet:
        return LAssociationKind::Stylesheet;
    case cmd::kBrowseSchematron:
        return LAssociationKind::Schematron;
    case cmd::kBrowseJSONSchema:
        return LAssociationKind::JSONSchema;
    default:
        return std::nullopt;
    }
}

std::optional<LAssociationKind> OpenButtonKind(int id) {
    switch (id) {
    case cmd::kOpenAssociatedStylesheet:
        return LAssociationKind::Stylesheet;
    case cmd::kOpenAssociatedSchematron:
        return LAssociationKind::Schematron;
    case cmd::kOpenAssociatedJSONSchema:
        return LAssociationKind::JSONSchema;
    default:
        return std::nullopt;
    }
}

bool IsQuickAssocControlEnabled(int id, const LQuickAssocState& state) {
    // Every control needs the Editor page and an active document; with either missing, all are
    // disabled.
    const bool documentShown = state.editorPage && state.hasDocument;
    switch (id) {
    case cmd::kQuickAssocStylesheetEdit:
    case cmd::kQuickAssocSchematronEdit:
    case cmd::kQuickAssocJSONSchemaEdit:
    case cmd::kBrowseStylesheet:
    case cmd::kBrowseSchematron:
    case cmd::kBrowseJSONSchema:
    case cmd::kQuickAssocIsJSONSchema:
        return documentShown;
    default:
        break;
    }
    // The open buttons also need a path: the open-stylesheet button with an empty m_stylesheetPath
    // stays disabled even on the Editor page with a document.
    if (const std::optional<LAssociationKind> kind = OpenButtonKind(id))
        return documentShown && !AssociationPath(state.association, *kind).empty();
    return false;
}

LQuickAssocRefresh PlanQuickAssocRefresh(const LQuickAssocRefreshInput& input) {
    // Other pages leave the fields alone (their controls are disabled there); the Editor page's
    // are shown again when it comes back.
    if (!input.editorPage)
        return LQuickAssocRefresh::Keep;
    // Example: a command sets the record of a document in the background while the Editor page
    // shows another, giving Keep; the same event on the active document gives ShowDocument, or
    // Clear when there is no document.
    if (input.event == LQuickAssocEvent::AssociationsSet && !input.eventDocumentIsActive)
        return LQuickAssocRefresh::Keep;
    return input.hasDocument ? LQuickAssocRefresh::ShowDocument : LQuickAssocRefresh::Clear;
}

std::u16string ResolveAssociatedPath(const std::u16string& path, const std::u16string& documentPath) {
    // A path that qv::IsRelativePath does not call relative comes back as it was written.
    if (path.empty() || !qv::IsRelativePath(path))
        return path;
    std::u16string folder;
    if (!documentPath.empty())
        SplitPath(documentPath, folder);
    // No folder: the current one, where the path as written leads.
    return qv::AbsolutePath(path, folder);
}

qv::FileDialogRequest BrowseDialogRequest(LAssociationKind kind) {
    // The names and patterns are parallel lists: entry i of filterNames describes entry i of
    // filterPatterns.
    qv::FileDialogRequest request;
    request.fileMustExist = true;
    switch (kind) {
    case LAssociationKind::Stylesheet:
        request.title = u"Select stylesheet";
        request.filterNames = {u"Stylesheet files (*.xsl; *.xslt)", u"All Files (*.*)"};
        request.filterPatterns = {u"*.xsl;*.xslt", u"*.*"};
        break;
    case LAssociationKind::Schematron:
        request.title = u"Select Schematron schema";
        request.filterNames = {u"Schematron schema (*.sch)", u"All Files (*.*)"};
        request.filterPatterns = {u"*.sch", u"*.*"};
        break;
    case LAssociationKind::JSONSchema:
        request.title = u"Select JSON schema";
        request.filterNames = {u"JSON schema (*.json)", u"All Files (*.*)"};
        request.filterPatterns = {u"*.json", u"*.*"};
        break;
    }
    return request;
}

std::u16string BrowseProposedPath(const std::u16string& fieldPath, const std::u16string& documentPath) {
    // Cases: a field "s.xsl" on a document that has a path is resolved against that document's
    // folder; an absolute field comes back as written; a relative field on a document without a
    // path gives an empty start, because the folder stays empty rather than falling back to the
    // current folder.
    if (!fieldPath.empty() && (!documentPath.empty() || !qv::IsRelativePath(fieldPath)))
        return ResolveAssociatedPath(fieldPath, documentPath);
    std::u16string folder;
    if (!documentPath.empty())
        SplitPath(documentPath, folder);
    return folder;
}
