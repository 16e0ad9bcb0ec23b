// The console tool run in process over a copy of the fixture files of tests/data/cli, with its
// working and data folders given: standard output, standard error and the exit code compared
// byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/QuorvinMain.h"
#include "tests/support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

const char* const kBanner = "XML Ostrelin command-line Tool\n\n\n";
const char* const kClosing = "\nFinished processing\n\n";
const std::string kDashHint = " File names that begin with \"-\" go after \"--\".\n";
const std::string kUsage =
    "Usage: quorvin [-v | -wf [-verbose] [-s] <file 1> ... <file n>] | [<settings-xml>]\n"
    "\n"
    "-v             : Validate one or more files.\n"
    "-wf            : Well-formed check on one or more files.\n"
    "-verbose       : Verbose output. A list of all errors is provided.\n"
    "-s             : Validate against specific schema. First file parameter is taken as path to schema.\n"
    "\n"
    "<settings-xml> : Settings in XML format to run batch validation and create log file.\n"
    "\n"
    "Return code is -1 if any file is not valid, not well-formed or has no schema assigned.\n"
    "\n"
    "\n";

std::string OptionWithoutMode(const std::string& option) {
    return "Error: No file to check: \"" + option +
           "\" needs -v or -wf before it (a settings file of that name is "
           "given as \"./" +
           option + "\").\n";
}

struct ToolCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    // Standard output between the banner and the closing line; "{cwd}" stands for the working
    // folder.
    std::string out;
    std::string err;
    bool userCatalog = false; // run with the fixture's user catalog in the data folder
    // Files made in the work folder before the run (names that the fixture folder cannot hold
    // comfortably): name, content.
    std::vector<std::pair<std::string, std::string>> files = {};
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name;
}

