// Local files as the parser reads them: entities, DTDs and schemas only from regular files (a
// FIFO, a device or a folder is refused at once, never waited on), the user's own document as it
// is, and file names that are not UTF-8.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/sax2/DefaultHandler.hpp>

#include "engine/results/LValidateItem.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LFileInputSource.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LXercesFileMgr.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

#if defined(__SANITIZE_ADDRESS__)
// Xerces-C 3.2 leaks the DOCTYPE's root declaration whenever an external DTD subset is read.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:xercesc_3_2::XMLScanner::scanProlog\n";
}
#endif

XERCES_CPP_NAMESPACE_USE

namespace {

namespace fs = std::filesystem;

// A check that blocks in open() or read() would hang the whole run: end the program instead.
class Watchdog {
public:
    explicit Watchdog(int seconds)
        : m_thread([this, seconds] {
              for (int i = 0; i < seconds * 10 && !m_done; ++i)
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              if (!m_done) {
                  std::fprintf(stderr, "a check blocked for %d s\n", seconds);
                  std::_Exit(3);
              }
          }) {}
    ~Watchdog() {
        m_done = true;
        m_thread.join();
    }

private:
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// Standard input replaced by the read end of an empty pipe whose writer stays open, so that
// "/dev/stdin" would block for ever if it were read.
class PipeOnStdin {
public:
    PipeOnStdin() {
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_saved = ::dup(0);
        ::dup2(fds[0], 0);
        ::close(fds[0]);
        m_writer = fds[1];
    }
    ~PipeOnStdin() {
        if (m_saved >= 0) {
            ::dup2(m_saved, 0);
            ::close(m_saved);
        }
        if (m_writer >= 0)
            ::close(m_writer);
    }

private:
    int m_saved = -1;
    int m_writer = -1;
};

std::string Descriptions(const LValidateResults& results) {
    std::string text;
    for (const auto& record : results.GetRecords())
        text += qv::U8(record->m_description) + "\n";
    return text + qv::U8(results.m_generalMessage);
}

std::unique_ptr<LXercesValidator> MakeValidator(bool sax) {
    auto validator = std::make_unique<LXercesValidator>(nullptr);
    validator->SetSAXMode(sax);
    validator->Init(nullptr, nullptr, false);
    return validator;
}

} // namespace

TEST(LocalFiles, EntitiesDtdsAndSchemasAreReadOnlyFromRegularFiles) {
    qv::test::TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    PipeOnStdin stdinPipe;
    Watchdog watchdog(120);

    const std::string targets[] = {fifo, "/dev/stdin", "/dev/zero", (dir / "folder").string()};
    struct Reference {
        const char* name;
        const char* before;
        const char* after;
        bool wellFormednessReadsIt; // the well-formedness check reads no external DTD
    } references[] = {
        {"dtd", "<!DOCTYPE r SYSTEM \"", "\">\n<r/>\n", false},
        {"entity", "<!DOCTYPE r [<!ENTITY e SYSTEM \"", "\">]>\n<r>&e;</r>\n", true},
        {"schema",
         "<r xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:noNamespaceSchemaLocation=\"",
         "\"/>\n", false},
    };
    for (const std::string& target : targets) {
        for (const Reference& reference : references) {
            SCOPED_TRACE(target + " as " + reference.name);
            const fs::path doc = dir / (std::string(reference.name) + ".xml");
            qv::test::WriteFileBytes(doc, reference.before + target + reference.after);
            LValidateItem item;
            item.m_path = qv::test::U16Path(doc);

            auto results = MakeValidator(true)->Validate(item);
            ASSERT_TRUE(results);
            EXPECT_FALSE(results->m_valid);
            EXPECT_NE(Descriptions(*results).find("'" + target + "'"), std::string::npos)
                << Descriptions(*results);
            if (reference.wellFormednessReadsIt) {
                results = MakeValidator(false)->CheckWellFormed(item);
                ASSERT_TRUE(results);
                EXPECT_FALSE(results->m_wellFormed);
                EXPECT_NE(Descriptions(*results).find("unable to open external entity '" + target + "'"),
                          std::string::npos)
                    << Descriptions(*results);
            }
        }
        // A schema given by the caller is no different.
        const fs::path doc = dir / "plain.xml";
        qv::test::WriteFileBytes(doc, "<r/>\n");
        LValidateItem item;
        item.m_path = qv::test::U16Path(doc);
        item.m_externalSchema = qv::U16(target);
        auto results = MakeValidator(true)->Validate(item);
        ASSERT_TRUE(results);
        EXPECT_FALSE(results->m_valid);
        EXPECT_NE(Descriptions(*results).find(target), std::string::npos) << Descriptions(*results);
    }

    // The reason, for callers that check a file before handing it to the parser.
    std::u16string reason;
    EXPECT_EQ(LXercesFileMgr::OpenForReading(qv::U16(fifo), true, reason), -1);
    EXPECT_EQ(reason, u"not a regular file: a FIFO");
    EXPECT_EQ(LXercesFileMgr::OpenForReading(qv::U16("/dev/zero"), true, reason), -1);
    EXPECT_EQ(reason, u"not a regular file: a character device");
    EXPECT_EQ(LXercesFileMgr::OpenForReading(qv::test::U16Path(dir / "folder"), true, reason), -1);
    EXPECT_EQ(reason, u"not a regular file: a folder");
    EXPECT_EQ(LXercesFileMgr::OpenForReading(qv::test::U16Path(dir / "missing"), true, reason), -1);
    EXPECT_EQ(reason, u"No such file or directory");
    // A folder is never readable, also where devices are allowed.
    EXPECT_EQ(LXercesFileMgr::OpenForReading(qv::test::U16Path(dir / "folder"), false, reason), -1);
    EXPECT_EQ(reason, u"not a regular file: a folder");
    const int device = LXercesFileMgr::OpenForReading(qv::U16("/dev/null"), false, reason);
    EXPECT_GE(device, 0);
    if (device >= 0)
        ::close(device);
}

namespace {

class ElementCounter : public DefaultHandler {
public:
    void startElement(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                      const Attributes&) override {
        ++m_elements;
    }
    void fatalError(const SAXParseException&) override { ++m_errors; }
    int m_elements = 0;
    int m_errors = 0;
};

} // namespace

// The user may name a FIFO (a shell's <(...)) as the document itself: it is read as it comes.
TEST(LocalFiles, TheUsersOwnDocumentMayBeAFifo) {
    qv::test::TempDir dir;
    const std::string fifo = (dir / "doc").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Watchdog watchdog(120);
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const std::string text = "<r><a/><b/></r>\n";
        ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        ::close(fd);
    });
    LSAXParser parser;
    ElementCounter counter;
    parser.setContentHandler(&counter);
    parser.setErrorHandler(&counter);
    parser.parse(*LFileInputSource::ForDocument(qv::U16(fifo)));
    writer.join();
    EXPECT_EQ(counter.m_elements, 3);
    EXPECT_EQ(counter.m_errors, 0);
}

