// Runs a loaded batch: every unit's folder is walked and each file handed to the unit's work
// (a check, a validation, a conversion, signing or verifying); every file's results go to the
// log writer. After the last unit the log document's task runs over the log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "engine/util/LFileWalkerCallBack.h"

class LBatchSettings;
class LBatchUnit;
class LXSLEngine;
class LSchematronSettings;
class LTaskElement;
class LTaskEngine;
class LValidateResults;
class LValidatorBase;
class LValidatorOutputBase;
class LXMLCatalog;
class LRunLedger;

// The work of signature units, registered only by a program that signs: the signature library
// must stay out of programs that don't (see RegisterSignatureBatchWork).
struct LSignatureBatchWork {
    // The task engine of a program that signs: with the user's certificate list.
    std::unique_ptr<LTaskEngine> (*createTaskEngine)(LXSLEngine* engine);
    // Gives the task the certificate it names, found through the task engine; the returned
    // holder keeps it and takes it back from the task when released.
    std::shared_ptr<void> (*attachCertificate)(LTaskElement* task, LTaskEngine* engine);
    // The postfix of signed files' names.
    const std::u16string& (*outputPostfix)(LTaskElement* task);
    std::unique_ptr<LValidateResults> (*sign)(LTaskElement* task, const std::u16string& input,
                                              const std::u16string& output);
    std::unique_ptr<LValidateResults> (*verify)(LTaskElement* task, const std::u16string& input);
};
// Null until RegisterSignatureBatchWork ran.
const LSignatureBatchWork* GetSignatureBatchWork();
void SetSignatureBatchWork(const LSignatureBatchWork* work);

class LBatchValidation {
public:
    explicit LBatchValidation(LTaskEngine* taskEngine) : m_taskEngine(taskEngine) {}
    LBatchValidation(const LBatchValidation&) = delete;
    LBatchValidation& operator=(const LBatchValidation&) = delete;
    virtual ~LBatchValidation() = default;

    // False only when the log document's task failed; its message is then m_errorText.
    bool Run(LBatchSettings& settings, LValidatorOutputBase& output, LSchematronSettings& schematron,
             LXMLCatalog& catalog);

    // The files a run of the settings would read (output false) and write (output true) as the
    // units' folders hold them now, found by the same walks, without running anything. Stops
    // when visit returns false. Only units from `first` to before `units` count.
    void VisitRunFiles(const LBatchSettings& settings,
                       const std::function<bool(const std::u16string& path, bool output)>& visit,
                       std::size_t units = static_cast<std::size_t>(-1), std::size_t first = 0) const;
    // Whether a unit's walk would hand a file at path to its work, were one there (the folder of
    // path must exist): the place lies in a walked folder (below it with subfolders) and the
    // name passes the unit's extensions. Only the first `units` units count.
    bool WouldRead(const LBatchSettings& settings, const std::u16string& path,
                   std::size_t units = static_cast<std::size_t>(-1)) const;

    std::u16string m_settingsPath; // absolute
    // The run's ledger (not owned; null: none): what the units read enters it, what they write
    // is checked against it whatever `overwrite` says.
    LRunLedger* m_ledger = nullptr;
    std::u16string m_xsvFolder;  // the XSV program's folder
    std::u16string m_workFolder; // where XSV writes its logs
    std::u16string m_errorText;
    // The threads that check a Schematron unit's files side by side (1: one after the other).
    unsigned m_workers = 1;
    // Where the log is saved during the run (after a unit's 1st, 21st, 41st ... file); empty:
    // never.
    std::u16string m_logPath;
    // The error of a signature unit in a program that cannot sign; empty: the unit's ordinary
    // "Unable to start batch at" error.
    std::u16string m_signingUnavailableText;
    // Runs after the last unit, before the log document's task, which it can hold back by
    // returning false (the log that task would read was not written).
    std::function<bool()> m_beforeLogTask;

private:
    // False when the unit could not start.
    bool RunUnit(LBatchUnit& unit, std::size_t unitIndex, LBatchSettings& settings,
                 LValidatorOutputBase& output, LSchematronSettings& schematron, LXMLCatalog& catalog,
                 class LFileWalkerFolder& walker);
    std::unique_ptr<LValidatorBase> CreateValidator(const LBatchUnit& unit, LSchematronSettings& schematron);

    LTaskEngine* m_taskEngine;
};

// What every batch run shares: the walk's callback, which does the kind's work per file, logs
// the results and saves the log now and then.
class LBatchRunBase : public LFileWalkerCallBack {
public:
    LBatchRunBase(LValidatorOutputBase* output, const LBatchSettings* settings, const std::u16string& logPath)
        : m_output(output), m_settings(settings), m_logPath(logPath) {}

    bool OnFile(const std::u16string& path) override;
    // Its files would be left out without a word: the log says so.
    void OnUnreadableFolder(const std::u16string& folder, const std::u16string& reason) override;
    // A FIFO, a socket, a folder named like a file: logged as not done, with the reason.
    void OnPassedOver(const std::u16string& path, const std::u16string& reason) override;

protected:
    // The results of one file; null when there are none.
    virtual std::unique_ptr<LValidateResults> Work(const std::u16string& path) = 0;
    // Logs the results of a file (false without results).
    bool Take(std::unique_ptr<LValidateResults> results);
    // Whether a file's results go into the log.
    virtual bool ShouldLog(const LValidateResults& results) const { return true; }
    virtual bool CanWork() const { return m_settings != nullptr; }

    LValidatorOutputBase* m_output;
    const LBatchSettings* m_settings;
    const std::u16string& m_logPath;
    std::int32_t m_counter = 0;
};
