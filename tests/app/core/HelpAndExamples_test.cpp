/*
 * Tests finding the examples folder, which prefers the user's documents over the program's share
 * folder, along with the help page paths and the plan of example files with their associated
 * schema or stylesheet. FindExamplesFolder takes the XDG documents folder, the documents folder,
 * the share folder and a folder test, so no file system is touched.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "app/core/HelpAndExamples.h"
#include "platform/Utf.h"

namespace {

TEST(HelpAndExamples, TheUsersExamplesComeBeforeTheProgramsOwn) {
    struct Case {
        const char* what;
        std::u16string xdgDocuments;
        std::u16string documents;
        // The fake folder test answers true only for these exact paths, trailing slash included.
        std::set<std::u16string> folders; // those that exist
        std::u16string expected;
    };
    // The documents folder plus "Ostrelin/Examples/"; the second case shows that a trailing slash
    // on the documents folder gives the same path.
    const std::u16string user = u"/home/u/Documents/Ostrelin/Examples/";
    // The share folder plus "examples/", chosen only when the user's folder is absent.
    const std::u16string program = u"/opt/q/share/quorvin/examples/";
    const Case cases[] = {
        {"both there: the user's", u"", u"/home/u/Documents", {user, program}, user},
        {"user's only", u"", u"/home/u/Documents/", {user}, user},
        {"program's only", u"", u"/home/u/Documents", {program}, program},
        {"neither: none", u"", u"/home/u/Documents", {}, u""},
        {"XDG_DOCUMENTS_DIR named",
         u"/data/docs",
         u"/home/u/Documents",
         {u"/data/docs/Ostrelin/Examples/", user},
         u"/data/docs/Ostrelin/Examples/"},
        {"relative XDG_DOCUMENTS_DIR ignored", u"docs", u"/home/u/Documents", {user}, user},
    };
    for (const Case& c : cases) {
        const auto isFolder = [&](const std::u16string& path) { return c.folders.count(path) > 0; };
        // An absolute XDG documents folder replaces the documents folder; a relative one such as
        // "docs" is ignored.
        EXPECT_EQ(FindExamplesFolder(c.xdgDocuments, c.documents, u"/opt/q/share/quorvin", isFolder),
                  c.expected)
            << c.what;
    }
    // A trailing slash on the share folder is not doubled in the help path.
    EXPECT_EQ(HelpContentsPath(u"/opt/q/share/quorvin/"), u"/opt/q/share/quorvin/help/index.html");
    EXPECT_EQ(SchematronSetupHelpPath(u"/opt/q/share/quorvin"),
              u"/opt/q/share/quorvin/help/schematron-setup.html");
}

TEST(HelpAndExamples, EachChoiceOpensItsFilesWithTheirAssociations) {
    struct Case {
        const char* what;
        LExampleChoice choice;
        std::vector<std::u16string> paths;
        bool sideBySide;
    };
    const Case cases[] = {
        {"nothing", {false, false, false}, {}, false},
        {"purchase order alone: beside its schema",
         {true, false, false},
         {u"/ex/PurchaseOrder/purchaseOrder.xml", u"/ex/PurchaseOrder/purchaseOrder.xsd"},
         true},
        {"all three, in the dialog's order",
         {true, true, true},
         {u"/ex/Library/library.json", u"/ex/Batch-Logs/XML-Validation/msxsdtest_log.xml",
          u"/ex/PurchaseOrder/purchaseOrder.xml", u"/ex/PurchaseOrder/purchaseOrder.xsd"},
         false},
        {"batch log alone",
         {false, true, false},
         {u"/ex/Batch-Logs/XML-Validation/msxsdtest_log.xml"},
         false},
    };
    for (const Case& c : cases) {
        // Each of the three choice flags adds its files; the purchase order alone opens beside its
        // schema, while all three together do not.
        const LExamplePlan plan = PlanExampleFiles(u"/ex", c.choice);
        std::vector<std::u16string> paths;
        for (const LExampleOpen& open : plan.m_opens)
            paths.push_back(open.m_path);
        EXPECT_EQ(paths, c.paths) << c.what;
        EXPECT_EQ(plan.m_sideBySide, c.sideBySide) << c.what;
    }
    // A trailing slash on the examples folder is accepted here too; this part checks only the
    // associations.
    const LExamplePlan all = PlanExampleFiles(u"/ex/", {true, true, true});
    ASSERT_EQ(all.m_opens.size(), 4u);
    EXPECT_EQ(all.m_opens[0].m_jsonSchema, u"library_schema.json");
    EXPECT_EQ(all.m_opens[0].m_stylesheet, u"library.xslt");
    // The batch log's stylesheet is named relative to the log's folder, one level up.
    EXPECT_EQ(all.m_opens[1].m_stylesheet, u"../quorvin_log.xslt");
    EXPECT_EQ(all.m_opens[2].m_stylesheet, u"purchaseOrder.xslt");
    EXPECT_TRUE(all.m_opens[2].m_purchaseOrderXML);
    EXPECT_TRUE(all.m_opens[3].m_purchaseOrderSchema);
    // The purchase order schema opens with no stylesheet; flags tell the XML and the schema apart.
    EXPECT_TRUE(all.m_opens[3].m_stylesheet.empty());
}

} // namespace
