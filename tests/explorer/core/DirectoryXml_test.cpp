/*
 * Lists a temporary folder tree to XML through ListFolder and WSFileStorage::WriteXMLDocument, or
 * fills a storage by hand, then checks the result twice: xmllint must accept the bytes as
 * well-formed, and exact substrings must appear. The tree case covers nesting, hidden files, the
 * absence of a parent entry and a file size too large for a signed 32-bit integer. The hand-filled
 * case covers drive entries and names holding characters XML cannot carry.
 */
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "explorer/core/LFolderListingJob.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// xmllint's verdict on the bytes.
void ExpectWellFormed(const std::string& xml, const TempDir& dir) {
    // Every call within a test shares one output directory, so each check overwrites the out.xml
    // written by the previous one.
    const auto file = dir / "out.xml";
    WriteFileBytes(file, xml);
    const qv::test::ProgramRun run = qv::test::RunProgram({"xmllint", "--noout", file.string()});
    // xmllint exits with 0 only when parsing succeeds; on failure its stderr and the whole
    // document are printed.
    EXPECT_EQ(run.exitCode, 0) << run.err << xml;
}

std::string Listed(const std::filesystem::path& folder, bool flat, bool namesOnly) {
    LFolderListingOptions options;
    options.m_folder = U16Path(folder);
    // Recursion and hidden files are always on, so only the flat layout and the names-only switch
    // vary between calls.
    options.m_recurse = true;
    options.m_includeHidden = true;
    options.m_flat = flat;
    WSFileStorage storage;
    LFolderListingOutcome outcome;
    EXPECT_TRUE(ListFolder(options, storage, outcome));
    std::string xml;
    std::u16string error;
    EXPECT_TRUE(storage.WriteXMLDocument(namesOnly, xml, error)) << testing::PrintToString(error);
    return xml;
}

TEST(DirectoryXml, TreeAndFlatListsWithSizesBeyond32Bits) {
    TempDir tree;
    std::filesystem::create_directory(tree / "sub");
    WriteFileBytes(tree / "sub" / "b.xml", "<b/>");
    WriteFileBytes(tree / ".hidden.xml", "<h/>");
    {
        const int fd = ::open((tree / "big.bin").c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        // 3221225472 is 3 × 2^30, above 2147483647, the largest signed 32-bit value, so a size
        // kept in a signed 32-bit int would come out wrong.
        ASSERT_EQ(::ftruncate(fd, 3221225472LL), 0); // sparse: 3 GiB without the disk space
        ::close(fd);
    }
    TempDir out;
    const std::string names = Listed(tree.path(), false, true);
    ExpectWellFormed(names, out);
    // The root entry is named with the folder's full path, not just its last component.
    EXPECT_NE(names.find("<entry name=\"" + tree.path().string() + "\" type=\"folder\">"), std::string::npos);
    EXPECT_NE(names.find("<size>3221225472</size>"), std::string::npos);
    // The exact match also fixes the attribute order as hidden, name, type.
    EXPECT_NE(names.find("<entry hidden=\"yes\" name=\".hidden.xml\" type=\"file\">"), std::string::npos)
        << names;
    // the tree nests the sub-folder's file below the folder's entry
    const std::size_t sub = names.find("name=\"sub\" type=\"folder\">");
    ASSERT_NE(sub, std::string::npos) << names;
    EXPECT_NE(names.find("name=\"b.xml\"", sub), std::string::npos);
    EXPECT_EQ(names.find(".."), std::string::npos); // no parent entry

    const std::string relative = Listed(tree.path(), true, false);
    ExpectWellFormed(relative, out);
    // In flat form a nested file is named by its path relative to the listed folder, and turning
    // names-only off adds dates.
    EXPECT_NE(relative.find("name=\"sub/b.xml\""), std::string::npos) << relative;
    EXPECT_NE(relative.find("<modification_date>"), std::string::npos);
}

TEST(DirectoryXml, DrivesAndNamesNoXMLCanHold) {
    WSFileStorage storage;
    storage.SetFolderPath(u"/media");
    auto drive = std::make_unique<WSFileRecord>(u"/media/usb");
    drive->SetDrive(true);
    drive->SetDisplayName(u"USB stick");
    storage.AddRecord(std::move(drive));
    // a name with a control character and a byte that is not UTF-8
    storage.AddRecord(std::make_unique<WSFileRecord>(u"/media/a\u0001" + qv::NativeToPath("\xff") + u".xml"));
    std::string xml;
    std::u16string error;
    ASSERT_TRUE(storage.WriteXMLDocument(true, xml, error));
    TempDir out;
    ExpectWellFormed(xml, out);
    // A drive is written under its display name, as a childless element of type drive.
    EXPECT_NE(xml.find("<entry name=\"USB stick\" type=\"drive\"/>"), std::string::npos) << xml;
    // The control character and the undecodable byte must each come out as the same three-byte
    // sequence, while xmllint still accepts the document.
    EXPECT_NE(xml.find("a\xef\xbf\xbd\xef\xbf\xbd.xml"), std::string::npos) << xml;
}

} // namespace
