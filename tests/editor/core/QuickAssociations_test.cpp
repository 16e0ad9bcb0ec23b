// The Quick Associations pane without a window: when its fields tell the application of a change,
// which controls are usable, how it follows the document events, and where its browse and open
// buttons look.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/core/LFindReplace.h"
#include "editor/core/QuickAssociations.h"
#include "platform/AbsolutePath.h"
#include "platform/Utf.h"

namespace {

using qv::U8;

// Records each change with the fields as the application reads them at that moment.
struct Listener : LQuorvinQuickAssocPaneEvents {
    // Holds a reference to the fields and copies the whole record at each notice, showing what the
    // application would read at that moment.
    explicit Listener(const LQuickAssocFields& fields) : fields(fields) {}
    const LQuickAssocFields& fields;
    std::vector<LFileAssociation> heard;
    void OnAssociationsChanged() override { heard.push_back(fields.GetAssociations()); }
};

// All three paths set and the JSON schema mark on.
const LFileAssociation kRecord{u"a.xsl", u"/s/r.sch", u"schema.json", true};

TEST(QuickAssocFields, SetAssociationsTellsOnlyWhenAskedAndThenOncePerEdit) {
    LQuickAssocFields fields;
    Listener listener(fields);
    fields.m_events = &listener;

    // With false nothing is told, even with a listener attached.
    fields.SetAssociations(kRecord, false);
    EXPECT_EQ(fields.GetAssociations(), kRecord);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_EQ(fields.m_events, &listener); // held back only while writing

    const LFileAssociation other{u"b.xsl", u"", u"", false};
    // With true, each of the three edit fields tells once.
    fields.SetAssociations(other, true);
    // Three edits written, three changes; the check box tells nothing; every change already
    // sees the whole record, the check box's mark included.
    ASSERT_EQ(listener.heard.size(), 3u);
    // Every notice already shows the whole new record, the cleared mark included, so all fields
    // are written before the first notice.
    for (const LFileAssociation& seen : listener.heard)
        EXPECT_EQ(seen, other);
}

TEST(QuickAssocFields, UserChangesTellOnceEachAndANullPointerTellsNobody) {
    LQuickAssocFields fields;
    Listener listener(fields);
    // The listener is not attached yet.
    fields.SetAssociations(kRecord, false);

    // No events pointer: the edits are taken, nothing is told.
    fields.EditChanged(LAssociationKind::Schematron, u"/s/x.sch");
    // The click toggles kRecord's mark from on to off while nobody is told.
    fields.CheckBoxClicked();
    EXPECT_EQ(fields.GetPath(LAssociationKind::Schematron), u"/s/x.sch");
    EXPECT_FALSE(fields.IsJSONSchema());
    EXPECT_TRUE(listener.heard.empty());

    fields.m_events = &listener;
    // An edit writes one field and tells once; the other fields keep their earlier values.
    fields.EditChanged(LAssociationKind::Schematron, u"/s/x.sch2"); // one character typed
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].m_schematronPath, u"/s/x.sch2");
    EXPECT_EQ(listener.heard[0].m_stylesheetPath, u"a.xsl");

    // Two clicks: the mark comes and goes, two changes.
    fields.CheckBoxClicked();
    // Each click toggles the mark and tells once.
    fields.CheckBoxClicked();
    ASSERT_EQ(listener.heard.size(), 3u);
    EXPECT_TRUE(listener.heard[1].m_isJSONSchema);
    EXPECT_FALSE(listener.heard[2].m_isJSONSchema);
    EXPECT_FALSE(fields.IsJSONSchema());

    // Each edit writes its own field.
    fields.EditChanged(LAssociationKind::Stylesheet, u"s.xslt");
    fields.EditChanged(LAssociationKind::JSONSchema, u"j.json");
    // The mark stays off after the two clicks above.
    EXPECT_EQ(fields.GetAssociations(), (LFileAssociation{u"s.xslt", u"/s/x.sch2", u"j.json", false}));
}

