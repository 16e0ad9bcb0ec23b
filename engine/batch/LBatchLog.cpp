/*
 * Builds the batch log as a DOM document and keeps a serialized text copy of it in step, so
 * interim saves write text pieces instead of serializing the whole document. BeginUnit opens a
 * batch_unit element; on the first unit it cuts the serialized document into a head and a tail
 * around it. Later entries append to m_unitText, and each new unit moves the previous one into
 * m_finishedUnits. With XInclude on, a unit's entries go to its own side file rather than into the
 * document. Save hands the pieces to a GrowingFileSaver, and WriteLog writes the log synced,
 * serializing the whole document whenever the text copy has fallen out of step.
 */
#include "engine/batch/LBatchLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <sys/stat.h>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLException.hpp>

#include "engine/batch/BatchXml.h"
#include "engine/batch/GrowingFileSaver.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/results/LValidateResults.h"
#include "engine/util/PathUtils.h"
#include "engine/xml/XMLCharacters.h"
#include "engine/xml/XMLEscape.h"
#include "platform/AtomicFile.h"
#include "platform/FileKind.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

constexpr char16_t kXIncludeNamespace[] = u"http://www.w3.org/2001/XInclude";

// A side file replaces only a regular file: a FIFO or a device is no place for a log.
std::u16string SideFilePlaceProblem(const std::string& path) {
    struct stat st {};
    // A missing path or a regular file is no problem: the side file may be created there or
    // replace it.
    if (stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode))
        return {};
    return u"not a regular file: " + qv::FileKindText(st.st_mode);
}

const char16_t* BoolText(bool value) {
    return value ? u"true" : u"false";
}

const char16_t* RecordTypeName(std::int32_t type) {
    // Types other than the three known ones are logged as "undefined" instead of failing.
    switch (type) {
    case kResultWarning:
        return u"warning";
    case kResultError:
        return u"error";
    case kResultMessage:
        return u"message";
    default:
        return u"undefined";
    }
}

std::u16string DecimalText(std::uint32_t value) {
    return qv::Utf8ToUtf16(std::to_string(value));
}

// Outside text (paths, messages) enters the log only as XML 1.0 can hold it.
void SetTextAttribute(DOMElement* element, const char16_t* name, std::u16string_view value) {
    element->setAttribute(name, ReplaceNonXML10Chars(value).c_str());
}

DOMElement* AppendTextElement(DOMDocument* document, DOMElement* parent, const char16_t* name,
                              std::u16string_view text, bool textWhenEmpty) {
    DOMElement* element = document->createElement(name);
    // With textWhenEmpty false and empty text, the element gets no child at all. The text form of
    // AppendTextElement below writes such an element as an empty-element tag.
    if (textWhenEmpty || !text.empty())
        element->appendChild(document->createTextNode(ReplaceNonXML10Chars(text).c_str()));
    parent->appendChild(element);
    return element;
}

std::int64_t SystemClock() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

// m_clock starts as the system clock. The writer and the saver are made once and serve every unit
// and every save of this log.
LBatchLog::LBatchLog(DOMDocument* document)
    : m_document(document), m_clock(SystemClock), m_writer(std::make_unique<qv::batch::BatchXMLWriter>()),
      m_saver(std::make_unique<qv::batch::GrowingFileSaver>()) {}

LBatchLog::~LBatchLog() {
    // A run that never reached its final write leaves the side file that was there.
    CloseSideFile(false);
}

int LBatchLog::RemoveStaleSpareFiles(const std::u16string& logPath) {
    // Every version of a log, saved during the run or not, starts with its XML declaration.
    return qv::batch::GrowingFileSaver::RemoveStaleSpares(logPath, "<?xml ");
}

