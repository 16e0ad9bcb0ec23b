// Every writer of a run, as a program, against every kind of file of the run's ledger: an input
// of the selection (also under another name), a file the run reads later (a module, an included
// schema), the task file, a FIFO, and every file a parser of the run opens (a DTD, an external
// entity, a document or text a stylesheet loads, a schema included or imported on the way), by
// its name, by a link and through a link to its folder. Each is refused with "Unable to write
// output file to PATH" and the reason, whatever overwrite says, and the file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/FileUrl.h"
#include "platform/Utf.h"
#include "tests/support/Programs.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A stylesheet that writes <o/>, and from an input <r/> also a secondary output to href.
std::string SideStylesheet(const std::string& href) {
    // The include makes part.xsl a module of every stylesheet built here. The result-document runs
    // only when the input's root is r, so in.xml (<r/>) produces the secondary output and in2.xml
    // (<r2/>) does not.
    return "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:include href='part.xsl'/><xsl:template match='/'><o/><xsl:if test='/r'>"
           "<xsl:result-document href='" +
           href + "'><x/></xsl:result-document></xsl:if></xsl:template></xsl:stylesheet>";
}

// The settings store below a case's folder (XDG_CONFIG_HOME=config).
const std::string kSettings = "config/Ostrelin/HKEY_CURRENT_USER.reg";
// Written into each case's folder; its exact bytes are compared after every run, so any write to
// the settings file fails the case.
const std::string kSettingsHive = "# Quorvin settings store (registry hive), format 1\n[Software]\n"
                                  "[Software\\Ostrelin]\n\"MaxCountParserResults\"=dword:000001f4\n";
// Expected reason for the hive, for a link to it and for its .lock file alike.
const std::string kSettingsReason = "it is a file of the program's settings";

