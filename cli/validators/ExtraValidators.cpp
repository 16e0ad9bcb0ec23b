/*
 * Runs outside validators (Saxon through Java, and XSV) as child processes and turns what they
 * report into result records; the MSXML and AltovaXML validators only say they are not available.
 * Every Validate first calls StartExtraValidation, which scans the file and decides whether there
 * is anything to check: a schema reference or a schema file. Saxon's console text is cut into
 * blocks at each "Validation error on" marker, and each block gives one error with its line,
 * column and message. XSV writes an XML log, which is read with SAX: the xsv element sets done and
 * valid, and each invalid element becomes one error record.
 */
#include "cli/validators/ExtraValidators.h"

#include <cstdio>
#include <new>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "engine/java/LJavaRuntime.h"
#include "engine/util/PathUtils.h"
#include "engine/xml/LSAXParser.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/LXMLInfoSAXDocumentHandler.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xml/XercesMessages.h"
#include "platform/FileUrl.h"
#include "platform/Folders.h"
#include "platform/ProcessRunner.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// An outside validator: waited for within the item's time-out, its whole process group killed
// when that passes, a start failure handed back rather than shown (the log is where a batch
// user looks). False with the text that says why when it did not run to its end.
bool RunValidatorProgram(const std::vector<std::u16string>& argv, const LValidateItem& item,
                         std::u16string& text, int& exitCode) {
    qv::RunProcessOptions options;
    // A negative or zero item time-out is passed on as 0.
    options.timeoutMs = item.m_timeout > 0 ? item.m_timeout : 0;
    options.killOnTimeout = true;
    options.reportStartFailure = false;
    std::unique_ptr<char[]> output;
    std::size_t size = 0;
    qv::ProcessStatus status;
    const bool ended = qv::RunProcess(argv, output, options, &size, &status);
    // The child's output is read as UTF-8; no output gives empty text.
    text = output ? qv::Utf8ToUtf16(std::string_view(output.get(), size)) : std::u16string();
    exitCode = status.exitCode;
    return ended;
}

// The decimal number at the start of text; -1 when there is none.
long long LeadingNumber(std::u16string_view text) {
    long long value = -1;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            break;
        // For "12ab" the value goes -1, 1, 12 and stops at 'a'; "ab" stays -1. A value past
        // 0x7fffffff also gives -1, so every result fits a 32-bit line or column.
        value = (value < 0 ? 0 : value * 10) + (c - u'0');
        if (value > 0x7fffffff)
            return -1;
    }
    return value;
}

// The number after the first occurrence of marker in block; -1 when missing (or, unless
// allowed, when the marker stands at the very start of the block).
long long NumberAfter(std::u16string_view block, std::u16string_view marker, bool atStart) {
    const std::size_t at = block.find(marker);
    // A Saxon block begins right after the marker, so " line " normally stands at 0 and must be
    // accepted there; " column " at 0 is refused.
    if (at == std::u16string_view::npos || (at == 0 && !atStart))
        return -1;
    return LeadingNumber(block.substr(at + marker.size()));
}

std::uint32_t LineOrColumn(long long value) {
    // Records count from 1 and keep 0 for "not given".
    return value > 0 ? static_cast<std::uint32_t>(value) : 0;
}

bool IsLineBreak(char16_t c) {
    return c == u'\r' || c == u'\n';
}

// The block's text after its first line break (CR, LF, or both next to each other in either
// order); the whole block when it has none.
std::u16string_view AfterFirstLineBreak(std::u16string_view block) {
    std::size_t i = 0;
    while (i < block.size() && !IsLineBreak(block[i]))
        ++i;
    if (i == block.size())
        return block;
    const char16_t first = block[i++];
    // CRLF and LFCR count as one break, but CRCR and LFLF as two: only the first of those is
    // skipped.
    if (i < block.size() && IsLineBreak(block[i]) && block[i] != first)
        ++i;
    return block.substr(i);
}

bool Contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

} // namespace

bool StartExtraValidation(const LValidatorBase& validator, const LValidateItem& item,
                          LValidateResults& results) {
    // The path is set even when nothing gets checked, so each result names its file.
    results.m_path = item.m_path;
    LXMLInfo info;
    const bool scanned = ScanXMLInfo(nullptr, item.m_path, info, nullptr, false);
    if (scanned)
        results.m_hasSchemaReference = info.HasSchemaReference();
    // When the scan failed, the validator decides without file info, and m_hasSchemaReference is
    // not set here.
    results.m_isSchemaFile = validator.IsSchemaFile(item, scanned ? &info : nullptr);
    // Saxon, XSV and AltovaXML run nothing when this is false; MSXML looks only at the reference.
    return results.m_hasSchemaReference || results.m_isSchemaFile;
}

// --- Saxon -----------------------------------------------------------------------------------