std::u16string LBatchLog::SideFilePath(std::u16string_view logPath, std::int32_t counter) {
    // The counter goes before the extension: "log.xml" with counter 3 gives "log_files3.xml" in
    // the same folder. A name with no dot, or only a leading one like ".log", gets the mark at the
    // very end, as in ".log_files3".
    std::u16string folder;
    const std::u16string name = SplitPath(logPath, folder);
    const std::u16string mark = u"_files" + qv::Utf8ToUtf16(std::to_string(counter));
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return std::u16string(logPath) + mark;
    return folder + name.substr(0, dot) + mark + name.substr(dot);
}

std::u16string LBatchLog::FormatTime(std::int64_t seconds, bool xmlDate) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm local{};
    // A time localtime_r cannot convert gives empty text, which then stands as an empty time
    // attribute.
    if (!localtime_r(&time, &local))
        return {};
    // strftime returns 0 when the text does not fit, which would also give empty text.
    char text[129];
    const std::size_t length =
        std::strftime(text, sizeof text, xmlDate ? "%Y-%m-%dT%H:%M:%S" : "%m/%d/%y %H:%M:%S", &local);
    return qv::Utf8ToUtf16(std::string_view(text, length));
}

bool LBatchLog::BeginUnit(const LBatchUnit& unit) {
    // Without a document and root there is nowhere to add the unit. Nothing is made and the caller
    // gets false.
    if (!m_document || !m_root)
        return false;
    DOMElement* element = nullptr;
    try {
        element = m_document->createElement(u"batch_unit");
        // Only validation units carry a validator attribute. The static cast is taken only when
        // the type bit says validation.
        if (unit.GetType() & kBatchUnitValidation)
            element->setAttribute(
                u"validator",
                ValidatorKindName(static_cast<const LValidationBatchUnit&>(unit).GetValidatorKind()));
        unit.WriteExtraAttributes(element);
        element->setAttribute(u"time", FormatTime(m_clock(), m_useXMLDateFormat).c_str());

        // The folder and zavevaproject elements are always added. They stay without attributes
        // when the unit has no such settings.
        DOMElement* folder = m_document->createElement(u"folder");
        if (const LBatchFolderSettings* settings = unit.GetFolderSettings()) {
            SetTextAttribute(folder, u"path", settings->m_folder);
            folder->setAttribute(u"subfolders", BoolText(settings->m_subfolders));
        }
        element->appendChild(folder);
        DOMElement* project = m_document->createElement(u"zavevaproject");
        if (const LBatchZAVEvaProjectSettings* settings = unit.GetProjectSettings())
            project->setAttribute(u"subfolders", BoolText(settings->m_subfolders));
        element->appendChild(project);

        // The previous unit's side file is closed before the next side file name is taken.
        CloseSideFile();
        m_currentSideFile.clear();
        if (m_useXInclude) {
            // The counter advances once per unit while XInclude is on, so side files are numbered
            // in unit order. href holds only the side file's name, not its folder.
            m_currentSideFile = SideFilePath(m_logPath, m_sideFileCounter++);
            std::u16string sideFolder;
            DOMElement* include = m_document->createElementNS(kXIncludeNamespace, u"xi:include");
            SetTextAttribute(include, u"href", SplitPath(m_currentSideFile, sideFolder));
            include->setAttribute(u"encoding", u"UTF-8");
            element->appendChild(include);
        }
    } catch (const DOMException&) {
        if (element)
            element->release();
        return false;
    } catch (const XMLException&) {
        if (element)
            element->release();
        return false;
    }

    // previous tells the text copy whether this is the first unit and whether the new unit follows
    // right after the last one.
    DOMElement* previous = m_currentUnit;
    m_root->appendChild(element);
    m_currentUnit = element;

    if (m_useXInclude && !m_logPath.empty()) {
        // Each run starts its side files afresh: entries of an earlier run never mix in. The
        // file there stays until the unit's entries are whole.
        std::u16string reason = m_writeCheck ? m_writeCheck(m_currentSideFile, false) : std::u16string();
        const std::string native = qv::PathToNative(m_currentSideFile);
        if (reason.empty())
            reason = SideFilePlaceProblem(native);
        // A refusal by m_writeCheck, a non-regular file at the path or a failed open is recorded
        // once through SideFileFailed. m_sideFile then stays null, and AppendEntry returns false
        // for this unit's entries.
        if (reason.empty()) {
            auto file = std::make_unique<qv::AtomicFile>();
            if (file->Open(native))
                m_sideFile = std::move(file);
            else
                reason = file->ErrorText();
        }
        if (!m_sideFile)
            SideFileFailed(reason);
    }

    // The text of the log, kept in step with the document.
    const bool firstUnit = previous == nullptr;
    if (firstUnit)
        m_textValid = m_root == m_document->getDocumentElement() && m_root->getFirstChild() == element;
    else if (m_textValid)
        m_textValid = element->getPreviousSibling() == previous;
    if (!m_textValid)
        return true;
    std::string unitText;
    // Serialized at level 1, the unit has the indentation it gets inside the root. Splitting at
    // its last newline puts the closing tag's line into m_unitEnd, so later entries can be
    // appended to m_unitText in front of it.
    bool ok = m_writer->Append(element, 1, unitText);
    const std::size_t end = unitText.rfind('\n');
    // A unit written as an empty-element tag, or without a newline, cannot be split this way, so
    // the text copy is given up.
    ok = ok && end != std::string::npos && unitText.ends_with("</batch_unit>");
    if (ok && firstUnit) {
        std::string whole;
        m_emptyFileText.clear();
        DOMElement* emptyFile = m_document->createElement(u"file");
        // The whole document is serialized once, and the unit's own text is looked up in it to cut
        // m_head and m_tail. m_emptyFileText is an empty file element at entry depth; that element
        // is made only to be serialized and never joins the document.
        ok = m_writer->Append(m_document, 0, whole) && m_writer->Append(emptyFile, 2, m_emptyFileText);
        emptyFile->release();
        const std::size_t at = whole.find(unitText);
        // If the unit's level-1 text does not occur in the whole document, no cut is possible and
        // the text copy is given up.
        ok = ok && at != std::string::npos;
        if (ok) {
            m_head = whole.substr(0, at);
            m_tail = whole.substr(at + unitText.size());
            m_finishedUnits.clear();
        }
    } else if (ok) {
        // The previous unit becomes finished: its body and its closing line move to
        // m_finishedUnits before the new unit's text takes their place.
        m_finishedUnits += m_unitText;
        m_finishedUnits += m_unitEnd;
    }
    if (!ok) {
        // The unit is already in the document, so the call still succeeds. Later saves serialize
        // the whole document instead.
        m_textValid = false;
        return true;
    }
    m_unitEnd = unitText.substr(end);
    m_unitText = unitText.substr(0, end);
    return true;
}

