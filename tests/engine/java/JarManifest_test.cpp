/*
 * Tests reading the Class-Path of a jar's manifest and expanding a Java class path through it, on
 * zip archives built in memory. Put16 and Put32 write little-endian fields, Deflate makes raw
 * deflate data, Zip lays out local entries, the central directory and the end record, and Jar
 * wraps a manifest beside a class entry. The tests check the parsing of the manifest's main
 * section, the resolution of each entry against the jar's folder for good and broken files, and
 * the depth-first expansion across jars whose manifests name each other.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include "engine/java/JarManifest.h"
#include "engine/java/LJavaRuntime.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::test::TempDir;
using qv::test::WriteFileBytes;

namespace {

// Low byte first: 0x1234 becomes the bytes 34 12.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
// Writes the low half first, so the four bytes are little-endian as zip fields are.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

std::string Deflate(const std::string& text) {
    z_stream stream{};
    // Negative window bits select raw deflate with no zlib header or trailer, the form zip method
    // 8 stores.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is an upper bound on the output, so one Z_FINISH call can finish; the resize
    // below trims to what was written.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

struct Entry {
    std::string name;
    std::string text;
    // False keeps the text as is, written with method 0.
    bool deflated = true;
};

// A zip archive as jar tools write it: local entries, the central directory, the end record.
std::string Zip(const std::vector<Entry>& entries, const std::string& comment = {}) {
    std::string body, directory;
    for (const Entry& entry : entries) {
        const std::string data = entry.deflated ? Deflate(entry.text) : entry.text;
        // The CRC covers the uncompressed text, whichever way the data is stored.
        const auto crc = static_cast<std::uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(entry.text.data()), static_cast<uInt>(entry.text.size())));
        // Where this local header starts, recorded in the directory entry so a reader can find it.
        const auto offset = static_cast<std::uint32_t>(body.size());
        Put32(body, 0x04034b50);
        Put16(body, 20);
        Put16(body, 0);
        // The method is 8 for deflated data and 0 for stored data; the time and date that follow
        // are zero.
        Put16(body, entry.deflated ? 8 : 0);
        Put32(body, 0);
        Put32(body, crc);
        Put32(body, static_cast<std::uint32_t>(data.size()));
        Put32(body, static_cast<std::uint32_t>(entry.text.size()));
        Put16(body, static_cast<std::uint32_t>(entry.name.size()));
        Put16(body, 4); // an extra field, which the reader must step over
        // The name, then the four extra bytes counted just above, then the data.
        body += entry.name + std::string("\xFE\xCA\0\0", 4) + data;
        // The directory entry repeats the method, CRC and both sizes; the zeros that follow are
        // the extra and comment lengths, the disk, and the attributes.
        Put32(directory, 0x02014b50);
        Put16(directory, 20);
        Put16(directory, 20);
        Put16(directory, 0);
        Put16(directory, entry.deflated ? 8 : 0);
        Put32(directory, 0);
        Put32(directory, crc);
        Put32(directory, static_cast<std::uint32_t>(data.size()));
        Put32(directory, static_cast<std::uint32_t>(entry.text.size()));
        Put16(directory, static_cast<std::uint32_t>(entry.name.size()));
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put16(directory, 0);
        Put32(directory, 0);
        Put32(directory, offset);
        directory += entry.name;
    }
    // The directory follows the body directly, so its offset in the end record is the body's size.
    std::string zip = body + directory;
    Put32(zip, 0x06054b50);
    Put16(zip, 0);
    Put16(zip, 0);
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put16(zip, static_cast<std::uint32_t>(entries.size()));
    Put32(zip, static_cast<std::uint32_t>(directory.size()));
    Put32(zip, static_cast<std::uint32_t>(body.size()));
    // The comment's length is the last field and the comment follows it, so a reader must search
    // backward past it for the end record.
    Put16(zip, static_cast<std::uint32_t>(comment.size()));
    return zip + comment;
}

// A jar whose manifest names the given Class-Path (none when empty), beside a class file.
std::string Jar(const std::string& classPath, bool deflated = true,
                const std::string& name = "META-INF/MANIFEST.MF") {
    // A blank line closes the main section.
    std::string manifest = "Manifest-Version: 1.0\r\n";
    if (!classPath.empty())
        manifest += "Class-Path: " + classPath + "\r\n";
    manifest += "\r\n";
    // The class entry comes first, so the manifest is never at offset 0.
    return Zip({{"a/B.class", std::string(300, 'x')}, {name, manifest, deflated}});
}

} // namespace

TEST(JarManifest, ClassPathValueOfTheMainSection) {
    struct Case {
        const char* what;
        std::string manifest;
        std::string value;
    } cases[] = {
        {"CR LF", "Manifest-Version: 1.0\r\nClass-Path: a.jar b.jar\r\n\r\n", "a.jar b.jar"},
        {"LF, name in other case", "class-PATH:   a.jar\n", "a.jar"},
        {"CR", "X: 1\rClass-Path: a.jar\r", "a.jar"},
        // Lines are wrapped at 72 bytes: a continuation starts with one space, which is not kept.
        {"continued", "Class-Path: /usr/share/java/jd\r\n om.jar /usr/share/java/x\r\n om.jar\r\n",
         "/usr/share/java/jdom.jar /usr/share/java/xom.jar"},
        {"only in a later section", "Manifest-Version: 1.0\n\nName: a/\nClass-Path: a.jar\n", ""},
        {"none", "Manifest-Version: 1.0\n", ""},
        {"a longer name", "Class-Path-Extra: a.jar\n", ""},
        {"empty text", "", ""},
    };
    // The label names the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(ManifestClassPathValue(c.manifest), c.value) << c.what;
}

// Relative entries resolve against the jar's folder, and files that are not readable zips give no
// entries.
TEST(JarManifest, EntriesResolveAsTheClassLoaderResolvesThem) {
    TempDir dir;
    const std::string folder = (dir / "lib").string();
    fs::create_directories(folder);
    const std::string jar = folder + "/main.jar";
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> entries;
    } cases[] = {
        {"relative, absolute and file: URLs",
         Jar("more/a.jar /opt/b.jar file:/opt/c.jar file:///opt/d.jar FILE://localhost/opt/e.jar"),
         {folder + "/more/a.jar", "/opt/b.jar", "/opt/c.jar", "/opt/d.jar", "/opt/e.jar"}},
        {"escapes decoded", Jar("my%20lib/a%2Bb.jar"), {folder + "/my lib/a+b.jar"}},
        {"other schemes and hosts dropped",
         Jar("http://example.org/a.jar file://host/b.jar c.jar"),
         {folder + "/c.jar"}},
        {"tabs and runs of spaces", Jar("a.jar \t  b.jar"), {folder + "/a.jar", folder + "/b.jar"}},
        {"a stored manifest", Jar("a.jar", false), {folder + "/a.jar"}},
        {"the name in other case", Jar("a.jar", true, "meta-inf/Manifest.mf"), {folder + "/a.jar"}},
        {"an archive comment after the end record",
         Zip({{"META-INF/MANIFEST.MF", "Class-Path: a.jar\n"}}, std::string(500, 'c')),
         {folder + "/a.jar"}},
        {"no Class-Path", Jar(""), {}},
        {"no manifest", Zip({{"a/B.class", "x"}}), {}},
        {"no zip", "Class-Path: a.jar\n", {}},
        {"cut short", Jar("a.jar").substr(0, 200), {}},
        {"empty file", "", {}},
    };
    // Every case rewrites the same path, so relative entries always resolve against folder.
    for (const Case& c : cases) {
        WriteFileBytes(jar, c.bytes);
        EXPECT_EQ(JarManifestClassPath(jar), c.entries) << c.what;
    }
    // A missing file and a folder both give an empty list instead of an error.
    EXPECT_TRUE(JarManifestClassPath(folder + "/missing.jar").empty());
    EXPECT_TRUE(JarManifestClassPath(folder).empty()) << "a folder";
    // A FIFO named on a class path: read without blocking the start.
    ASSERT_EQ(mkfifo((folder + "/pipe.jar").c_str(), 0600), 0);
    EXPECT_TRUE(JarManifestClassPath(folder + "/pipe.jar").empty());
}

TEST(JarManifest, ClassPathLeadsEachJarWithTheJarsItsManifestNames) {
    TempDir dir;
    const std::string d = dir.path().string();
    // a names b and c; b names d and a (a cycle); d names a missing jar and a folder.
    WriteFileBytes(d + "/a.jar", Jar("b.jar c.jar"));
    // Traced: a, then b from a's manifest, then d from b's; d's missing jar and folder are
    // dropped, and b's a is already taken.
    WriteFileBytes(d + "/b.jar", Jar("d.jar a.jar"));
    // c has no Class-Path, so it adds only itself after d.
    WriteFileBytes(d + "/c.jar", Jar(""));
    WriteFileBytes(d + "/d.jar", Jar("missing.jar sub/"));
    // e names only c, which is already placed, so e adds only itself.
    WriteFileBytes(d + "/e.jar", Jar("c.jar"));
    fs::create_directories(d + "/sub");
    // Depth first, each jar once, where the VM's loader opens it: c.jar, which the user also
    // names later, comes from a's manifest; e.jar's manifest names nothing new.
    EXPECT_EQ(
        ExpandJavaClassPath(qv::U16(d + "/a.jar:" + d + "/c.jar:" + d + "/e.jar")),
        (std::vector<std::string>{d + "/a.jar", d + "/b.jar", d + "/d.jar", d + "/c.jar", d + "/e.jar"}));
    // Entries the user names stay as they are, missing ones too.
    EXPECT_EQ(ExpandJavaClassPath(qv::U16(d + "/none.jar:" + d + "/c.jar")),
              (std::vector<std::string>{d + "/none.jar", d + "/c.jar"}));
}