// Each case runs in a fresh folder holding the same files, a FIFO and an empty outd folder. The
// case gets its own XDG config and data homes, so the settings file the program opens is the
// case's own hive.
TEST(RunLedgerDrivers, EveryWriterRefusesEveryKindOfFileTheRunReads) {
    // Ends in a slash so a program name can be appended directly.
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    struct Case {
        std::string name;
        // Makes the files (dir: the case's folder) and gives the command.
        std::function<std::vector<std::string>(const fs::path& dir)> prepare;
        std::string refused; // below dir
        // Text that must appear somewhere in the combined output of the refused run.
        std::string reason;
    };
    const std::string inputOfTheRun = "it is an input of the run";
    // Each case points one writer at one file of the run's ledger; prepare writes whatever extra
    // files the case needs and returns the full argv.
    const std::vector<Case> cases = {
        {"qv-xslt: a secondary output over the next input",
         [&](const fs::path& dir) {
             // The href is an absolute file URL to in2.xml, the second input in the list, and the
             // secondary output is made while in.xml, the first, is transformed.
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "in2.xml").string()));
             return std::vector<std::string>{bin + "qv-xslt",           "-o",
                                             (dir / "outd").string(),   (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(), (dir / "in2.xml").string()};
         },
         "in2.xml", inputOfTheRun},
        {"qv-xslt: a secondary output over a link to the next input",
         [&](const fs::path& dir) {
             // The href goes through link.xml, a symlink to in2.xml, so the refusal is expected to
             // name the link path as given.
             fs::create_symlink(dir / "in2.xml", dir / "link.xml");
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "link.xml").string()));
             return std::vector<std::string>{bin + "qv-xslt",           "-o",
                                             (dir / "outd").string(),   (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(), (dir / "in2.xml").string()};
         },
         "link.xml", inputOfTheRun},
        {"qv-explorer-transform: a secondary output over the next input",
         [&](const fs::path& dir) {
             // Same stylesheet and inputs as the qv-xslt case, through the explorer's transform
             // program.
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("file://" + (dir / "in2.xml").string()));
             return std::vector<std::string>{bin + "qv-explorer-transform", "-o",
                                             (dir / "outd").string(),       (dir / "s.xsl").string(),
                                             (dir / "in.xml").string(),     (dir / "in2.xml").string()};
         },
         "in2.xml", inputOfTheRun},
        {"qv-explorer-transform: a main output named after one input over another",
         [&](const fs::path& dir) {
             // a.txt's output is a.xml, a selected file.
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             // a.txt holds XML so it can be transformed; -o is dir itself, the folder that also
             // holds the selected a.xml.
             qv::test::WriteFileBytes(dir / "a.txt", "<t/>");
             return std::vector<std::string>{bin + "qv-explorer-transform",
                                             "-o",
                                             dir.string(),
                                             (dir / "s.xsl").string(),
                                             (dir / "a.txt").string(),
                                             (dir / "a.xml").string()};
         },
         "a.xml", inputOfTheRun},
        {"qv-task transformxsl: a module read while compiling",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             // The task's output is part.xsl, the module s.xsl includes, so it is read while the
             // stylesheet is compiled; --base resolves the task's relative names against dir.
             qv::test::WriteFileBytes(
                 dir / "task.xml", "<task type='transformxsl'><parameters input='in2.xml' stylesheet='s.xsl' "
                                   "output='part.xsl'/></task>");
             return std::vector<std::string>{bin + "qv-task", "--base", dir.string(),
                                             (dir / "task.xml").string()};
         },
         "part.xsl", "it is a module of the transformation's stylesheet"},
        {"qv-task transformxsl: the task file",
         [&](const fs::path& dir) {
             qv::test::WriteFileBytes(dir / "s.xsl", SideStylesheet("side.xml"));
             // Here the output names the task file itself.
             qv::test::WriteFileBytes(
                 dir / "task.xml", "<task type='transformxsl'><parameters input='in2.xml' stylesheet='s.xsl' "
                                   "output='task.xml'/></task>");
             return std::vector<std::string>{bin + "qv-task", "--base", dir.string(),
                                             (dir / "task.xml").string()};
         },
         "task.xml", "it is the task file"},
        {"qv-task xs3p_schemadoc: a schema the documented one includes",
         [&](const fs::path& dir) {
             // The paths in the task file are absolute, so no --base is passed; main.xsd includes
             // part.xsd, which is the output.
             qv::test::WriteFileBytes(dir / "task.xml", "<task type='xs3p_schemadoc'><parameters output='" +
                                                            (dir / "part.xsd").string() + "' schema='" +
                                                            (dir / "main.xsd").string() + "'/></task>");
             return std::vector<std::string>{bin + "qv-task", (dir / "task.xml").string()};
         },
         "part.xsd", "it is a file the run reads"},
        {"qv-explorer-convert json2xml: a.json's output over the selected a.xml",
         [&](const fs::path& dir) {
             // The case expects a.json's output to be a.xml beside it, which is also the second
             // selected file.
             return std::vector<std::string>{bin + "qv-explorer-convert", "json2xml",
                                             (dir / "a.json").string(), (dir / "a.xml").string()};
         },
         "a.xml", inputOfTheRun},
        {"qv-convert-task xml2json --overwrite: a FIFO",
         [&](const fs::path& dir) {
             // --overwrite is on, so the refusal has to come from the FIFO not being a regular
             // file rather than from an existing-file check.
             return std::vector<std::string>{bin + "qv-convert-task", "xml2json", "--overwrite",
                                             (dir / "in.xml").string(), (dir / "fifo").string()};
         },
         "fifo", "not a regular file: a FIFO"},
        {"qv-convert-task json2xml --overwrite: a FIFO",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-convert-task", "json2xml", "--overwrite",
                                             (dir / "a.json").string(), (dir / "fifo").string()};
         },
         "fifo", "not a regular file: a FIFO"},
        // The settings store is in every run's ledger: its hive, by name and by a link, and its
        // lock file, whichever writer is pointed at them.
        {"qv-xslt: the settings file",
         [&](const fs::path& dir) {
             // The hive itself is named as -o for a plain transform of in.xml by part.xsl.
             return std::vector<std::string>{bin + "qv-xslt", "-o", (dir / kSettings).string(),
                                             (dir / "part.xsl").string(), (dir / "in.xml").string()};
         },
         kSettings, kSettingsReason},
        {"qv-xslt: a link to the settings file",
         [&](const fs::path& dir) {
             // The link sits in the case folder and points at the hive, so the refusal must see
             // through it.
             fs::create_symlink(dir / kSettings, dir / "settings.link");
             return std::vector<std::string>{bin + "qv-xslt", "-o", (dir / "settings.link").string(),
                                             (dir / "part.xsl").string(), (dir / "in.xml").string()};
         },
         "settings.link", kSettingsReason},
        {"qv-xslt: the settings file's lock file",
         [&](const fs::path& dir) {
             // The lock file path is the hive path plus .lock; no such file is written into the
             // folder, yet it is still expected to be refused.
             return std::vector<std::string>{bin + "qv-xslt", "-o", (dir / kSettings).string() + ".lock",
                                             (dir / "part.xsl").string(), (dir / "in.xml").string()};
         },
         kSettings + ".lock", kSettingsReason},
        {"qv-convert-task xml2json --overwrite: the settings file",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-convert-task", "xml2json", "--overwrite",
                                             (dir / "in.xml").string(), (dir / kSettings).string()};
         },
         kSettings, kSettingsReason},
        {"qv-convert-task json2xml --overwrite: the settings file",
         [&](const fs::path& dir) {
             return std::vector<std::string>{bin + "qv-convert-task", "json2xml", "--overwrite",
                                             (dir / "a.json").string(), (dir / kSettings).string()};
         },
         kSettings, kSettingsReason},
        {"qv-sign-choices: the settings file",
         [&](const fs::path& dir) {
             // The key file is made readable and writable by its owner only, and the signed output
             // of in.xml is aimed at the hive.
             qv::test::WriteFileBytes(dir / "key.txt", "secret");
             fs::permissions(dir / "key.txt", fs::perms::owner_read | fs::perms::owner_write);
             return std::vector<std::string>{bin + "qv-sign-choices",
                                             "--key",
                                             "hmac",
                                             "--hmac-file",
                                             (dir / "key.txt").string(),
                                             (dir / "in.xml").string(),
                                             (dir / kSettings).string()};
         },
         kSettings, kSettingsReason},
        {"qv-explorer-transform: an output named after its input in the settings folder",
         [&](const fs::path& dir) {
             // With --ext reg and the settings folder as -o, the output named after this input's
             // stem with the reg extension is the hive's own path, so the hive is reached by the
             // naming rule rather than by a path given outright.
             qv::test::WriteFileBytes(dir / "HKEY_CURRENT_USER.xml", "<r/>");
             return std::vector<std::string>{bin + "qv-explorer-transform",
                                             "--ext",
                                             "reg",
                                             "-o",
                                             (dir / kSettings).parent_path().string(),
                                             (dir / "part.xsl").string(),
                                             (dir / "HKEY_CURRENT_USER.xml").string()};
         },
         kSettings, kSettingsReason},
    };
    // Written into every case's folder and compared byte for byte after each run, whichever file
    // the case aims at.
    const std::vector<std::pair<std::string, std::string>> files = {
        {kSettings, kSettingsHive},
        {"in.xml", "<r/>"},
        {"in2.xml", "<r2/>"},
        {"a.xml", "<a/>"},
        {"a.json", R"({"a": 1})"},
        {"part.xsl", "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>"},
        {"main.xsd",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include schemaLocation='part.xsd'/>"
         "<xs:element name='r' type='t'/></xs:schema>"},
        {"part.xsd",
         "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:complexType name='t'/></xs:schema>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qv::test::TempDir dir;
        for (const auto& [name, bytes] : files)
            qv::test::WriteFileBytes(dir / name, bytes);
        // A named pipe with owner-only mode; ASSERT ends the case if it cannot be made, because
        // the FIFO cases would then test nothing.
        ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
        // outd takes the main outputs of the transform cases, which are not under test.
        fs::create_directory(dir / "outd");
        // prepare runs after the shared files exist, so its links and extra files point at real
        // files.
        const std::vector<std::string> argv = c.prepare(dir.path());
        qv::test::ProgramOptions options;
        // The case folder is the working folder, so relative names such as side.xml resolve inside
        // it.
        options.cwd = dir.path();
        // The case's own settings store.
        options.env = {"XDG_CONFIG_HOME=" + (dir / "config").string(),
                       "XDG_DATA_HOME=" + (dir / "data").string()};
        const qv::test::ProgramRun run = qv::test::RunProgram(argv, options);
        // A refusal must end the run with a nonzero code.
        EXPECT_NE(run.exitCode, 0) << run.out << run.err;
        // The message may go to either stream, so both are searched together.
        const std::string said = run.out + run.err;
        // The refused path is expected in full, joined to the case folder exactly as the test
        // builds it.
        EXPECT_NE(said.find("Unable to write output file to " + (dir / c.refused).string()),
                  std::string::npos)
            << said;
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        // Every shared file, the hive and the inputs included, must keep its bytes whichever case
        // ran.
        for (const auto& [name, bytes] : files)
            EXPECT_EQ(qv::test::ReadFileBytes(dir / name), bytes) << name;
        // The FIFO must still be a FIFO, so nothing replaced it with a regular file.
        EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    }
}