DOMElement* LBatchLog::CreateFileElement(const LValidateResults& results) {
    // The element form of an entry. AppendFileText writes the same entry as text, so both forms
    // must give the same bytes once serialized, or text-only entries would differ from element
    // ones.
    DOMElement* file = m_document->createElement(u"file");
    SetTextAttribute(file, u"path", results.m_path);
    file->setAttribute(u"done", BoolText(results.m_done));
    const bool passed = results.GetOutcome() == LValidateResults::Outcome::Passed;
    if (results.IsWellFormedCheck()) {
        file->setAttribute(u"well_formed", BoolText(passed));
    } else {
        file->setAttribute(u"is_schema", BoolText(results.m_isSchemaFile));
        file->setAttribute(u"schema_dtd_ref", BoolText(results.m_hasSchemaReference));
        file->setAttribute(u"valid", BoolText(passed));
    }
    if (!m_omitTime)
        file->setAttribute(u"time", FormatTime(results.m_time, m_useXMLDateFormat).c_str());
    AppendTextElement(m_document, file, u"general", results.m_generalMessage, true);

    const std::uint32_t count = results.GetCount();
    // With m_omitResults set or no records, the file element holds only its general message and no
    // results element is added.
    if (m_omitResults || count == 0)
        return file;
    DOMElement* list = m_document->createElement(u"results");
    file->appendChild(list);
    // A negative m_errorLimit means no limit. With 250 records and a limit of 100, the first 100
    // are logged; a limit of 0 leaves an empty results element.
    const std::uint32_t logged =
        m_errorLimit < 0 ? count : std::min(count, static_cast<std::uint32_t>(m_errorLimit));
    for (std::uint32_t i = 0; i < logged; ++i) {
        const LValidateResultRef record = results.GetResult(i);
        // Null records are skipped, so fewer than the logged count may appear.
        if (!record)
            continue;
        DOMElement* result = m_document->createElement(u"result");
        result->setAttribute(u"type", RecordTypeName(record->m_type));
        if (!record->m_file.empty())
            SetTextAttribute(result, u"path", record->m_file);
        DOMElement* position = m_document->createElement(u"position");
        position->setAttribute(u"line", DecimalText(record->m_line).c_str());
        position->setAttribute(u"col", DecimalText(record->m_column).c_str());
        result->appendChild(position);
        AppendTextElement(m_document, result, u"description", record->m_description, false);
        if (!record->m_xpath.empty())
            AppendTextElement(m_document, result, u"xpath", record->m_xpath, true);
        if (!record->m_instancePointer.empty())
            AppendTextElement(m_document, result, u"jsonpointer_instance", record->m_instancePointer, true);
        if (!record->m_schemaPointer.empty())
            AppendTextElement(m_document, result, u"jsonpointer_schema", record->m_schemaPointer, true);
        list->appendChild(result);
    }
    return file;
}

