/*
 * Exercises task elements. The factory maps a task's type attribute to a code and a registered
 * creator. Settings are read from a parameters element and written back as XML, compared byte for
 * byte with golden files, and XSLT and XS3P tasks are run. Runs go to a FakeXSLEngine: its
 * recorded calls show the paths each run passed on, and its queued replies make runs fail with
 * chosen messages, while FakeUiHooks records save dialogs and waits. Tests set m_ledger and
 * m_engine before Run, except the cases that check what happens without them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>

#include "engine/dom/DOMDocuments.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/tasks/LXS3PSchemaDocTask.h"
#include "engine/util/RunLedger.h"
#include "engine/xml/LDOMLSSerializerImpl.h"
#include "tests/support/FakeUiHooks.h"
#include "tests/support/FakeXSLEngine.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

using namespace xercesc;
using qv::test::FakeXSLEngine;
using qv::test::U16Path;

namespace {

// Parses text into a DOM and discards the validation results. Callers treat a null result as a
// failed parse.
LDOMDocumentPtr Parse(std::u16string_view text) {
    std::unique_ptr<LXercesValidateResults> results;
    return ParseTaggedDocument(text, results, nullptr, true, false, true);
}

// Writes the document as pretty-printed UTF-8 with "\n" line ends into a memory buffer and returns
// those bytes. A failed write is recorded, and whatever was buffered is still returned.
std::string Serialize(const DOMDocument* document) {
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    LDOMLSSerializerImpl serializer(true);
    serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTFormatPrettyPrint, true);
    serializer.SetParameterIfAccepted(XMLUni::fgDOMWRTXercesPrettyPrint, false);
    serializer.setNewLine(u"\n");
    MemBufFormatTarget target;
    DOMLSOutput* output = implementation->createLSOutput();
    output->setByteStream(&target);
    output->setEncoding(u"UTF-8");
    EXPECT_TRUE(serializer.write(document, output));
    output->release();
    return std::string(reinterpret_cast<const char*>(target.getRawBuffer()), target.getLen());
}

class TaskElements : public testing::Test {
protected:
    void SetUp() override { RegisterEngineTaskElements(); }
};

} // namespace

TEST_F(TaskElements, TypeNamesAreExactAndOnlyRegisteredCodesGiveTasks) {
    struct Case {
        const char16_t* xml;
        std::int32_t code;
        bool task; // a creator is registered here for 1 and 2 only
    };
    // Names match exactly, so a change of case or a leading space gives code 0. The names dsigsign
    // to json2xml have codes 3 to 6 but no creator. json2csv is not recognised as a name, yet
    // CreateTaskElement takes kTaskJSON2CSV as a code and gives no task for it.
    const Case cases[] = {
        {u"<task type='transformxsl'/>", 1, true},   {u"<task type='TransformXSL'/>", 0, false},
        {u"<task type='xs3p_schemadoc'/>", 2, true}, {u"<task type='dsigsign'/>", 3, false},
        {u"<task type='dsigverify'/>", 4, false},    {u"<task type='xml2json'/>", 5, false},
        {u"<task type='json2xml'/>", 6, false},      {u"<task type='json2csv'/>", 0, false},
        {u"<task type=' transformxsl'/>", 0, false}, {u"<task/>", 0, false},
    };
    for (const auto& c : cases) {
        auto doc = Parse(c.xml);
        ASSERT_TRUE(doc);
        EXPECT_EQ(TaskTypeFromName(doc->getDocumentElement()), c.code) << qv::U8(c.xml);
        auto task = CreateTaskElement(doc->getDocumentElement());
        EXPECT_EQ(task != nullptr, c.task) << qv::U8(c.xml);
        if (task) {
            // A created task reports the code its name mapped to.
            EXPECT_EQ(task->GetType(), c.code);
        }
    }
    // A null element gives code 0 and no task.
    EXPECT_EQ(TaskTypeFromName(nullptr), 0);
    EXPECT_EQ(CreateTaskElement(nullptr), nullptr);
    EXPECT_EQ(CreateTaskElement(kTaskJSON2CSV), nullptr);

    // A later registration serves its code; removing it gives no task again.
    RegisterTaskElementCreator(kTaskDSIGSign, []() -> std::unique_ptr<LTaskElement> {
        return std::make_unique<LXS3PSchemaDocTask>();
    });
    auto doc = Parse(u"<task type='dsigsign'/>");
    EXPECT_NE(CreateTaskElement(doc->getDocumentElement()), nullptr);
    RegisterTaskElementCreator(kTaskDSIGSign, nullptr);
    EXPECT_EQ(CreateTaskElement(doc->getDocumentElement()), nullptr);
}

TEST_F(TaskElements, BooleanParameters) {
    auto doc = Parse(u"<p a='TRUE' b='1' c='yes' d='' e='True' f='0' g='true '/>");
    const DOMElement* p = doc->getDocumentElement();
    struct Case {
        const char16_t* name;
        bool before;
        bool after;
    };
    // Present text TRUE, True or 1 sets true. Any other present text, including yes or a trailing
    // space, sets false. An empty or missing attribute leaves the value as it was, shown by both
    // starting values for d.
    const Case cases[] = {{u"a", false, true}, {u"b", false, true},  {u"c", true, false},
                          {u"d", true, true},  {u"d", false, false}, {u"e", false, true},
                          {u"f", true, false}, {u"g", true, false},  {u"missing", true, true}};
    for (const auto& c : cases) {
        bool value = c.before;
        ParseBoolAttribute(p, c.name, value);
        EXPECT_EQ(value, c.after) << qv::U8(c.name);
    }
    bool value = true;
    ParseBoolAttribute(nullptr, u"a", value);
    EXPECT_TRUE(value);
}

TEST_F(TaskElements, ReadFindsTheFirstParametersAtAnyDepth) {
    // The parameters inside <x> come first in document order, so second.xml is never read.
    auto doc = Parse(u"<task type='transformxsl'><x><parameters input='first.xml' output_take_inputname='1'/>"
                     u"</x><parameters input='second.xml'/></task>");
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_createFolders = true; // an absent boolean keeps its value
    task.m_output = u"old";      // an absent text reads as empty
    ASSERT_TRUE(task.Read(doc->getDocumentElement()));
    EXPECT_EQ(task.m_input, u"first.xml");
    EXPECT_TRUE(task.m_takeInputName);
    EXPECT_TRUE(task.m_createFolders);
    EXPECT_EQ(task.m_output, u"");

    // With no parameters element, Read returns false and leaves the fields alone, as it does for a
    // null element.
    auto bare = Parse(u"<task type='transformxsl'/>");
    task.m_input = u"kept";
    EXPECT_FALSE(task.Read(bare->getDocumentElement()));
    EXPECT_FALSE(task.Read(nullptr));
    EXPECT_EQ(task.m_input, u"kept");
    LXS3PSchemaDocTask doc2;
    EXPECT_FALSE(doc2.Read(bare->getDocumentElement()));
}

// Task XML read, written back into a fresh document and serialized gives the same bytes
// (QV_UPDATE_GOLDEN=1 rewrites the golden files).
TEST_F(TaskElements, GoldenTaskXMLRoundTrips) {
    // With QV_UPDATE_GOLDEN set, the golden file is overwritten before the comparison, which then
    // passes by construction.
    for (const char* name : {"transformxsl.xml", "xs3p_schemadoc.xml"}) {
        const auto golden = qv::test::DataPath(std::string("tasks/") + name);
        auto doc = Parse(qv::U16(qv::test::ReadFileBytes(golden)));
        ASSERT_TRUE(doc) << name;
        auto task = CreateTaskElement(doc->getDocumentElement());
        ASSERT_TRUE(task) << name;
        ASSERT_TRUE(task->Read(doc->getDocumentElement()));

        // The fresh document holds only the task's element, so the bytes depend on
        // CreateXMLElement alone.
        DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
        LDOMDocumentPtr out(implementation->createDocument());
        DOMElement* element = task->CreateXMLElement(out.get());
        ASSERT_NE(element, nullptr);
        out->appendChild(element);
        const std::string written = Serialize(out.get());
        if (std::getenv("QV_UPDATE_GOLDEN"))
            qv::test::WriteFileBytes(golden, written);
        EXPECT_EQ(written, qv::test::ReadFileBytes(golden)) << name;
    }
    LXS3PSchemaDocTask task;
    EXPECT_EQ(task.CreateXMLElement(nullptr), nullptr);
}

TEST_F(TaskElements, SchemaDocumentationRun) {
    auto doc = Parse(u"<task type='xs3p_schemadoc'><parameters schema='a.xsd' output='a.html'/></task>");
    auto built = CreateTaskElement(doc->getDocumentElement());
    ASSERT_TRUE(built && built->Read(doc->getDocumentElement()));
    auto& task = static_cast<LXS3PSchemaDocTask&>(*built);
    FakeXSLEngine engine;
    engine.writeOutput = false;
    task.m_engine = &engine;
    LRunLedger run;
    task.m_ledger = &run;
    // With the stylesheet path unset, the run fails before the engine is called.
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"The path to the XS3P stylesheet is not set.");
    EXPECT_TRUE(engine.calls.empty());

    task.m_stylesheet = u"/p/xs3p.xsl";
    task.m_engine = nullptr;
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"No XSL engine is available.");

    task.m_engine = &engine;
    task.SetBaseFolder(u"/ignored/"); // paths go to the engine unchanged
    EXPECT_TRUE(task.Run());
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].stylesheet, u"/p/xs3p.xsl");
    EXPECT_EQ(engine.calls[0].input, u"a.xsd");
    EXPECT_EQ(engine.calls[0].output, u"a.html");

    LXSLMessage info{LXSLMessage::kMessage, u"just saying", 0, 0, true};
    LXSLMessage error{LXSLMessage::kError, u"bad schema", 3, 4, false};
    // Each queued reply fails one run. The first carries an info and an error message, and the
    // task keeps the error's text. The second has only an info message, so m_message keeps the
    // text from before.
    engine.replies = {{false, u"", {info, error}}, {false, u"", {info}}};
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"bad schema");
    EXPECT_FALSE(task.Run()); // no warning or error: the message stays
    EXPECT_EQ(task.m_message, u"bad schema");
}

namespace {

// One derived-output case: the task fields to set and the output path the run must produce.
struct OutputCase {
    const char* label;
    std::u16string input;
    std::u16string outputFolder;
    std::u16string outputName;
    std::int32_t counter;
    bool takeInputName;
    std::u16string extension;
    bool createFolders;
    std::u16string expected; // relative to the temp folder when it starts without '/'
};

} // namespace

TEST_F(TaskElements, DerivedOutputs) {
    qv::test::TempDir dir;
    const std::u16string root = U16Path(dir.path()) + u"/";
    // Traced: the name out.xml with counter 12 becomes out0012.xml, the counter as four digits
    // before the extension; no name and counter 0 give 0000. A set output folder replaces the
    // input's folder. Taking the input name swaps in the given extension, with or without its dot,
    // or keeps .xml when none is given. Create folders adds a folder named after the input minus
    // its last extension, so a.b.xml goes to a.b/. An input with no file name falls back to the
    // numbered name and ignores the extension.
    const OutputCase cases[] = {
        {"numbered in the input's folder", root + u"data/a.xml", u"", u"out.xml", 12, false, u"", false,
         u"data/out0012.xml"},
        {"no name, counter 0", root + u"data/a.xml", u"", u"", 0, false, u"", false, u"data/0000."},
        {"output folder", root + u"data/a.xml", root + u"out", u"out.xml", 1, false, u"", false,
         u"out/out0001.xml"},
        {"input name with html", root + u"data/a.xml", u"", u"", 0, true, u"html", false, u"data/a.html"},
        {"input name with .htm", root + u"data/a.xml", u"", u"", 0, true, u".htm", false, u"data/a.htm"},
        {"input name without extension", root + u"data/a.xml", root + u"out", u"", 0, true, u"", false,
         u"out/a.xml"},
        {"two separators and create folders", root + u"data/a.b.xml", root + u"out/\\", u"", 0, true, u"html",
         true, u"out/a.b/a.b.html"},
        {"create folders with a numbered name", root + u"data/a.xml", root + u"out", u"r.txt", 7, false, u"",
         true, u"out/a/r0007.txt"},
        {"no input file name: numbered", root + u"data/", u"", u"n.xml", 3, true, u"html", false,
         u"data/n0003.xml"},
    };
    for (const auto& c : cases) {
        FakeXSLEngine engine;
        LRunLedger run;
        LTaskElementXSLTransformation task;
        task.m_ledger = &run;
        task.m_engine = &engine;
        task.m_stylesheet = u"/s.xsl";
        task.m_input = c.input;
        task.m_outputFolder = c.outputFolder;
        task.m_outputName = c.outputName;
        task.m_counter = c.counter;
        task.m_takeInputName = c.takeInputName;
        task.m_outputExtension = c.extension;
        task.m_createFolders = c.createFolders;
        std::filesystem::create_directories(dir / "data");
        EXPECT_TRUE(task.Run()) << c.label << ": " << qv::U8(task.m_message);
        EXPECT_EQ(task.m_output, root + c.expected) << c.label;
        // Run does not advance the counter.
        EXPECT_EQ(task.m_counter, c.counter);
        ASSERT_EQ(engine.calls.size(), 1u) << c.label;
        EXPECT_EQ(engine.calls[0].output, root + c.expected) << c.label;
        // A created folder received the output.
        if (c.createFolders) {
            // The fake engine's output exists inside the folder the task made.
            EXPECT_TRUE(std::filesystem::exists(qv::U8(root + c.expected))) << c.label;
        }
    }
}

TEST_F(TaskElements, RelativePathsAndTheBaseFolder) {
    qv::test::TempDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    // The working directory moves to the temp folder so relative paths land there; it is set back
    // at the end.
    std::filesystem::current_path(dir.path());
    FakeXSLEngine engine;
    engine.writeOutput = false;
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_engine = &engine;
    task.m_input = u"data\\in.xml";
    task.m_stylesheet = u"s.xsl";
    task.m_output = u"/abs/out.xml";
    // The base folder is put before the relative input and stylesheet, and the backslash becomes a
    // slash. The absolute output goes through as given, and m_input keeps its own text.
    task.SetBaseFolder(u"/proj/");
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(engine.calls.back().input, u"/proj/data/in.xml");
    EXPECT_EQ(engine.calls.back().stylesheet, u"/proj/s.xsl");
    EXPECT_EQ(engine.calls.back().output, u"/abs/out.xml");
    EXPECT_EQ(task.m_input, u"data\\in.xml");

    // No base folder and an input without a folder: the derived output stays relative, never
    // in the root folder.
    task.SetBaseFolder(nullptr);
    task.m_input = u"in.xml";
    task.m_output.clear();
    task.m_outputName = u"o.xml";
    task.m_counter = 1;
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(engine.calls.back().output, u"o0001.xml");
    task.m_output.clear();
    task.m_createFolders = true;
    EXPECT_TRUE(task.Run());
    // Create folders puts the output in a folder named after the input's stem, made in the working
    // directory.
    EXPECT_EQ(engine.calls.back().output, u"in/o0001.xml");
    EXPECT_TRUE(std::filesystem::is_directory(dir / "in"));
    // A failed run takes away the folder it made, when it stayed empty.
    task.m_output.clear();
    task.m_input = u"other.xml";
    engine.replies = {{false, u"", {}}};
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(engine.calls.back().output, u"other/o0001.xml");
    EXPECT_FALSE(std::filesystem::exists(dir / "other"));
    task.m_output.clear();
    task.m_input = u"in.xml";
    EXPECT_FALSE(task.Run());
    EXPECT_TRUE(std::filesystem::is_directory(dir / "in")) << "it was there before";
    std::filesystem::current_path(cwd);
}

TEST_F(TaskElements, FailuresBeforeTheEngine) {
    qv::test::TempDir dir;
    const std::u16string root = U16Path(dir.path()) + u"/";
    std::filesystem::create_directories(dir / "data");
    qv::test::WriteFileBytes(dir / "data/a.xml", "<a/>");
    // Both links name the input file under another path, as do the dot and dot-dot outputs below.
    // Each must be refused as the input itself.
    std::filesystem::create_symlink(dir / "data/a.xml", dir / "link.xml");
    std::filesystem::create_hard_link(dir / "data/a.xml", dir / "hard.xml");
    // A plain file at blocker keeps the run from making blocker/a.
    qv::test::WriteFileBytes(dir / "blocker", "a file where a folder should be");

    struct Case {
        const char* label;
        std::u16string input;
        std::u16string output;
        std::u16string outputFolder;
        bool takeInputName;
        bool createFolders;
        std::u16string message;
    };
    // The message the task gives when the output names its own input.
    auto same = [](const std::u16string& output) {
        return u"Unable to write output file to " + output + u"\nReason: it is the transformation's input";
    };
    const Case cases[] = {
        {"derived equals input", root + u"data/a.xml", u"", u"", true, false, same(root + u"data/a.xml")},
        {"symlink to the input", root + u"data/a.xml", root + u"link.xml", u"", false, false,
         same(root + u"link.xml")},
        {"hard link", root + u"data/a.xml", root + u"hard.xml", u"", false, false, same(root + u"hard.xml")},
        {"dot segment", root + u"data/a.xml", root + u"data/./a.xml", u"", false, false,
         same(root + u"data/./a.xml")},
        {"dot-dot segment", root + u"data/a.xml", root + u"data/../data/a.xml", u"", false, false,
         same(root + u"data/../data/a.xml")},
        {"folder cannot be made", root + u"data/a.xml", u"", root + u"blocker", true, true,
         u"Error on creating output folder " + root + u"blocker/a"},
    };
    for (const auto& c : cases) {
        qv::test::FakeUiHooks hooks;
        FakeXSLEngine engine;
        LRunLedger run;
        LTaskElementXSLTransformation task;
        task.m_ledger = &run;
        task.m_engine = &engine;
        task.m_stylesheet = u"/s.xsl";
        task.m_input = c.input;
        task.m_output = c.output;
        task.m_outputFolder = c.outputFolder;
        task.m_takeInputName = c.takeInputName;
        // Only the folder case takes an extension, so its derived output would be a.html inside
        // blocker/a.
        task.m_outputExtension = c.createFolders ? u"html" : u"";
        task.m_createFolders = c.createFolders;
        EXPECT_FALSE(task.Run()) << c.label;
        EXPECT_EQ(task.m_message, c.message) << c.label;
        EXPECT_TRUE(engine.calls.empty()) << c.label;
        // Any wait the run began has ended again.
        EXPECT_EQ(hooks.waitDepth, 0);
    }
    // No case changed the input file.
    EXPECT_EQ(qv::test::ReadFileBytes(dir / "data/a.xml"), "<a/>");

    // A stylesheet that is a FIFO (a batch's post-run task may name one) would block the
    // compilation waiting for a writer: refused before the engine.
    ASSERT_EQ(mkfifo((dir / "s.xsl").c_str(), 0600), 0);
    {
        qv::test::FakeUiHooks hooks;
        FakeXSLEngine engine;
        LRunLedger run;
        LTaskElementXSLTransformation task;
        task.m_ledger = &run;
        task.m_engine = &engine;
        task.m_stylesheet = root + u"s.xsl";
        task.m_input = root + u"data/a.xml";
        task.m_output = root + u"out.xml";
        EXPECT_FALSE(task.Run());
        EXPECT_EQ(task.m_message, root + u"s.xsl: not a regular file: a FIFO");
        EXPECT_TRUE(engine.calls.empty());
    }

    // A caller that gives no ledger of the run's files: nothing is written.
    {
        FakeXSLEngine engine;
        LTaskElementXSLTransformation task;
        task.m_engine = &engine;
        task.m_stylesheet = u"/s.xsl";
        task.m_input = root + u"data/a.xml";
        task.m_output = root + u"out.xml";
        EXPECT_FALSE(task.Run());
        EXPECT_EQ(task.m_message, kNoRunLedgerText);
        EXPECT_TRUE(engine.calls.empty());
    }

    // No engine: nothing else happens, not even the dialog.
    qv::test::FakeUiHooks hooks;
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_interactive = task.m_askForOutput = true;
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"No XSL engine is available.");
    EXPECT_TRUE(hooks.dialogs.empty());
    EXPECT_EQ(hooks.waitCount, 0);
}

TEST_F(TaskElements, InteractiveOutputAndEngineFailures) {
    qv::test::TempDir dir;
    qv::test::FakeUiHooks hooks;
    FakeXSLEngine engine;
    engine.writeOutput = false;
    LRunLedger run;
    LTaskElementXSLTransformation task;
    task.m_ledger = &run;
    task.m_engine = &engine;
    task.m_stylesheet = u"/s.xsl";
    task.m_input = U16Path(dir / "a.xml");
    task.m_outputName = u"never.xml";
    task.m_interactive = task.m_askForOutput = true;

    // The fake dialog returns no path, which counts as cancelled, so the run fails before the
    // engine.
    EXPECT_FALSE(task.Run()); // cancelled
    EXPECT_EQ(task.m_message, u"No output file specified.");
    ASSERT_EQ(hooks.dialogs.size(), 1u);
    EXPECT_TRUE(hooks.dialogs[0].save);
    EXPECT_EQ(hooks.dialogs[0].request.title, u"Save output file");
    EXPECT_EQ(hooks.dialogs[0].request.filterNames, std::vector<std::u16string>{u"All files (*.*)"});
    EXPECT_EQ(hooks.dialogs[0].request.filterPatterns, std::vector<std::u16string>{u"*.*"});
    EXPECT_EQ(hooks.dialogs[0].request.defaultExtension, u"");
    EXPECT_TRUE(hooks.dialogs[0].request.pathMustExist);
    // The proposed path is empty even though m_outputName is set.
    EXPECT_EQ(hooks.dialogs[0].proposedPath, u"");
    EXPECT_TRUE(engine.calls.empty());

    // Once a path is chosen, it becomes m_output and goes to the engine. The run waits once, and
    // the wait depth returns to 0.
    hooks.chosenPath = U16Path(dir / "chosen.html");
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.m_output, U16Path(dir / "chosen.html"));
    EXPECT_EQ(engine.calls.back().output, task.m_output);
    EXPECT_EQ(hooks.waitCount, 1);
    EXPECT_EQ(hooks.waitDepth, 0);

    LXSLMessage info{LXSLMessage::kMessage, u"note", 0, 0, true};
    LXSLMessage warning{LXSLMessage::kWarning, u"first warning", 1, 2, false};
    LXSLMessage error{LXSLMessage::kError, u"then an error", 1, 2, true};
    // From info, warning and error, the first warning becomes the message, not the info before it
    // or the error after it. A later failure with no messages keeps that text.
    engine.replies = {{false, u"", {info, warning, error}}, {false, u"", {}}};
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"first warning");
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.m_message, u"first warning");
}
