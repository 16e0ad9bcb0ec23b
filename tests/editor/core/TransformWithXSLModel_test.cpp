// The "Transform with XSL" dialog's decisions: enabling by mode, the history, OK's refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/core/TransformWithXSLModel.h"

// Output mode 0 disables all three controls. Mode 1 with naming 0 enables the same-name control
// and the destination, and naming 1 enables the extension and the destination.
TEST(TransformDialog, EnablesFollowOutputModeAndNaming) {
    struct Case {
        int outputMode, naming;
        bool sameName, extension, destination;
    } cases[] = {
        {0, 0, false, false, false},
        {0, 1, false, false, false},
        {1, 0, true, false, true},
        {1, 1, false, true, true},
    };
    for (const Case& c : cases) {
        const LTransformDialogEnables e = TransformDialogEnables(c.outputMode, c.naming);
        EXPECT_EQ(e.sameFileName, c.sameName) << c.outputMode << c.naming;
        EXPECT_EQ(e.extension, c.extension) << c.outputMode << c.naming;
        EXPECT_EQ(e.destination, c.destination) << c.outputMode << c.naming;
    }
}

// AddToXslHistory returns true only for a path not yet present and puts a new path at the front.
// Backslashes match slashes, but letter case counts.
TEST(TransformDialog, HistoryTakesEachPathOnceWithSeparatorsReadAlike) {
    std::vector<std::u16string> history = {u"/x/a.xsl", u"/x/b.xsl"};
    EXPECT_FALSE(AddToXslHistory(history, u"\\x\\a.xsl"));
    EXPECT_FALSE(AddToXslHistory(history, u"/x/b.xsl"));
    EXPECT_TRUE(AddToXslHistory(history, u"/x/A.xsl")) << "paths are case-sensitive";
    EXPECT_EQ(history, (std::vector<std::u16string>{u"/x/A.xsl", u"/x/a.xsl", u"/x/b.xsl"}));
}

// An empty string means OK may proceed. An extension is demanded only with folder mode 0 and
// naming 1, and a missing stylesheet is refused even when the extension is given.
TEST(TransformDialog, OkRefusesAMissingExtensionOrStylesheet) {
    struct Case {
        int folderMode, naming;
        const char16_t* extension;
        const char16_t* stylesheet;
        const char16_t* refusal;
    } cases[] = {
        {0, 1, u"", u"/s.xsl", u"Please provide a file extension for the output document(s)."},
        {1, 1, u"", u"/s.xsl", u""}, // a folder per input keeps the input's name
        {0, 0, u"", u"/s.xsl", u""},
        {0, 1, u"html", u"", u"Please select a stylesheet."},
        {0, 1, u"html", u"/s.xsl", u""},
    };
    for (const Case& c : cases) {
        LTransformDialogFields fields;
        fields.folderMode = c.folderMode;
        fields.naming = c.naming;
        fields.extension = c.extension;
        fields.stylesheet = c.stylesheet;
        EXPECT_EQ(CheckTransformDialog(fields), c.refusal);
    }
}
