#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "explorer/core/FileOperations.h"
#include "explorer/core/WSFileRecord.h"
#include "tests/support/TestSupport.h"

namespace {

using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

TEST(FileOperations, OnlyRecordRowsThatAreFilesOrFoldersCanBeRenamed) {
    EXPECT_FALSE(CanRenameRecord(nullptr));
    WSFileRecord parent(u"/data/..");
    parent.SetFolder(true);
    EXPECT_FALSE(CanRenameRecord(&parent));
    WSFileRecord drive(u"/media/usb");
    drive.SetDrive(true);
    EXPECT_FALSE(CanRenameRecord(&drive));
    WSFileRecord folder(u"/data/sub");
    folder.SetFolder(true);
    EXPECT_TRUE(CanRenameRecord(&folder));
}

TEST(FileOperations, NamesThatAreNoFileNamesAreRefused) {
    std::u16string target, error;
    for (const char16_t* name : {u"", u".", u"..", u"a/b", u"/"}) {
        error.clear();
        EXPECT_FALSE(RenameTarget(u"/data/a.xml", name, target, error))
            << testing::PrintToString(std::u16string(name));
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(RenameTarget(u"a.xml", u"b.xml", target, error));
    ASSERT_TRUE(RenameTarget(u"/data/a.xml", u"b c.xml", target, error));
    EXPECT_EQ(target, u"/data/b c.xml");
}

TEST(FileOperations, RenameNeverReplacesAnExistingName) {
    TempDir dir;
    WriteFileBytes(dir / "a.xml", "first");
    WriteFileBytes(dir / "b.xml", "second");
    std::filesystem::create_directory(dir / "empty");
    std::u16string error;
    // an existing file, and an existing empty folder (which rename(2) would replace)
    for (const char16_t* taken : {u"b.xml", u"empty"}) {
        error.clear();
        EXPECT_FALSE(RenameFileNoReplace(U16Path(dir / "a.xml"), taken, error));
        EXPECT_NE(error.find(u"exists already"), std::u16string::npos) << testing::PrintToString(error);
    }
    EXPECT_EQ(ReadFileBytes(dir / "a.xml"), "first");
    EXPECT_EQ(ReadFileBytes(dir / "b.xml"), "second");

    ASSERT_TRUE(RenameFileNoReplace(U16Path(dir / "a.xml"), u"renamed.xml", error))
        << testing::PrintToString(error);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.xml"));
    EXPECT_EQ(ReadFileBytes(dir / "renamed.xml"), "first");
    EXPECT_FALSE(RenameFileNoReplace(U16Path(dir / "missing.xml"), u"x.xml", error));
    EXPECT_NE(error.find(u"cannot be renamed"), std::u16string::npos);
}

TEST(FileOperations, TrashMovesFilesAwayAndListsWhatItCouldNot) {
    // the private data folder lies on the file system of the test's HOME: its trash is there
    const std::filesystem::path folder = qv::test::TestRoot() / "trash-test";
    std::filesystem::create_directories(folder);
    WriteFileBytes(folder / "old.xml", "<old/>");
    const std::vector<LTrashFailure> failures =
        TrashFiles({U16Path(folder / "old.xml"), U16Path(folder / "missing.xml")});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].m_path, U16Path(folder / "missing.xml"));
    EXPECT_FALSE(failures[0].m_message.empty());
    EXPECT_FALSE(std::filesystem::exists(folder / "old.xml"));
    // the desktop's trash holds it, with its contents
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr);
    EXPECT_EQ(ReadFileBytes(std::filesystem::path(dataHome) / "Trash" / "files" / "old.xml"), "<old/>");
}

} // namespace
