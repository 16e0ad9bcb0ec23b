/*
 * Tests path helpers on UTF-16 text that accept both '/' and '\\' as separators: splitting and
 * joining, extensions, parent folders, resolving relative paths, normalising, extension lists and
 * size texts. Output parameters start as "stale" or a stale list, so each case also checks that
 * they are overwritten.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/PathUtils.h"
#include "platform/Utf.h"

using qv::U8;

namespace {

// The folder keeps its trailing separator and the name is what follows the last one. A bare
// "\\\\server" stays whole as the folder with an empty name.
TEST(PathTexts, SplitPath) {
    struct Case {
        std::u16string path, folder, name;
    };
    const Case cases[] = {
        {u"/a/b.xml", u"/a/", u"b.xml"},
        {u"/", u"/", u""},
        {u"/a/", u"/a/", u""},
        {u"b.xml", u"", u"b.xml"},
        {u"", u"", u""},
        {u"dir/sub\\old.xml", u"dir/sub\\", u"old.xml"}, // '\' from old settings
        {u"C:\\", u"C:\\", u""},
        {u"C:\\a\\b.xml", u"C:\\a\\", u"b.xml"},
        {u"\\\\server", u"\\\\server", u""},
        {u"//server/share/x", u"//server/share/", u"x"},
    };
    for (const Case& c : cases) {
        std::u16string folder = u"stale";
        EXPECT_EQ(SplitPath(c.path, folder), c.name) << U8(c.path);
        EXPECT_EQ(folder, c.folder) << U8(c.path);
    }
}

// A '/' is inserted only when the folder lacks a trailing separator. An empty folder yields the
// name alone, but an empty name still gets the separator.
TEST(PathTexts, CombineAndExtensions) {
    EXPECT_EQ(CombinePath(u"/a", u"b.xml"), u"/a/b.xml");
    EXPECT_EQ(CombinePath(u"/a/", u"b.xml"), u"/a/b.xml");
    EXPECT_EQ(CombinePath(u"C:\\a\\", u"b.xml"), u"C:\\a\\b.xml");
    EXPECT_EQ(CombinePath(u"", u"b.xml"), u"b.xml");
    EXPECT_EQ(CombinePath(u"/a", u""), u"/a/");

    struct Case {
        std::u16string path, stem, extension;
    };
    // The split is at the last dot of the whole path, not only of the name, so "/dir.d/file"
    // splits inside the folder. The dot belongs to neither part, and RemoveExtension returns the
    // same stem.
    const Case cases[] = {
        {u"/a/b.c.xml", u"/a/b.c", u"xml"},   {u"/a/noext", u"/a/noext", u""},
        {u"/dir.d/file", u"/dir", u"d/file"}, // the whole path is searched
        {u".hidden", u"", u"hidden"},         {u"trailing.", u"trailing", u""},
    };
    for (const Case& c : cases) {
        std::u16string extension = u"stale";
        EXPECT_EQ(SplitExtension(c.path, extension), c.stem) << U8(c.path);
        EXPECT_EQ(extension, c.extension) << U8(c.path);
        EXPECT_EQ(RemoveExtension(c.path), c.stem) << U8(c.path);
    }
}

// A trailing separator is dropped before the last part is removed; "/" and a bare name give an
// empty parent, while "C:\\" keeps its separator.
TEST(PathTexts, GetParentFolder) {
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"/a/b.xml", u"/a"},    {u"/a/b/", u"/a/b"},   {u"/a", u"/"},          {u"/", u""},
        {u"name", u""},          {u"a/b", u"a"},        {u"/a\\b", u"/a"},      {u"C:\\a", u"C:\\"},
        {u"C:\\a\\b", u"C:\\a"}, {u"\\\\srv", u"\\\\"}, {u"//srv/x", u"//srv"},
    };
    for (const auto& [path, parent] : cases)
        EXPECT_EQ(GetParentFolder(path), parent) << U8(path);
}

// Only the last extension counts, compared without case; a name that is only ".xml" has none, and
// "a." matches the empty extension while "noext" does not.
TEST(PathTexts, HasFileExtension) {
    struct Case {
        std::u16string path, extension;
        bool expected;
    };
    const Case cases[] = {
        {u"/a/b.XML", u"xml", true},   {u"/a/b.xml", u"xsd", false}, {u"", u"", false},
        {u".xml", u"xml", false},      {u"noext", u"", false},       {u"a.", u"", true},
        {u"a.xml.bak", u"xml", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasFileExtension(c.path, c.extension), c.expected) << U8(c.path) << " " << U8(c.extension);
}

// Each leading ".." removes one base part; once the base is used up, the rest is kept after the
// root, as in "/../c.xml". Backslashes become '/', absolute paths and URLs come back unchanged,
// and an empty base or path gives an empty result.
TEST(PathTexts, ResolveRelativePath) {
    struct Case {
        std::u16string base, path, expected;
    };
    const Case cases[] = {
        {u"/a/b/", u"../../c.xml", u"/c.xml"},
        {u"/a/b", u"../../../c.xml", u"/../c.xml"}, // the base stops at the root
        {u"/a/b", u"c.xml", u"/a/b/c.xml"},
        {u"/", u"c.xml", u"/c.xml"},
        {u"/a/b", u"./c/../d.xml", u"/a/b/./c/../d.xml"}, // other forms stay
        {u"/a/b", u"/x/y.xml", u"/x/y.xml"},
        {u"/a/b", u"https://h/x.xsd", u"https://h/x.xsd"},
        {u"C:\\a\\b\\", u"..\\..\\c.xml", u"C:/c.xml"},
        {u"C:\\a\\b\\", u"..\\..\\..\\c.xml", u"C:/../c.xml"},
        {u"/a", u"\\\\server\\share\\x", u"//server/share/x"},
        {u"//srv/share", u"../../x", u"//srv/../x"},
        {u"", u"x.xml", u""},
        {u"/a", u"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveRelativePath(c.base, c.path), c.expected) << U8(c.base) << " + " << U8(c.path);
}

// Surrounding spaces and tabs and trailing separators are removed, and backslashes become '/'.
// Lowercasing reaches non-ASCII letters such as U+00C4, and "/" becomes empty.
TEST(PathTexts, NormalizePath) {
    struct Case {
        std::u16string text;
        bool lower;
        std::u16string expected;
    };
    const Case cases[] = {
        {u" \t/a/B/ \t", false, u"/a/B"},
        {u"C:\\Docs\\\\", true, u"c:/docs"},
        {u"/\u00c4rger/", true, u"/\u00e4rger"},
        {u"/", false, u""},
        {u"  ", false, u""},
    };
    for (Case c : cases) {
        std::u16string text = c.text;
        NormalizePath(text, c.lower);
        EXPECT_EQ(text, c.expected) << U8(c.text);
    }
}

// Entries split on ';' or ',' with "*." and spaces stripped and case kept. An empty entry between
// separators is kept but a trailing one is not, and the input text is consumed.
TEST(PathTexts, ParseExtensionList) {
    const std::pair<std::u16string, std::vector<std::u16string>> cases[] = {
        {u"*.xml; *.XSD,,json", {u"xml", u"XSD", u"", u"json"}},
        {u"", {}},
        {u"xml,", {u"xml"}},
        {u";xml", {u"", u"xml"}},
    };
    for (const auto& [input, expected] : cases) {
        std::u16string text = input;
        std::vector<std::u16string> list = {u"stale"};
        ParseExtensionList(text, list);
        EXPECT_EQ(list, expected) << U8(input);
        EXPECT_TRUE(text.empty());
    }
}

// Division truncates: 2047 gives 1 KB, KB holds up to 10485760 bytes (10240 KB), and 5000000000 /
// 1048576 gives 4768 MB. Negative sizes stay in bytes.
TEST(PathTexts, FormatFileSize) {
    const std::pair<std::int64_t, std::u16string> cases[] = {
        {0, u"0 Bytes"},
        {1023, u"1023 Bytes"},
        {1024, u"1 KB"},
        {2047, u"1 KB"},
        {10485760, u"10240 KB"},
        {10485761, u"10 MB"},
        {5000000000LL, u"4768 MB"},
        {-5, u"-5 Bytes"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatFileSize(bytes), text) << bytes;
}

} // namespace