// A folder and a document whose names are not UTF-8, with a DTD beside them found relative to
// the document: every path the parser builds from them still opens the right file.
TEST(LocalFiles, NamesThatAreNotUtf8) {
    qv::test::TempDir dir;
    const std::string folder = dir.path().string() + "/d\xFF";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    qv::test::WriteFileBytes(folder + "/note.dtd", "<!ELEMENT note (#PCDATA)>\n");
    const std::string doc = folder + "/bad\xFE.xml";
    qv::test::WriteFileBytes(doc, "<!DOCTYPE note SYSTEM \"note.dtd\">\n<note>hi</note>\n");

    LValidateItem item;
    item.m_path = qv::NativeToPath(doc);
    auto results = MakeValidator(true)->Validate(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done) << Descriptions(*results);
    EXPECT_TRUE(results->m_valid) << Descriptions(*results);
    results = MakeValidator(false)->CheckWellFormed(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_wellFormed) << Descriptions(*results);

    // An invalid document: its errors carry no other file's name.
    qv::test::WriteFileBytes(doc, "<!DOCTYPE note SYSTEM \"note.dtd\">\n<note><x/></note>\n");
    results = MakeValidator(true)->Validate(item);
    ASSERT_TRUE(results);
    EXPECT_TRUE(results->m_done);
    EXPECT_FALSE(results->m_valid);
    ASSERT_FALSE(results->GetRecords().empty());
    EXPECT_TRUE(results->GetRecords().front()->m_file.empty())
        << qv::U8(results->GetRecords().front()->m_file);
}
