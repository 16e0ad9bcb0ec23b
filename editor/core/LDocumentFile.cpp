/*
 * Reads document files into UTF-16 text and writes the text back, choosing the encoding at both
 * ends. ReadDocumentFile opens a regular file, takes its stamp and reads it whole. It looks for a
 * declared encoding in the first 1024 bytes, then lets DecodeDocumentBytes decide: a byte order
 * mark first, then the declaration, the ".json" extension, a UTF-16 guess, UTF-8, and the default
 * code page. Text that starts with '<' is then scanned for a signature. WriteDocumentFile takes
 * its format from ChooseSaveFormat, encodes strictly and commits through an atomic file.
 * Utf8SaveFormatInstead offers UTF-8 when the chosen code page cannot hold the text.
 */
#include "editor/core/LDocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include <xercesc/framework/MemBufInputSource.hpp>

#include "editor/core/DocumentRules.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "platform/AsciiText.h"
#include "platform/AtomicFile.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

bool IsXmlBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The encoding named by an XML declaration at the very start of the text (a declaration
// anywhere else is no declaration), as written; empty without one.
std::u16string DeclaredEncoding(std::u16string_view text) {
    // A declaration counts only as "<?xml" followed by a blank at offset 0, so "<?xml-stylesheet"
    // or a declaration after a BOM or blanks is ignored.
    if (text.size() < 6 || text.substr(0, 5) != u"<?xml" || !IsXmlBlank(text[5]))
        return {};
    const std::size_t end = text.find(u"?>");
    if (end == std::u16string_view::npos)
        return {};
    const std::u16string_view decl = text.substr(0, end);
    // Only the first "encoding" before the first "?>" is read, and it needs a blank before it. For
    // example, <?xml version="1.0" encoding = 'utf-8'?> gives utf-8.
    std::size_t at = decl.find(u"encoding");
    if (at == std::u16string_view::npos || !IsXmlBlank(decl[at - 1]))
        return {};
    at += 8;
    while (at < decl.size() && IsXmlBlank(decl[at]))
        ++at;
    if (at >= decl.size() || decl[at] != u'=')
        return {};
    ++at;
    while (at < decl.size() && IsXmlBlank(decl[at]))
        ++at;
    if (at >= decl.size() || (decl[at] != u'"' && decl[at] != u'\''))
        return {};
    // The closing quote must be the same character as the opening one.
    const std::size_t close = decl.find(decl[at], at + 1);
    if (close == std::u16string_view::npos)
        return {};
    return std::u16string(decl.substr(at + 1, close - at - 1));
}

// The start of the bytes as text good enough to read an XML declaration from: 8-bit bytes one
// to one (the declaration is ASCII in every encoding the program reads), UTF-16 by its order.
std::u16string DeclarationHead(std::string_view bytes, bool utf16, bool bigEndian) {
    // Only the first 1024 bytes are looked at. In UTF-16 a final odd byte is dropped. A BOM stays
    // in the head as 0xFEFF, 0xFFFE or the three UTF-8 bytes, and the caller skips it.
    std::u16string head;
    const std::size_t limit = std::min<std::size_t>(bytes.size(), 1024);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (utf16) {
        for (std::size_t i = 0; i + 1 < limit; i += 2)
            head += static_cast<char16_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8));
    } else {
        for (std::size_t i = 0; i < limit; ++i)
            head += static_cast<char16_t>(b[i]);
    }
    return head;
}

std::u16string EncodingName(LTextEncoding encoding) {
    const std::u16string name = GetEncodingDisplayName(encoding);
    return name.empty() ? u"encoding " + qv::U16(std::to_string(encoding)) : name;
}

