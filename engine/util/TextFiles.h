// Encoding codes and the text-file boundary: sniffing, decoding to UTF-16, reading whole files
// with a size limit and writing UTF-16 text in a chosen encoding.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

class LMemChunkBuffer;

// 0 UTF-8, 1 UTF-16, 2 Shift-JIS, 3 Big5, 4..12 Windows-1250..1258, 13..21 ISO-8859-1..9,
// 22 ASCII, 23 none, 24 unknown / detect.
using LTextEncoding = int;
constexpr LTextEncoding kEncodingUtf8 = 0;
constexpr LTextEncoding kEncodingUtf16 = 1;
constexpr LTextEncoding kEncodingAscii = 22;
constexpr LTextEncoding kEncodingNone = 23;
constexpr LTextEncoding kEncodingDetect = 24;

// Sniffing flags of DetectTextEncoding.
constexpr int kSniff8Bit = 0x10;
constexpr int kSniff16Bit = 0x20;
constexpr int kSniffBom = 0x01;
constexpr int kSniffLittleEndian = 0x02;
constexpr int kSniffXmlDecl = 0x04;

// Error codes of ReadTextFile.
constexpr int kReadOk = 0;
constexpr int kReadIoError = 1;
constexpr int kReadTooLarge = 2;
constexpr int kReadNotFound = 3;
constexpr int kReadInvalidBytes = 4; // ReadTextFileStrict: bytes that form no character

std::uint32_t CodePageFromEncoding(LTextEncoding code);
LTextEncoding EncodingFromCodePage(std::uint32_t codePage);
std::u16string GetEncodingDisplayName(LTextEncoding code);
LTextEncoding EncodingFromName(std::u16string_view name);

int DetectTextEncoding(const void* bytes, std::size_t length);
bool DecodeTextBytes(const void* bytes, std::size_t length, LTextEncoding& code, std::u16string& text);

// Code pages of UTF-16 text by byte order.
constexpr std::uint32_t kCodePageUtf16LE = 1200;
constexpr std::uint32_t kCodePageUtf16BE = 1201;
constexpr std::uint32_t kCodePageUtf8 = 65001;
// Bytes in a code page (1200, 1201, 65001 or one of the table's) to UTF-16, as they stand: no
// sniffing, a byte-order mark stays a character. Bytes that form no character become U+FFFD.
// False for a code page the program does not know.
bool DecodeCodePageBytes(std::uint32_t codePage, const void* bytes, std::size_t length, std::u16string& text);
// The same without replacing anything: bytes that form no character (also an invalid UTF-8
// sequence, half a UTF-16 unit or a lone surrogate) fail the decoding with the offset of the
// first of them in badOffset and an empty text. A code page the program does not know fails
// with badOffset 0.
bool DecodeCodePageBytesStrict(std::uint32_t codePage, const void* bytes, std::size_t length,
                               std::u16string& text, std::size_t& badOffset);
// UTF-16 to bytes in a code page, appended to bytes. Strict: a character the code page cannot
// hold, or a lone surrogate, fails with errorText and leaves bytes as they were.
bool EncodeCodePageText(std::uint32_t codePage, std::u16string_view text, std::string& bytes,
                        std::u16string& errorText);
bool ReadTextFile(std::u16string_view path, std::u16string& text, std::u16string& errorText, int& errorCode,
                  LTextEncoding& code, std::uint32_t sizeLimit);

// Bytes of a text that form no character, and where they stand: line (counted by line feeds)
// and column (characters since the line began, a byte-order mark not counted), both 1-based.
struct LInvalidBytes {
    std::uint64_t offset = 0; // of the first byte in the file or line
    std::uint64_t line = 1;
    std::uint64_t column = 1;
    std::string bytes;
};
// The first sequence of the data that is no UTF-8 (the bytes that one U+FFFD stands for when
// decoding replaces them): its offset and length. False when the data is valid UTF-8.
bool FindInvalidUtf8(std::string_view data, std::size_t& offset, std::size_t& length);
// "Invalid UTF-8 byte sequence 0xC3 0x28" (the code page's name in place of UTF-8).
std::u16string InvalidBytesText(std::uint32_t codePage, std::string_view bytes);
// InvalidBytesText followed by " at line L, column C".
std::u16string InvalidBytesMessage(std::uint32_t codePage, const LInvalidBytes& invalid);
// ReadTextFile that refuses a text decoded as UTF-8 in which bytes form no character, rather than
// replacing them: kReadInvalidBytes, errorText from InvalidBytesMessage for the first such
// sequence, and that sequence in invalid when it is given.
bool ReadTextFileStrict(std::u16string_view path, std::u16string& text, std::u16string& errorText,
                        int& errorCode, LTextEncoding& code, std::uint32_t sizeLimit,
                        LInvalidBytes* invalid = nullptr);
bool WriteTextFile(std::u16string_view text, LMemChunkBuffer* buffer, LTextEncoding code,
                   std::u16string_view path, std::u16string& errorText, bool createFolders);
bool CreateFolderTree(std::u16string_view path);
// Reads up to length bytes from fd; returns the count read (short at the end of the file) or -1.
ssize_t ReadFully(int fd, char* data, std::size_t length);
bool QueryFileSize(std::u16string_view path, std::uint64_t& size);