TEST(QuickAssocControls, EnablingByPageDocumentAndRecord) {
    struct Case {
        bool editorPage, hasDocument;
        LFileAssociation record;
        std::vector<int> enabled;
    };
    // Enabled whenever the Editor page shows a document, whatever the record holds.
    const std::vector<int> always = {cmd::kQuickAssocStylesheetEdit, cmd::kQuickAssocSchematronEdit,
                                     cmd::kQuickAssocJSONSchemaEdit, cmd::kBrowseStylesheet,
                                     cmd::kBrowseSchematron,         cmd::kBrowseJSONSchema,
                                     cmd::kQuickAssocIsJSONSchema};
    // Joins the always-enabled ids with one case's open buttons.
    auto with = [&](std::vector<int> extra) {
        std::vector<int> ids = always;
        ids.insert(ids.end(), extra.begin(), extra.end());
        return ids;
    };
    // Each open button depends only on its own path being non-empty in these cases.
    const Case cases[] = {
        {false, true, kRecord, {}}, // another page
        {true, false, {}, {}},      // no document
        {true, true, {}, always},   // nothing associated: no open button
        {true, true, {u"a.xsl", u"", u"", false}, with({cmd::kOpenAssociatedStylesheet})},
        {true, true, {u"", u"r.sch", u"", false}, with({cmd::kOpenAssociatedSchematron})},
        {true, true, {u"", u"", u"j.json", true}, with({cmd::kOpenAssociatedJSONSchema})},
        {true, true, kRecord,
         with({cmd::kOpenAssociatedStylesheet, cmd::kOpenAssociatedSchematron,
               cmd::kOpenAssociatedJSONSchema})},
    };
    for (const Case& c : cases) {
        const LQuickAssocState state{c.editorPage, c.hasDocument, c.record};
        // Every id in this range is checked, so any control missing from a case's list must report
        // disabled.
        for (int id = 268; id <= 281; ++id) {
            const bool expected = std::find(c.enabled.begin(), c.enabled.end(), id) != c.enabled.end();
            EXPECT_EQ(IsQuickAssocControlEnabled(id, state), expected)
                << "id " << id << " page " << c.editorPage << " document " << c.hasDocument << " xsl "
                << U8(c.record.m_stylesheetPath);
        }
    }
}

TEST(QuickAssocControls, ButtonsNameTheirKind) {
    EXPECT_EQ(BrowseButtonKind(cmd::kBrowseStylesheet), LAssociationKind::Stylesheet);
    EXPECT_EQ(BrowseButtonKind(cmd::kBrowseSchematron), LAssociationKind::Schematron);
    EXPECT_EQ(BrowseButtonKind(cmd::kBrowseJSONSchema), LAssociationKind::JSONSchema);
    EXPECT_EQ(OpenButtonKind(cmd::kOpenAssociatedStylesheet), LAssociationKind::Stylesheet);
    EXPECT_EQ(OpenButtonKind(cmd::kOpenAssociatedSchematron), LAssociationKind::Schematron);
    EXPECT_EQ(OpenButtonKind(cmd::kOpenAssociatedJSONSchema), LAssociationKind::JSONSchema);
    // Ids of other controls give no kind; below, cmd::kReplace, which belongs to the find and
    // replace commands, gives none either.
    for (int id :
         {cmd::kQuickAssocStylesheetEdit, cmd::kQuickAssocIsJSONSchema, cmd::kOpenAssociatedStylesheet})
        EXPECT_FALSE(BrowseButtonKind(id)) << id;
    for (int id : {cmd::kBrowseStylesheet, cmd::kQuickAssocJSONSchemaEdit, cmd::kReplace})
        EXPECT_FALSE(OpenButtonKind(id)) << id;
}

TEST(QuickAssocRefresh, ThePaneFollowsTheEditorPagesActiveDocument) {
    using E = LQuickAssocEvent;
    using R = LQuickAssocRefresh;
    struct Case {
        E event;
        bool editorPage, hasDocument, eventDocumentIsActive;
        R expected;
    };
    // ShowDocument needs the Editor page and a document; AssociationsSet also needs the event's
    // document to be the active one. Clear comes when the Editor page has no document, and every
    // other case keeps the pane.
    const Case cases[] = {
        {E::ActiveDocumentChanged, true, true, false, R::ShowDocument},
        {E::ActiveDocumentChanged, true, false, false, R::Clear}, // the last document closed
        {E::ActiveDocumentChanged, false, true, false, R::Keep},  // not while another page shows
        {E::PanesRefreshed, true, true, false, R::ShowDocument},
        {E::PanesRefreshed, false, true, false, R::Keep},
        {E::AssociationsSet, true, true, true, R::ShowDocument}, // e.g. a new JSON schema document
        {E::AssociationsSet, true, true, false, R::Keep},        // a document in the background
        {E::AssociationsSet, false, true, true, R::Keep},
        {E::MainTabChanged, true, true, false, R::ShowDocument}, // back to the Editor page
        {E::MainTabChanged, true, false, false, R::Clear},
        {E::MainTabChanged, false, false, false, R::Keep},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanQuickAssocRefresh({c.event, c.editorPage, c.hasDocument, c.eventDocumentIsActive}),
                  c.expected)
            << static_cast<int>(c.event) << " page " << c.editorPage << " document " << c.hasDocument;
}