// Picks the UTF-16 code page by byte order, or the encoding's own code page. The byte order mark
// was cut off before the call, so the reported offset adds back 2 for UTF-16 or 3 for UTF-8. A bad
// byte at 10 after a UTF-8 BOM is reported at 13.
bool Decode(std::string_view bytes, LDocumentTextFormat& format, std::u16string& text,
            std::u16string& errorText) {
    const std::uint32_t codePage = format.m_encoding == kEncodingUtf16
                                       ? (format.m_bigEndian ? kCodePageUtf16BE : kCodePageUtf16LE)
                                       : CodePageFromEncoding(format.m_encoding);
    std::size_t bad = 0;
    if (DecodeCodePageBytesStrict(codePage, bytes.data(), bytes.size(), text, bad))
        return true;
    const std::size_t offset =
        bad + (format.m_byteOrderMark ? (format.m_encoding == kEncodingUtf16 ? 2 : 3) : 0);
    errorText = u"The file cannot be read as " + EncodingName(format.m_encoding) + u": the bytes at offset " +
                qv::U16(std::to_string(offset)) + u" form no character in it.";
    return false;
}

} // namespace

// The byte-ordered UTF-16 names and "US-ASCII" are matched here without regard to case. Every
// other name goes to EncodingFromName, whose kEncodingDetect means unknown. bigEndian is reset on
// each call.
LTextEncoding DocumentEncodingFromName(std::u16string_view name, bool& bigEndian) {
    bigEndian = false;
    if (qv::EqualsAsciiNoCase(name, u"US-ASCII"))
        return kEncodingAscii;
    if (qv::EqualsAsciiNoCase(name, u"UTF-16LE"))
        return kEncodingUtf16;
    if (qv::EqualsAsciiNoCase(name, u"UTF-16BE")) {
        bigEndian = true;
        return kEncodingUtf16;
    }
    return EncodingFromName(name);
}

bool DecodeDocumentBytes(std::string_view bytes, const LDocumentDecodeOptions& options, std::u16string& text,
                         LDocumentTextFormat& format, std::u16string& errorText) {
    format = LDocumentTextFormat();
    text.clear();
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    // A byte order mark says what the bytes are, whatever a declaration claims.
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        format = {kEncodingUtf16, true, false};
        return Decode(bytes.substr(2), format, text, errorText);
    }
    if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
        format = {kEncodingUtf16, true, true};
        return Decode(bytes.substr(2), format, text, errorText);
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        format = {kEncodingUtf8, true, false};
        return Decode(bytes.substr(3), format, text, errorText);
    }
    // UTF-16 without a mark: a zero byte beside a non-zero one at the start.
    const bool looks16 = n >= 2 && ((b[0] == 0) != (b[1] == 0));
    const bool bigEndian16 = looks16 && b[0] == 0;

    if (!options.m_declaredEncoding.empty()) {
        bool declaredBigEndian = false;
        const LTextEncoding declared =
            DocumentEncodingFromName(options.m_declaredEncoding, declaredBigEndian);
        // An unknown declared name falls through to the tests below. A declared UTF-16 takes its
        // byte order from the bytes when they look like UTF-16, and from the name otherwise.
        if (declared != kEncodingDetect) {
            format.m_encoding = declared;
            if (declared == kEncodingUtf16)
                format.m_bigEndian = looks16 ? bigEndian16 : declaredBigEndian;
            return Decode(bytes, format, text, errorText);
        }
    }
    if (options.m_jsonExtension) {
        format.m_encoding = kEncodingUtf8;
        return Decode(bytes, format, text, errorText);
    }
    if (looks16) {
        format = {kEncodingUtf16, false, bigEndian16};
        return Decode(bytes, format, text, errorText);
    }
    // Valid UTF-8 is read as UTF-8 before any default code page: read as ASCII or a Windows
    // code page it would turn into other characters, and saving would make that permanent.
    format.m_encoding = kEncodingUtf8;
    // The UTF-8 attempt's error is discarded; a failure moves on to the default code page.
    std::u16string unused;
    if (Decode(bytes, format, text, unused))
        return true;
    bool byDefaultCodePage = false;
    // With no default code page, or one without a known encoding, the format stays UTF-8. The
    // second Decode then repeats the UTF-8 attempt, and its error is the one reported.
    if (options.m_defaultCodePage > 0) {
        const LTextEncoding byDefault =
            EncodingFromCodePage(static_cast<std::uint32_t>(options.m_defaultCodePage));
        if (byDefault != kEncodingDetect) {
            format.m_encoding = byDefault;
            byDefaultCodePage = true;
        }
    }
    if (Decode(bytes, format, text, errorText))
        return true;
    // Nothing in the file names its encoding: the user can only help with the setting.
    if (byDefaultCodePage)
        errorText += u"\nFiles that declare no encoding are read with the code page of the setting "
                     u"NoDetectionDefaultEncoding (now " +
                     qv::U16(std::to_string(options.m_defaultCodePage)) +
                     u"); set it to the file's code page (for instance 28591 for ISO-8859-1 or 1252 for "
                     u"Windows-1252), or declare the encoding in the file.";
    return false;
}