// The files a run's parsers open, as the writers meet them.
const std::vector<std::pair<std::string, std::string>> kParsedFiles = {
    {"d.dtd", "<!ELEMENT r ANY>\n<!ENTITY e SYSTEM \"e.ent\">\n"},
    {"e.ent", "entity text"},
    {"in.xml", "<!DOCTYPE r SYSTEM \"d.dtd\"><r>&e;</r>"},
    {"typed.xml", "<!DOCTYPE r SYSTEM \"d.dtd\"><r>x</r>"},
    {"part.xsl", "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'/>"},
    {"doc.xml", "<doc/>"},
    {"t.txt", "text read"},
    {"sd.dtd", "<!ENTITY mark 'copied'>"},
    {"copy.xsl",
     "<!DOCTYPE xsl:stylesheet SYSTEM 'sd.dtd'>"
     "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
     "<xsl:include href='part.xsl'/><xsl:template match='/'><o>&mark;<xsl:copy-of select='.'/>"
     "<xsl:copy-of select=\"document('doc.xml')\"/><xsl:value-of select=\"unparsed-text('t.txt')\"/></o>"
     "</xsl:template></xsl:stylesheet>"},
    {"main.xsd",
     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include schemaLocation='part.xsd'/>"
     "<xs:element name='r' type='t'/></xs:schema>"},
    {"part.xsd",
     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:o='urn:o'>"
     "<xs:import namespace='urn:o' schemaLocation='other.xsd'/><xs:complexType name='t'><xs:sequence>"
     "<xs:element ref='o:x' minOccurs='0'/></xs:sequence></xs:complexType></xs:schema>"},
    {"other.xsd", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:o'>"
                  "<xs:element name='x'/></xs:schema>"},
    {"xin/main.xml",
     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:include schemaLocation='part.xml'/>"
     "<xs:element name='r' type='t'/></xs:schema>"},
    {"xin/part.xml",
     "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:o='urn:o'>"
     "<xs:import namespace='urn:o' schemaLocation='other.xml'/><xs:complexType name='t'><xs:sequence>"
     "<xs:element ref='o:x' minOccurs='0'/></xs:sequence></xs:complexType></xs:schema>"},
    {"xin/other.xml", "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='urn:o'>"
                      "<xs:element name='x'/></xs:schema>"},
    {"plain/r.xml", "<r/>"},
    // A DTD and an entity a batch's json2xml unit can name (its outputs end in .xml).
    {"xd/dtd.xml", "<!ELEMENT r ANY>\n<!ENTITY e SYSTEM \"ent.xml\">\n"},
    {"xd/ent.xml", "entity text"},
    {"key.txt", "secret"},
    {"sign.xml", "<task type='dsigsign'><parameters certificate_name='' output_postfix='_signed'/></task>"},
};