const ToolCase kCases[] = {
    // Command line: modes, options, usage.
    {"NoArguments", {}, 2, "", kUsage},
    {"UnknownModeShowsUsage", {"-x", "valid.xml"}, 2, "", kUsage},
    // A mode alone checks nothing: no settings file named "-v" is looked for.
    {"ValidationModeAlone", {"-v"}, 2, "", "Error: No file to check." + kDashHint + kUsage},
    {"WellFormedModeAlone", {"-wf"}, 2, "", "Error: No file to check." + kDashHint + kUsage},
    // An option of the modes alone is no settings file either, even when a file has its name.
    {"VerboseAlone",
     {"-verbose"},
     2,
     "",
     OptionWithoutMode("-verbose") + kUsage,
     false,
     {{"-verbose", "<r/>"}}},
    {"SchemaFlagAlone", {"-s"}, 2, "", OptionWithoutMode("-s") + kUsage},
    // Asked for, the usage is the answer: on standard output, exit 0. A settings file of such a
    // name is reached as ./--help.
    {"HelpAsked", {"--help"}, 0, kUsage, ""},
    {"ShortHelpAsked", {"-h"}, 0, kUsage, ""},
    {"SettingsFileNamedLikeHelp",
     {"./--help"},
     6,
     "",
     "Error: Unable to parse the settings xml file!\nReason: line 1, column 1: invalid document "
     "structure\n\n",
     false,
     {{"--help", "not a settings file"}}},
    {"DoubleDashAlone", {"--"}, 2, "", OptionWithoutMode("--") + kUsage},
    {"SettingsFileThatIsAFolder",
     {"docs"},
     6,
     "",
     "Error: Unable to parse the settings xml file!\nReason: not a regular file: a folder\n\n"},
    {"UnknownOptionIgnoredVerboseKept",
     {"-v", "-verbose", "-q", "valid.xml", "invalid.xml"},
     255,
     "valid.xml: valid\n"
     "\n"
     "invalid.xml: invalid\n"
     "Line: 3, Col: 25 : value 'urgent' for attribute 'priority' does not match its type's defined "
     "enumeration or "
     "notation list\n"
     "Line: 6, Col: 8 : element 'body' is not allowed for content model '(to,from,body)'\n"
     "\n",
     "Warning: Unknown option \"-q\" ignored." + kDashHint},
    {"VerboseAfterFileIsAFile",
     {"-v", "valid.xml", "-verbose"},
     255,
     "valid.xml: valid\n"
     "-verbose: invalid\n",
     ""},
    // Checking nothing is a usage error, not a success.
    {"SchemaWithoutFiles",
     {"-v", "-s", "xsd/book.xsd"},
     2,
     "",
     "Error: No file to check." + kDashHint + kUsage},
    {"FileNamedLikeAnOptionIsNoFile",
     {"-wf", "-wf"},
     2,
     "",
     "Warning: Unknown option \"-wf\" ignored." + kDashHint + "Error: No file to check." + kDashHint + kUsage,
     false,
     {{"-wf", "<r/>"}}},
    // "--" ends the options; "./" still works.
    {"DoubleDashEndsTheOptions",
     {"-wf", "--", "-wf", "-v.xml", "--"},
     255,
     "-wf: well-formed\n"
     "-v.xml: well-formed\n"
     "--: failed\n",
     "",
     false,
     {{"-wf", "<r/>"}, {"-v.xml", "<r/>"}}},
    {"DoubleDashBeforeTheSchema",
     {"-v", "-s", "--", "-book.xsd", "docs/book.xml"},
     0,
     "docs/book.xml: valid\n",
     "",
     false,
     {{"-book.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                    "<xs:include schemaLocation=\"xsd/book.xsd\"/></xs:schema>"}}},
    {"DotSlashBeforeADash", {"-wf", "./-wf"}, 0, "./-wf: well-formed\n", "", false, {{"-wf", "<r/>"}}},
    {"SchemaFlagDoesNothingForWellFormedness", {"-wf", "-s", "valid.xml"}, 0, "valid.xml: well-formed\n", ""},
    // A place in another file than the one checked names that file.
    {"ErrorsInAnEntityAndADTDNameTheirFile",
     {"-v", "-verbose", "entity.xml", "dtd.xml"},
     255,
     "entity.xml: invalid\n"
     "Line: 2, Col: 8 : expected end of tag 'b' (in {cwd}/part.ent)\n"
     "\n"
     "dtd.xml: invalid\n"
     "Line: 2, Col: 16 : element name expected (in {cwd}/bad.dtd)\n"
     "\n",
     "",
     false,
     {{"entity.xml",
       "<!DOCTYPE r [<!ELEMENT r ANY><!ELEMENT b ANY><!ENTITY e SYSTEM 'part.ent'>]>\n<r>&e;</r>"},
      {"part.ent", "\n  <b></c>"},
      {"dtd.xml", "<!DOCTYPE r SYSTEM 'bad.dtd'>\n<r/>"},
      {"bad.dtd", "<!ELEMENT r EMPTY>\n<!ELEMENT x (a,>\n"}}},

    // Validation outcomes.
    {"NoReference", {"-v", "noref.xml"}, 255, "noref.xml: no schema/DTD reference\n", ""},
    {"NotWellFormedIsInvalid",
     {"-v", "-verbose", "brokendtd.xml"},
     255,
     "brokendtd.xml: invalid\n"
     "Line: 4, Col: 12 : expected end of tag 'to'\n"
     "\n",
     ""},
    // The schema is found from the current folder, not from the document's folder.
    {"ExternalSchemaInAnotherFolder",
     {"-v", "-verbose", "-s", "xsd/book.xsd", "docs/book.xml", "docs/book-invalid.xml"},
     255,
     "docs/book.xml: valid\n"
     "\n"
     "docs/book-invalid.xml: invalid\n"
     "Line: 4, Col: 20 : invalid character encountered\n"
     "\n",
     ""},
    // A schema given with -s that cannot be read: the file is not validated (the document's own
    // schema would have answered for it), and the line says which schema and why.
    {"UnreadableExternalSchema",
     {"-v", "-s", "missing.xsd", "docs/book-nonamespace.xml"},
     255,
     "docs/book-nonamespace.xml: Unable to read the schema file {cwd}/missing.xsd\n"
     "Reason: No such file or directory\n",
     ""},
    {"ExternalSchemaThatIsAFolder",
     {"-v", "-verbose", "-s", "xsd", "docs/book-nonamespace.xml"},
     255,
     "docs/book-nonamespace.xml: Unable to read the schema file {cwd}/xsd\n"
     "Reason: not a regular file: a folder\n",
     ""},
    // A check that could not run shows why.
    {"SchemaThatCannotServeTheDocument",
     {"-v", "-s", "catalog/order.xsd", "docs/book-nonamespace.xml"},
     255,
     "docs/book-nonamespace.xml: Unable to validate XML instance file against this schema.\n"
     "Reason: The schema defines a target namespace and the XML instance uses the noNamespaceSchemaLocation "
     "attribute to reference a schema.\n",
     ""},
    {"SchemaFromUserCatalog",
     {"-v", "-verbose", "catalog/order.xml", "catalog/order-invalid.xml"},
     255,
     "catalog/order.xml: valid\n"
     "Line: 0, Col: 0 : No schema reference found in XML file. Schema files from the XML catalog are "
     "available "
     "for validation.\n"
     "\n"
     "catalog/order-invalid.xml: invalid\n"
     "Line: 0, Col: 0 : No schema reference found in XML file. Schema files from the XML catalog are "
     "available "
     "for validation.\n"
     "Line: 2, Col: 41 : value '0' must be greater than or equal to minInclusive facet value '1'\n"
     "\n",
     "",
     true},

    // Well-formedness outcomes.
    {"WellFormedAndNot",
     {"-wf", "-verbose", "valid.xml", "notwf.xml"},
     255,
     "valid.xml: well-formed\n"
     "\n"
     "notwf.xml: failed\n"
     "Line: 3, Col: 12 : expected end of tag 'to'\n"
     "\n",
     ""},
    // A warning (an attribute declared twice: the first declaration binds) is no well-formedness
    // error; it stays in the verbose list.
    {"WarningOnlyIsWellFormed",
     {"-wf", "-verbose", "warning.xml"},
     0,
     "warning.xml: well-formed\n"
     "Line: 2, Col: 74 : attribute 'a' has already been declared for element 'r'\n"
     "\n",
     ""},
    // A file that cannot be read is not well-formed, and the message says why.
    {"WellFormedCheckOfMissingFile",
     {"-wf", "-verbose", "missing.xml"},
     255,
     "missing.xml: failed\n"
     "Line: 0, Col: 0 : unable to open primary document entity '{cwd}/missing.xml'\n"
     "Reason: No such file or directory\n"
     "\n",
     ""},
    {"WellFormedCheckOfAFolder",
     {"-wf", "-verbose", "docs"},
     255,
     "docs: failed\n"
     "Line: 0, Col: 0 : unable to open primary document entity '{cwd}/docs'\n"
     "Reason: not a regular file: a folder\n"
     "\n",
     ""},

    // Entity expansion is bounded: a "billion laughs" document ends quickly with an error, told
    // once however often the parser meets the limit.
    {"EntityBombIsNotWellFormed",
     {"-wf", "-verbose", "laughs.xml"},
     255,
     "laughs.xml: failed\n"
     "Line: 14, Col: 13 : parser has encountered more than '50000' entity expansions in the document; this "
     "is the "
     "limit imposed by the application\n"
     "\n",
     ""},
    {"EntityBombIsInvalid",
     {"-v", "-verbose", "laughs.xml"},
     255,
     "laughs.xml: invalid\n"
     "Line: 14, Col: 7 : no declaration found for element 'lolz'\n"
     "Line: 14, Col: 13 : parser has encountered more than '50000' entity expansions in the document; this "
     "is the "
     "limit imposed by the application\n"
     "\n",
     ""},

    // Paths with blanks and non-ASCII characters, as files and as the folder of a DTD.
    {"NonAsciiSpacedPathValidates",
     {"-v", "dossier été/note ü.xml"},
     0,
     "dossier été/note ü.xml: valid\n",
     ""},
    // A name that is not UTF-8 is opened, and printed, as its bytes; so is a DTD beside it.
    {"NameThatIsNotUtf8",
     {"-v", "-verbose", "bad\xFF.xml", "bad\xFE.xml"},
     255,
     "bad\xFF.xml: valid\n"
     "\n"
     "bad\xFE.xml: invalid\n"
     "Line: 0, Col: 0 : unable to open primary document entity '{cwd}/bad\xFE.xml'\n"
     "Reason: No such file or directory\n"
     "\n",
     "",
     false,
     {{"bad\xFF.xml", "<!DOCTYPE note SYSTEM \"n\xC3\xB8te.dtd\">\n<note/>\n"},
      {"n\xC3\xB8te.dtd", "<!ELEMENT note EMPTY>"}}},
    // A pattern that backtracks without end on the library's matcher (which a count above 1000
    // keeps) is given up at its bound: the file is not checked, with the pattern and the place of
    // the value.
    {"PatternThatBacktracksIsNotChecked",
     {"-v", "backtracks.xml"},
     255,
     "backtracks.xml: Not checked: Matching a value against the pattern \"(a+)+b|x{1001}\" took more than "
     "100000000 steps: the matching was given up ({cwd}/backtracks.xml, line 2, column 96)\n",
     "",
     false,
     {{"backtracks.xsd",
       "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='r'>"
       "<xs:simpleType><xs:restriction base='xs:string'><xs:pattern value='(a+)+b|x{1001}'/>"
       "</xs:restriction></xs:simpleType></xs:element></xs:schema>"},
      {"backtracks.xml",
       "<r xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'\n"
       "   xsi:noNamespaceSchemaLocation='backtracks.xsd'>aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaac</r>\n"}}},
    {"NonAsciiSpacedPathWellFormedness",
     {"-wf", "-verbose", "dossier été/brisé ñ.xml"},
     255,
     "dossier été/brisé ñ.xml: failed\n"
     "Line: 3, Col: 12 : expected end of tag 'to'\n"
     "\n",
     ""},
};

