/*
 * Drives the Saxon XSLT engine through the process's one JVM. It covers runtime start-up, JNI
 * string conversion, transformations from a file or a text to a file or a string, refusal of FIFOs
 * and of outputs the run reads, message reporting, the compiled-stylesheet cache, background
 * preparation, and how outputs are put in place. Each test gets the engine through JavaEngineTest
 * plus a fresh temp folder, and states its work as an LXSLRequest naming the stylesheet, the
 * input, an output path or result string, and an optional ledger. GetCompileCount, read before and
 * after, tells a kept stylesheet from a new compilation. Each test that sets an engine-wide run
 * ledger or output group clears it before it ends.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/OutputTarget.h"
#include "engine/util/RunLedger.h"
#include "engine/xslt/LTransformXSL_Saxon.h"
#include "platform/AtomicFileGroup.h"
#include "platform/FileUrl.h"
#include "platform/LeftoverFiles.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"
#include "tests/support/FifoBound.h"
#include "tests/support/JavaTestEnv.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using qv::U16;
using qv::U8;
using qv::test::DataPath;
using qv::test::U16Path;

namespace {

// Empty string used wherever a request has no text, base or path.
const std::u16string kNone;

// Fixture that gives each test the base fixture's Saxon engine, typed as LTransformXSL_Saxon, and
// a temp folder of its own.
class JavaEngineTest : public qv::test::SaxonTest {
protected:
    void SetUp() override {
        SaxonTest::SetUp();
        // The pointer is borrowed from the base fixture, which keeps owning the engine.
        m_engine = m_saxon.get();
    }

    // A UTF-16 path to a file under the test data's xslt folder.
    static std::u16string Fixture(const char* name) { return U16Path(DataPath(std::string("xslt/") + name)); }
    // A whole file read and converted with U16, used to compare an output file with kBooksResult.
    static std::u16string ReadText(const fs::path& path) { return U16(qv::test::ReadFileBytes(path)); }

    LTransformXSL_Saxon* m_engine = nullptr;
    qv::test::TempDir m_dir;
};

// What books.xsl gives on books.xml; the emoji checks that a supplementary character survives
// every source and output combination.
const std::u16string kBooksResult = u"1999 BETA \U0001F600\n2001 ALPHA\n";

} // namespace

TEST_F(JavaEngineTest, RuntimeIsSetUp) {
    EXPECT_NE(GetJniEnv(), nullptr);
    EXPECT_NE(U8(GetJavaRuntime().GetRuntimePath()).find("libjvm.so"), std::string::npos);
    // The class path must start with Saxon-HE.jar, which the factory test below shows the factory
    // look-up depends on, and must include the program's own jar.
    const std::string& option = GetJavaRuntime().GetClassPathOption();
    EXPECT_EQ(option.rfind("-Djava.class.path=/usr/share/java/Saxon-HE.jar:", 0), 0u) << option;
    EXPECT_NE(option.find("quorvin-java.jar"), std::string::npos) << option;
    EXPECT_EQ(m_engine->GetProblem(), u"") << "the transformer factory must be Saxon's";
    EXPECT_FALSE(CreateJavaVm(u"")) << "one VM per process";
    // -Xrs: the VM leaves the process's signals alone.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        // Querying with a null new action only reads the current handler.
        struct sigaction action {};
        ASSERT_EQ(sigaction(signal, nullptr, &action), 0);
        EXPECT_EQ(action.sa_handler, SIG_DFL) << "signal " << signal;
    }
}

TEST_F(JavaEngineTest, AnotherTransformerFactoryIsNamedClearly) {
    // A folder that declares another factory, put ahead of Saxon: the first declaration wins,
    // as with the JDK's own look-up, even though Saxon is on the class path too.
    const fs::path declaring = m_dir.path() / "declaring";
    // A META-INF/services entry in a class path folder is what the JDK's service look-up reads to
    // choose a TransformerFactory.
    fs::create_directories(declaring / "META-INF/services");
    qv::test::WriteFileBytes(declaring / "META-INF/services/javax.xml.transform.TransformerFactory",
                             "# ahead of Saxon\norg.example.OtherTransformerFactory\n");
    // Two class paths: one without Saxon at all, and one where the declaring folder comes before
    // Saxon.
    const struct {
        const char* name;
        std::string classPath;
    } cases[] = {
        {"without Saxon", "/nonexistent/saxon.jar"},
        {"another factory first", declaring.string() + ":/usr/share/java/Saxon-HE.jar"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A VM of its own (one per process): the driver started with that class path.
        std::unique_ptr<char[]> output;
        // The driver runs as its own process, so each case gets a VM with its own class path.
        const std::u16string driver = U16Path(qv::test::BuildDir() / "bin/qv-xslt");
        ASSERT_TRUE(
            qv::RunProcess({driver, u"--saxon", U16(c.classPath), Fixture("books.xsl"), Fixture("books.xml")},
                           output, qv::RunProcessOptions{}));
        // The driver's output must say the run failed and tell the user to put Saxon-HE.jar first,
        // naming its path.
        ASSERT_TRUE(output);
        const std::string text = output.get();
        EXPECT_NE(text.find("failed"), std::string::npos) << text;
        EXPECT_NE(
            text.find("not Saxon: put Saxon-HE.jar (/usr/share/java/Saxon-HE.jar) first on the class path"),
            std::string::npos)
            << text;
    }
}

TEST_F(JavaEngineTest, JavaStringsKeepSupplementaryCharacters) {
    const std::u16string text = u"a\U0001F600b\U0001D11E\u00e9";
    // empty starts out non-empty, so the check below proves an empty Java string is written back
    // rather than skipped.
    std::u16string back, empty = u"unchanged";
    GetJavaRuntime().Run([&](JNIEnv* env) {
        jstring string = NewJavaString(env, text);
        JavaStringToCString(env, string, back);
        // Each local reference is dropped as soon as it has been read.
        env->DeleteLocalRef(string);
        jstring none = NewJavaString(env, u"");
        JavaStringToCString(env, none, empty);
        env->DeleteLocalRef(none);
    });
    EXPECT_EQ(back, text);
    EXPECT_EQ(empty, u"");
}

TEST_F(JavaEngineTest, SixFileAndTextCombinations) {
    const std::u16string xsl = Fixture("books.xsl");
    const std::u16string xml = Fixture("books.xml");
    const std::u16string xslText = U16(qv::test::ReadFileBytes(DataPath("xslt/books.xsl")));
    const std::u16string xmlText = U16(qv::test::ReadFileBytes(DataPath("xslt/books.xml")));
    // Output names contain a space and double quotes, and the file must appear under exactly that
    // name.
    const fs::path out1 = m_dir / "out one.txt";
    const fs::path out6 = m_dir / "out \"six\".txt";
    LXSLMessageList messages;
    std::u16string result;

    // File stylesheet and file input to an output file.
    ASSERT_TRUE(m_engine->Transform(
        {.stylesheet = {.path = xsl}, .input = {.path = xml}, .outputPath = U16Path(out1)}, messages))
        << U8(messages.empty() ? kNone : messages[0].m_text);
    EXPECT_EQ(ReadText(out1), kBooksResult);
    // The same pair to a result string.
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.path = xsl}, .input = {.path = xml}, .result = &result},
                                    messages));
    EXPECT_EQ(result, kBooksResult);
    result.clear();
    // Input given as text.
    ASSERT_TRUE(m_engine->Transform(
        {.stylesheet = {.path = xsl}, .input = {.text = xmlText}, .result = &result}, messages));
    EXPECT_EQ(result, kBooksResult);
    // A stylesheet text resolves its include against the base path.
    result.clear();
    ASSERT_TRUE(m_engine->Transform(
        {.stylesheet = {.text = xslText, .base = xsl}, .input = {.path = xml}, .result = &result}, messages));
    EXPECT_EQ(result, kBooksResult);
    result.clear();
    // Stylesheet and input both given as text, each with a base.
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = xslText, .base = xsl},
                                     .input = {.text = xmlText, .base = xml},
                                     .result = &result},
                                    messages));
    EXPECT_EQ(result, kBooksResult);
    // Both texts again, this time to a file.
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = xslText, .base = xsl},
                                     .input = {.text = xmlText, .base = xml},
                                     .outputPath = U16Path(out6)},
                                    messages));
    EXPECT_EQ(ReadText(out6), kBooksResult);
    // Each call empties the list first (see the xsl:message test), so this check covers the last
    // call.
    EXPECT_TRUE(messages.empty());
}

TEST_F(JavaEngineTest, MissingFilesCannotBeSources) {
    const std::u16string missing = U16Path(m_dir / "no such.xsl");
    const fs::path out = m_dir / "out.xml";
    LXSLMessageList messages;
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = missing},
                                      .input = {.path = Fixture("books.xml")},
                                      .outputPath = U16Path(out)},
                                     messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_text, u"Unable to create source from " + missing);
    EXPECT_EQ(messages[0].m_type, LXSLMessage::kError);
    EXPECT_TRUE(messages[0].m_inStylesheet);
    EXPECT_EQ(messages[0].m_line, 0);
    // The output path is never created when the stylesheet cannot be read.
    EXPECT_FALSE(fs::exists(out));

    messages.clear();
    std::u16string result;
    const std::u16string missingInput = U16Path(m_dir / "gone.xml");
    // A missing input gives the same wording, with the input's path.
    EXPECT_FALSE(m_engine->Transform(
        {.stylesheet = {.path = Fixture("books.xsl")}, .input = {.path = missingInput}, .result = &result},
        messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_text, u"Unable to create source from " + missingInput);
}

// A DOCTYPE that names a FIFO would keep the parser waiting for a writer for ever: the DTD is
// read only from a regular file, as the native parser does, for a file and for an editor's text.
TEST_F(JavaEngineTest, ADoctypeNamingAFIFOIsRefusedNotWaitedOn) {
    const fs::path fifo = m_dir / "rules.dtd";
    // mkfifo with mode 0600 makes a named pipe, and opening it to read would block until a writer
    // appears.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE r SYSTEM \"rules.dtd\">\n<r>x</r>\n";
    qv::test::WriteFileBytes(m_dir / "doc.xml", document);
    // Both runs go on a separate thread, so this thread can time out instead of hanging with them.
    auto runs = std::async(std::launch::async, [&] {
        std::vector<LXSLMessageList> failures(2);
        std::u16string result;
        // A success leaves its list empty, which the check below reports as "transformed".
        if (m_engine->Transform({.stylesheet = {.path = Fixture("books.xsl")},
                                 .input = {.path = U16Path(m_dir / "doc.xml")},
                                 .result = &result},
                                failures[0]))
            failures[0].clear();
        // The text has no folder of its own: its DOCTYPE names the FIFO by its whole path.
        const std::string text = "<!DOCTYPE r SYSTEM \"" + fifo.string() + "\"><r/>";
        if (m_engine->Transform({.stylesheet = {.path = Fixture("books.xsl")},
                                 .input = {.text = U16(text)},
                                 .result = &result},
                                failures[1]))
            failures[1].clear();
        return failures;
    });
    // A test that blocks fails, and a writer frees it.
    if (runs.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the parse waited on the FIFO";
        // A non-blocking open for writing succeeds only while a reader holds the FIFO open.
        // Closing it at once gives that reader end of file, so a stuck parse ends and runs.get()
        // can return.
        while (runs.wait_for(std::chrono::milliseconds(500)) != std::future_status::ready)
            ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    // Each run must name the FIFO by its full path, with the reason.
    for (const LXSLMessageList& messages : runs.get()) {
        const bool said = std::any_of(messages.begin(), messages.end(), [&](const LXSLMessage& message) {
            return message.m_text.find(U16Path(fifo) + u": not a regular file: a FIFO") !=
                   std::u16string::npos;
        });
        EXPECT_TRUE(said) << (messages.empty() ? std::string("transformed") : U8(messages[0].m_text));
    }
}

// Every load of a stylesheet names its file, and a FIFO there would keep the transformation
// waiting for a writer for ever: modules, documents and texts are read from regular files only,
// refused at once with the engine's words; the *-available functions answer false.
TEST_F(JavaEngineTest, LoadsThatNameAFIFOAreRefusedNotWaitedOn) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // coll holds one regular file and one FIFO, so collection() meets the FIFO among other files.
    fs::create_directory(m_dir / "coll");
    qv::test::WriteFileBytes(m_dir / "coll/a.xml", "<a/>");
    ASSERT_EQ(mkfifo((m_dir / "coll/b.xml").c_str(), 0600), 0);
    qv::test::WriteFileBytes(m_dir / "in.xml", "<in/>");
    const struct {
        const char* name;
        const char* top;     // top-level declarations
        const char* body;    // the template's content
        const char* refused; // the FIFO named, or none: the result is `result`
        const char* result;
    } cases[] = {
        {"xsl:include", "<xsl:include href='fifo'/>", "x", "fifo", nullptr},
        {"xsl:import", "<xsl:import href='fifo'/>", "x", "fifo", nullptr},
        {"document()", "", "<xsl:value-of select=\"count(document('fifo'))\"/>", "fifo", nullptr},
        {"doc()", "", "<xsl:value-of select=\"count(doc('fifo'))\"/>", "fifo", nullptr},
        {"unparsed-text()", "", "<xsl:value-of select=\"unparsed-text('fifo')\"/>", "fifo", nullptr},
        {"unparsed-text-lines()", "", "<xsl:value-of select=\"count(unparsed-text-lines('fifo'))\"/>", "fifo",
         nullptr},
        {"collection()", "", "<xsl:value-of select=\"count(collection('coll?select=*.xml'))\"/>",
         "coll/b.xml", nullptr},
        {"the available functions", "",
         "<xsl:value-of select=\"doc-available('fifo'), unparsed-text-available('fifo'), "
         "doc-available('in.xml')\"/>",
         nullptr, "false false true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string stylesheet =
            U16(std::string("<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                            "<xsl:output method='text'/>") +
                c.top + "<xsl:template match='/'>" + c.body + "</xsl:template></xsl:stylesheet>");
        // s.xsl is never written; it only gives the text a base, so 'fifo' and 'coll' resolve
        // inside the temp folder.
        const std::u16string base = U16Path(m_dir / "s.xsl");
        std::u16string result;
        LXSLMessageList messages;
        // Both FIFOs are handed to RunFreeingFifos, since the collection case opens the one in
        // coll.
        const bool ok = qv::test::RunFreeingFifos({fifo, m_dir / "coll/b.xml"}, [&] {
            return m_engine->Transform({.stylesheet = {.text = stylesheet, .base = base},
                                        .input = {.path = U16Path(m_dir / "in.xml")},
                                        .result = &result},
                                       messages);
        });
        // The available-functions case: doc-available and unparsed-text-available answer false on
        // the FIFO without waiting, while in.xml answers true.
        if (!c.refused) {
            EXPECT_TRUE(ok) << (messages.empty() ? std::string() : U8(messages[0].m_text));
            EXPECT_EQ(U8(result), c.result);
            continue;
        }
        EXPECT_FALSE(ok) << U8(result);
        const LXSLMessage* failure = FindFirstFailureMessage(messages);
        ASSERT_NE(failure, nullptr);
        // The refusal names the case's path, joined to the temp folder, followed by the engine's
        // reason.
        EXPECT_EQ(U8(failure->m_text),
                  "Unable to open " + (m_dir / c.refused).string() + ": not a regular file: a FIFO");
    }
    // The stylesheet file itself, compiled ahead on a hint or on demand.
    m_engine->PrepareStylesheets({U16Path(fifo)});
    std::u16string result;
    LXSLMessageList messages;
    EXPECT_FALSE(qv::test::RunFreeingFifos({fifo}, [&] {
        return m_engine->Transform({.stylesheet = {.path = U16Path(fifo)},
                                    .input = {.path = U16Path(m_dir / "in.xml")},
                                    .result = &result},
                                   messages);
    }));
    const LXSLMessage* failure = FindFirstFailureMessage(messages);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(U8(failure->m_text), "Unable to open " + fifo.string() + ": not a regular file: a FIFO");
}

// Every file a transformation writes is refused, with the file as it was, when the run depends
// on it: the stylesheet (also a text's file), a module it includes, the input, what the request's
// or the engine's judge names, or anything but a regular file. The main output is refused before
// the stylesheet runs, a secondary one (xsl:result-document) when it is opened; the judges hold
// on a worker as on the engine.
TEST_F(JavaEngineTest, OutputsTheRunDependsOnAreRefused) {
    // The stylesheet includes part.xsl, and writes a secondary output only when the input's root
    // carries a side attribute naming it.
    const std::string stylesheet =
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:include href='part.xsl'/><xsl:output method='text'/>"
        "<xsl:template match='/'>main<xsl:if test='/a/@side'><xsl:result-document href='{/a/@side}' "
        "method='text'>side</xsl:result-document></xsl:if></xsl:template></xsl:stylesheet>";
    const std::string part =
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>";
    qv::test::WriteFileBytes(m_dir / "style.xsl", stylesheet);
    qv::test::WriteFileBytes(m_dir / "part.xsl", part);
    qv::test::WriteFileBytes(m_dir / "settings.xml", "<settings/>");
    qv::test::WriteFileBytes(m_dir / "guarded.txt", "guarded");
    // A link to the module counts as the module, and the refusal names the link itself.
    fs::create_symlink(m_dir / "part.xsl", m_dir / "part-link.xsl");
    ASSERT_EQ(mkfifo((m_dir / "fifo").c_str(), 0600), 0);
    // The engine's run ledger guards settings.xml; a request's own ledger (in place of the
    // engine's) guards guarded.txt.
    LRunLedger runLedger;
    // The engine's ledger entry, with the reason its refusal shows.
    runLedger.Add(U16Path(m_dir / "settings.xml"), u"it is guarded");
    m_engine->SetRunLedger(&runLedger);
    const struct {
        const char* output; // main output; none: a text result
        const char* side;   // a secondary output; none: no secondary output
        bool text;          // the stylesheet given as a text whose file is style.xsl
        bool worker;
        const char* refused; // the file named, or none: written
        const char* reason;
    } cases[] = {
        {"style.xsl", nullptr, false, false, "style.xsl", "it is the transformation's stylesheet"},
        {"style.xsl", nullptr, true, false, "style.xsl", "it is the transformation's stylesheet"},
        {"part.xsl", nullptr, false, false, "part.xsl", "it is a module of the transformation's stylesheet"},
        {"part-link.xsl", nullptr, false, false, "part-link.xsl",
         "it is a module of the transformation's stylesheet"},
        {"in.xml", nullptr, false, false, "in.xml", "it is the transformation's input"},
        {"guarded.txt", nullptr, false, false, "guarded.txt", "it is guarded"},
        {"settings.xml", nullptr, false, false, "settings.xml", "it is guarded"},
        {"fifo", nullptr, false, false, "fifo", "not a regular file: a FIFO"},
        {"/dev/null", nullptr, false, false, "/dev/null", "not a regular file: a character device"},
        {nullptr, "part.xsl", false, false, "part.xsl", "it is a module of the transformation's stylesheet"},
        {nullptr, "style.xsl", true, false, "style.xsl", "it is the transformation's stylesheet"},
        {"out.txt", "in.xml", false, false, "in.xml", "it is the transformation's input"},
        {"out.txt", "guarded.txt", false, false, "guarded.txt", "it is guarded"},
        {"out.txt", "settings.xml", false, true, "settings.xml", "it is guarded"},
        {"out.txt", "fifo", false, true, "fifo", "not a regular file: a FIFO"},
        {"out.txt", "side.txt", false, true, nullptr, nullptr},
    };
    // A worker made from the engine; the last three cases run on it, which shows the engine's
    // ledger still applies there.
    std::unique_ptr<LXSLEngine> worker = m_engine->NewWorker();
    ASSERT_NE(worker, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output ? c.output : "text") + " " + (c.side ? c.side : "") +
                     (c.worker ? " on a worker" : ""));
        // Named whole: a text result has no place of its own to resolve a relative one from.
        const std::string input = c.side ? "<a side='" + (m_dir / c.side).string() + "'/>" : "<a/>";
        // in.xml is rewritten for each case with the side it names, and the check after a refusal
        // compares the file with that text.
        qv::test::WriteFileBytes(m_dir / "in.xml", input);
        // out.txt is removed so that a leftover from the previous case cannot pass the check that
        // nothing was written.
        fs::remove(m_dir / "out.txt");
        const std::u16string stylesheetPath = U16Path(m_dir / "style.xsl");
        const std::u16string stylesheetText = U16(stylesheet);
        const std::u16string inputPath = U16Path(m_dir / "in.xml");
        // An absolute name such as /dev/null is used as it stands; any other name is placed in the
        // temp folder.
        const std::u16string output =
            c.output ? (c.output[0] == '/' ? U16(c.output) : U16Path(m_dir / c.output)) : std::u16string();
        LRunLedger requestLedger;
        requestLedger.Add(U16Path(m_dir / "guarded.txt"), u"it is guarded");
        // Only the guarded.txt cases pass the request's ledger; every other case passes none, so
        // settings.xml is refused by the engine's ledger.
        const bool ownLedger = c.refused && std::string(c.refused) == "guarded.txt";
        LXSLRequest request{.stylesheet = c.text ? LXSLSource{.text = stylesheetText, .base = stylesheetPath}
                                                 : LXSLSource{.path = stylesheetPath},
                            .input = {.path = inputPath},
                            .ledger = ownLedger ? &requestLedger : nullptr};
        std::u16string result;
        if (c.output)
            request.outputPath = output;
        else
            request.result = &result;
        LXSLMessageList messages;
        // The worker or the engine itself, chosen per case.
        LXSLEngine& engine = c.worker ? *worker : static_cast<LXSLEngine&>(*m_engine);
        const bool ok =
            qv::test::RunFreeingFifos({m_dir / "fifo"}, [&] { return engine.Transform(request, messages); });
        const LXSLMessage* failure = FindFirstFailureMessage(messages);
        // The one written case: the main and side outputs both land.
        if (!c.refused) {
            EXPECT_TRUE(ok) << (failure ? U8(failure->m_text) : "");
            EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "out.txt"), "main");
            EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "side.txt"), "side");
            continue;
        }
        EXPECT_FALSE(ok);
        ASSERT_NE(failure, nullptr);
        const std::string refused = c.refused[0] == '/' ? c.refused : (m_dir / c.refused).string();
        // The refusal names the file and then, after a line break, the case's reason.
        EXPECT_EQ(U8(failure->m_text), "Unable to write output file to " + refused + "\nReason: " + c.reason);
        // Told once, not again as the exception that ended the transformation.
        EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                                [&](const LXSLMessage& m) { return m.m_text == failure->m_text; }),
                  1);
        // Every file the run reads is unchanged and the FIFO is still a FIFO. The main output was
        // not put in place, even in cases where only the secondary one was refused.
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "style.xsl"), stylesheet);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "part.xsl"), part);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "in.xml"), input);
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "settings.xml"), "<settings/>");
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "guarded.txt"), "guarded");
        EXPECT_TRUE(fs::is_fifo(m_dir / "fifo"));
        EXPECT_FALSE(fs::exists(m_dir / "out.txt"));
    }
    // The engine's ledger is cleared before runLedger goes out of scope, so later tests run
    // without it.
    m_engine->SetRunLedger(nullptr);
}

// What the parser opens is the run's, whoever asked for it: the stylesheet's DTD (also when the
// stylesheet was compiled by an earlier run, or ahead on a thread of its own), the input's DTD
// and external entity. Each run's ledger refuses them as outputs, and they stay as they were.
TEST_F(JavaEngineTest, WhatTheParserOpensIsTheRunsAlsoFromACompiledStylesheet) {
    // style.dtd declares the entity greet, which the stylesheet uses.
    const std::string styleDtd = "<!ENTITY greet 'hello'>";
    const std::string stylesheet =
        "<!DOCTYPE xsl:stylesheet SYSTEM 'style.dtd'>"
        "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        "<xsl:template match='/'><o>&greet;<xsl:copy-of select='.'/></o></xsl:template></xsl:stylesheet>";
    // The input's DTD declares e as an external entity read from e.ent.
    const std::string inputDtd = "<!ELEMENT r ANY><!ENTITY e SYSTEM 'e.ent'>";
    const std::string input = "<!DOCTYPE r SYSTEM 'in.dtd'><r>&e;</r>";
    qv::test::WriteFileBytes(m_dir / "style.dtd", styleDtd);
    qv::test::WriteFileBytes(m_dir / "style.xsl", stylesheet);
    qv::test::WriteFileBytes(m_dir / "in.dtd", inputDtd);
    qv::test::WriteFileBytes(m_dir / "e.ent", "entity text");
    qv::test::WriteFileBytes(m_dir / "in.xml", input);
    const std::u16string stylesheetPath = U16Path(m_dir / "style.xsl");
    std::unique_ptr<LXSLEngine> worker = m_engine->NewWorker();
    ASSERT_NE(worker, nullptr);
    // style.dtd counts as a stylesheet module; the input's DTD and its entity count as files the
    // run reads.
    const struct {
        const char* refused;
        const char* reason;
    } targets[] = {
        {"style.dtd", "it is a module of the transformation's stylesheet"},
        {"in.dtd", "it is a file the run reads"},
        {"e.ent", "it is a file the run reads"},
    };
    // In the first pass the first run compiles on demand, so every later run in that pass already
    // uses a kept compilation; the second pass also prepares the stylesheet ahead.
    for (const bool ahead : {false, true}) {
        if (ahead)
            m_engine->PrepareStylesheets({stylesheetPath});
        for (const auto& t : targets) {
            for (const bool onWorker : {false, true}) {
                SCOPED_TRACE(std::string(t.refused) + (ahead ? ", compiled ahead" : "") +
                             (onWorker ? ", on a worker" : ""));
                // A fresh, empty ledger for each run, so the refusals come only from what the run
                // itself opened.
                LRunLedger run;
                LXSLMessageList messages;
                LXSLEngine& engine = onWorker ? *worker : static_cast<LXSLEngine&>(*m_engine);
                EXPECT_FALSE(engine.Transform({.stylesheet = {.path = stylesheetPath},
                                               .input = {.path = U16Path(m_dir / "in.xml")},
                                               .outputPath = U16Path(m_dir / t.refused),
                                               .ledger = &run},
                                              messages));
                const LXSLMessage* failure = FindFirstFailureMessage(messages);
                ASSERT_NE(failure, nullptr);
                EXPECT_EQ(U8(failure->m_text), "Unable to write output file to " +
                                                   (m_dir / t.refused).string() + "\nReason: " + t.reason);
                // The targets stay as they were after each refusal.
                EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "style.dtd"), styleDtd);
                EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "in.dtd"), inputDtd);
                EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "e.ent"), "entity text");
            }
        }
    }
    // Any other output is written, the entities expanded.
    LRunLedger run;
    LXSLMessageList messages;
    // With an output the run does not read, the run succeeds and both entities are expanded: greet
    // gives hello and e gives entity text.
    EXPECT_TRUE(m_engine->Transform({.stylesheet = {.path = stylesheetPath},
                                     .input = {.path = U16Path(m_dir / "in.xml")},
                                     .outputPath = U16Path(m_dir / "out.xml"),
                                     .ledger = &run},
                                    messages));
    EXPECT_NE(qv::test::ReadFileBytes(m_dir / "out.xml").find("hello<r>entity text</r>"), std::string::npos);
}

TEST_F(JavaEngineTest, StylesheetSyntaxErrorsCarryTheirPositions) {
    LXSLMessageList messages;
    std::u16string result;
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = Fixture("syntax_error.xsl")},
                                      .input = {.path = Fixture("books.xml")},
                                      .result = &result},
                                     messages));
    // At least two errors, all of them in the stylesheet.
    ASSERT_GE(messages.size(), 2u);
    for (const auto& message : messages) {
        EXPECT_TRUE(message.m_inStylesheet);
        EXPECT_EQ(message.m_type, LXSLMessage::kError);
    }
    EXPECT_EQ(messages[0].m_line, 2);
    EXPECT_GT(messages[0].m_column, 0);
    EXPECT_EQ(messages[1].m_line, 3);
    EXPECT_NE(U8(messages[1].m_text).find("foo"), std::string::npos) << U8(messages[1].m_text);
}

TEST_F(JavaEngineTest, SupplementaryCharactersSurviveTheRoundTrip) {
    const std::u16string xsl =
        u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:output method='xml' omit-xml-declaration='yes' encoding='UTF-8'/>"
        u"<xsl:template match='/'><r s='\U0001F600'><xsl:value-of select='string-length(a)'/>"
        u"|<xsl:value-of select='a'/></r></xsl:template></xsl:stylesheet>";
    // Two supplementary characters, each a surrogate pair in UTF-16.
    const std::u16string xml = u"<a>\U0001F600\U0001D11E</a>";
    LXSLMessageList messages;
    std::u16string result;
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = xsl, .base = kNone},
                                     .input = {.text = xml, .base = kNone},
                                     .result = &result},
                                    messages));
    // Two characters for XPath, four UTF-16 units here.
    EXPECT_EQ(result, u"<r s=\"\U0001F600\">2|\U0001F600\U0001D11E</r>");
    // The output file's own name is a supplementary character.
    const fs::path out = m_dir / "\U0001F600.xml";
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = xsl, .base = kNone},
                                     .input = {.text = xml, .base = kNone},
                                     .outputPath = U16Path(out)},
                                    messages));
    // On disk the result is UTF-8, four bytes for each supplementary character.
    EXPECT_EQ(qv::test::ReadFileBytes(out),
              "<r s=\"\xF0\x9F\x98\x80\">2|\xF0\x9F\x98\x80\xF0\x9D\x84\x9E</r>");
}

TEST_F(JavaEngineTest, XslMessagesAreCollectedAndEmptyTheListFirst) {
    // The list starts with an entry left over from before, and the run must remove it.
    LXSLMessageList messages(1);
    messages[0].m_text = u"left over";
    std::u16string result;
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.path = Fixture("message.xsl")},
                                     .input = {.path = Fixture("books.xml")},
                                     .result = &result},
                                    messages));
    EXPECT_EQ(result, u"done");
    // Only the xsl:message remains, as a kMessage.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_type, LXSLMessage::kMessage);
    EXPECT_EQ(messages[0].m_text, u"note \U0001F600 2");
    // A kMessage entry does not count as a failure.
    EXPECT_EQ(FindFirstFailureMessage(messages), nullptr);
}

TEST_F(JavaEngineTest, ManyMessagesStayWithinTheLocalFrame) {
    // Each message is read with local references that must go before the next one (the JNI
    // checker reports a frame that outgrows its capacity).
    const std::u16string xsl =
        u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:template match='/'><xsl:for-each select='1 to 300'><xsl:message>m<xsl:value-of select='.'/>"
        u"</xsl:message></xsl:for-each><r/></xsl:template></xsl:stylesheet>";
    LXSLMessageList messages;
    std::u16string result;
    // 300 messages, one per number and in order, are each read and released before the next.
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = xsl, .base = kNone},
                                     .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                     .result = &result},
                                    messages));
    ASSERT_EQ(messages.size(), 300u);
    EXPECT_EQ(messages.front().m_text, u"m1");
    EXPECT_EQ(messages.back().m_text, u"m300");
}

TEST_F(JavaEngineTest, FailureTextOfAnXslt1StylesheetIsItsRealError) {
    LXSLMessageList messages;
    std::u16string result;
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = Fixture("v1_failure.xsl")},
                                      .input = {.path = Fixture("books.xml")},
                                      .result = &result},
                                     messages));
    const LXSLMessage* failure = FindFirstFailureMessage(messages);
    ASSERT_NE(failure, nullptr);
    // The failure text carries the processor's own wording for termination.
    EXPECT_NE(U8(failure->m_text).find("terminated"), std::string::npos) << U8(failure->m_text);
    EXPECT_EQ(failure->m_type, LXSLMessage::kError);
    ASSERT_FALSE(messages.empty());
    // The xsl:message sent before the stop comes first, as a plain message.
    EXPECT_EQ(messages[0].m_text, u"about to stop");
    EXPECT_EQ(messages[0].m_type, LXSLMessage::kMessage);
    // The processor's notice that it runs an older stylesheet is informational, other warnings not.
    jint types[2] = {-1, -1};
    jint errors = -1;
    GetJavaRuntime().Run([&](JNIEnv* env) {
        // One local frame holds every reference made below, and PopLocalFrame releases them all.
        env->PushLocalFrame(16);
        // The engine's Java error listener, built directly so that two warnings can be fed to it.
        jclass listenerClass = env->FindClass("QuorvinErrorListener");
        jclass exceptionClass = env->FindClass("javax/xml/transform/TransformerException");
        jobject listener = env->NewObject(listenerClass, env->GetMethodID(listenerClass, "<init>", "()V"));
        ASSERT_FALSE(env->ExceptionCheck());
        jmethodID ctor = env->GetMethodID(exceptionClass, "<init>", "(Ljava/lang/String;)V");
        jmethodID warning =
            env->GetMethodID(listenerClass, "warning", "(Ljavax/xml/transform/TransformerException;)V");
        // The first text is the processor's notice about running an older stylesheet; the second
        // stands for any other warning.
        for (const char16_t* text :
             {u"Running an XSLT 1.0 stylesheet with an XSLT 2.0 processor", u"Something odd"}) {
            jobject e = env->NewObject(exceptionClass, ctor, NewJavaString(env, text));
            ASSERT_FALSE(env->ExceptionCheck());
            env->CallVoidMethod(listener, warning, e);
            ASSERT_FALSE(env->ExceptionCheck());
        }
        // getMessageType(i) gives the type recorded for the i-th report.
        jmethodID type = env->GetMethodID(listenerClass, "getMessageType", "(I)I");
        types[0] = env->CallIntMethod(listener, type, 0);
        ASSERT_FALSE(env->ExceptionCheck());
        types[1] = env->CallIntMethod(listener, type, 1);
        ASSERT_FALSE(env->ExceptionCheck());
        // Warnings add nothing to the error count.
        errors = env->CallIntMethod(listener, env->GetMethodID(listenerClass, "getTotalErrorCount", "()I"));
        ASSERT_FALSE(env->ExceptionCheck());
        env->PopLocalFrame(nullptr);
    });
    EXPECT_EQ(types[0], LXSLMessage::kMessage);
    EXPECT_EQ(types[1], LXSLMessage::kWarning);
    EXPECT_EQ(errors, 0);
}

TEST_F(JavaEngineTest, MissingArgumentsFailSilently) {
    LXSLMessageList messages;
    std::u16string result;
    // An empty stylesheet text.
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.text = kNone, .base = kNone},
                                      .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                      .result = &result},
                                     messages));
    // An empty input path.
    EXPECT_FALSE(m_engine->Transform(
        {.stylesheet = {.path = Fixture("books.xsl")}, .input = {.path = kNone}, .result = &result},
        messages));
    // Neither an output path nor a result string.
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.text = std::u16string(u"<x/>"), .base = kNone},
                                      .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                      .outputPath = kNone},
                                     messages));
    // Missing arguments produce no message; since the list is emptied at each call, this check
    // holds for the last of the three.
    EXPECT_TRUE(messages.empty());
}

TEST_F(JavaEngineTest, UnwritableOutputIsAFailure) {
    LXSLMessageList messages;
    // A folder in the way that is a file cannot be made (also not by root).
    qv::test::WriteFileBytes(m_dir / "file", "x");
    // The parent of out.txt is a regular file, so no folder can be made there.
    const fs::path out = m_dir / "file/out.txt";
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = Fixture("books.xsl")},
                                      .input = {.path = Fixture("books.xml")},
                                      .outputPath = U16Path(out)},
                                     messages));
    ASSERT_NE(FindFirstFailureMessage(messages), nullptr);
    EXPECT_FALSE(fs::exists(out));
}

namespace {

// Moves a file's modification time by a second without changing its content.
void Touch(const fs::path& path) {
    // A whole second moves the stamp past the file system's time resolution.
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
}

// One line per message: type, line:column, then text, so whole reports can be compared.
std::string Describe(const LXSLMessageList& messages) {
    std::string text;
    for (const auto& message : messages)
        text += std::to_string(message.m_type) + " " + std::to_string(message.m_line) + ":" +
                std::to_string(message.m_column) + " " + U8(message.m_text) + "\n";
    return text;
}

} // namespace

TEST_F(JavaEngineTest, StylesheetFileIsCompiledOnceUntilItOrAModuleChanges) {
    const fs::path xsl = m_dir / "books.xsl";
    const fs::path common = m_dir / "common.xsl";
    fs::copy_file(DataPath("xslt/books.xsl"), xsl);
    fs::copy_file(DataPath("xslt/common.xsl"), common);
    const std::u16string xml = Fixture("books.xml");
    LXSLMessageList messages;
    std::u16string result;
    // Each run clears the result, so the checks see only that run's text.
    auto transform = [&] {
        result.clear();
        EXPECT_TRUE(m_engine->Transform(
            {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = xml}, .result = &result}, messages))
            << Describe(messages);
    };

    const int before = m_engine->GetCompileCount();
    transform();
    transform();
    const fs::path out = m_dir / "out.txt";
    EXPECT_TRUE(m_engine->Transform(
        {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = xml}, .outputPath = U16Path(out)},
        messages));
    EXPECT_EQ(ReadText(out), kBooksResult);
    EXPECT_EQ(result, kBooksResult);
    // Two string runs and one file run share a single compilation.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 1);

    Touch(xsl); // same content, newer file
    transform();
    // A newer stamp alone causes one recompilation, and the next run reuses it.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 2);
    transform();
    EXPECT_EQ(m_engine->GetCompileCount(), before + 2);

    // An included module that changed is read again.
    std::string text = qv::test::ReadFileBytes(common);
    // 10 is the length of "upper-case", so "upper-case(" becomes "lower-case(" with its
    // parenthesis kept.
    const std::size_t upper = text.find("upper-case(");
    ASSERT_NE(upper, std::string::npos) << text;
    text.replace(upper, 10, "lower-case");
    qv::test::WriteFileBytes(common, text);
    transform();
    // The names now come out in lower case, which shows common.xsl was read again.
    EXPECT_EQ(result, u"1999 beta \U0001F600\n2001 alpha\n");
    EXPECT_EQ(m_engine->GetCompileCount(), before + 3);

    // A stylesheet replaced by another one.
    qv::test::WriteFileBytes(xsl,
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'>new</xsl:template>"
                             "</xsl:stylesheet>");
    // A new text under the same name is compiled once more and gives its own output.
    transform();
    EXPECT_EQ(result, u"new");
    EXPECT_EQ(m_engine->GetCompileCount(), before + 4);

    // A stylesheet that is gone fails as before, kept or not.
    fs::remove(xsl);
    // The same single message as for a stylesheet that was never compiled.
    EXPECT_FALSE(m_engine->Transform(
        {.stylesheet = {.path = U16Path(xsl)}, .input = {.path = xml}, .result = &result}, messages));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].m_text, u"Unable to create source from " + U16Path(xsl));
}

TEST_F(JavaEngineTest, KeptStylesheetReportsWhatACompiledOneReports) {
    // A stylesheet with a compile-time warning and xsl:message output.
    const fs::path xsl = m_dir / "warn.xsl";
    qv::test::WriteFileBytes(
        xsl, "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
             "<xsl:template match='/'><r><xsl:variable name='v' select='1'/></r>"
             "<xsl:message>note <xsl:value-of select='count(//book)'/></xsl:message></xsl:template>\n"
             "</xsl:stylesheet>\n");
    const int before = m_engine->GetCompileCount();
    std::vector<std::string> reports;
    // Three runs: the first compiles and the next two reuse the kept stylesheet.
    for (int i = 0; i < 3; ++i) {
        LXSLMessageList messages;
        std::u16string result;
        EXPECT_TRUE(m_engine->Transform({.stylesheet = {.path = U16Path(xsl)},
                                         .input = {.path = Fixture("books.xml")},
                                         .result = &result},
                                        messages));
        EXPECT_NE(result.find(u"<r/>"), std::u16string::npos) << U8(result);
        reports.push_back(Describe(messages));
    }
    EXPECT_EQ(m_engine->GetCompileCount(), before + 1);
    // Every run gives the same one-line report: the xsl:message with the count of books in
    // books.xml, at no position, whether the stylesheet was just compiled or kept.
    EXPECT_EQ(reports[0], "3 0:0 note 2\n");
    EXPECT_EQ(reports[1], reports[0]);
    EXPECT_EQ(reports[2], reports[0]);
}

TEST_F(JavaEngineTest, StylesheetThatFailsIsNeverKept) {
    const fs::path xsl = m_dir / "broken.xsl";
    fs::copy_file(DataPath("xslt/syntax_error.xsl"), xsl);
    const int before = m_engine->GetCompileCount();
    std::string first;
    for (int i = 0; i < 2; ++i) {
        LXSLMessageList messages;
        std::u16string result;
        EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = U16Path(xsl)},
                                          .input = {.path = Fixture("books.xml")},
                                          .result = &result},
                                         messages));
        // Each failing run compiles again and reports the same errors in the same order.
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0].m_line, 2);
        if (i == 0)
            first = Describe(messages);
        else
            EXPECT_EQ(Describe(messages), first);
    }
    // Two failures make two compilations, so nothing was kept.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 2);
    // Mended in place: the same file now compiles, then is kept.
    fs::copy_file(DataPath("xslt/message.xsl"), xsl, fs::copy_options::overwrite_existing);
    // The mended file compiles once, and the second run reuses it.
    for (int i = 0; i < 2; ++i) {
        LXSLMessageList messages;
        std::u16string result;
        EXPECT_TRUE(m_engine->Transform({.stylesheet = {.path = U16Path(xsl)},
                                         .input = {.path = Fixture("books.xml")},
                                         .result = &result},
                                        messages));
        EXPECT_EQ(result, u"done");
    }
    EXPECT_EQ(m_engine->GetCompileCount(), before + 3);
}

// Stylesheets compiled in the background on a hint give what a compilation on demand gives, are
// compiled once, and are not taken over when the file changed since the hint or the compilation
// failed (that one is compiled again to report its errors).
TEST_F(JavaEngineTest, PreparedStylesheetsActAsCompiledOnDemand) {
    const fs::path books = m_dir / "books.xsl";
    const fs::path message = m_dir / "message.xsl";
    const fs::path broken = m_dir / "broken.xsl";
    const fs::path changed = m_dir / "changed.xsl";
    fs::copy_file(DataPath("xslt/books.xsl"), books);
    fs::copy_file(DataPath("xslt/common.xsl"), m_dir / "common.xsl");
    fs::copy_file(DataPath("xslt/message.xsl"), message);
    fs::copy_file(DataPath("xslt/syntax_error.xsl"), broken);
    qv::test::WriteFileBytes(changed,
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'>old</xsl:template>"
                             "</xsl:stylesheet>");
    const int before = m_engine->GetCompileCount();
    // Four hints at once, compiled in the background.
    m_engine->PrepareStylesheets({U16Path(changed), U16Path(books), U16Path(message), U16Path(broken)});
    m_engine->PrepareStylesheets({U16Path(books)}); // already under way: not started again

    // What the broken stylesheet reports when nothing was prepared (meanwhile the small one is
    // compiled in its old form).
    std::string brokenReport;
    {
        // A separate engine with no prepared stylesheets gives the report the broken stylesheet
        // yields on demand.
        LTransformXSL_Saxon plain(&GetJavaRuntime());
        LXSLMessageList messages;
        std::u16string result;
        EXPECT_FALSE(plain.Transform({.stylesheet = {.path = U16Path(broken)},
                                      .input = {.path = Fixture("books.xml")},
                                      .result = &result},
                                     messages));
        brokenReport = Describe(messages);
    }
    ASSERT_NE(brokenReport, "");
    // changed.xsl is rewritten after its hint, which makes its prepared compilation stale.
    qv::test::WriteFileBytes(changed,
                             "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                             "<xsl:output method='text'/><xsl:template match='/'>new</xsl:template>"
                             "</xsl:stylesheet>");
    Touch(changed); // a new stamp even within the file system's time resolution

    auto transform = [&](const fs::path& xsl, std::u16string& result, LXSLMessageList& messages) {
        result.clear();
        return m_engine->Transform({.stylesheet = {.path = U16Path(xsl)},
                                    .input = {.path = Fixture("books.xml")},
                                    .result = &result},
                                   messages);
    };
    LXSLMessageList messages;
    std::u16string result;
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(transform(books, result, messages)) << Describe(messages);
        EXPECT_EQ(result, kBooksResult);
    }
    // books is taken from its prepared compilation and kept, so its two runs add one to the count.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 1);
    // xsl:message output still reaches the listener.
    EXPECT_TRUE(transform(message, result, messages));
    EXPECT_EQ(result, u"done");
    EXPECT_EQ(Describe(messages), "3 0:0 note \U0001F600 2\n");
    // message.xsl is also taken as prepared and adds one, and its xsl:message still reaches the
    // list.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 2);
    EXPECT_TRUE(transform(changed, result, messages));
    EXPECT_EQ(result, u"new");
    EXPECT_EQ(m_engine->GetCompileCount(), before + 3);
    EXPECT_FALSE(transform(broken, result, messages));
    EXPECT_EQ(Describe(messages), brokenReport);
    // changed.xsl is compiled anew from its new text, and broken.xsl is compiled again to give the
    // same report as the separate engine; each adds one.
    EXPECT_EQ(m_engine->GetCompileCount(), before + 4);

    // The modules of a stylesheet compiled in the background are known: a change is seen.
    const fs::path common = m_dir / "common.xsl";
    std::string text = qv::test::ReadFileBytes(common);
    const std::size_t upper = text.find("upper-case(");
    ASSERT_NE(upper, std::string::npos) << text;
    text.replace(upper, 10, "lower-case");
    qv::test::WriteFileBytes(common, text);
    // common.xsl is changed and touched; the background compilation recorded it as a module of
    // books, so books is compiled again.
    Touch(common);
    EXPECT_TRUE(transform(books, result, messages));
    EXPECT_EQ(result, u"1999 beta \U0001F600\n2001 alpha\n");
    EXPECT_EQ(m_engine->GetCompileCount(), before + 5);
}

TEST_F(JavaEngineTest, LeastRecentlyUsedStylesheetGoesFirst) {
    std::vector<fs::path> sheets;
    // One more sheet than the cache holds, each outputting its own index.
    for (std::size_t i = 0; i <= LSaxonTemplatesCache::kCapacity; ++i) {
        sheets.push_back(m_dir / ("s" + std::to_string(i) + ".xsl"));
        qv::test::WriteFileBytes(
            sheets.back(), "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                           "<xsl:output method='text'/><xsl:template match='/'>" +
                               std::to_string(i) + "</xsl:template></xsl:stylesheet>");
    }
    auto transform = [&](std::size_t i) {
        LXSLMessageList messages;
        std::u16string result;
        EXPECT_TRUE(m_engine->Transform({.stylesheet = {.path = U16Path(sheets[i])},
                                         .input = {.path = Fixture("books.xml")},
                                         .result = &result},
                                        messages));
        EXPECT_EQ(result, U16(std::to_string(i)));
    };
    const int before = m_engine->GetCompileCount();
    for (std::size_t i = 0; i < LSaxonTemplatesCache::kCapacity; ++i)
        transform(i);
    transform(0); // now the most recently used
    EXPECT_EQ(m_engine->GetCompileCount(), before + int(LSaxonTemplatesCache::kCapacity));
    transform(LSaxonTemplatesCache::kCapacity); // evicts 1
    transform(0);
    // Take a capacity of 2: sheets 0 and 1 fill the cache, using 0 again leaves 1 as the oldest,
    // sheet 2 evicts 1, and 0 is still a hit. So only one compilation was added.
    EXPECT_EQ(m_engine->GetCompileCount(), before + int(LSaxonTemplatesCache::kCapacity) + 1);
    // Sheet 1 must now be compiled again.
    transform(1);
    EXPECT_EQ(m_engine->GetCompileCount(), before + int(LSaxonTemplatesCache::kCapacity) + 2);
}

// The output is put in place only when the transformation succeeded: a stylesheet that fails
// after writing part of its output leaves the earlier file as it was, and no temp file behind.
TEST_F(JavaEngineTest, FailingTransformationLeavesTheOutputAsItWas) {
    const fs::path out = m_dir / "out.txt";
    qv::test::WriteFileBytes(out, "previous output\n");
    // The file's mode is set to 0640 so the test can see it carried over to the replacement.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // Writes 2000 words of output and then raises an error, so a run writing straight into out.txt
    // would already have changed it.
    const std::u16string failing = u"<xsl:stylesheet version='2.0' "
                                   u"xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                   u"<xsl:output method='text'/><xsl:template match='/'>"
                                   u"<xsl:for-each select='1 to 2000'>partial </xsl:for-each>"
                                   u"<xsl:sequence select=\"error((), 'stopped half-way')\"/>"
                                   u"</xsl:template></xsl:stylesheet>";
    LXSLMessageList messages;
    EXPECT_FALSE(m_engine->Transform({.stylesheet = {.text = failing, .base = kNone},
                                      .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                      .outputPath = U16Path(out)},
                                     messages));
    EXPECT_NE(Describe(messages).find("stopped half-way"), std::string::npos) << Describe(messages);
    EXPECT_TRUE(qv::test::ReadFileBytes(out) == "previous output\n") << "the old output was replaced";

    // Success replaces it (mode kept); relative secondary outputs land beside it.
    const std::u16string working =
        u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
        u"<xsl:output method='text' encoding='ISO-8859-1'/><xsl:template match='/'>caf\u00e9"
        u"<xsl:result-document href='side.txt' method='text'>side</xsl:result-document>"
        u"</xsl:template></xsl:stylesheet>";
    // Success replaces the file and keeps its mode.
    ASSERT_TRUE(m_engine->Transform({.stylesheet = {.text = working, .base = kNone},
                                     .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                     .outputPath = U16Path(out)},
                                    messages))
        << Describe(messages);
    // With ISO-8859-1 output, é is the single byte 0xE9 in the file.
    EXPECT_EQ(qv::test::ReadFileBytes(out), "caf\xe9");
    EXPECT_EQ(fs::status(out).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The relative side.txt lands in the output file's folder.
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "side.txt"), "side");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir.path()))
        ++files;
    // Only out.txt and side.txt are present, so no temp file is left behind.
    EXPECT_EQ(files, 2);
}

// A secondary output is written beside its file, entered in the leftovers ledger while it lives,
// and takes the file's place (through a link, which stays; the file's mode kept) only when the
// whole transformation succeeded: a transformation that fails after it leaves the file as it was
// and nothing beside it.
TEST_F(JavaEngineTest, SecondaryOutputsTakeTheirPlaceOnlyWhenTheTransformationSucceeds) {
    const fs::path side = m_dir / "side.txt";
    qv::test::WriteFileBytes(side, "previous side\n");
    fs::permissions(side, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // A relative link, through which the secondary output is written.
    fs::create_symlink("side.txt", m_dir / "side-link.txt");
    const std::string ledger = qv::LeftoverLedgerFolder();
    // The records of the ledger that name a file in the test's folder.
    auto recorded = [&] {
        std::vector<std::string> paths;
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(ledger, error)) {
            // Each record's text from the temp folder's path onward, without its final byte.
            const std::string bytes = qv::test::ReadFileBytes(entry.path());
            if (const std::size_t at = bytes.find(m_dir.path().string() + "/"); at != std::string::npos)
                paths.push_back(bytes.substr(at, bytes.size() - at - 1));
        }
        return paths;
    };
    // Everything in the temp folder except side.txt and its link.
    auto others = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.path()))
            if (entry.path().filename() != "side.txt" && entry.path().filename() != "side-link.txt")
                names.push_back(entry.path().filename().string());
        return names;
    };
    for (const bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "failing" : "succeeding");
        // The temp folder as a file URL, so the hrefs do not depend on the stylesheet's base.
        const std::u16string folder = qv::FileUrlFromPath(U16Path(m_dir.path())) + u"/";
        // 2000 words go through the link and then second.txt is written; the failing version then
        // raises an error, while the other outputs main.
        const std::u16string stylesheet =
            u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            u"<xsl:output method='text'/><xsl:template match='/'><xsl:result-document href='" +
            folder +
            u"side-link.txt' method='text'><xsl:for-each select='1 to 2000'>new </xsl:for-each>"
            u"</xsl:result-document><xsl:result-document href='" +
            folder + u"second.txt' method='text'>second</xsl:result-document>" +
            std::u16string(fail ? u"<xsl:sequence select=\"error((), 'stopped after the outputs')\"/>"
                                : u"main") +
            u"</xsl:template></xsl:stylesheet>";
        // Asked of the second output as it begins (it is asked again before the outputs take
        // their places): the first one's file then lives beside side.txt, recorded.
        std::vector<std::string> besideWhileRunning;
        std::vector<std::string> recordedWhileRunning;
        bool asked = false;
        // This ledger belongs to the request. recorded was defined earlier, so it still reads the
        // leftovers folder held in the string of the same name.
        LRunLedger ledger;
        ledger.AddRule([&](const LOutputTarget& target) {
            // std::exchange ensures that only the first time second.txt is asked about takes the
            // snapshot.
            if (target.name == "second.txt" && !std::exchange(asked, true)) {
                besideWhileRunning = others();
                recordedWhileRunning = recorded();
            }
            // An empty answer refuses nothing.
            return std::u16string();
        });
        std::u16string result;
        LXSLMessageList messages;
        const bool ok =
            m_engine->Transform({.stylesheet = {.text = stylesheet, .base = U16Path(m_dir / "s.xsl")},
                                 .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                 .result = &result,
                                 .ledger = &ledger},
                                messages);
        EXPECT_EQ(ok, !fail) << Describe(messages);
        EXPECT_EQ(besideWhileRunning.size(), 1u);
        if (besideWhileRunning.size() == 1) {
            // The first output's temporary file is a hidden name beside side.txt, and the
            // leftovers ledger records its full path.
            EXPECT_TRUE(besideWhileRunning[0].starts_with(".")) << besideWhileRunning[0];
            EXPECT_EQ(recordedWhileRunning,
                      std::vector<std::string>{(m_dir / besideWhileRunning[0]).string()});
        }
        // Afterwards, whether the run passed or failed, no record remains, the link is still a
        // link, and side.txt keeps its mode.
        EXPECT_TRUE(recorded().empty());
        EXPECT_TRUE(fs::is_symlink(m_dir / "side-link.txt"));
        EXPECT_EQ(fs::status(side).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (fail) {
            EXPECT_NE(Describe(messages).find("stopped after the outputs"), std::string::npos)
                << Describe(messages);
            // A failure leaves side.txt as it was and no file beside it.
            EXPECT_EQ(qv::test::ReadFileBytes(side), "previous side\n");
            EXPECT_TRUE(others().empty()) << others()[0];
        } else {
            // Success puts the new text into side.txt through the link and puts second.txt in
            // place.
            EXPECT_EQ(qv::test::ReadFileBytes(side).substr(0, 8), "new new ");
            EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "second.txt"), "second");
            EXPECT_EQ(others(), std::vector<std::string>{"second.txt"});
        }
    }
}

// A secondary output into folders that do not exist yet gets them made, as the output file does;
// where one cannot be made (a file holds its name) the transformation fails and says why.
TEST_F(JavaEngineTest, SecondaryOutputMakesItsMissingFolders) {
    qv::test::WriteFileBytes(m_dir / "plain", "a file");
    const std::u16string folder = qv::FileUrlFromPath(U16Path(m_dir.path())) + u"/";
    // new/deeper must be made; plain is a file, so plain/deeper cannot be.
    const struct {
        const char16_t* href;
        bool ok;
    } cases[] = {{u"new/deeper/side.txt", true}, {u"plain/deeper/side.txt", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::Utf16ToUtf8(c.href));
        const std::u16string stylesheet =
            u"<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            u"<xsl:output method='text'/><xsl:template match='/'><xsl:result-document href='" +
            folder + c.href +
            u"' method='text'>side</xsl:result-document>main</xsl:template></xsl:stylesheet>";
        std::u16string result;
        LXSLMessageList messages;
        const bool ok =
            m_engine->Transform({.stylesheet = {.text = stylesheet, .base = U16Path(m_dir / "s.xsl")},
                                 .input = {.text = std::u16string(u"<a/>"), .base = kNone},
                                 .result = &result},
                                messages);
        // A failing case must give the system's reason for the folder that cannot be made.
        EXPECT_EQ(ok, c.ok) << Describe(messages);
        if (c.ok)
            EXPECT_EQ(qv::test::ReadFileBytes(m_dir.path() / qv::Utf16ToUtf8(c.href)), "side");
        else
            EXPECT_NE(Describe(messages).find("cannot create its folder: Not a directory"), std::string::npos)
                << Describe(messages);
    }
}

// Outputs that join a group are the bytes one-by-one outputs are, in place once the group
// commits; a failing transformation adds nothing to it.
TEST_F(JavaEngineTest, GroupedOutputsAreTheOneByOneOutputs) {
    const std::u16string stylesheets[] = {Fixture("books.xsl"), Fixture("message.xsl")};
    fs::create_directory(m_dir / "one");
    fs::create_directory(m_dir / "grouped");
    // failed.txt exists beforehand, so it can be seen that the failing run's target stays as it
    // was.
    qv::test::WriteFileBytes(m_dir / "grouped" / "failed.txt", "kept\n");
    // Runs the two good stylesheets and the broken one into a folder, with the output group set
    // only for this call.
    auto run = [&](const fs::path& folder, qv::AtomicFileGroup* group) {
        m_engine->SetOutputGroup(group);
        LXSLMessageList messages;
        int i = 0;
        for (const std::u16string& xsl : stylesheets)
            EXPECT_TRUE(
                m_engine->Transform({.stylesheet = {.path = xsl},
                                     .input = {.path = Fixture("books.xml")},
                                     .outputPath = U16Path(folder / ("out" + std::to_string(i++) + ".txt"))},
                                    messages))
                << Describe(messages);
        EXPECT_FALSE(m_engine->Transform({.stylesheet = {.path = Fixture("syntax_error.xsl")},
                                          .input = {.path = Fixture("books.xml")},
                                          .outputPath = U16Path(folder / "failed.txt")},
                                         messages));
        // The engine must not keep the group beyond this call.
        m_engine->SetOutputGroup(nullptr);
    };
    // Outputs written one by one, for comparison.
    run(m_dir / "one", nullptr);
    qv::AtomicFileGroup group;
    run(m_dir / "grouped", &group);
    // Two outputs are pending, because the failing run added nothing.
    EXPECT_EQ(group.Pending(), 2u);
    EXPECT_FALSE(fs::exists(m_dir / "grouped" / "out0.txt")) << "in place before the commit";
    // Commit's returned list must be empty.
    EXPECT_TRUE(group.Commit().empty());
    // The grouped outputs equal the one-by-one outputs byte for byte.
    for (const char* name : {"out0.txt", "out1.txt"})
        EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "grouped" / name),
                  qv::test::ReadFileBytes(m_dir / "one" / name))
            << name;
    EXPECT_EQ(qv::test::ReadFileBytes(m_dir / "grouped" / "failed.txt"), "kept\n");
    EXPECT_EQ(qv::test::FolderEntries(m_dir / "grouped"),
              (std::vector<std::string>{"failed.txt", "out0.txt", "out1.txt"}));
}