// For each case and each of three ways to name the refused file, a fresh folder gets every parsed
// file and the program writes over one file its parsers open on the way. The message, the reason
// and the unchanged bytes of every file are checked afterwards.
TEST(RunLedgerDrivers, EveryWriterRefusesEveryFileItsParsersOpen) {
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    // Reason for files read during the run, apart from stylesheet modules and the key file.
    const std::string read = "it is a file the run reads";
    // The command that writes name in folder (a file of the run, or a link to one).
    using Command = std::function<std::vector<std::string>(const fs::path& dir, const fs::path& folder,
                                                           const std::string& name)>;
    // File name without folder and extension: for e.ent this gives e.
    const auto stem = [](const std::string& name) { return fs::path(name).stem().string(); };
    // copy.xsl reads sd.dtd through its DOCTYPE, includes part.xsl, copies the input (which pulls
    // in d.dtd and e.ent), loads doc.xml and reads t.txt, so each of these is open while the
    // output is written.
    const Command xslt = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        return std::vector<std::string>{bin + "qv-xslt", "-o", (folder / name).string(),
                                        (dir / "copy.xsl").string(), (dir / "in.xml").string()};
    };
    // The output is a secondary one; the stylesheet loads a document before it and a text after
    // it began (the processor itself reads no document it wrote).
    const Command side = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        // The secondary href is a file URL built from folder and name, converted with U16 before
        // FileUrlFromPath and with U8 after it, so links and the folder link reach the stylesheet
        // unchanged.
        qv::test::WriteFileBytes(
            dir / "side.xsl",
            "<xsl:stylesheet version='2.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
            "<xsl:template match='/'><xsl:variable name='doc' select=\"document('doc.xml')\"/>"
            "<xsl:result-document href='" +
                qv::U8(qv::FileUrlFromPath(qv::U16((folder / name).string()))) +
                "'><x><xsl:copy-of select='$doc'/></x></xsl:result-document><o>"
                "<xsl:value-of select=\"unparsed-text('t.txt')\"/></o></xsl:template></xsl:stylesheet>");
        // main-out.xml is the main output and not under test; only the secondary href points at
        // the refused file.
        return std::vector<std::string>{bin + "qv-xslt", "-o", (dir / "main-out.xml").string(),
                                        (dir / "side.xsl").string(), (dir / "in.xml").string()};
    };
    // The task file is rewritten per case so its output attribute carries the path under test,
    // while input and stylesheet stay relative to --base.
    const Command transformTask = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        qv::test::WriteFileBytes(dir / "task.xml", "<task type='transformxsl'><parameters input='in.xml' "
                                                   "stylesheet='copy.xsl' output='" +
                                                       (folder / name).string() + "'/></task>");
        return std::vector<std::string>{bin + "qv-task", "--base", dir.string(), (dir / "task.xml").string()};
    };
    // "Transform XSL..." names the output after the input, with the extension asked for.
    const Command explorerTransform = [&](const fs::path& dir, const fs::path& folder,
                                          const std::string& name) {
        // The input is named after the refused stem with .xml (d.dtd needs d.xml) and copied from
        // in.xml if absent, so its output, stem plus the asked extension, lands on the refused
        // file.
        const fs::path input = dir / (stem(name) + ".xml");
        if (!fs::exists(input))
            fs::copy_file(dir / "in.xml", input);
        return std::vector<std::string>{bin + "qv-explorer-transform",
                                        "--ext",
                                        fs::path(name).extension().string().substr(1),
                                        "-o",
                                        folder.string(),
                                        (dir / "copy.xsl").string(),
                                        input.string()};
    };
    // The signed output of in.xml, made with the hmac key file, is aimed at the refused path;
    // in.xml reads d.dtd and e.ent as it is parsed.
    const Command signChoices = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        return std::vector<std::string>{bin + "qv-sign-choices",
                                        "--key",
                                        "hmac",
                                        "--hmac-file",
                                        (dir / "key.txt").string(),
                                        (dir / "in.xml").string(),
                                        (folder / name).string()};
    };
    // Method and key come from options; key.txt is itself one of the refused files, with its own
    // reason.
    const Command signTask = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        return std::vector<std::string>{bin + "qv-task",
                                        "--hmac-pass-file",
                                        (dir / "key.txt").string(),
                                        "--method",
                                        "http://www.w3.org/2000/09/xmldsig#hmac-sha1",
                                        "-o",
                                        (folder / name).string(),
                                        (dir / "sign.xml").string(),
                                        (dir / "in.xml").string()};
    };
    // main.xsd includes part.xsd, which imports other.xsd, so both are read while the
    // documentation is made.
    const Command schemaDoc = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        qv::test::WriteFileBytes(dir / "task.xml", "<task type='xs3p_schemadoc'><parameters output='" +
                                                       (folder / name).string() + "' schema='" +
                                                       (dir / "main.xsd").string() + "'/></task>");
        return std::vector<std::string>{bin + "qv-task", (dir / "task.xml").string()};
    };
    // typed.xml names d.dtd, so converting it to JSON reads the very DTD the output names.
    const Command toJSON = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        return std::vector<std::string>{bin + "qv-convert-task", "xml2json", "--overwrite",
                                        (dir / "typed.xml").string(), (folder / name).string()};
    };
    // A batch: a json2xml unit writes name.xml into folder (overwrite on), a later unit validates
    // against a schema that includes what the unit writes over.
    const Command batch = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        // The .json file named after the refused stem makes the unit's output, stem plus .xml in
        // folder, land on the refused file: for xin/part.xml, conv/part.json gives part.xml in
        // xin.
        fs::create_directories(dir / "conv");
        qv::test::WriteFileBytes(dir / "conv" / (stem(name) + ".json"), R"({"v": 1})");
        // The second unit validates plain/r.xml against xin/main.xml, which includes part.xml and
        // through it imports other.xml, so these are read after the first unit has written.
        qv::test::WriteFileBytes(
            dir / "settings.xml",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_settings><batch_units>"
            "<log_document path=\"" +
                (dir / "log.xml").string() +
                "\"/><options omit_time=\"true\"/>"
                "<batch_unit type=\"json2xml\" output_folder=\"" +
                folder.string() + "\" overwrite=\"true\"><folder_settings folder=\"" +
                (dir / "conv").string() +
                "\" subfolders=\"false\"/><file_extensions><extension>json</extension></file_extensions>"
                "</batch_unit><batch_unit type=\"validation\" validator=\"XercesC-SAX\" external_schema=\"" +
                (dir / "xin/main.xml").string() + "\"><folder_settings folder=\"" + (dir / "plain").string() +
                "\" subfolders=\"false\"/><file_extensions><extension>xml</extension></file_extensions>"
                "</batch_unit></batch_units></batch_settings>\n");
        return std::vector<std::string>{bin + "quorvin", (dir / "settings.xml").string()};
    };
    // A batch whose log is name in folder: it validates a file with a DTD and an external entity
    // and one that names its schema (which includes and imports) by xsi:noNamespaceSchemaLocation,
    // saving the log as it goes. The files are read only as the run goes.
    const Command batchLog = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        // chk/a.xml names d.dtd and its entity e.ent; chk/b.xml names main.xsd, which includes
        // part.xsd and imports other.xsd, so every refused file is read by validation while the
        // log at the refused path is saved.
        qv::test::WriteFileBytes(dir / "chk" / "a.xml", "<!DOCTYPE r SYSTEM \"../d.dtd\"><r>&e;</r>");
        qv::test::WriteFileBytes(dir / "chk" / "b.xml",
                                 "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                 "xsi:noNamespaceSchemaLocation='../main.xsd'/>");
        // save_logdoc saves the log during the run, and the log_document path is the path under
        // test, so the refusal is of the log file.
        qv::test::WriteFileBytes(dir / "settings.xml",
                                 "<batch_settings><batch_units><log_document path=\"" +
                                     (folder / name).string() +
                                     "\"/><options save_logdoc=\"true\"/>"
                                     "<batch_unit type=\"validation\" validator=\"XercesC-SAX\">"
                                     "<folder_settings folder=\"" +
                                     (dir / "chk").string() +
                                     "\" subfolders=\"false\"/><file_extensions><extension>xml</extension>"
                                     "</file_extensions></batch_unit></batch_units></batch_settings>\n");
        return std::vector<std::string>{bin + "quorvin", (dir / "settings.xml").string()};
    };
    // Settings of a batch: the log, then the units.
    const auto batchSettings = [](const fs::path& dir, const std::string& log, const std::string& units) {
        // The log element comes first and the options follow it, then the units in the order
        // given.
        qv::test::WriteFileBytes(dir / "settings.xml",
                                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<batch_settings><batch_units>" +
                                     log + "<options omit_time=\"true\"/>" + units +
                                     "</batch_units></batch_settings>\n");
    };
    // One batch unit with the given attributes over folder's files with the given extension,
    // subfolders off.
    const auto unit = [](const std::string& attributes, const fs::path& folder,
                         const std::string& extension) {
        return "<batch_unit " + attributes + "><folder_settings folder=\"" + folder.string() +
               "\" subfolders=\"false\"/><file_extensions><extension>" + extension +
               "</extension></file_extensions></batch_unit>";
    };
    // Writes conv/STEM.json and returns a json2xml unit that writes into folder with overwrite on,
    // so its output is STEM.xml there.
    const auto convertUnit = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        fs::create_directories(dir / "conv");
        qv::test::WriteFileBytes(dir / "conv" / (stem(name) + ".json"), R"({"v": 1})");
        return unit("type=\"json2xml\" output_folder=\"" + folder.string() + "\" overwrite=\"true\"",
                    dir / "conv", "json");
    };
    // A log element with no post-run task, used where the log is not the refused file.
    const auto logAt = [](const fs::path& path) { return "<log_document path=\"" + path.string() + "\"/>"; };
    // A json2xml unit writes name.xml into folder before a unit validates documents that name a
    // DTD with an external entity, and a schema that includes and imports, read only later.
    const Command batchConvertFirst = [&](const fs::path& dir, const fs::path& folder,
                                          const std::string& name) {
        // The DTD and schema named here end in .xml (xd/dtd.xml, xin/main.xml), so a json2xml
        // output can land on them.
        qv::test::WriteFileBytes(dir / "chk" / "a.xml", "<!DOCTYPE r SYSTEM \"../xd/dtd.xml\"><r>&e;</r>");
        qv::test::WriteFileBytes(dir / "chk" / "b.xml",
                                 "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
                                 "xsi:noNamespaceSchemaLocation='../xin/main.xml'/>");
        // The json2xml unit comes first, so it writes before the validation unit reads these
        // files.
        batchSettings(dir, logAt(dir / "log.xml"),
                      convertUnit(dir, folder, name) +
                          unit("type=\"validation\" validator=\"XercesC-SAX\"", dir / "chk", "xml"));
        return std::vector<std::string>{bin + "quorvin", (dir / "settings.xml").string()};
    };
    // The same before a unit whose own schema has a DTD with an external entity.
    const Command batchSchemaDTD = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        // The schema's DOCTYPE names xd/dtd.xml and its documentation uses entity e from
        // xd/ent.xml, so reading the schema reads both.
        qv::test::WriteFileBytes(dir / "xin" / "dtd-schema.xml",
                                 "<!DOCTYPE xs:schema SYSTEM '../xd/dtd.xml'><xs:schema "
                                 "xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'>"
                                 "<xs:annotation><xs:documentation>&e;</xs:documentation></xs:annotation>"
                                 "</xs:element></xs:schema>");
        batchSettings(dir, logAt(dir / "log.xml"),
                      convertUnit(dir, folder, name) +
                          unit("type=\"validation\" validator=\"XercesC-SAX\" external_schema=\"" +
                                   (dir / "xin/dtd-schema.xml").string() + "\"",
                               dir / "plain", "xml"));
        return std::vector<std::string>{bin + "quorvin", (dir / "settings.xml").string()};
    };
    // The post-run task's stylesheet (its DTD, its module, the document and text it loads by
    // name) under a json2xml unit's output (names ending in .xml) or the log (others).
    const Command batchPostRun = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        // Names ending in .xml are reached by a json2xml unit's output and the others by the log
        // path itself; among the cases below, doc.xml is the only .xml one.
        const bool converted = fs::path(name).extension() == ".xml";
        const fs::path log = converted ? dir / "log.xml" : folder / name;
        // The log element carries a transformxsl task that runs copy.xsl after the units and
        // writes post.html; copy.xsl reads sd.dtd, part.xsl, doc.xml and t.txt.
        batchSettings(dir,
                      "<log_document path=\"" + log.string() +
                          "\"><task type=\"transformxsl\"><parameters stylesheet=\"" +
                          (dir / "copy.xsl").string() + "\" output=\"" + (dir / "post.html").string() +
                          "\"/></task></log_document>",
                      (converted ? convertUnit(dir, folder, name) : std::string()) +
                          unit("type=\"well_formed_check\"", dir / "plain", "xml"));
        return std::vector<std::string>{bin + "quorvin", (dir / "settings.xml").string()};
    };
    // A transformation over two inputs, each output named after its input: the first one's
    // output would replace what the second names.
    const auto firstInput = [&](const fs::path& dir, const std::string& name) {
        // Writes the first input, named after the refused stem (d.xml for d.dtd), as a plain <r/>
        // with no DTD.
        qv::test::WriteFileBytes(dir / (stem(name) + ".xml"), "<r/>");
    };
    // Output folder and extension come from the task file and each output takes its input's name;
    // the first input's output is the refused file, and in.xml, given second, reads d.dtd and
    // e.ent.
    const Command taskTwoInputs = [&](const fs::path& dir, const fs::path& folder, const std::string& name) {
        firstInput(dir, name);
        qv::test::WriteFileBytes(
            dir / "task.xml", "<task type='transformxsl'><parameters stylesheet='copy.xsl' output_folder='" +
                                  folder.string() + "' output_fileext='" +
                                  fs::path(name).extension().string().substr(1) +
                                  "' output_take_inputname='true'/></task>");
        // The first input comes before in.xml on the command line, so its output would be written
        // before in.xml's parse reads the file.
        return std::vector<std::string>{bin + "qv-task",
                                        "--base",
                                        dir.string(),
                                        (dir / "task.xml").string(),
                                        (dir / (stem(name) + ".xml")).string(),
                                        (dir / "in.xml").string()};
    };
    // Same two inputs in the same order through the explorer's transform, with the extension
    // passed by --ext.
    const Command explorerTwoInputs = [&](const fs::path& dir, const fs::path& folder,
                                          const std::string& name) {
        firstInput(dir, name);
        return std::vector<std::string>{bin + "qv-explorer-transform",
                                        "--ext",
                                        fs::path(name).extension().string().substr(1),
                                        "-o",
                                        folder.string(),
                                        (dir / "copy.xsl").string(),
                                        (dir / (stem(name) + ".xml")).string(),
                                        (dir / "in.xml").string()};
    };
    // One run: a writer's label, the command that aims it at a path, the refused file below the
    // case folder and the expected reason.
    struct Case {
        std::string writer;
        Command command;
        std::string refused; // below the case's folder
        std::string reason;
        bool batch = false; // the refusal is in the log; the run goes on
        // The word in the message: output file for tools, log file where the refused path is the
        // batch log.
        std::string what = "output file";
    };
    const std::string module = "it is a module of the transformation's stylesheet";
    const std::vector<Case> cases = {
        {"qv-xslt", xslt, "d.dtd", read},
        {"qv-xslt", xslt, "e.ent", read},
        {"qv-xslt", xslt, "part.xsl", module},
        {"qv-xslt", xslt, "sd.dtd", module},
        {"qv-xslt", xslt, "doc.xml", read},
        {"qv-xslt", xslt, "t.txt", read},
        {"xsl:result-document", side, "d.dtd", read},
        {"xsl:result-document", side, "e.ent", read},
        {"xsl:result-document", side, "doc.xml", read},
        {"xsl:result-document", side, "t.txt", read},
        {"qv-task transformxsl", transformTask, "d.dtd", read},
        {"qv-task transformxsl", transformTask, "e.ent", read},
        {"qv-task transformxsl", transformTask, "part.xsl", module},
        {"qv-task transformxsl", transformTask, "sd.dtd", module},
        {"qv-explorer-transform", explorerTransform, "d.dtd", read},
        {"qv-explorer-transform", explorerTransform, "e.ent", read},
        {"qv-explorer-transform", explorerTransform, "sd.dtd", module},
        {"qv-sign-choices", signChoices, "d.dtd", read},
        {"qv-sign-choices", signChoices, "e.ent", read},
        {"qv-task dsigsign", signTask, "d.dtd", read},
        {"qv-task dsigsign", signTask, "e.ent", read},
        {"qv-task dsigsign", signTask, "key.txt", "it is the key file"},
        {"qv-task xs3p_schemadoc", schemaDoc, "part.xsd", read},
        {"qv-task xs3p_schemadoc", schemaDoc, "other.xsd", read},
        {"qv-convert-task xml2json", toJSON, "d.dtd", read},
        {"quorvin json2xml unit", batch, "xin/part.xml", read, true},
        {"quorvin json2xml unit", batch, "xin/other.xml", read, true},
        {"quorvin log", batchLog, "d.dtd", read, false, "log file"},
        {"quorvin log", batchLog, "e.ent", read, false, "log file"},
        {"quorvin log", batchLog, "main.xsd", read, false, "log file"},
        {"quorvin log", batchLog, "part.xsd", read, false, "log file"},
        {"quorvin log", batchLog, "other.xsd", read, false, "log file"},
        {"quorvin json2xml unit before a validation unit", batchConvertFirst, "xd/dtd.xml", read, true},
        {"quorvin json2xml unit before a validation unit", batchConvertFirst, "xd/ent.xml", read, true},
        {"quorvin json2xml unit before a validation unit", batchConvertFirst, "xin/main.xml", read, true},
        {"quorvin json2xml unit before a validation unit", batchConvertFirst, "xin/part.xml", read, true},
        {"quorvin json2xml unit before a validation unit", batchConvertFirst, "xin/other.xml", read, true},
        {"quorvin json2xml unit before a unit's schema", batchSchemaDTD, "xd/dtd.xml", read, true},
        {"quorvin json2xml unit before a unit's schema", batchSchemaDTD, "xd/ent.xml", read, true},
        {"quorvin json2xml unit before the post-run task", batchPostRun, "doc.xml", read, true},
        {"quorvin log read by the post-run task", batchPostRun, "part.xsl", module, false, "log file"},
        {"quorvin log read by the post-run task", batchPostRun, "sd.dtd", read, false, "log file"},
        {"quorvin log read by the post-run task", batchPostRun, "t.txt", read, false, "log file"},
        {"qv-task transformxsl over two inputs", taskTwoInputs, "d.dtd", read},
        {"qv-task transformxsl over two inputs", taskTwoInputs, "e.ent", read},
        {"qv-explorer-transform over two inputs", explorerTwoInputs, "d.dtd", read},
        {"qv-explorer-transform over two inputs", explorerTwoInputs, "e.ent", read},
    };
    // Name uses the refused file itself; Link adds lnk-NAME beside it pointing to it; FolderLink
    // reaches the same name through sub/up, a link to the case folder.
    enum class Naming { Name, Link, FolderLink };
    for (const Case& c : cases) {
        for (const Naming naming : {Naming::Name, Naming::Link, Naming::FolderLink}) {
            SCOPED_TRACE(c.writer + " over " + c.refused +
                         (naming == Naming::Name   ? ""
                          : naming == Naming::Link ? " by a link"
                                                   : " through a folder link"));
            qv::test::TempDir dir;
            fs::create_directories(dir / "xin");
            fs::create_directories(dir / "plain");
            for (const auto& [name, bytes] : kParsedFiles)
                qv::test::WriteFileBytes(dir / name, bytes);
            // key.txt is made readable and writable by its owner only after it is written.
            fs::permissions(dir / "key.txt", fs::perms::owner_read | fs::perms::owner_write);
            fs::create_directories(dir / "sub");
            // sub/up points at .., which is the case folder, so sub/up/X names dir/X by another
            // path.
            fs::create_directory_symlink("..", dir / "sub" / "up");
            const fs::path refused = dir / c.refused;
            // Split into folder and name so commands can rebuild the path: xin/part.xml gives
            // folder dir/xin and name part.xml.
            fs::path folder = refused.parent_path();
            std::string name = refused.filename().string();
            if (naming == Naming::Link) {
                name = "lnk-" + name;
                // The link's target is the bare file name, so it resolves within the same folder.
                fs::create_symlink(refused.filename(), folder / name);
            } else if (naming == Naming::FolderLink) {
                // For xin/part.xml this gives dir/sub/up/xin, the same folder reached through the
                // link.
                folder = dir / "sub" / "up" / fs::path(c.refused).parent_path();
            }
            qv::test::ProgramOptions options;
            options.cwd = dir.path();
            const qv::test::ProgramRun run =
                qv::test::RunProgram(c.command(dir.path(), folder, name), options);
            std::string said = run.out + run.err;
            // Batch cases go on after the refusal and report it in log.xml, so the log joins what
            // was said and the exit code is not checked.
            if (c.batch)
                said += qv::test::ReadFileBytes(dir / "log.xml");
            else
                EXPECT_NE(run.exitCode, 0) << said;
            // lexically_normal only tidies the path text and follows no link, so dir/sub/up/d.dtd
            // keeps its up.
            const std::string target = (folder / name).lexically_normal().string();
            const std::string as = (folder / name).string();
            // A task that resolves its output folder names the real one.
            const std::string real = (fs::weakly_canonical(folder) / name).string();
            // Any one of the three spellings is accepted.
            EXPECT_TRUE(said.find("Unable to write " + c.what + " to " + as) != std::string::npos ||
                        said.find("Unable to write " + c.what + " to " + target) != std::string::npos ||
                        said.find("Unable to write " + c.what + " to " + real) != std::string::npos)
                << said;
            // The reason must follow a "Reason: " label.
            EXPECT_NE(said.find("Reason: " + c.reason), std::string::npos) << said;
            // No file the run reads may change, whichever of the three namings was used.
            for (const auto& [file, bytes] : kParsedFiles)
                EXPECT_EQ(qv::test::ReadFileBytes(dir / file), bytes) << file;
        }
    }
}