class QuorvinMainTest : public testing::TestWithParam<ToolCase> {};

// Every case on one thread and on eight: the same bytes and exit code.
TEST_P(QuorvinMainTest, OutputsAndExitCode) {
    const ToolCase& c = GetParam();
    for (const unsigned workers : {1u, 8u}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        qv::test::TempDir temp;
        const fs::path work = temp / "work";
        fs::copy(qv::test::DataPath("cli"), work, fs::copy_options::recursive);
        for (const auto& [name, content] : c.files)
            qv::test::WriteFileBytes(work / name, content);
        QuorvinEnvironment environment;
        environment.workingFolder = qv::test::U16Path(work);
        environment.dataFolder =
            qv::test::U16Path(c.userCatalog ? work / "catalog-data/Ostrelin" : temp / "data");
        environment.workers = workers;

        std::vector<std::string> args{"quorvin"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::ostringstream out, err;
        const int exitCode = QuorvinMain(args, out, err, environment);

        std::string expectedOut = std::string(kBanner) + c.out + kClosing;
        std::string expectedErr = c.err;
        ReplaceAll(expectedOut, "{cwd}", work.string());
        ReplaceAll(expectedErr, "{cwd}", work.string());
        EXPECT_EQ(out.str(), expectedOut);
        EXPECT_EQ(err.str(), expectedErr);
        // The process's exit status is the low byte (-1 shows as 255).
        EXPECT_EQ(exitCode & 0xff, c.exitCode);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, QuorvinMainTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<ToolCase>& p) { return std::string(p.param.name); });

// Relative paths are the working folder's, never the process's current folder.
TEST(QuorvinMain, RelativePathsFollowTheWorkingFolder) {
    qv::test::TempDir temp;
    fs::copy(qv::test::DataPath("cli"), temp / "work", fs::copy_options::recursive);
    QuorvinEnvironment environment;
    environment.workingFolder = qv::test::U16Path(temp / "work/docs");
    std::ostringstream out, err;
    EXPECT_EQ(QuorvinMain(std::vector<std::string>{"quorvin", "-v", "-s", "../xsd/book.xsd", "book.xml"}, out,
                          err, environment),
              0);
    EXPECT_NE(out.str().find("\nbook.xml: valid\n"), std::string::npos) << out.str();
    EXPECT_EQ(err.str(), "");
}

} // namespace
