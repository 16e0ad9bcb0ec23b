#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "engine/util/LFileWalkerFolder.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Records the files relative to the walked root; can stop the walk at a chosen file.
class Recorder : public LFileWalkerCallBack {
public:
    Recorder(LFileWalkerBase& walker, std::string root) : m_walker(walker), m_root(std::move(root)) {}
    bool OnFile(const std::u16string& path) override {
        std::string text = qv::U8(path);
        files.push_back(text.rfind(m_root, 0) == 0 ? text.substr(m_root.size()) : text);
        if (files.back() == stopAt)
            m_walker.SetStop();
        return false; // the result does not steer the walk
    }
    void OnPassedOver(const std::u16string& path, const std::u16string& reason) override {
        const std::string text = qv::U8(path);
        passed.push_back((text.rfind(m_root, 0) == 0 ? text.substr(m_root.size()) : text) + ": " +
                         qv::U8(reason));
    }
    std::vector<std::string> files;
    std::vector<std::string> passed; // "path: reason"
    std::string stopAt;

private:
    LFileWalkerBase& m_walker;
    std::string m_root;
};

// A fresh folder whose path holds no dot, removed with its contents: the empty extension list
// takes any file with a dot anywhere in its path, so a dot above the root would let every file
// through. The tests' own folder comes first; a TMPDIR with a dot falls back to the system's.
class DotFreeFolder {
public:
    DotFreeFolder() {
        for (const fs::path& base :
             {qv::test::TestRoot(), fs::path("/tmp"), fs::path("/var/tmp"), fs::path("/dev/shm")}) {
            std::string pattern = (base / "qv-walk-XXXXXX").string();
            if (pattern.find('.') == std::string::npos && mkdtemp(pattern.data())) {
                m_path = pattern;
                return;
            }
        }
        ADD_FAILURE() << "no writable folder without a dot in its path";
    }
    ~DotFreeFolder() {
        std::error_code ec;
        if (!m_path.empty())
            fs::remove_all(m_path, ec);
    }
    DotFreeFolder(const DotFreeFolder&) = delete;
    DotFreeFolder& operator=(const DotFreeFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

class FileWalkerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_dir.path().empty());
        m_root = m_dir.path() / "root";
        for (const char* file : {"b.xsd", "a.XML", "c.txt", "README", ".hidden.xml", "sub/x.xml",
                                 "sub/deeper/y.xsd", "sub.d/noext", "sub.d/z.xml", "zz/last.xml"})
            qv::test::WriteFileBytes(m_root / file, "<x/>");
        fs::create_directory_symlink(m_root, m_root / "loop");         // a link loop
        fs::create_symlink(m_root / "a.XML", m_root / "filelink.xml"); // a link to a file is a file
        fs::create_symlink(m_root / "gone", m_root / "dangling.xml");
    }

    std::vector<std::string> Walk(std::string folder, std::vector<std::u16string> extensions, bool recursive,
                                  bool* walked = nullptr, std::string stopAt = {},
                                  std::vector<std::string>* passed = nullptr) {
        LFileWalkerFolder walker;
        Recorder recorder(walker, m_root.string() + "/");
        recorder.stopAt = std::move(stopAt);
        walker.SetCallBack(&recorder);
        walker.SetExtensions(extensions);
        walker.SetFolder(qv::U16(folder));
        walker.SetRecursive(recursive);
        bool ok = walker.Walk();
        if (walked)
            *walked = ok;
        if (passed)
            *passed = recorder.passed;
        return recorder.files;
    }

    DotFreeFolder m_dir;
    fs::path m_root;
};

using Files = std::vector<std::string>;

} // namespace

TEST_F(FileWalkerTest, ExtensionFilterLowercasesTheFileExtension) {
    bool walked = false;
    EXPECT_EQ(Walk(m_root.string(), {u"xml", u"xsd"}, false, &walked),
              (Files{".hidden.xml", "a.XML", "b.xsd", "filelink.xml"}));
    EXPECT_TRUE(walked);
}

TEST_F(FileWalkerTest, RecursiveWalkIsSortedDepthFirstAndEndsDespiteTheLinkLoop) {
    EXPECT_EQ(Walk(m_root.string(), {u"xml", u"xsd"}, true),
              (Files{".hidden.xml", "a.XML", "b.xsd", "filelink.xml", "sub/deeper/y.xsd", "sub/x.xml",
                     "sub.d/z.xml", "zz/last.xml"}));
}

TEST_F(FileWalkerTest, EmptyListTakesEveryFileWithADotInItsPath) {
    // "sub.d/noext" passes on the folder's dot; README has none anywhere in its path.
    EXPECT_EQ(Walk(m_root.string(), {}, true),
              (Files{".hidden.xml", "a.XML", "b.xsd", "c.txt", "filelink.xml", "sub/deeper/y.xsd",
                     "sub/x.xml", "sub.d/noext", "sub.d/z.xml", "zz/last.xml"}));
}

TEST_F(FileWalkerTest, FolderFormsFromOldSettings) {
    const Files expected = Walk(m_root.string(), {u"xml"}, false);
    EXPECT_EQ(Walk(m_root.string() + "/", {u"xml"}, false), expected);
    EXPECT_EQ(Walk(m_root.string() + "\\", {u"xml"}, false), expected);
}

TEST_F(FileWalkerTest, MissingFolderOrFileIsNotWalked) {
    bool walked = true;
    EXPECT_TRUE(Walk((m_root / "missing").string(), {}, true, &walked).empty());
    EXPECT_FALSE(walked);
    EXPECT_TRUE(Walk((m_root / "c.txt").string(), {}, true, &walked).empty());
    EXPECT_FALSE(walked);
    EXPECT_TRUE(Walk("", {}, true, &walked).empty());
    EXPECT_FALSE(walked);
}