// -o names a transformation task's output when the task file names none; with several inputs it
// is refused before anything is written (each output would replace the one before).
TEST(RunLedgerDrivers, TaskOutputOptionNamesTheTransformationsOutput) {
    const std::string bin = (qv::test::BuildDir() / "bin").string() + "/";
    qv::test::TempDir dir;
    for (const auto& [name, bytes] : kParsedFiles)
        qv::test::WriteFileBytes(dir / name, bytes);
    // The task names a stylesheet but no output, so the output path can only come from -o.
    qv::test::WriteFileBytes(dir / "task.xml",
                             "<task type='transformxsl'><parameters stylesheet='copy.xsl'/></task>");
    qv::test::ProgramOptions options;
    options.cwd = dir.path();
    // Sorted names of the folder's direct entries, so any added or removed file shows up in the
    // comparison.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = listing();
    // Two inputs with one -o path: refused with usage code 2 before anything is written, so the
    // listing must stay the same.
    qv::test::ProgramRun run = qv::test::RunProgram(
        {bin + "qv-task", "--base", dir.path().string(), "-o", (dir / "two.xml").string(),
         (dir / "task.xml").string(), (dir / "in.xml").string(), (dir / "plain/r.xml").string()},
        options);
    EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("-o names one output"), std::string::npos) << run.err;
    EXPECT_EQ(listing(), before);
    // With one input, -o is accepted: the output goes to one.xml and "ok: " with its path is
    // printed.
    run = qv::test::RunProgram({bin + "qv-task", "--base", dir.path().string(), "-o",
                                (dir / "one.xml").string(), (dir / "task.xml").string(),
                                (dir / "in.xml").string()},
                               options);
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "ok: " + (dir / "one.xml").string() + "\n");
    // The output starts with the mark entity's value from sd.dtd, then the copied input, whose &e;
    // was expanded from e.ent.
    EXPECT_NE(qv::test::ReadFileBytes(dir / "one.xml").find("<o>copied<r>entity text</r>"),
              std::string::npos);
    // one.xml must be the only new entry in the folder.
    std::vector<std::string> after = before;
    after.push_back("one.xml");
    std::sort(after.begin(), after.end());
    EXPECT_EQ(listing(), after);
}

} // namespace