TEST(QuickAssocPaths, RelativePathsLeadBesideTheDocument) {
    // The current folder is what a path resolves against when the document has no file.
    const std::u16string cwd = qv::CurrentFolder();
    ASSERT_FALSE(cwd.empty());
    struct Case {
        std::u16string path, documentPath, expected;
    };
    // Relative paths join the document's folder with "." and ".." folded; blanks, '#' and
    // non-ASCII are kept. Absolute paths and URLs stay, and an empty path stays empty.
    const Case cases[] = {
        {u"style.xsl", u"/d/docs/order.xml", u"/d/docs/style.xsl"},
        {u"../xsl/style.xsl", u"/d/docs/order.xml", u"/d/xsl/style.xsl"},
        {u"./sub/./r.sch", u"/d/docs/order.xml", u"/d/docs/sub/r.sch"},
        {u"with blank/#1 ä.json", u"/d/my docs/a.json", u"/d/my docs/with blank/#1 ä.json"},
        {u"/abs/style.xsl", u"/d/docs/order.xml", u"/abs/style.xsl"},
        {u"https://h/s.json", u"/d/docs/a.json", u"https://h/s.json"},
        {u"", u"/d/docs/order.xml", u""},
        // A document without a file: the path leads where it is written, from the current folder.
        {u"style.xsl", u"", cwd + u"/style.xsl"},
        {u"/abs/style.xsl", u"", u"/abs/style.xsl"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveAssociatedPath(c.path, c.documentPath), c.expected)
            << U8(c.path) << " in " << U8(c.documentPath);
}

TEST(QuickAssocPaths, BrowseDialogsAndWhereTheyStart) {
    struct Case {
        LAssociationKind kind;
        std::u16string title, firstName, firstPattern;
    };
    const Case cases[] = {
        {LAssociationKind::Stylesheet, u"Select stylesheet", u"Stylesheet files (*.xsl; *.xslt)",
         u"*.xsl;*.xslt"},
        {LAssociationKind::Schematron, u"Select Schematron schema", u"Schematron schema (*.sch)", u"*.sch"},
        {LAssociationKind::JSONSchema, u"Select JSON schema", u"JSON schema (*.json)", u"*.json"},
    };
    for (const Case& c : cases) {
        // Each dialog asks for an existing file and offers two filters: its kind's pattern first,
        // then all files.
        const qv::FileDialogRequest request = BrowseDialogRequest(c.kind);
        EXPECT_EQ(request.title, c.title);
        EXPECT_TRUE(request.fileMustExist);
        ASSERT_EQ(request.filterNames.size(), 2u);
        ASSERT_EQ(request.filterPatterns.size(), 2u);
        EXPECT_EQ(request.filterNames[0], c.firstName);
        EXPECT_EQ(request.filterPatterns[0], c.firstPattern);
        EXPECT_EQ(request.filterNames[1], u"All Files (*.*)");
        EXPECT_EQ(request.filterPatterns[1], u"*.*");
    }

    // A relative path resolves beside the document, an absolute one is kept, and an empty one
    // gives the document's folder with a trailing slash.
    EXPECT_EQ(BrowseProposedPath(u"x/s.xsl", u"/d/a.xml"), u"/d/x/s.xsl");
    EXPECT_EQ(BrowseProposedPath(u"/s/s.xsl", u""), u"/s/s.xsl");
    EXPECT_EQ(BrowseProposedPath(u"", u"/d/a.xml"), u"/d/");
    // Unlike ResolveAssociatedPath, a relative path with no document does not fall back to the
    // current folder.
    EXPECT_EQ(BrowseProposedPath(u"s.xsl", u""), u""); // nothing known to start from
    EXPECT_EQ(BrowseProposedPath(u"", u""), u"");
}

} // namespace