LDocumentReadResult ReadDocumentFile(std::u16string_view path, std::int32_t defaultCodePage,
                                     std::uint64_t sizeLimit) {
    LDocumentReadResult result;
    const std::string native = qv::PathToNative(path);
    // Regular files only, opened without waiting: a FIFO without a writer would block the
    // window for ever, a device would never end.
    std::u16string kind;
    // An empty native path is reported as a missing file. kind is filled when the path is there
    // but is not a regular file, and that message wins.
    const int fd = native.empty() ? -1 : qv::OpenRegularFileForReading(native, kind);
    if (fd < 0) {
        const int error = native.empty() ? ENOENT : errno;
        result.m_errorText = !kind.empty()     ? u"not a regular file: " + kind
                             : error == ENOENT ? u"File does not exist: " + std::u16string(path)
                                               : qv::SystemErrorText(error);
        return result;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { close(fd); }
    } closer{fd};
    if (!LFileStamp::TakeOpen(fd, result.m_stamp)) {
        result.m_errorText = u"Not a file: " + std::u16string(path);
        return result;
    }
    result.m_size = static_cast<std::uint64_t>(result.m_stamp.m_size);
    // A sizeLimit of 0 means no limit. Only this failure sets TooLarge, so the caller can open the
    // file in another view.
    if (sizeLimit != 0 && result.m_size > sizeLimit) {
        result.m_status = LDocumentReadStatus::TooLarge;
        result.m_errorText = u"Size of file exceeds limit.";
        return result;
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(result.m_size));
    } catch (const std::bad_alloc&) {
        result.m_errorText = qv::SystemErrorText(ENOMEM);
        return result;
    }
    std::size_t got = 0;
    // Retries on EINTR. An early end (a file that shrank since the stamp) stops the loop, and
    // bytes is cut to what was read.
    while (got < bytes.size()) {
        const ssize_t r = read(fd, bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0) {
            result.m_errorText = qv::SystemErrorText(errno);
            return result;
        }
        if (r == 0)
            break;
        got += static_cast<std::size_t>(r);
    }
    bytes.resize(got);

    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    // The same BOM and zero-byte tests as DecodeDocumentBytes, so the head is read in the byte
    // order the decoding will use.
    const bool utf16 = got >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF) ||
                                    ((b[0] == 0) != (b[1] == 0)));
    const bool bigEndian = utf16 && (b[0] == 0xFE || b[0] == 0);
    std::u16string head = DeclarationHead(bytes, utf16, bigEndian);
    std::size_t skip = 0;
    // The BOM is skipped so that DeclaredEncoding finds "<?xml" at offset 0.
    if (!head.empty() && (head[0] == 0xFEFF || head[0] == 0xFFFE))
        skip = 1;
    else if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF)
        skip = 3;
    LDocumentDecodeOptions options;
    options.m_declaredEncoding = DeclaredEncoding(std::u16string_view(head).substr(skip));
    // The comparison is case-sensitive: "data.JSON" does not force UTF-8.
    options.m_jsonExtension = FileExtension(path) == u"json";
    options.m_defaultCodePage = defaultCodePage;
    if (!DecodeDocumentBytes(bytes, options, result.m_text, result.m_format, result.m_errorText))
        return result;

    // Signed documents open as text: the scan looks at the root element only.
    const std::u16string_view text = result.m_text;
    const std::size_t first = text.find_first_not_of(u" \t\r\n");
    // The scan reads the file's bytes, not the decoded text, and only for text whose first
    // non-blank character is '<'.
    if (first != std::u16string_view::npos && text[first] == u'<') {
        try {
            XERCES_CPP_NAMESPACE::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()),
                                                           bytes.size(), std::u16string(path).c_str(), false);
            // The bytes outlive the scan: read in place, not copied whole for a look at the root.
            source.setCopyBufToStream(false);
            LXMLInfo info;
            ScanXMLInfoFromSource(path, &source, info, nullptr, true);
            result.m_signed = info.m_usesSignatureNamespace;
        } catch (...) {
            // A document that does not scan is not taken for a signed one.
        }
    }
    // Only a file that was both read and decoded reaches Ok; a failed scan still yields Ok with
    // m_signed false.
    result.m_status = LDocumentReadStatus::Ok;
    return result;
}

