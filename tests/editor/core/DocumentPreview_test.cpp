// The preview files and decisions without a VM or a display: generated names, entries kept and
// forgotten (with their files), HTML documents shown from their text without touching their
// file, the failures without a stylesheet, the text mode's encodings and the tools' enabling.
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "editor/core/DocumentPreview.h"
#include "editor/core/LDocumentInterface.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

namespace fs = std::filesystem;
using qv::test::U16Path;

// Only its address counts.
const LDocumentInterface* Doc(int n) {
    static char places[4];
    return reinterpret_cast<const LDocumentInterface*>(&places[n]);
}

TEST(PreviewFiles, GeneratedNamesOwnFilesAndForgetting) {
    qv::test::TempDir dir;
    EXPECT_EQ(LPreviewFiles::FolderIn(U16Path(dir / "data") + u"//"), U16Path(dir / "data") + u"/Preview");
    LPreviewFiles files(LPreviewFiles::FolderIn(U16Path(dir / "data")));

    std::u16string path;
    LPreviewFileEntry generated;
    files.CreatePreviewFile(Doc(0), path, generated);
    EXPECT_TRUE(generated.generated);
    EXPECT_EQ(generated.path, path);
    const std::regex name(
        "/Preview/[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\.html$");
    EXPECT_TRUE(std::regex_search(qv::Utf16ToUtf8(path), name)) << qv::Utf16ToUtf8(path);
    EXPECT_EQ(path.substr(0, files.GetFolder().size()), files.GetFolder());
    EXPECT_TRUE(fs::is_directory(dir / "data/Preview"));

    // The first entry stays, whatever is asked later.
    std::u16string other = u"/somewhere/else.html";
    LPreviewFileEntry again;
    files.CreatePreviewFile(Doc(0), other, again);
    EXPECT_EQ(other, path);
    EXPECT_TRUE(again.generated);

    // An HTML document's own file.
    const fs::path own = dir / "page.html";
    qv::test::WriteFileBytes(own, "<p>mine</p>");
    std::u16string ownPath = U16Path(own);
    LPreviewFileEntry ownEntry;
    files.CreatePreviewFile(Doc(1), ownPath, ownEntry);
    EXPECT_FALSE(ownEntry.generated);
    EXPECT_EQ(ownEntry.path, U16Path(own));
    ASSERT_EQ(files.GetCount(), 2u);

    // Forgetting deletes a generated file, never the document's own.
    qv::test::WriteFileBytes(qv::Utf16ToUtf8(path), "<html/>");
    files.Forget(Doc(0));
    files.Forget(Doc(1));
    EXPECT_FALSE(fs::exists(qv::Utf16ToUtf8(path)));
    EXPECT_EQ(qv::test::ReadFileBytes(own), "<p>mine</p>");
    EXPECT_EQ(files.Find(Doc(0)), nullptr);

    // A document that comes later at the same address gets a file of its own.
    std::u16string fresh;
    LPreviewFileEntry freshEntry;
    files.CreatePreviewFile(Doc(0), fresh, freshEntry);
    EXPECT_NE(fresh, path);
    qv::test::WriteFileBytes(qv::Utf16ToUtf8(fresh), "<html/>");
    files.ForgetAll();
    EXPECT_EQ(files.GetCount(), 0u);
    EXPECT_FALSE(fs::exists(qv::Utf16ToUtf8(fresh)));
}

TEST(PreviewFiles, HTMLDisplayNames) {
    const struct {
        const char16_t* name;
        bool html;
    } cases[] = {
        {u"index.html", true}, {u"INDEX.HTM", true}, {u"a.xhtml", true},     {u"untitled.xml", false},
        {u"html.xml", false},  {u"htm", false},      {u"notes.shtml", true}, {u"a.json", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsHTMLDisplayName(c.name), c.html) << qv::Utf16ToUtf8(c.name);
}

TEST(MakePreview, WithoutStylesheet) {
    qv::test::TempDir dir;
    const fs::path page = dir / "page.html";
    qv::test::WriteFileBytes(page, "<p>on disk</p>");
    const auto stamp = fs::last_write_time(page);

    // An edited HTML document: its text, its file untouched.
    LPreviewRequest html;
    html.file = {U16Path(page), false};
    html.path = U16Path(page);
    html.displayName = u"page.html";
    html.text = u"<p>edited, not saved</p>";
    LPreviewOutcome outcome = MakePreview(nullptr, nullptr, html);
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Page);
    EXPECT_EQ(outcome.page, html.text);
    EXPECT_EQ(qv::test::ReadFileBytes(page), "<p>on disk</p>");
    EXPECT_EQ(fs::last_write_time(page), stamp);

    // Anything else needs a stylesheet; a generated file of an earlier preview goes.
    const fs::path generated = dir / "Preview/ABC.html";
    qv::test::WriteFileBytes(generated, "<old/>");
    LPreviewRequest xml;
    xml.file = {U16Path(generated), true};
    xml.displayName = u"order.xml";
    xml.text = u"<order/>";
    outcome = MakePreview(nullptr, nullptr, xml);
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error, kPreviewNoStylesheetMessage);
    EXPECT_FALSE(fs::exists(generated));

    // A stylesheet without an engine: nothing happens, nothing to tell.
    xml.stylesheet = u"/s/order.xsl";
    outcome = MakePreview(nullptr, nullptr, xml);
    EXPECT_EQ(outcome.kind, LPreviewOutcome::Kind::Failed);
    EXPECT_EQ(outcome.error, u"");

    // No preview file: nothing.
    LPreviewRequest none = html;
    none.file = {};
    EXPECT_EQ(MakePreview(nullptr, nullptr, none).kind, LPreviewOutcome::Kind::Failed);
}

