// A batch settings file: where the log goes and how it is written, an optional task that runs
// over the finished log, and the units. The desktop program writes it, the console tool reads
// it and runs it; both exchange exactly the form SaveToFile writes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>

#include "engine/batch/LBatchUnit.h"

class LTaskElement;

class LBatchSettings {
public:
    using Units = std::vector<std::unique_ptr<LBatchUnit>>;

    LBatchSettings();
    LBatchSettings(const LBatchSettings&) = delete;
    LBatchSettings& operator=(const LBatchSettings&) = delete;
    virtual ~LBatchSettings();

    const std::u16string& GetLogPath() const { return m_logPath; }
    void SetLogPath(std::u16string path) { m_logPath = std::move(path); }
    bool GetSaveLogDoc() const { return m_saveLogDoc; }
    void SetSaveLogDoc(bool value) { m_saveLogDoc = value; }
    bool GetCloseLogDoc() const { return m_closeLogDoc; }
    void SetCloseLogDoc(bool value) { m_closeLogDoc = value; }
    bool GetCloseZAVEva() const { return m_closeZAVEva; }
    void SetCloseZAVEva(bool value) { m_closeZAVEva = value; }
    bool GetLogValid() const { return m_logValid; }
    void SetLogValid(bool value) { m_logValid = value; }
    // Milliseconds; -1: no limit.
    std::int32_t GetTimeout() const { return m_timeout; }
    void SetTimeout(std::int32_t value) { m_timeout = value; }
    // Result records logged per file; negative: all.
    std::int32_t GetErrorLimit() const { return m_errorLimit; }
    void SetErrorLimit(std::int32_t value) { m_errorLimit = value; }
    bool GetOmitTime() const { return m_omitTime; }
    void SetOmitTime(bool value) { m_omitTime = value; }
    bool GetUseXMLDateFormat() const { return m_useXMLDateFormat; }
    void SetUseXMLDateFormat(bool value) { m_useXMLDateFormat = value; }
    bool GetOmitResults() const { return m_omitResults; }
    void SetOmitResults(bool value) { m_omitResults = value; }
    bool GetLogUseXInclude() const { return m_logUseXInclude; }
    void SetLogUseXInclude(bool value) { m_logUseXInclude = value; }
    bool GetRunAsTest() const { return m_runAsTest; }
    void SetRunAsTest(bool value) { m_runAsTest = value; }
    bool GetCacheGrammars() const { return m_cacheGrammars; }
    void SetCacheGrammars(bool value) { m_cacheGrammars = value; }
    bool GetNotifyFinish() const { return m_notifyFinish; }
    void SetNotifyFinish(bool value) { m_notifyFinish = value; }

    const Units& GetUnits() const { return m_units; }
    // Appends and takes ownership; null is ignored.
    void AddUnit(std::unique_ptr<LBatchUnit> unit);
    // Deletes every unit.
    void ClearUnits() { m_units.clear(); }
    // Empties the list and hands the units to the caller.
    Units TakeUnits() { return std::exchange(m_units, {}); }

    // The task run over the finished log; null for none.
    LTaskElement* GetLogDocumentTask() const { return m_logDocumentTask.get(); }
    void SetLogDocumentTask(std::unique_ptr<LTaskElement> task);

    // False when the file is not XML at all, is cut short or otherwise not well-formed, or has
    // no `batch_units` below its document element. Read with the guards of documents: a
    // regular file only (a FIFO would block), elements nested at most 10000 deep, the parser's
    // memory within its budget. reason, when given, says why a file was refused (the parser's
    // first fatal error with its place, or a guard's refusal; empty for a file without
    // `batch_units`). holdsBatchUnits, when given: whether what was read of the file holds a
    // `batch_units` element (a settings file, even when refused).
    bool LoadFromFile(const std::u16string& path, std::u16string* reason = nullptr,
                      bool* holdsBatchUnits = nullptr);
    // A time-out that is no whole number of milliseconds is read by its leading digits ("1e3"
    // is 1, "abc" 0) and noted in GetReadWarnings.
    bool LoadFromDocument(const xercesc::DOMDocument* document, std::u16string* reason = nullptr);
    // What the last load read other than as written, one sentence each.
    const std::vector<std::u16string>& GetReadWarnings() const { return m_readWarnings; }
    // A new document of the settings (the caller releases it); null when it cannot be made.
    xercesc::DOMDocument* CreateDocument() const;
    // The file's bytes as SaveToFile writes them; false when the document cannot be made or
    // written (a text that XML 1.0 cannot hold).
    bool Serialize(std::string& bytes) const;
    // Replaces the file whole (a temporary file beside it, renamed into place). On any failure
    // the old file stays and errorText gets "Error: Unable to write settings XML file to <path>".
    bool SaveToFile(const std::u16string& path, std::u16string& errorText) const;

private:
    friend struct LBatchSettingsOptions;

    bool LoadGuarded(const std::u16string& path, std::u16string& why, bool& holdsBatchUnits);

    std::u16string m_logPath;
    bool m_saveLogDoc = true;
    bool m_closeLogDoc = false;
    bool m_closeZAVEva = false;
    bool m_logValid = true;
    std::int32_t m_timeout = -1;
    std::int32_t m_errorLimit = -1;
    Units m_units;
    bool m_omitTime = false;
    bool m_useXMLDateFormat = false;
    bool m_omitResults = false;
    bool m_logUseXInclude = false;
    bool m_runAsTest = false;
    std::unique_ptr<LTaskElement> m_logDocumentTask;
    bool m_cacheGrammars = false;
    bool m_notifyFinish = false;
    std::vector<std::u16string> m_readWarnings;
};
