/*
 * Runs the signing-choices program as a child process and checks the signed files with xmlsec1
 * and, for the encoding cases, also with the engine's own well-formedness check and xmllint. The
 * first test maps key, hash and canonicalization choices to the algorithm identifiers the program
 * prints, then verifies each output with the key material xmlsec1 needs. Refused cases must exit
 * non-zero and leave no output file. The second test signs with an HMAC key and compares the first
 * bytes of each output, which Utf16LE builds byte for byte for the UTF-16 inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/engine/dsig/DSIGTestSupport.h"

using namespace qv::test;

namespace {

namespace fs = std::filesystem;

// The raw 0xE9 byte is spliced between raw literals because a raw literal takes no escapes; in
// Latin-1 it is é and in UTF-8 it is invalid, so finding it unchanged in the output shows the
// declared encoding was kept.
constexpr const char* kOrder = R"(<?xml version="1.0" encoding="ISO-8859-1"?>
<order xmlns="urn:example:order"><item Id="i1">caf)"
                               "\xE9"
                               R"(</item><item Id="i2">Pear</item></order>
)";

// The signing dialog's choices given on the command line: the mapping printed, the signed file
// accepted by xmlsec1 (in the document's own encoding); refusals exit 1 and write nothing.
TEST(SignChoicesDriver, MapsChoicesSignsAndRefuses) {
    ASSERT_FALSE(KeyDir().empty());
    TempDir dir;
    const fs::path in = dir / "order.xml";
    WriteFileBytes(in, kOrder);
    const std::string hmacFile = WritePasswordFile(dir / "hmac.txt", "shared secret").string();
    const std::string rsaPass = WritePasswordFile(dir / "rsa.txt", "rsa-secret").string();
    const std::string dsaPass = WritePasswordFile(dir / "dsa.txt", "dsa-secret").string();
    const std::string wrongPass = WritePasswordFile(dir / "wrong.txt", "nope").string();
    // The same secret as plain bytes for xmlsec1's --hmackey; the driver reads it through the
    // password file instead.
    const std::string hmacKey = (dir / "hmac.key").string();
    WriteFileBytes(hmacKey, "shared secret");
    const std::string driver = (BuildDir() / "bin" / "qv-sign-choices").string();
    const std::string ca = KeyFile("ca.pem").string();
    // An empty xmlsec1 list marks a case that must be refused; err is searched for as a substring,
    // and the empty default matches any stderr. The third case signs the items by Id, so xmlsec1
    // is told which attribute of which element is an ID. The fifth names an Id no element has and
    // must still be refused.
    struct Case {
        std::vector<std::string> options;
        std::string out;                  // the mapping printed
        std::vector<std::string> xmlsec1; // empty: refused
        std::string err = "";
    } cases[] = {
        {{"--key", "rsa", "--hash", "1", "--pfx", KeyFile("rsa.p12").string(), "--password-file", rsaPass},
         "signature http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\n"
         "digest http://www.w3.org/2001/04/xmlenc#sha256\n"
         "canonicalization http://www.w3.org/TR/2001/REC-xml-c14n-20010315\n",
         {"--trusted-pem", ca}},
        {{"--key", "dsa", "--hash", "2", "--c14n", "3", "--enveloping", "--pfx", KeyFile("dsa.p12").string(),
          "--password-file", dsaPass},
         "signature http://www.w3.org/2009/xmldsig11#dsa-sha256\n"
         "digest http://www.w3.org/2001/04/xmldsig-more#sha384\n"
         "canonicalization http://www.w3.org/2001/10/xml-exc-c14n#WithComments\n",
         {"--pubkey-cert-pem", KeyFile("dsa.pem").string()}},
        {{"--key", "hmac", "--hash", "3", "--c14n", "1", "--ids", "i1,i2", "--hmac-file", hmacFile},
         "signature http://www.w3.org/2001/04/xmldsig-more#hmac-sha512\n"
         "digest http://www.w3.org/2001/04/xmlenc#sha512\n"
         "canonicalization http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments\n",
         {"--hmackey", hmacKey, "--id-attr:Id", "urn:example:order:item"}},
        {{"--key", "rsa", "--pfx", KeyFile("rsa.p12").string(), "--password-file", wrongPass},
         "",
         {},
         "Unable to get key from PFX file."},
        {{"--key", "hmac", "--ids", "nowhere", "--hmac-file", hmacFile}, "", {}, ""},
        {{"--key", "rsa", "--hmac-file", hmacFile}, "", {}, "usage"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own output file, so a refused case cannot pass its not-exists check
        // on a file an earlier case wrote.
        const fs::path out = dir / ("out" + std::to_string(++n) + ".xml");
        std::vector<std::string> argv{driver};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(in.string());
        argv.push_back(out.string());
        SCOPED_TRACE(n);
        const ProgramRun run = RunProgram(argv);
        // Refused cases print no mapping that is checked.
        if (!c.out.empty()) {
            EXPECT_EQ(run.out, c.out);
        }
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        if (c.xmlsec1.empty()) {
            EXPECT_NE(run.exitCode, 0);
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        // A failed exit ends the whole test, not just this case, before the output is read.
        ASSERT_EQ(run.exitCode, 0) << run.err;
        std::string said;
        EXPECT_TRUE(Xmlsec1Verifies(c.xmlsec1, out, &said)) << said << ReadFileBytes(out);
        // Had the output been re-encoded as UTF-8, é would be C3 A9 and this search would fail.
        EXPECT_NE(ReadFileBytes(out).find("caf\xE9"), std::string::npos);
    }
}

// UTF-16LE bytes of a text (a byte order mark only where the text starts with U+FEFF).
std::string Utf16LE(std::u16string_view text) {
    std::string bytes;
    for (const char16_t c : text) {
        // Low byte first: U+00E9 gives E9 00 and U+FEFF gives FF FE, the little-endian byte order
        // mark. Each char16_t is written as it stands, so characters outside the BMP pass through
        // as their two surrogate units.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// Signed as the desktop signs a document's text: the document type declaration as written, the
// encoding the input declares or was read in (UTF-8 without a declaration), UTF-16 with its byte
// order mark. The engine's own check, xmllint and xmlsec1 take every output.
TEST(SignChoicesDriver, KeepsTheDocumentTypeAndTheEncoding) {
    TempDir dir;
    const std::string hmacFile = WritePasswordFile(dir / "hmac.txt", "shared secret").string();
    const std::string hmacKey = (dir / "hmac.key").string();
    WriteFileBytes(hmacKey, "shared secret");
    const std::string driver = (BuildDir() / "bin" / "qv-sign-choices").string();
    const std::string check = (BuildDir() / "bin" / "qv-validate").string();
    // The first case's entity value holds &#38;#38;: the character reference becomes & when the
    // declaration is read, giving &#38; as replacement text, which becomes & again where &a; is
    // used, so the content is x & y, written back as &amp;. Inputs without a declaration come out
    // with one naming UTF-8, or UTF-16 after the kept byte order mark.
    struct Case {
        const char* name;
        std::string input;
        std::string starts; // the signed file's first bytes
    } cases[] = {
        {"a character reference in an entity value",
         "<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\">]>\n<r>&a;</r>\n",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE r [<!ENTITY a \"x &#38;#38; y\">]>\n<r>x "
         "&amp; "
         "y<ds:"},
        {"no declaration", "<r>caf\xC3\xA9</r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9<ds:"},
        {"UTF-8 declared", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>caf\xC3\xA9</r>",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>caf\xC3\xA9<ds:"},
        {"UTF-16 with its byte order mark, no declaration", Utf16LE(u"\uFEFF<r>caf\u00E9</r>"),
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>caf\u00E9<ds:")},
        {"UTF-16 declared", Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?><r>caf\u00E9</r>"),
         Utf16LE(u"\uFEFF<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<r>caf\u00E9<ds:")},
        {"ISO-8859-1 declared", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>caf\xE9</r>",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<r>caf\xE9<ds:"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = dir / ("in" + std::to_string(++n) + ".xml");
        const fs::path out = dir / ("out" + std::to_string(n) + ".xml");
        WriteFileBytes(in, c.input);
        // Only an HMAC key is chosen, so every other choice takes the driver's default.
        const ProgramRun run =
            RunProgram({driver, "--key", "hmac", "--hmac-file", hmacFile, in.string(), out.string()});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string output = ReadFileBytes(out);
        // Each prefix ends at <ds: right after the root's text, so the signature follows that text
        // inside the root, after the declaration line and any document type declaration.
        EXPECT_TRUE(output.starts_with(c.starts)) << output;
        const ProgramRun own = RunProgram({check, "-wf", out.string()});
        EXPECT_EQ(own.exitCode, 0) << own.out << own.err;
        // --noout makes xmllint only parse, so its exit code alone says whether the file is
        // well-formed.
        const ProgramRun xmllint = RunProgram({"xmllint", "--noout", out.string()});
        EXPECT_EQ(xmllint.exitCode, 0) << xmllint.err;
        std::string said;
        EXPECT_TRUE(Xmlsec1Verifies({"--hmackey", hmacKey}, out, &said)) << said;
    }
}

} // namespace