// A changed association makes the preview again once its path names a file, read from the
// document's folder when relative; a path half typed, a folder or the same path do not.
TEST(PreviewFollowsAssociation, OnceThePathNamesAFile) {
    qv::test::TempDir dir;
    qv::test::WriteFileBytes(dir / "po2html.xsl", "<x/>");
    fs::create_directory(dir / "sub");
    const std::u16string doc = U16Path(dir / "po.xml");
    const std::u16string xsl = U16Path(dir / "po2html.xsl");
    struct Case {
        std::u16string before, after, document;
        bool follows;
    };
    const Case cases[] = {
        {u"", xsl, doc, true},
        {u"", u"po2html.xsl", doc, true},
        {u"", u"po2html.xsl", u"", false}, // relative, the document on no disk
        {u"", u"po2h", doc, false},
        {u"", U16Path(dir / "sub"), doc, false},
        {xsl, xsl, doc, false},
        {xsl, u"", doc, true},
        {u"", u"", doc, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewFollowsAssociation(c.before, c.after, c.document), c.follows)
            << qv::Utf16ToUtf8(c.before) << " -> " << qv::Utf16ToUtf8(c.after);
}

TEST(ReadPreviewText, Encodings) {
    qv::test::TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        std::u16string text; // empty: not read
        bool read;
    } cases[] = {
        {"declared.html", "<?xml version='1.0' encoding='ISO-8859-1'?><p>\xE9</p>",
         u"<?xml version='1.0' encoding='ISO-8859-1'?><p>\u00E9</p>", true},
        {"utf8.html", "<meta charset='UTF-8'><p>\xC3\xA9 \xE2\x82\xAC</p>",
         u"<meta charset='UTF-8'><p>\u00E9 \u20AC</p>", true},
        {"data.json", "{\"a\": \"\xC3\xA9\"}", u"{\"a\": \"\u00E9\"}", true},
        {"empty.html", "", u"", true},
    };
    for (const auto& c : cases) {
        qv::test::WriteFileBytes(dir / c.name, c.bytes);
        std::u16string text = u"stale";
        EXPECT_EQ(ReadPreviewText(U16Path(dir / c.name), text), c.read) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }

    // Bytes that are no UTF-8 and no declaration: one character per byte, none dropped.
    qv::test::WriteFileBytes(dir / "latin.html", "<p>caf\xE9</p>");
    std::u16string text;
    ASSERT_TRUE(ReadPreviewText(U16Path(dir / "latin.html"), text));
    EXPECT_EQ(text.size(), 11u);
    EXPECT_EQ(text.substr(0, 6), u"<p>caf");

    // Too large, or missing: an empty view.
    qv::test::WriteFileBytes(dir / "large.html", std::string(kPreviewTextSizeLimit + 1, 'a'));
    text = u"stale";
    EXPECT_FALSE(ReadPreviewText(U16Path(dir / "large.html"), text));
    EXPECT_EQ(text, u"");
    EXPECT_FALSE(ReadPreviewText(U16Path(dir / "missing.html"), text));
}

// What the web view reads a preview file in where the file names no encoding itself.
TEST(PreviewFileCharset, DeclaredElseUtf8ElseLatin1) {
    qv::test::TempDir dir;
    // A sequence cut by the first read's end (64 KiB) is completed by the next.
    const std::string longUtf8 = std::string(65535, 'a') + "\xC3\x89" + std::string(10, 'b');
    const struct {
        const char* name;
        std::string bytes;
        const char* charset;
    } cases[] = {
        {"html without a head", "<html><body><p>L'\xC3\x89tranger</p></body></html>", "UTF-8"},
        {"latin-1 bytes", "<html><body><p>L'\xC9tranger</p></body></html>", "ISO-8859-1"},
        {"declared", "<?xml version='1.0' encoding='windows-1252'?><p>\x80</p>", "windows-1252"},
        {"ascii", "<p>plain</p>", "UTF-8"},
        {"empty", "", "UTF-8"},
        {"cut sequence", longUtf8, "UTF-8"},
        {"cut at the end", "<p>\xC3", "ISO-8859-1"},
        {"bad byte after a read's end", std::string(65535, 'a') + "\xC3(", "ISO-8859-1"},
    };
    for (const auto& c : cases) {
        qv::test::WriteFileBytes(dir / "out.html", c.bytes);
        EXPECT_EQ(PreviewFileCharset(U16Path(dir / "out.html")), c.charset) << c.name;
    }
    EXPECT_EQ(PreviewFileCharset(U16Path(dir / "missing.html")), "UTF-8");
}

TEST(PreviewTools, EnablingAndChecks) {
    const struct {
        int id;
        bool hasDocument;
        int mode;
        bool enabled, checked;
    } cases[] = {
        {cmd::kRefreshPreview, false, 0, false, false},
        {cmd::kRefreshPreview, true, 0, true, false},
        {cmd::kPreviewAsHTML, false, 0, true, true},
        {cmd::kPreviewAsHTML, true, 1, true, false},
        {cmd::kPreviewAsText, true, 0, true, false},
        {cmd::kPreviewAsText, false, 1, true, true},
        {33040, true, 0, false, false},
    };
    for (const auto& c : cases) {
        const LPreviewToolState state{c.hasDocument, c.mode};
        EXPECT_EQ(IsPreviewToolEnabled(c.id, state), c.enabled) << c.id << " " << c.hasDocument;
        EXPECT_EQ(IsPreviewToolChecked(c.id, state), c.checked) << c.id << " " << c.mode;
    }
}

} // namespace