bool ChooseSaveFormat(std::u16string_view text, bool jsonContent, const LDocumentTextFormat& readFormat,
                      LDocumentTextFormat& format, std::u16string& errorText) {
    format = LDocumentTextFormat();
    // A declaration in the text wins, and a name that cannot be written fails the save. A declared
    // "UTF-16" after a file read as UTF-16BE stays big-endian.
    const std::u16string declared = DeclaredEncoding(text);
    if (!declared.empty()) {
        bool bigEndian = false;
        format.m_encoding = DocumentEncodingFromName(declared, bigEndian);
        if (format.m_encoding == kEncodingDetect) {
            errorText =
                u"The document declares the encoding \"" + declared + u"\", which this program cannot write.";
            return false;
        }
        // "UTF-16" keeps the byte order the file had; "UTF-16BE" and "UTF-16LE" name theirs.
        const bool namesOrder =
            qv::EqualsAsciiNoCase(declared, u"UTF-16BE") || qv::EqualsAsciiNoCase(declared, u"UTF-16LE");
        format.m_bigEndian =
            format.m_encoding == kEncodingUtf16 &&
            (namesOrder ? bigEndian : readFormat.m_encoding == kEncodingUtf16 && readFormat.m_bigEndian);
    } else if (jsonContent) {
        format.m_encoding = kEncodingUtf8;
    } else {
        // A document never read (kEncodingDetect) is saved as UTF-8; otherwise the encoding it was
        // read in is kept.
        format.m_encoding = readFormat.m_encoding == kEncodingDetect ? kEncodingUtf8 : readFormat.m_encoding;
        if (format.m_encoding == kEncodingUtf16)
            format.m_bigEndian = readFormat.m_bigEndian;
    }
    // UTF-16 always gets a byte order mark. UTF-8 gets one only when the file read was UTF-8 with
    // a mark.
    if (format.m_encoding == kEncodingUtf16)
        format.m_byteOrderMark = true;
    else if (format.m_encoding == kEncodingUtf8)
        format.m_byteOrderMark = readFormat.m_encoding == kEncodingUtf8 && readFormat.m_byteOrderMark;
    return true;
}

bool EncodeDocumentText(std::u16string_view text, const LDocumentTextFormat& format, std::string& bytes,
                        std::u16string& errorText) {
    bytes.clear();
    std::uint32_t codePage = CodePageFromEncoding(format.m_encoding);
    // UTF-16's code page comes from the byte order, not from CodePageFromEncoding. The BOM bytes
    // are placed in bytes before the encoded text.
    if (format.m_encoding == kEncodingUtf16) {
        codePage = format.m_bigEndian ? kCodePageUtf16BE : kCodePageUtf16LE;
        if (format.m_byteOrderMark)
            bytes = format.m_bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    } else if (format.m_encoding == kEncodingUtf8 && format.m_byteOrderMark) {
        bytes = "\xEF\xBB\xBF";
    }
    if (codePage == 0) {
        errorText = u"Unknown encoding";
        return false;
    }
    // Strict: a character the encoding cannot hold fails rather than becoming '?'.
    if (!EncodeCodePageText(codePage, text, bytes, errorText)) {
        bytes.clear();
        return false;
    }
    return true;
}