std::unique_ptr<LValidateResults> LSaxonValidator::Validate(LValidateItem& item) {
    auto results = std::make_unique<LSaxonValidateResults>();
    if (!StartExtraValidation(*this, item, *results))
        return results;
    std::u16string text;
    int exitCode = -1;
    // The VM writes a crash report into its working folder (the user's) unless told otherwise.
    std::vector<std::u16string> argv{u"java"};
    for (const std::string& option : JavaCrashReportOptions())
        argv.push_back(qv::Utf8ToUtf16(option));
    argv.insert(argv.end(), {u"com.saxonica.Validate", item.m_path});
    // When the process did not run to its end, its text (the reason) becomes the general message
    // and no verdict is set.
    if (!RunValidatorProgram(argv, item, text, exitCode)) {
        results->m_generalMessage = text;
        return results;
    }
    // Empty output is not parsed, so the results keep no verdict.
    if (!text.empty())
        ParseOutput(text, exitCode, *results);
    return results;
}

void LSaxonValidator::ParseOutput(std::u16string_view text, int exitCode, LSaxonValidateResults& results) {
    static constexpr std::u16string_view kMarker = u"Validation error on";
    // Parsing starts from an empty list and no verdict; each branch below sets done and valid
    // where it reaches one.
    results.ClearResults();
    results.m_done = false;
    results.m_valid = false;
    // The class missing from the class path, in the words of old and current Java launchers.
    if (Contains(text, u"NoClassDefFoundError") || Contains(text, u"Could not find or load main class") ||
        Contains(text, u"ClassNotFoundException")) {
        // The whole output becomes the error, followed by a hint; done stays false.
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->SetDescription(text);
        results.AddResult(std::move(record));
        auto hint = std::make_unique<LValidateResult>();
        hint->m_type = kResultMessage;
        hint->SetDescription(u"It seems Saxon is not installed.");
        results.AddResult(std::move(hint));
        return;
    }
    std::size_t at = text.find(kMarker);
    if (at == std::u16string_view::npos) {
        // A failed start of Java is no verdict on the file.
        if (exitCode != 0) {
            results.m_generalMessage = std::u16string(text);
            return;
        }
        // No marker and a zero exit code: the file passed.
        results.m_done = true;
        results.m_valid = true;
        return;
    }
    // Done but never valid from here on: at least one error block exists.
    results.m_done = true;
    while (at != std::u16string_view::npos) {
        const std::size_t start = at + kMarker.size();
        const std::size_t next = text.find(kMarker, start);
        // Each block runs from just past one marker to the next marker, or to the end of the text.
        const std::u16string_view block =
            text.substr(start, next == std::u16string_view::npos ? std::u16string_view::npos : next - start);
        auto record = std::make_unique<LValidateResult>();
        record->m_type = kResultError;
        record->m_line = LineOrColumn(NumberAfter(block, u" line ", true));
        record->m_column = LineOrColumn(NumberAfter(block, u" column ", false));
        record->SetDescription(AfterFirstLineBreak(block));
        results.AddResult(std::move(record));
        at = next;
    }
}

// --- MSXML and AltovaXML ---------------------------------------------------------------------

std::unique_ptr<LValidateResults> LMSXMLValidator::Validate(LValidateItem& item) {
    auto results = std::make_unique<LMSXMLValidateResults>();
    StartExtraValidation(*this, item, *results);
    // Only files with a reference are validated.
    if (results->m_hasSchemaReference)
        results->m_generalMessage = u"MSXML is not available!";
    return results;
}

std::unique_ptr<LValidateResults> LAltovaXMLValidator::Validate(LValidateItem& item) {
    auto results = std::make_unique<LAltovaXMLValidateResults>();
    if (StartExtraValidation(*this, item, *results))
        results->m_generalMessage = u"AltovaXML is not available!";
    return results;
}

// --- XSV -------------------------------------------------------------------------------------

std::u16string LXSVValidator::LogPathFor(std::u16string_view path) const {
    std::u16string folder;
    // The log is named from the file's title without its extension, in the work folder:
    // "/data/order.xml" gives "order_xsvlog.xml" there.
    const std::u16string title = RemoveExtension(SplitPath(path, folder));
    return CombinePath(m_workFolder, title + u"_xsvlog.xml");
}

std::u16string LXSVValidator::ProgramPath() const {
    return m_xsvFolder.empty() ? std::u16string(u"xsv") : CombinePath(m_xsvFolder, u"xsv");
}

std::unique_ptr<LValidateResults> LXSVValidator::Validate(LValidateItem& item) {
    auto results = std::make_unique<LXSVValidateResults>();
    if (!StartExtraValidation(*this, item, *results))
        return results;
    const std::u16string logPath = LogPathFor(item.m_path);
    // A log left by an earlier run must not answer for this one.
    std::remove(qv::PathToNative(logPath).c_str());
    std::u16string text;
    int exitCode = -1;
    const std::u16string url =
        item.m_path.rfind(u"file:", 0) == 0 ? item.m_path : qv::FileUrlFromPath(item.m_path);
    if (!RunValidatorProgram({ProgramPath(), u"-o", logPath, url}, item, text, exitCode)) {
        results->m_generalMessage = text;
        return results;
    }
    // The exit code is not used: the verdict comes only from the log.
    ParseLog(logPath, *results);
    return results;
}