namespace {

// Outside text as the serializer writes it in UTF-8: characters XML 1.0 forbids replaced first,
// then the escapes of attribute values or of character data.
void AppendEscaped(std::string& out, std::u16string_view value, bool attribute) {
    // Most values (paths, verdicts, numbers) are printable ASCII that needs no escape.
    if (std::all_of(value.begin(), value.end(), [](char16_t c) {
            // Control characters, non-ASCII text and the four listed markup characters take the
            // slow path. Everything else is copied as is, each char16_t narrowing to its single
            // ASCII byte.
            return c >= 0x20 && c < 0x7f && c != u'&' && c != u'<' && c != u'>' && c != u'"';
        })) {
        out.append(value.begin(), value.end());
        return;
    }
    std::u16string escaped;
    // The LXMLEscape mode picks the escapes for an attribute value or for character data. The text
    // turns into UTF-8 only after escaping.
    AppendEscapedXML(escaped, ReplaceNonXML10Chars(value),
                     attribute ? LXMLEscape::ResultsAttribute : LXMLEscape::ResultsText);
    out += qv::Utf16ToUtf8(escaped);
}

void AppendAttribute(std::string& out, const char* name, std::u16string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    AppendEscaped(out, value, true);
    out += '"';
}

// Non-empty text of XML blanks alone: the serializer's pretty-printing treats it apart.
bool BlanksOnly(std::u16string_view text) {
    // " " or "\n\t" counts as blanks only. "" does not, since empty text is handled through
    // textWhenEmpty instead.
    return !text.empty() && text.find_first_not_of(u" \t\r\n") == std::u16string_view::npos;
}

// An element holding text, on its own line at the indent; empty text without textWhenEmpty
// makes an empty-element tag.
void AppendTextElement(std::string& out, std::string_view indent, const char* name, std::u16string_view text,
                       bool textWhenEmpty) {
    out += '\n';
    out += indent;
    out += '<';
    out += name;
    // Empty text without textWhenEmpty becomes an empty-element tag, just as an element with no
    // child does in the DOM form.
    if (text.empty() && !textWhenEmpty) {
        out += "/>";
        return;
    }
    out += '>';
    AppendEscaped(out, text, false);
    out += "</";
    out += name;
    out += '>';
}

} // namespace

