/*
 * Tests how documents are read from disk and saved back. ReadDocumentFile takes a path, a default
 * code page and a size limit, and reports a status, the decoded text, the detected format, the
 * byte size and a signed flag. WriteDocumentFile takes text, a JSON flag and a format, and reports
 * the format it actually wrote. Reads are written straight back to prove the bytes survive
 * unchanged. Other tests cover decoding errors that give a byte offset, refusal of anything but a
 * regular file, the size limit and missing files. Saving is checked for which format wins and for
 * failures that leave the old file untouched, with Utf8SaveFormatInstead offering UTF-8 only after
 * some of them.
 */
#include <gtest/gtest.h>

#include <string>

#include <sys/stat.h>

#include "editor/core/LDocumentFile.h"
#include "platform/Utf.h"
#include "tests/support/TestSupport.h"
#include "tests/support/XercesTestEnv.h"

namespace {

using qv::test::ReadFileBytes;
using qv::test::TempDir;
using qv::test::U16Path;
using qv::test::WriteFileBytes;

// A row for one read: the file name picks the extension rules, and the bytes are what goes on
// disk. `bytes` is a std::string so that it can hold NUL bytes.
struct ReadCase {
    const char* name;
    const char* fileName;
    std::string bytes;
    std::int32_t defaultCodePage;
    LTextEncoding encoding;
    bool byteOrderMark;
    const char* text; // UTF-8 of the expected text
};

// Open as the editor does, then save the untouched text: the same bytes come back.
TEST(DocumentFile, ReadsInTheRightEncodingAndSavesTheSameBytes) {
    // The UTF-16 rows give explicit lengths because their NUL bytes would end a C string early.
    // The LE row has 2 BOM bytes plus 5 units of 2 bytes, which makes 12. The BOM is never part of
    // the text; it only sets m_byteOrderMark. The ISO-8859-1 declaration is still recognised with
    // spaces around "=" and single quotes, and its byte E4 appears in the text as C3 A4. An empty
    // file reads as UTF-8 without a BOM.
    const ReadCase cases[] = {
        {"undeclared UTF-8 under ASCII default", "a.xml", "<r>\xC3\xA4</r>\n", 20127, kEncodingUtf8, false,
         "<r>\xC3\xA4</r>\n"},
        {"declared ISO-8859-1", "b.xml", "<?xml version=\"1.0\" encoding = 'ISO-8859-1'?>\n<r>\xE4</r>",
         20127, 13, false, "<?xml version=\"1.0\" encoding = 'ISO-8859-1'?>\n<r>\xC3\xA4</r>"},
        {"UTF-16 LE with BOM", "c.xml", std::string("\xFF\xFE<\0r\0/\0>\0\xE4\0", 12), 20127, kEncodingUtf16,
         true, "<r/>\xC3\xA4"},
        {"UTF-16 BE with BOM", "d.xml", std::string("\xFE\xFF\0<\0r\0/\0>", 10), 0, kEncodingUtf16, true,
         "<r/>"},
        {"CRLF kept", "e.xml", "<r>\r\n<a/>\r\n</r>\r\n", 20127, kEncodingUtf8, false,
         "<r>\r\n<a/>\r\n</r>\r\n"},
        {"UTF-8 BOM kept", "f.txt", "\xEF\xBB\xBFx\xE2\x82\xAC", 1252, kEncodingUtf8, true, "x\xE2\x82\xAC"},
        {"default 1252", "g.txt", "caf\xE9\r\n", 1252, 6, false, "caf\xC3\xA9\r\n"},
        // The "json" rule matches the extension exactly; DATA.JSON falls to detection.
        {"DATA.JSON under 1252", "DATA.JSON", "{\"a\":\"\xE9\"}", 1252, 6, false, "{\"a\":\"\xC3\xA9\"}"},
        {"data.json is UTF-8", "data.json", "{\"a\":\"\xC3\xA9\"}", 1252, kEncodingUtf8, false,
         "{\"a\":\"\xC3\xA9\"}"},
        {"empty file", "h.xml", "", 20127, kEncodingUtf8, false, ""},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto in = dir / c.fileName;
        WriteFileBytes(in, c.bytes);
        // The second argument is the default code page and the third is the size limit, as
        // SizeLimitAndMissingFile shows.
        const LDocumentReadResult read = ReadDocumentFile(U16Path(in), c.defaultCodePage, 0);
        ASSERT_EQ(read.m_status, LDocumentReadStatus::Ok) << qv::U8(read.m_errorText);
        EXPECT_EQ(read.m_format.m_encoding, c.encoding);
        EXPECT_EQ(read.m_format.m_byteOrderMark, c.byteOrderMark);
        EXPECT_EQ(qv::U8(read.m_text), c.text);
        // m_size counts the file's bytes, BOM included, not the decoded characters.
        EXPECT_EQ(read.m_size, c.bytes.size());

        const auto out = dir / (std::string("saved-") + c.fileName);
        // This test decides JSON by the lower-case ".json" ending alone, matching the reader's
        // rule that DATA.JSON does not match.
        const bool json = std::string(c.fileName).ends_with(".json");
        LDocumentTextFormat written;
        std::u16string error;
        // Saving untouched text in the read format must reproduce the input byte for byte and
        // report that same format as written.
        ASSERT_TRUE(WriteDocumentFile(U16Path(out), read.m_text, json, read.m_format, written, error))
            << qv::U8(error);
        EXPECT_EQ(ReadFileBytes(out), c.bytes);
        EXPECT_EQ(written, read.m_format);
    }
}

// Undecodable input fails the whole read and leaves the text empty; nothing is replaced. The
// message gives the encoding's name and the offset of the first bad byte.
TEST(DocumentFile, UndecodableBytesFailTheReadWithoutReplacing) {
    struct Case {
        const char* name;
        const char* fileName;
        std::string bytes;
        std::int32_t defaultCodePage;
        const char* message; // part of the reader's text
        bool namesSetting;   // the text says which setting reads the file
    };
    // In the declared UTF-8 row, the declaration is 38 bytes and "<r>" adds 3, so the FF byte is
    // at offset 41. In the UTF-16 row, after the 2-byte BOM and the unit "<", only the byte "r" is
    // left at offset 4. The setting is named only in the rows with neither a declaration nor a
    // .json extension, where the default code page decided the encoding.
    const Case cases[] = {
        {"Latin-1 byte under ASCII", "a.txt", "caf\xE9", 20127, "ASCII US: the bytes at offset 3", true},
        {"undeclared XML, Latin-1 under ASCII", "f.xml", "<r>caf\xE9</r>", 20127,
         "ASCII US: the bytes at offset 6", true},
        {"declared UTF-8, invalid byte", "b.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>\xFF</r>",
         1252, "UTF-8: the bytes at offset 41", false},
        {"undefined byte of Windows-1252", "c.xml",
         "<?xml version='1.0' encoding='windows-1252'?><r>\x81</r>", 0,
         "Windows-1252 Western European: the bytes at offset 48", false},
        {"json extension, not UTF-8", "d.json", "[\"\xE9\"]", 1252, "UTF-8: the bytes at offset 2", false},
        {"half a UTF-16 unit", "e.xml", std::string("\xFF\xFE<\0r", 5), 0, "UTF-16: the bytes at offset 4",
         false},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(dir / c.fileName, c.bytes);
        const LDocumentReadResult read = ReadDocumentFile(U16Path(dir / c.fileName), c.defaultCodePage, 0);
        EXPECT_EQ(read.m_status, LDocumentReadStatus::Failed);
        EXPECT_NE(qv::U8(read.m_errorText).find(c.message), std::string::npos) << qv::U8(read.m_errorText);
        // The setting's message includes the default code page that was passed in.
        EXPECT_EQ(qv::U8(read.m_errorText).find("setting NoDetectionDefaultEncoding (now 20127)") !=
                      std::string::npos,
                  c.namesSetting)
            << qv::U8(read.m_errorText);
        EXPECT_TRUE(read.m_text.empty());
    }
    // The setting named, the same file opens.
    const LDocumentReadResult latin1 = ReadDocumentFile(U16Path(dir / "f.xml"), 28591, 0);
    ASSERT_EQ(latin1.m_status, LDocumentReadStatus::Ok) << qv::U8(latin1.m_errorText);
    EXPECT_EQ(qv::U8(latin1.m_text), "<r>caf\xC3\xA9</r>");
}

// Only regular files are read: a FIFO named as a document fails at once, without waiting for a
// writer, and so do a folder and a device.
TEST(DocumentFile, AnythingButARegularFileIsRefusedWithoutBlocking) {
    // mkfifo makes a named pipe with no writer. Opening it for reading would block, so this test
    // would hang if the read opened it before checking what it is. /dev/zero would never end if it
    // were read.
    TempDir dir;
    const auto fifo = dir / "f.xml";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path path;
        const char* message;
    } cases[] = {{fifo, "not a regular file: a FIFO"},
                 {dir.path(), "not a regular file: a folder"},
                 {"/dev/zero", "not a regular file: a character device"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        const LDocumentReadResult read = ReadDocumentFile(U16Path(c.path), 20127, 0);
        EXPECT_EQ(read.m_status, LDocumentReadStatus::Failed);
        // The whole message is compared, not just a part of it.
        EXPECT_EQ(qv::U8(read.m_errorText), c.message);
    }
}

// A 1001-byte file fails under a limit of 1000 but loads under a limit of 1001, so a file exactly
// at the limit is allowed.
TEST(DocumentFile, SizeLimitAndMissingFile) {
    TempDir dir;
    WriteFileBytes(dir / "big.xml", std::string(1001, 'x'));
    const auto big = U16Path(dir / "big.xml");
    EXPECT_EQ(ReadDocumentFile(big, 0, 1000).m_status, LDocumentReadStatus::TooLarge);
    EXPECT_EQ(qv::U8(ReadDocumentFile(big, 0, 1000).m_errorText), "Size of file exceeds limit.");
    EXPECT_EQ(ReadDocumentFile(big, 0, 1001).m_status, LDocumentReadStatus::Ok);
    // Limits beyond 32 bits.
    EXPECT_EQ(ReadDocumentFile(big, 0, 5'000'000'000ULL).m_status, LDocumentReadStatus::Ok);
    const auto missing = ReadDocumentFile(U16Path(dir / "none.xml"), 0, 0);
    EXPECT_EQ(missing.m_status, LDocumentReadStatus::Failed);
    // A missing file fails with a message that names the file.
    EXPECT_NE(qv::U8(missing.m_errorText).find("none.xml"), std::string::npos);
    // LoadErrorMessage puts the path on its own line and a blank line before the reason.
    EXPECT_EQ(qv::U8(LoadErrorMessage(u"/p/a.xml", u"Size of file exceeds limit.")),
              "Unable to load document\n/p/a.xml\n\nSize of file exceeds limit.");
}

// A document with a Signature element in the signature namespace is flagged as signed; a document
// without one is not.
TEST(DocumentFile, SignedDocumentIsRecognised) {
    TempDir dir;
    WriteFileBytes(dir / "s.xml",
                   "<doc xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:Signature/></doc>");
    WriteFileBytes(dir / "p.xml", "<doc><a/></doc>");
    EXPECT_TRUE(ReadDocumentFile(U16Path(dir / "s.xml"), 0, 0).m_signed);
    EXPECT_FALSE(ReadDocumentFile(U16Path(dir / "p.xml"), 0, 0).m_signed);
}

// Saving: the format the text's declaration, the content and the read format give.
TEST(DocumentFile, SaveFormatAndFailures) {
    // When a row expects an error, `bytes` stays empty. `utf8Instead` states whether
    // Utf8SaveFormatInstead must offer UTF-8.
    struct Case {
        const char* name;
        const char* text; // UTF-8
        bool json;
        LDocumentTextFormat read;
        std::string bytes;        // expected file content; empty with an error
        const char* error;        // part of the error text, or null
        bool utf8Instead = false; // after the failure UTF-8 is offered
    };
    const LDocumentTextFormat utf8{kEncodingUtf8, false, false};
    const LDocumentTextFormat cp1252{6, false, false};
    // Default-constructed, for a document that was never read. The "new document" row expects it
    // to save as UTF-8.
    const LDocumentTextFormat unknown{};
    const LDocumentTextFormat ascii{kEncodingAscii, false, false};
    // A declaration counts only at the very start of the text: with a leading space, the read
    // format (UTF-8) is used. A JSON document saves as UTF-8 whatever it was read as. UTF-8 is
    // offered only after failures where nothing was declared; a declared encoding that fails,
    // including ASCII, gets no offer. The UTF-16 row lists only the BOM and the first five units,
    // 12 bytes.
    const Case cases[] = {
        {"JSON is always UTF-8", "{\"a\":\"\xC3\xA9\"}", true, cp1252, "{\"a\":\"\xC3\xA9\"}", nullptr},
        {"declared ISO-8859-1 wins over the read encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xC3\xA4</r>", false, utf8,
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE4</r>", nullptr},
        {"read encoding kept", "caf\xC3\xA9", false, cp1252, "caf\xE9", nullptr},
        {"new document: UTF-8", "\xE2\x82\xAC", false, unknown, "\xE2\x82\xAC", nullptr},
        {"declared UTF-16 gets its BOM", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><r/>", false, utf8,
         std::string("\xFF\xFE", 2) + std::string("<\0?\0x\0m\0l\0", 10), nullptr},
        {"a declaration not at the start is none", " <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\xC3\xA4",
         false, utf8, " <?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\xC3\xA4", nullptr},
        {"declared encoding the program cannot write", "<?xml version=\"1.0\" encoding=\"EUC-JP\"?><r/>",
         false, utf8, "", "\"EUC-JP\""},
        {"unwritable character", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>\xE2\x82\xAC</r>", false,
         utf8, "", "U+20AC"},
        {"unwritable in the read code page", "\xE2\x82\xAC\xE2\x80\x94\xC4\x80", false, cp1252, "", "U+0100",
         true},
        {"unwritable in ASCII, nothing declared", "a;C\xC3\xA9\n", false, ascii, "", "U+00E9", true},
        {"declared ASCII", "<?xml version=\"1.0\" encoding=\"US-ASCII\"?><r>\xC3\xA9</r>", false, ascii, "",
         "U+00E9"},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto out = dir / "out.xml";
        // The old content proves a failed save left the file as it was.
        WriteFileBytes(out, "old");
        std::u16string text = qv::U16(c.text);
        LDocumentTextFormat written;
        std::u16string error;
        const bool ok = WriteDocumentFile(U16Path(out), text, c.json, c.read, written, error);
        // This is asked for every row, successes included, and must return a value only where the
        // row says so.
        const std::optional<LDocumentTextFormat> instead = Utf8SaveFormatInstead(text, c.json, c.read);
        EXPECT_EQ(instead.has_value(), c.utf8Instead);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_NE(qv::U8(error).find(c.error), std::string::npos) << qv::U8(error);
            EXPECT_EQ(ReadFileBytes(out), "old");
            // What is offered writes the text as UTF-8.
            if (instead) {
                // The offered format must write exactly the text's UTF-8 bytes, which `c.text`
                // already holds.
                EXPECT_TRUE(WriteDocumentFile(U16Path(out), text, c.json, *instead, written, error));
                EXPECT_EQ(ReadFileBytes(out), c.text);
                EXPECT_EQ(written.m_encoding, kEncodingUtf8);
            }
        } else {
            EXPECT_TRUE(ok) << qv::U8(error);
            // Output starting with FF is the UTF-16 row, which is compared on its listed prefix
            // only.
            if (c.bytes.size() > 2 && c.bytes[0] == '\xFF')
                EXPECT_EQ(ReadFileBytes(out).substr(0, c.bytes.size()), c.bytes);
            else
                EXPECT_EQ(ReadFileBytes(out), c.bytes);
        }
    }
    // A lone surrogate cannot be written in UTF-8 either.
    std::u16string lone = u"a";
    lone += static_cast<char16_t>(0xD800);
    LDocumentTextFormat written;
    std::u16string error;
    // A text with a lone surrogate fails to save, creates no file and gets no UTF-8 offer.
    EXPECT_FALSE(WriteDocumentFile(U16Path(dir / "lone.txt"), lone, false, utf8, written, error));
    EXPECT_FALSE(std::filesystem::exists(dir / "lone.txt"));
    EXPECT_FALSE(Utf8SaveFormatInstead(lone, false, ascii).has_value());
    // The message has a space after the colon, then the path, a blank line and the reason.
    EXPECT_EQ(qv::U8(WriteErrorMessage(u"/p/a.xml", u"why")), "Error on writing file: \n/p/a.xml\n\nwhy");
}

} // namespace
