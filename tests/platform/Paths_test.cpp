/*
 * Table tests for path and URL helpers: telling relative paths from absolute ones, joining
 * relative paths onto a base with . and .. resolved, converting between paths and file URLs, and
 * case folding that ignores the locale. A failing row prints its input as UTF-8.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "platform/AbsolutePath.h"
#include "platform/CaseFold.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::AbsolutePath;
using qv::test::ScopedCwd;
using qv::test::TempDir;
using qv::test::U16Path;

namespace {

TEST(AbsolutePath, IsRelativePath) {
    const std::pair<std::u16string, bool> cases[] = {
        {u"", false},       {u"a", true},          {u"/", false},          {u"/a/b", false},
        {u"\\a", false},    {u"//srv/x", false},   {u"\\\\srv\\x", false}, {u"C:", false},
        {u"c:\\x", false},  {u"a/b", true},        {u"../x", true},        {u"http:", true},
        {u"http:/", false}, {u"https://x", false}, {u"HTTPS:/", false},    {u"https:", true},
        {u"ftp:", true},    {u"FTP:/", false},     {u"file:///x", true},
    };
    for (const auto& [path, relative] : cases)
        EXPECT_EQ(qv::IsRelativePath(path), relative) << qv::U8(path);
}

// A trailing slash, ".", or ".." keeps a trailing slash in the result. For example, "../../../x"
// from "/w" climbs once to "/", drops the surplus steps and gives "/x".
TEST(AbsolutePath, RelativePathsTakenFromTheBaseFolderAndStepsResolved) {
    struct Case {
        std::u16string path, base, expected;
    } cases[] = {
        {u"a.xml", u"/w", u"/w/a.xml"},
        {u"a.xml", u"/w/", u"/w/a.xml"},
        {u"./sub/../b.xml", u"/w", u"/w/b.xml"},
        {u"../x.xsd", u"/w/sub", u"/w/x.xsd"},
        {u"../../../x", u"/w", u"/x"}, // ".." stops at the root
        {u"-opt.xml", u"/w", u"/w/-opt.xml"},
        {u"d\u00e9j\u00e0 vu/\U0001F600.json", u"/dossier \u00e9t\u00e9",
         u"/dossier \u00e9t\u00e9/d\u00e9j\u00e0 vu/\U0001F600.json"},
        {u"sub/", u"/w", u"/w/sub/"},
        {u"sub/.", u"/w", u"/w/sub/"},
        // Absolute paths are only tidied; the base is not used.
        {u"/a//b/./c.xml", u"/w", u"/a/b/c.xml"},
        {u"/a/b/..", u"", u"/a/"},
        {u"/", u"", u"/"},
        // Other absolute forms and URLs pass unchanged.
        {u"http://host/a/../b.xsd", u"/w", u"http://host/a/../b.xsd"},
        {u"file:///a/./b.xml", u"/w", u"file:///a/./b.xml"},
        {u"HTTPS:x", u"/w", u"HTTPS:x"},
        {u"C:/old/x.xml", u"/w", u"C:/old/x.xml"},
        {u"\\old\\x.xml", u"/w", u"\\old\\x.xml"},
        {u"", u"/w", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AbsolutePath(c.path, c.base), c.expected) << qv::U8(c.path) << " from " << qv::U8(c.base);
}

TEST(AbsolutePath, WithoutABaseTheCurrentFolderCounts) {
    TempDir dir;
    fs::create_directory(dir / "sub");
    // canonical resolves any link in the temp folder's path, so the expected value matches the
    // resolved folder that the process reports as current.
    ScopedCwd cwd(dir / "sub");
    const std::u16string folder = U16Path(fs::canonical(dir / "sub"));
    EXPECT_EQ(qv::CurrentFolder(), folder);
    EXPECT_EQ(AbsolutePath(u"x.xml"), folder + u"/x.xml");
    EXPECT_EQ(AbsolutePath(u"x.xml", u"inner"), folder + u"/inner/x.xml"); // a relative base too
    // A relative path goes through the same current folder before it is encoded, so "../a b.xml"
    // lands beside sub, with the space written as %20.
    EXPECT_EQ(qv::FileUrlFromPath(u"../a b.xml"),
              u"file://" + U16Path(fs::canonical(dir.path())) + u"/a%20b.xml");

    // A folder removed under the process: nothing to take a relative path from.
    fs::remove(dir / "sub");
    // With no current folder, relative paths come back unchanged, while an absolute base still
    // works.
    EXPECT_EQ(qv::CurrentFolder(), u"");
    EXPECT_EQ(AbsolutePath(u"x.xml"), u"x.xml");
    EXPECT_EQ(AbsolutePath(u"x.xml", u"/w"), u"/w/x.xml");
}

// Escapes are the UTF-8 bytes of each character: U+00FC becomes %C3%BC, and U+1F600 becomes
// %F0%9F%98%80. '#', '%' and '?' are escaped because URL syntax gives them meaning.
TEST(FileUrl, EncodesWhatAUrlPathCannotHold) {
    struct Case {
        std::u16string path, base, url;
    } cases[] = {
        {u"/tmp/a b/\u00fc#%?.xml", u"", u"file:///tmp/a%20b/%C3%BC%23%25%3F.xml"},
        {u"/x/\U0001F600\"q\".xml", u"", u"file:///x/%F0%9F%98%80%22q%22.xml"},
        {u"/tmp/a b/s#1.json", u"", u"file:///tmp/a%20b/s%231.json"},
        // Characters a URL path holds as they are; a backslash is a character of the name.
        {u"/k/a-b_c.d~!$&'()*+,;=:@.xml", u"", u"file:///k/a-b_c.d~!$&'()*+,;=:@.xml"},
        {u"/k/a\\b[1]{2}^`|<>.xml", u"", u"file:///k/a%5Cb%5B1%5D%7B2%7D%5E%60%7C%3C%3E.xml"},
        {u"rel/../s.json", u"/base", u"file:///base/s.json"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qv::FileUrlFromPath(c.path, c.base), c.url) << qv::U8(c.path);
        // And back: escapes are the UTF-8 bytes of the name.
        std::u16string path;
        ASSERT_TRUE(qv::PathFromFileUrl(c.url, path)) << qv::U8(c.url);
        // Re-encoding the decoded path must give the same URL again, so decoding undoes encoding
        // exactly for these rows.
        EXPECT_EQ(qv::FileUrlFromPath(path), c.url);
    }
}

// Only an empty host or localhost is accepted, with the scheme in any case, and %2f decodes to a
// slash. %FF forms no UTF-8 character, so it becomes 0xDC00 plus the byte. The malformed escapes
// %zz and the cut-off %4 stay literal.
TEST(FileUrl, PathOfAFileUrl) {
    struct Case {
        std::u16string url;
        bool ok;
        std::u16string path;
    } cases[] = {
        {u"file:///tmp/sch%C3%A9mas%20&%20co/x.xsd", true, u"/tmp/sch\u00e9mas & co/x.xsd"},
        {u"FILE://localhost/a%2fb", true, u"/a/b"},
        {u"file:/a/%F0%9F%98%80", true, u"/a/\U0001F600"},
        // A byte that forms no character keeps its value, as file names from the system do.
        {u"file:///a/%FF%zz%4", true, u"/a/\xDCFF%zz%4"},
        {u"file://server/share/x.xml", false, u""},
        {u"file://localhostx/x.xml", false, u""},
        {u"http://localhost/x.xml", false, u""},
        {u"/tmp/x.xml", false, u""},
        {u"file:relative.xml", false, u""},
    };
    for (const auto& c : cases) {
        // The output is seeded so a failing row can be shown to leave it untouched.
        std::u16string path = u"unchanged";
        EXPECT_EQ(qv::PathFromFileUrl(c.url, path), c.ok) << qv::U8(c.url);
        EXPECT_EQ(path, c.ok ? c.path : u"unchanged") << qv::U8(c.url);
    }
}

TEST(CaseFold, SameRulesWhateverTheProcessLocale) {
    const char* saved = std::setlocale(LC_ALL, nullptr);
    // The string setlocale returns can be overwritten by later calls, so it is copied before the
    // loop changes the locale.
    const std::string restore = saved ? saved : "C";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(locale);
        std::setlocale(LC_ALL, locale);
        struct Case {
            char16_t c, lower, upper;
        } cases[] = {
            {u'A', u'a', u'A'},
            {u'z', u'z', u'Z'},
            {u'_', u'_', u'_'},
            {u'\u00c4', u'\u00e4', u'\u00c4'},
            {u'\u00e9', u'\u00e9', u'\u00c9'},
            {u'\u03a3', u'\u03c3', u'\u03a3'},
            {u'\u0416', u'\u0436', u'\u0416'},
            {u'\u00df', u'\u00df', u'\u00df'},
            {0xD83D, 0xD83D, 0xD83D},
        };
        // Mapping is one code unit to one: ß, whose upper form is two letters, and a lone
        // surrogate are both left as they are.
        for (const auto& c : cases) {
            EXPECT_EQ(qv::LowerCase(c.c), c.lower) << static_cast<int>(c.c);
            EXPECT_EQ(qv::UpperCase(c.c), c.upper) << static_cast<int>(c.c);
        }
        EXPECT_TRUE(qv::EqualsIgnoringCase(u"Software\\\u00c4rger", u"SOFTWARE\\\u00e4RGER"));
        EXPECT_FALSE(qv::EqualsIgnoringCase(u"abc", u"abd"));
        EXPECT_FALSE(qv::EqualsIgnoringCase(u"abc", u"abcd"));
        std::u16string text = u"XSD.\u00c9T\u00c9";
        qv::MakeLowerCase(text);
        EXPECT_EQ(text, u"xsd.\u00e9t\u00e9");
    }
    std::setlocale(LC_ALL, restore.c_str());
}

} // namespace