// Writes an entry as text, laid out as BatchXMLWriter would write CreateFileElement's tree at
// level 2, with four-, six-, eight- and ten-space indents. It returns false without touching out
// when some text is blanks alone. Pretty-printing treats such text apart, so the hand-written form
// could differ.
bool LBatchLog::AppendFileText(const LValidateResults& results, std::string& out) const {
    const std::uint32_t count = results.GetCount();
    const bool withResults = !m_omitResults && count > 0;
    // The same limit as in CreateFileElement: a negative limit logs every record.
    const std::uint32_t logged = !withResults ? 0
                                 : m_errorLimit < 0
                                     ? count
                                     : std::min(count, static_cast<std::uint32_t>(m_errorLimit));
    if (BlanksOnly(results.m_generalMessage))
        return false;
    for (std::uint32_t i = 0; i < logged; ++i) {
        const LValidateResultRef record = results.GetResult(i);
        // Only records within the limit are checked, because records past it never reach the text.
        if (record && (BlanksOnly(record->m_description) || BlanksOnly(record->m_xpath) ||
                       BlanksOnly(record->m_instancePointer) || BlanksOnly(record->m_schemaPointer)))
            return false;
    }

    // Attributes in the order the document keeps them: by name.
    const bool passed = results.GetOutcome() == LValidateResults::Outcome::Passed;
    out += "\n    <file";
    AppendAttribute(out, "done", BoolText(results.m_done));
    if (!results.IsWellFormedCheck())
        AppendAttribute(out, "is_schema", BoolText(results.m_isSchemaFile));
    AppendAttribute(out, "path", results.m_path);
    if (!results.IsWellFormedCheck())
        AppendAttribute(out, "schema_dtd_ref", BoolText(results.m_hasSchemaReference));
    if (!m_omitTime)
        AppendAttribute(out, "time", FormatTime(results.m_time, m_useXMLDateFormat));
    // The verdict's name, well_formed or valid, sorts after time either way, so it is written
    // last.
    AppendAttribute(out, results.IsWellFormedCheck() ? "well_formed" : "valid", BoolText(passed));
    out += '>';
    AppendTextElement(out, "      ", "general", results.m_generalMessage, true);
    if (withResults) {
        // list marks where the results element starts. If every record was null, the open tag is
        // rewritten as an empty-element tag, matching the childless results element of the DOM
        // form.
        const std::size_t list = out.size();
        out += "\n      <results>";
        for (std::uint32_t i = 0; i < logged; ++i) {
            const LValidateResultRef record = results.GetResult(i);
            if (!record)
                continue;
            out += "\n        <result";
            if (!record->m_file.empty())
                AppendAttribute(out, "path", record->m_file);
            AppendAttribute(out, "type", RecordTypeName(record->m_type));
            out += ">\n          <position";
            AppendAttribute(out, "col", DecimalText(record->m_column));
            AppendAttribute(out, "line", DecimalText(record->m_line));
            out += "/>";
            AppendTextElement(out, "          ", "description", record->m_description, false);
            if (!record->m_xpath.empty())
                AppendTextElement(out, "          ", "xpath", record->m_xpath, true);
            if (!record->m_instancePointer.empty())
                AppendTextElement(out, "          ", "jsonpointer_instance", record->m_instancePointer, true);
            if (!record->m_schemaPointer.empty())
                AppendTextElement(out, "          ", "jsonpointer_schema", record->m_schemaPointer, true);
            out += "\n        </result>";
        }
        if (out.size() == list + std::string_view("\n      <results>").size())
            out.replace(list, std::string::npos, "\n      <results/>");
        else
            out += "\n      </results>";
    }
    out += "\n    </file>";
    return true;
}

