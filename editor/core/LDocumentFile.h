// A document's file as the editor reads and saves it: bytes to text with the encoding chosen as
// the editor chooses it, and text back to bytes. Nothing is ever replaced: bytes that form no
// character fail the read, characters the encoding cannot hold fail the save, and an untouched
// text saves back to the bytes it was read from (byte order mark, byte order and line ends).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/util/LFileStamp.h"
#include "engine/util/TextFiles.h"

// How a text is (or was) written as bytes.
struct LDocumentTextFormat {
    LTextEncoding m_encoding = kEncodingDetect; // 24: not known (a new document)
    bool m_byteOrderMark = false;               // UTF-8 and UTF-16
    bool m_bigEndian = false;                   // UTF-16 only

    bool operator==(const LDocumentTextFormat&) const = default;
};

// The encoding a name in an XML declaration stands for: the engine's names, and "US-ASCII",
// "UTF-16LE" and "UTF-16BE" (bigEndian set for the last). kEncodingDetect for a name the program
// cannot read or write.
LTextEncoding DocumentEncodingFromName(std::u16string_view name, bool& bigEndian);

// What the reader needs besides the bytes.
struct LDocumentDecodeOptions {
    // The name in the file's XML declaration; empty without one (or when it did not scan).
    std::u16string m_declaredEncoding;
    // The path's extension is exactly "json" (case matters).
    bool m_jsonExtension = false;
    // The NoDetectionDefaultEncoding setting: a code page, none when 0 or below.
    std::int32_t m_defaultCodePage = 0;
};

// Bytes to text. The encoding: a byte order mark; else a declared encoding the program knows;
// else UTF-8 for a path ending in "json"; else UTF-16 when the bytes look like it; else UTF-8
// when the bytes are valid UTF-8; else the default code page; else UTF-8. False with errorText
// when the bytes do not decode in that encoding.
bool DecodeDocumentBytes(std::string_view bytes, const LDocumentDecodeOptions& options, std::u16string& text,
                         LDocumentTextFormat& format, std::u16string& errorText);

enum class LDocumentReadStatus { Ok, TooLarge, Failed };

struct LDocumentReadResult {
    LDocumentReadStatus m_status = LDocumentReadStatus::Failed;
    std::u16string m_text;
    LDocumentTextFormat m_format;
    std::u16string m_errorText; // the reader's text, for "Unable to load document\n..."
    bool m_signed = false;      // the declaration scan found an XML Signature element
    LFileStamp m_stamp;         // of the file as it was read
    std::uint64_t m_size = 0;
};

// Reads a document file: scans its XML declaration (root only), then reads and decodes its bytes.
// A file larger than sizeLimit bytes (0: no limit) is not read (TooLarge, "Size of file exceeds
// limit."). Needs the XML parser started.
LDocumentReadResult ReadDocumentFile(std::u16string_view path, std::int32_t defaultCodePage,
                                     std::uint64_t sizeLimit);

// The format a text is saved in. The text's own XML declaration decides when it scans and names
// an encoding; a name the program cannot write fails with errorText naming it. Otherwise UTF-8
// for JSON content, else the encoding the document was read in (UTF-8 when unknown). UTF-16 is
// written with its byte order mark; UTF-8 keeps one when the file had one. Needs the XML parser.
bool ChooseSaveFormat(std::u16string_view text, bool jsonContent, const LDocumentTextFormat& readFormat,
                      LDocumentTextFormat& format, std::u16string& errorText);

// Text to bytes in the format; false with errorText on a character the encoding cannot hold.
bool EncodeDocumentText(std::u16string_view text, const LDocumentTextFormat& format, std::string& bytes,
                        std::u16string& errorText);

// ChooseSaveFormat, EncodeDocumentText, then the bytes replace the file whole (AtomicFile). On
// any failure the file stays as it was (or holds its old content again) and errorText says why.
// written gets the format used. stamp, when given, receives the stamp of the file as written, or
// after a failure of the file the writer put its old content back in (left alone otherwise).
bool WriteDocumentFile(std::u16string_view path, std::u16string_view text, bool jsonContent,
                       const LDocumentTextFormat& readFormat, LDocumentTextFormat& written,
                       std::u16string& errorText, LFileStamp* stamp = nullptr);

// After a save failed: the format that writes the text instead, UTF-8, when the save was refused
// because a character does not fit the document's encoding and the text names no encoding of its
// own (a declaration would then name the wrong one); nullopt otherwise (the text fits, it declares
// its encoding, or UTF-8 cannot hold it either). Needs the XML parser.
std::optional<LDocumentTextFormat> Utf8SaveFormatInstead(std::u16string_view text, bool jsonContent,
                                                         const LDocumentTextFormat& readFormat);
// The question that offers it, after the failed save's message.
std::u16string SaveInUtf8Question(std::u16string_view writeErrorMessage);

// Whether saving over path needs the user's word first: a regular file (a link followed) that
// this user may not write, or that nobody may (the superuser may, but the bits say "keep").
bool IsReadOnlyFile(std::u16string_view path);
// The question asked before such a file is saved over.
std::u16string ReadOnlySaveQuestion(std::u16string_view path);
// Asked before a save writes over a file another program changed since the document read it.
std::u16string OutsideChangeSaveQuestion(std::u16string_view path);

// Texts of the message boxes that report a failed load, save or reload.
std::u16string LoadErrorMessage(std::u16string_view path, std::u16string_view readerError);
std::u16string WriteErrorMessage(std::u16string_view path, std::u16string_view writerError);
std::u16string ReloadErrorMessage(std::u16string_view path, std::u16string_view readerError);
