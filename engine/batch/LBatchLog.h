// The batch log: a `log` document holding one `batch_unit` element per unit with one `file`
// element per checked file (or one `error` element per unit that could not start). With
// XInclude the entries go to one side file per unit instead, which the log pulls in; a side file
// is written beside its place and put there when its unit ends (a cut run leaves the old one).
//
// Every entry is serialised once, when it is added, and kept as text beside the document, and a
// save during the run writes what was added since the save before last (GrowingFileSaver). Both
// the text and the document hold the same log: serialising the document gives the same bytes as
// WriteLog.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "engine/validation/LValidatorOutputBase.h"

namespace qv {
class AtomicFile;
}
namespace qv::batch {
class BatchXMLWriter;
class GrowingFileSaver;
} // namespace qv::batch

class LBatchLog : public LValidatorOutputBase {
public:
    // Seconds since 1970.
    using Clock = std::function<std::int64_t()>;
    // Why the log or a side file must not be written to path (a file the run has read by now),
    // or empty; save: a save during the run.
    using WriteCheck = std::function<std::u16string(const std::u16string& path, bool save)>;

    // The document (and later the root element) stay the caller's.
    explicit LBatchLog(xercesc::DOMDocument* document);
    ~LBatchLog() override;

    // The element that receives the units (the document element `log`).
    void SetRootElement(xercesc::DOMElement* root) { m_root = root; }
    // Result records per file; negative: all.
    void SetErrorLimit(std::int32_t limit) { m_errorLimit = limit; }
    void SetUseXInclude(bool use) { m_useXInclude = use; }
    // The log's own path, from which the side files are named.
    void SetLogPath(std::u16string path) { m_logPath = std::move(path); }
    void SetOmitTime(bool omit) { m_omitTime = omit; }
    void SetUseXMLDateFormat(bool use) { m_useXMLDateFormat = use; }
    void SetOmitResults(bool omit) { m_omitResults = omit; }
    // Asked before every write of the log (a save, the final write) and before a side file is
    // made: a refused save is left out, a refused log or side file is not written and says why.
    void SetWriteCheck(WriteCheck check) { m_writeCheck = std::move(check); }
    // The clock that stamps units as they begin (the system's by default).
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    // The `file` entries are kept as text only, not as elements of the document: for a caller
    // that never reads the document, such as a batch of many files. The saved bytes are the same.
    void SetEntriesAsTextOnly(bool textOnly) { m_entriesAsTextOnly = textOnly; }

    // Appends the unit's `batch_unit` element to the root; later entries go into it. False
    // without document or root element.
    bool BeginUnit(const LBatchUnit& unit) override;
    // A `file` entry for the results; false before the first unit or when its side file cannot
    // be written.
    bool AddResult(const LValidateResults& results) override;
    // An `error` entry holding the text; as AddResult.
    bool ReportError(const std::u16string& text) override;
    // A save during the run: the log as it stands, its last unit ending in an empty `file`
    // element, put in place whole but not synced; a spare file (the version before last) waits
    // beside it under a temporary name until WriteLog. Nothing before the first unit.
    bool Save(const std::u16string& path) override;
    // The final write: the last side file put in place, then the log as it stands put in place
    // of the file and synced; the spare file is removed. errorText gets the reason of a failure.
    bool WriteLog(const std::u16string& path, std::u16string& errorText);

    // The first side file that could not be written and why; both empty when every one was.
    const std::u16string& GetFailedSideFile() const { return m_failedSideFile; }
    const std::u16string& GetSideFileError() const { return m_sideFileError; }

    // Removes the spare files that writers of the log at logPath left when they were killed
    // during a run (those of a live run stay); returns how many went.
    static int RemoveStaleSpareFiles(const std::u16string& logPath);

    // The path of a unit's side file: "_files" and the counter inserted before the last '.' of
    // the log's file name, or appended when the name has no '.' after its first character.
    static std::u16string SideFilePath(std::u16string_view logPath, std::int32_t counter);
    // A log time: "%Y-%m-%dT%H:%M:%S" or the C runtime's "%c" of the C locale
    // ("%m/%d/%y %H:%M:%S"), in local time.
    static std::u16string FormatTime(std::int64_t seconds, bool xmlDate);

    // The `file` element of one results object, owned by the document and not yet placed;
    // the report lists copy their results in this form too.
    xercesc::DOMElement* CreateFileElement(const LValidateResults& results);

private:
    // Appends the entry as the serializer writes CreateFileElement's element inside a unit; false
    // (out unchanged) for a value whose form only the serializer knows (text of blanks alone).
    bool AppendFileText(const LValidateResults& results, std::string& out) const;
    bool AppendEntry(xercesc::DOMElement* entry);
    // Puts the unit's side file in place (asking the write check again), or drops it.
    void CloseSideFile(bool keep = true);
    bool SideFileFailed(const std::u16string& reason);
    // The document's bytes as they stand, with an empty `file` element at the end of the last
    // unit when asked; false when the serializer refused.
    bool ComposeLog(bool trailingEmptyFile, std::vector<std::string_view>& pieces);
    bool WriteBytes(const std::u16string& path, const std::vector<std::string_view>& pieces, bool sync,
                    std::u16string& errorText);

    xercesc::DOMDocument* m_document;
    xercesc::DOMElement* m_root = nullptr;
    xercesc::DOMElement* m_currentUnit = nullptr;
    std::int32_t m_errorLimit = -1;
    std::int32_t m_sideFileCounter = 1;
    bool m_useXInclude = false;
    std::u16string m_logPath;
    std::u16string m_currentSideFile;
    std::unique_ptr<qv::AtomicFile> m_sideFile;
    std::u16string m_failedSideFile;
    std::u16string m_sideFileError;
    Clock m_clock;
    WriteCheck m_writeCheck;
    std::unique_ptr<qv::batch::BatchXMLWriter> m_writer;
    std::unique_ptr<qv::batch::GrowingFileSaver> m_saver;

    // The log as text: the part before the first unit, the finished units, the current unit
    // without its end tag, that end tag, and the part after the last unit. Valid while the
    // root element holds nothing but the units of this writer.
    bool m_textValid = false;
    bool m_entriesAsTextOnly = false;
    // An entry was kept as text only: the document alone no longer holds the log.
    bool m_textOnlyEntries = false;
    std::string m_head;
    std::string m_finishedUnits;
    std::string m_unitText;
    std::string m_unitEnd;
    std::string m_tail;
    std::string m_emptyFileText;
    std::string m_serialized; // the document written whole, or one side-file entry
};