bool WriteDocumentFile(std::u16string_view path, std::u16string_view text, bool jsonContent,
                       const LDocumentTextFormat& readFormat, LDocumentTextFormat& written,
                       std::u16string& errorText, LFileStamp* stamp) {
    LDocumentTextFormat format;
    if (!ChooseSaveFormat(text, jsonContent, readFormat, format, errorText))
        return false;
    std::string bytes;
    try {
        if (!EncodeDocumentText(text, format, bytes, errorText))
            return false;
    } catch (const std::bad_alloc&) {
        errorText = qv::SystemErrorText(ENOMEM);
        return false;
    }
    qv::AtomicFile file;
    struct stat status {};
    // Open, Write and Commit run in order and stop at the first failure.
    const bool saved = file.Open(qv::PathToNative(path)) && file.Write(bytes) && file.Commit(&status);
    // The stamp is refreshed when the save succeeds or the old content was put back, so it
    // describes what is on disk. written changes only on success.
    if (stamp && (saved || file.OldContentPutBack()))
        LFileStamp::FromStatus(status, *stamp);
    if (!saved) {
        errorText = file.ErrorText();
        return false;
    }
    written = format;
    return true;
}

std::optional<LDocumentTextFormat> Utf8SaveFormatInstead(std::u16string_view text, bool jsonContent,
                                                         const LDocumentTextFormat& readFormat) {
    // Only a document without a declared encoding, whose chosen encoding is neither UTF-8 nor
    // UTF-16, is offered UTF-8. The offer is made only when that encoding fails and UTF-8
    // succeeds. The returned format has no byte order mark.
    if (!DeclaredEncoding(text).empty())
        return std::nullopt;
    LDocumentTextFormat format;
    std::u16string error;
    if (!ChooseSaveFormat(text, jsonContent, readFormat, format, error) ||
        format.m_encoding == kEncodingUtf8 || format.m_encoding == kEncodingUtf16)
        return std::nullopt;
    std::string bytes;
    if (EncodeDocumentText(text, format, bytes, error))
        return std::nullopt;
    LDocumentTextFormat utf8;
    utf8.m_encoding = kEncodingUtf8;
    if (!EncodeDocumentText(text, utf8, bytes, error))
        return std::nullopt;
    return utf8;
}

std::u16string SaveInUtf8Question(std::u16string_view writeErrorMessage) {
    return std::u16string(writeErrorMessage) + u"\n\nSave the document in UTF-8 instead?";
}

bool IsReadOnlyFile(std::u16string_view path) {
    const std::string native = qv::PathToNative(path);
    struct stat st;
    if (native.empty() || stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    // A missing path or a file that is not regular counts as writable. Otherwise the file is
    // read-only when it has no write bit, or when access refuses writing with EACCES.
    return (st.st_mode & 0222) == 0 || (access(native.c_str(), W_OK) != 0 && errno == EACCES);
}

std::u16string ReadOnlySaveQuestion(std::u16string_view path) {
    return u"The file\n" + std::u16string(path) + u"\nis read-only.\n\nDo you want to save it anyway?";
}

std::u16string OutsideChangeSaveQuestion(std::u16string_view path) {
    return u"The file\n" + std::u16string(path) +
           u"\nwas changed by another program since the document was read or last saved.\n\nOverwrite "
           u"those changes with the document?";
}

// Joins the path and the reader's error into the text shown when a document cannot be opened.
std::u16string LoadErrorMessage(std::u16string_view path, std::u16string_view readerError) {
    return u"Unable to load document\n" + std::u16string(path) + u"\n\n" + std::u16string(readerError);
}

std::u16string WriteErrorMessage(std::u16string_view path, std::u16string_view writerError) {
    return u"Error on writing file: \n" + std::u16string(path) + u"\n\n" + std::u16string(writerError);
}

std::u16string ReloadErrorMessage(std::u16string_view path, std::u16string_view readerError) {
    return u"Error on reloading the document from\n" + std::u16string(path) + u"\n\n" +
           std::u16string(readerError);
}