void LXSVValidator::ParseLog(const std::u16string& logPath, LXSVValidateResults& results) {
    // Parse failures are swallowed, so the results keep only what the handler set before the
    // failure; without a readable log no verdict is set.
    try {
        LXSVSAXDocumentHandler handler(results);
        LSAXParser parser;
        parser.setContentHandler(&handler);
        parser.setEntityResolver(&handler);
        parser.setErrorHandler(&handler);
        // The log is read only for its elements: no validation and no external DTD.
        parser.setFeature(XMLUni::fgSAX2CoreValidation, false);
        parser.setFeature(XMLUni::fgSAX2CoreNameSpaces, true);
        parser.setFeature(XMLUni::fgSAX2CoreNameSpacePrefixes, true);
        parser.setFeature(XMLUni::fgXercesLoadExternalDTD, false);
        const std::string native = qv::PathToNative(logPath);
        parser.parse(native.c_str());
    } catch (const SAXException&) {
    } catch (const XMLException&) {
    } catch (const OutOfMemoryException&) {
    } catch (const std::bad_alloc&) {
    }
}

namespace {

std::u16string_view AttributeText(const Attributes& attrs, const char16_t* name) {
    const XMLCh* value = attrs.getValue(name);
    return value ? std::u16string_view(value) : std::u16string_view();
}

long long AttributeNumber(const Attributes& attrs, const char16_t* name) {
    const XMLCh* value = attrs.getValue(name);
    return value ? LeadingNumber(value) : -1;
}

void TrimTrailingLineBreaks(std::u16string& text) {
    while (!text.empty() && IsLineBreak(text.back()))
        text.pop_back();
}

} // namespace

void LXSVSAXDocumentHandler::startElement(const XMLCh* const, const XMLCh* const localname,
                                          const XMLCh* const, const Attributes& attrs) {
    const std::u16string_view name(localname);
    if (name == u"xsv") {
        const long long instanceErrors = AttributeNumber(attrs, u"instanceErrors");
        const long long schemaErrors = AttributeNumber(attrs, u"schemaErrors");
        const bool assessed = AttributeText(attrs, u"instanceAssessed") == u"true";
        // done needs schemaErrors equal to 0 and instanceAssessed="true"; valid needs the
        // assessment and instanceErrors equal to 0. A missing count reads as -1, so a log without
        // schemaErrors leaves done false.
        m_results.m_done = schemaErrors == 0 && assessed;
        m_results.m_valid = assessed && instanceErrors == 0;
    } else if (name == u"invalid") {
        // Each invalid element starts a new record: the line comes from "line" and the column from
        // "char".
        m_current = std::make_unique<LValidateResult>();
        m_current->m_type = kResultError;
        m_current->m_line = LineOrColumn(AttributeNumber(attrs, u"line"));
        m_current->m_column = LineOrColumn(AttributeNumber(attrs, u"char"));
        // Only the first text chunk inside this element is taken as its message.
        m_firstChunk = true;
        m_pending.clear();
    }
}

void LXSVSAXDocumentHandler::characters(const XMLCh* const chars, const XMLSize_t length) {
    // Text outside an invalid element, or after its first chunk, is ignored.
    if (!m_current || !m_firstChunk)
        return;
    m_firstChunk = false;
    std::u16string_view text(chars, length);
    // Leading line breaks go first, then spaces and tabs: "\n  \n x" becomes "\n x", because a
    // break after the indent stays.
    while (!text.empty() && IsLineBreak(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    std::u16string rest(text);
    TrimTrailingLineBreaks(rest);
    // A chunk of only spaces and breaks leaves m_pending empty, so the description is empty.
    if (!rest.empty())
        m_pending = std::move(rest);
}

void LXSVSAXDocumentHandler::endElement(const XMLCh* const, const XMLCh* const localname,
                                        const XMLCh* const) {
    // The ends of other elements, and an invalid end without an open record, change nothing.
    if (!m_current || std::u16string_view(localname) != u"invalid")
        return;
    TrimTrailingLineBreaks(m_pending);
    m_current->SetDescription(m_pending);
    // The record moves into the results, which leaves m_current null until the next invalid
    // element.
    m_results.AddResult(std::move(m_current));
    m_pending.clear();
}

InputSource* LXSVSAXDocumentHandler::resolveEntity(const XMLCh* const publicId, const XMLCh* const systemId) {
    // Entities named in the log are not loaded from their ids; NewEmptyEntity answers for them.
    return LXMLInfoSAXDocumentHandler::NewEmptyEntity(publicId, systemId);
}