TEST_F(FileWalkerTest, StopEndsTheWholeWalkAfterTheFileInHand) {
    bool walked = false;
    EXPECT_EQ(Walk(m_root.string(), {u"xml", u"xsd"}, true, &walked, "sub/deeper/y.xsd"),
              (Files{".hidden.xml", "a.XML", "b.xsd", "filelink.xml", "sub/deeper/y.xsd"}));
    EXPECT_TRUE(walked);
    // A new walk starts with the flag cleared.
    EXPECT_EQ(Walk(m_root.string(), {u"xsd"}, false), (Files{"b.xsd"}));
}

// What a walk does not hand over (no regular file, or a link that leads nowhere) is told with
// why, when its name passes the extensions: a caller that logs files must not leave it out
// without a word. A folder the walk enters is no such entry.
TEST_F(FileWalkerTest, EntriesThatAreNoRegularFilesArePassedOverWithTheReason) {
    ASSERT_EQ(mkfifo((m_root / "pipe.xml").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((m_root / "pipe.txt").c_str(), 0600), 0);
    const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (m_root / "sock.xml").string();
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    fs::create_directory(m_root / "dir.xml");
    qv::test::WriteFileBytes(m_root / "dir.xml/inner.xml", "<x/>");
    fs::create_directory_symlink(m_root / "sub", m_root / "dirlink.xml");

    std::vector<std::string> passed;
    EXPECT_EQ(Walk(m_root.string(), {u"xml"}, false, nullptr, {}, &passed),
              (Files{".hidden.xml", "a.XML", "filelink.xml"}));
    EXPECT_EQ(passed,
              (Files{"dangling.xml: No such file or directory", "dir.xml: not a regular file: a folder",
                     "dirlink.xml: not a regular file: a folder", "pipe.xml: not a regular file: a FIFO",
                     "sock.xml: not a regular file: a socket"}));
    // Recursive: the folder is entered; a link to one still is not.
    EXPECT_EQ(Walk(m_root.string(), {u"xml"}, true, nullptr, {}, &passed),
              (Files{".hidden.xml", "a.XML", "dir.xml/inner.xml", "filelink.xml", "sub/x.xml", "sub.d/z.xml",
                     "zz/last.xml"}));
    EXPECT_EQ(passed,
              (Files{"dangling.xml: No such file or directory", "dirlink.xml: not a regular file: a folder",
                     "pipe.xml: not a regular file: a FIFO", "sock.xml: not a regular file: a socket"}));
    close(listening);
}

// Names that are not UTF-8, in the folder given and in the listing, come back as paths that
// open the same files.
TEST(FileWalkerNames, NamesThatAreNotUtf8KeepTheirBytes) {
    qv::test::TempDir dir;
    const std::string folder = dir.path().string() + "/d\xFF";
    qv::test::WriteFileBytes(folder + "/a\xFE.xml", "<x/>");
    qv::test::WriteFileBytes(folder + "/b.xml", "<x/>");
    LFileWalkerFolder walker;
    struct Collector : LFileWalkerCallBack {
        bool OnFile(const std::u16string& path) override {
            files.push_back(qv::PathToNative(path));
            return false;
        }
        std::vector<std::string> files;
    } collector;
    walker.SetCallBack(&collector);
    walker.SetFolder(qv::NativeToPath(folder));
    ASSERT_TRUE(walker.Walk());
    EXPECT_EQ(collector.files, (std::vector<std::string>{folder + "/a\xFE.xml", folder + "/b.xml"}));
}

// A folder that cannot be listed is never passed over in silence: the walked folder fails the
// walk with the system's reason; a subfolder is reported to the callback and the rest is walked.
TEST_F(FileWalkerTest, FoldersThatCannotBeListedAreReported) {
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    ASSERT_EQ(chmod((m_root / "sub").c_str(), 0), 0);
    const int status = qv::test::RunUnprivileged([&] {
        struct Collector : LFileWalkerCallBack {
            bool OnFile(const std::u16string& path) override {
                files.push_back(qv::U8(path));
                return true;
            }
            void OnUnreadableFolder(const std::u16string& folder, const std::u16string& reason) override {
                unreadable.push_back(qv::U8(folder) + ": " + qv::U8(reason));
            }
            std::vector<std::string> files, unreadable;
        } collector;
        LFileWalkerFolder walker;
        walker.SetCallBack(&collector);
        walker.SetExtensions({u"xml"});
        walker.SetRecursive(true);
        walker.SetFolder(qv::U16((m_root / "zz").string()));
        const bool walkedOther = walker.Walk() && walker.GetError().empty() && collector.files.size() == 1;
        collector.files.clear();
        walker.SetFolder(qv::U16(m_root.string()));
        const bool walkedRoot = walker.Walk();
        const std::vector<std::string> unreadable{(m_root / "sub").string() + ": Permission denied"};
        const bool subReported = collector.unreadable == unreadable;
        const bool othersWalked =
            collector.files.size() == 5 && collector.files.back() == (m_root / "zz/last.xml").string();
        walker.SetFolder(qv::U16((m_root / "sub").string()));
        const bool refused = !walker.Walk() && walker.GetError() == u"Permission denied";
        return walkedOther && walkedRoot && subReported && othersWalked && refused;
    });
    chmod((m_root / "sub").c_str(), 0755);
    EXPECT_EQ(status, 0);
}