bool LBatchLog::AddResult(const LValidateResults& results) {
    // Entries need an open unit, so before the first BeginUnit they are refused.
    if (!m_currentUnit)
        return false;
    // Kept as text alone, the entry costs no elements that nobody reads.
    if (m_entriesAsTextOnly && m_textValid && !m_useXInclude && AppendFileText(results, m_unitText)) {
        // From now on the document lacks entries that only the text holds, so ComposeLog will not
        // fall back to serializing the document.
        m_textOnlyEntries = true;
        return true;
    }
    DOMElement* file = nullptr;
    try {
        // A DOM or parser exception leaves file null, which is reported as false.
        file = CreateFileElement(results);
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    if (!file)
        return false;
    return AppendEntry(file);
}

bool LBatchLog::ReportError(const std::u16string& text) {
    if (!m_currentUnit)
        return false;
    DOMElement* error = nullptr;
    try {
        // An error entry holds only its text. Like a file entry, it goes through AppendEntry to
        // the unit or the side file.
        error = m_document->createElement(u"error");
        error->appendChild(m_document->createTextNode(ReplaceNonXML10Chars(text).c_str()));
    } catch (const DOMException&) {
        if (error)
            error->release();
        return false;
    } catch (const XMLException&) {
        if (error)
            error->release();
        return false;
    }
    return AppendEntry(error);
}

bool LBatchLog::AppendEntry(DOMElement* entry) {
    if (!m_useXInclude) {
        m_currentUnit->appendChild(entry);
        // Level 2 places the entry at its depth inside the root and the unit. If the serializer
        // refuses a character, the text copy is turned off and the document remains the record.
        if (m_textValid && !m_writer->Append(entry, 2, m_unitText))
            m_textValid = false;
        return true;
    }
    // The entry lives on in the side file only.
    std::string& text = m_serialized;
    // m_serialized serves as a shared buffer: ComposeLog clears and reuses it as well.
    text.clear();
    const bool serialized = m_writer->Append(entry, 0, text);
    // Released right after serializing, whether or not the write then succeeds: the document never
    // keeps side-file entries.
    entry->release();
    // These checks come after the release, so every failure path has already freed the entry.
    if (m_logPath.empty())
        return SideFileFailed(u"The log has no path to name its side files by.");
    if (!m_sideFile)
        return false;
    if (!serialized)
        return SideFileFailed(u"The entry holds characters that cannot be written.");
    if (!m_sideFile->Write(text)) {
        const std::u16string reason = m_sideFile->ErrorText();
        m_sideFile.reset();
        return SideFileFailed(reason);
    }
    return true;
}

bool LBatchLog::SideFileFailed(const std::u16string& reason) {
    // Only the run's first failure is kept, together with the side file it concerned. Later
    // failures still return false but replace nothing.
    if (m_failedSideFile.empty() && m_sideFileError.empty()) {
        m_failedSideFile = m_currentSideFile;
        m_sideFileError = reason;
    }
    return false;
}

void LBatchLog::CloseSideFile(bool keep) {
    if (!m_sideFile)
        return;
    // The side file is taken out first, so no side file stays open whatever happens next. With
    // keep false, the AtomicFile is destroyed without a commit.
    const std::unique_ptr<qv::AtomicFile> file = std::move(m_sideFile);
    if (!keep)
        return;
    // The run may have read the file meanwhile (a DTD a checked document names).
    std::u16string reason = m_writeCheck ? m_writeCheck(m_currentSideFile, false) : std::u16string();
    // The path is checked again before committing, because the run may have read the file
    // meanwhile.
    if (reason.empty())
        reason = SideFilePlaceProblem(qv::PathToNative(m_currentSideFile));
    if (!reason.empty()) {
        SideFileFailed(reason);
        return;
    }
    if (!file->Commit())
        SideFileFailed(file->ErrorText());
}

bool LBatchLog::ComposeLog(bool trailingEmptyFile, std::vector<std::string_view>& pieces) {
    pieces.clear();
    // While the text copy holds, the log is these pieces in order: head, finished units, current
    // unit, an optional empty file element, the current unit's closing line and the tail.
    if (m_textValid && m_currentUnit) {
        // Written piece by piece: the log is never copied whole.
        pieces = {m_head, m_finishedUnits, m_unitText};
        if (trailingEmptyFile)
            pieces.push_back(m_emptyFileText);
        pieces.push_back(m_unitEnd);
        pieces.push_back(m_tail);
        return true;
    }
    // Entries that live only in the text are never dropped for the document's form.
    if (m_textOnlyEntries)
        return false;
    m_serialized.clear();
    DOMElement* emptyFile = nullptr;
    // Otherwise the whole document is serialized. The empty file element is added only for that
    // and removed and released again afterwards, so the document comes back unchanged.
    if (trailingEmptyFile && m_currentUnit)
        emptyFile = static_cast<DOMElement*>(m_currentUnit->appendChild(m_document->createElement(u"file")));
    const bool ok = m_writer->Append(m_document, 0, m_serialized);
    if (emptyFile)
        m_currentUnit->removeChild(emptyFile)->release();
    // pieces views m_serialized, so it stays valid only until the next compose or side-file entry
    // reuses that buffer.
    pieces = {m_serialized};
    return ok;
}

bool LBatchLog::WriteBytes(const std::u16string& path, const std::vector<std::string_view>& pieces, bool sync,
                           std::u16string& errorText) {
    qv::AtomicFile file;
    file.SetSync(sync);
    bool ok = file.Open(path);
    // The pieces are written in order, stopping at the first failure. errorText then takes the
    // AtomicFile's reason.
    for (std::size_t i = 0; ok && i < pieces.size(); ++i)
        ok = file.Write(pieces[i]);
    if (ok && file.Commit())
        return true;
    errorText = file.ErrorText();
    return false;
}

bool LBatchLog::Save(const std::u16string& path) {
    // Before the first unit there is nothing to save, and the call succeeds.
    if (!m_document || !m_currentUnit)
        return true;
    // The final write says why.
    if (m_writeCheck && !m_writeCheck(path, true).empty())
        return false;
    std::u16string errorText;
    // The grown pieces only ever grow between saves, as GrowingFileSaver requires. Starting a unit
    // turns head + finished + old unit into head + finished + old unit + old end + new unit, which
    // keeps the earlier text as a prefix. The end pieces close the log after a trailing empty file
    // element.
    if (m_textValid) {
        // What was saved before is written again only when the spare file cannot be reused.
        return m_saver->Save(path, {m_head, m_finishedUnits, m_unitText},
                             {m_emptyFileText, m_unitEnd, m_tail}, errorText);
    }
    std::vector<std::string_view> pieces;
    try {
        // Interim saves are not synced; WriteLog syncs the final write.
        return ComposeLog(true, pieces) && WriteBytes(path, pieces, false, errorText);
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    return false;
}

bool LBatchLog::WriteLog(const std::u16string& path, std::u16string& errorText) {
    if (!m_document) {
        errorText = u"There is no log document.";
        return false;
    }
    // The last unit's side file is closed before the log is checked and written.
    CloseSideFile();
    if (m_writeCheck)
        if (errorText = m_writeCheck(path, false); !errorText.empty())
            return false;
    std::vector<std::string_view> pieces;
    bool composed = false;
    try {
        composed = ComposeLog(false, pieces);
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    // False from ComposeLog also covers the case where text-only entries exist but the text copy
    // was lost. That case is reported with the same message.
    if (!composed) {
        errorText = u"The log holds characters that cannot be written.";
        return false;
    }
    const bool written = WriteBytes(path, pieces, true, errorText);
    // The spare file of interim saves is removed after the final write, whether that write
    // succeeded or not.
    m_saver->Reset();
    return written;
}
