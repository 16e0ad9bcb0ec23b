/*
 * Runs batch settings unit by unit. Run sets up a folder walker for each unit, and RunUnit builds
 * that kind's validator or task and an LBatchRunBase subclass as the walker's callback. Its OnFile
 * calls Work for each file, and Take logs the results and saves the log now and then. Schematron
 * runs collect items during the walk and check them in Finish, putting passed-over entries back in
 * walk order. VisitRunFiles and WouldRead repeat the same walks and extension tests without doing
 * any work. Signature units depend on the table set through SetSignatureBatchWork.
 */
#include "cli/LBatchValidation.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include <sys/stat.h>

#include "cli/LTaskEngine.h"
#include "cli/validators/ExtraValidators.h"
#include "engine/batch/LBatchLog.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/results/LCheckWatchdog.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/LSchematron_XSLEngine.h"
#include "engine/util/LFileWalkerFolder.h"
#include "engine/util/OutputTarget.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/LRelaxNGValidator.h"
#include "engine/validation/LValidatorOutputBase.h"
#include "engine/validation/LXercesGrammarCache.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/AbsolutePath.h"
#include "platform/CaseFold.h"
#include "platform/Utf.h"
#include "json/convert/LConvertTaskResults.h"
#include "json/convert/LJSON2XMLConvertTask.h"
#include "json/validation/LJSONSchemaFileValidator.h"
#include "json/validation/LJSONValidator.h"

namespace {

// Null until SetSignatureBatchWork sets it; while null, signature units cannot start and
// UnitOutputPath gives no signed output path.
const LSignatureBatchWork* g_signatureWork = nullptr;

// Backslashes become forward slashes so the prefix test in OutputPathFor works on paths written
// with either separator.
std::u16string Slashes(std::u16string path) {
    for (char16_t& c : path)
        if (c == u'\\')
            c = u'/';
    return path;
}

// Where a unit writes a file's output: the output folder plus the file's folder below the
// walked folder, or the file's own folder without an output folder.
std::u16string OutputPathFor(const std::u16string& file, const std::u16string& walkedFolder,
                             const std::u16string& outputFolder, const std::u16string& name) {
    std::u16string fileFolder;
    SplitPath(file, fileFolder);
    if (outputFolder.empty())
        return fileFolder + name;
    // Both folders are normalised before the prefix test. If the file's folder does not start with
    // the walked folder, below stays empty and the output goes straight into the output folder.
    const std::u16string folder = Slashes(fileFolder);
    const std::u16string walked = Slashes(walkedFolder);
    std::u16string below;
    if (!walked.empty() && folder.compare(0, walked.size(), walked) == 0)
        below = folder.substr(walked.size());
    // Leading slashes are dropped so CombinePath treats below as relative. For example, walked /in
    // with a file in /in/a leaves below starting with a, so the output lands under outputFolder/a.
    while (!below.empty() && below.front() == u'/')
        below.erase(0, 1);
    return CombinePath(below.empty() ? outputFolder : CombinePath(outputFolder, below), name);
}

// The folders of an output below a unit's output folder are made as the walk reaches them.
void MakeParentFolder(const std::u16string& path) {
    std::error_code ec;
    // Errors go into ec and are not reported here.
    std::filesystem::create_directories(std::filesystem::path(qv::PathToNative(GetParentFolder(path))), ec);
}

// The file name without its last extension, and that extension.
std::u16string FileTitle(const std::u16string& path, std::u16string& extension) {
    std::u16string folder;
    const std::u16string name = SplitPath(path, folder);
    extension.clear();
    // For a.b.json the title is a.b and the extension json. A name whose only dot comes first,
    // such as .profile, is kept whole with no extension.
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string::npos || dot == 0)
        return name;
    extension = name.substr(dot + 1);
    return name.substr(0, dot);
}

// The output a unit writes for a file: empty for units that write none.
std::u16string UnitOutputPath(const LBatchUnit& unit, const std::u16string& file,
                              const std::u16string& walked) {
    std::u16string extension;
    const std::u16string title = FileTitle(file, extension);
    // A conversion writes title plus .xml, so x.json becomes x.xml in the folder that
    // OutputPathFor picks.
    if (unit.GetType() & kBatchUnitJSON2XML)
        return OutputPathFor(file, walked, static_cast<const LJSON2XMLBatchUnit&>(unit).GetOutputFolder(),
                             title + u".xml");
    // The signed name is title, postfix, then the old extension: doc.xml with postfix _s becomes
    // doc_s.xml.
    if ((unit.GetType() & kBatchUnitDSIGSign) && g_signatureWork) {
        const auto& sign = static_cast<const LDSIGSignBatchUnit&>(unit);
        // A sign unit without a task writes nothing, so VisitRunFiles lists no output for it.
        if (!sign.GetTask())
            return {};
        std::u16string name = title + g_signatureWork->outputPostfix(sign.GetTask());
        if (!extension.empty())
            name += u"." + extension;
        return OutputPathFor(file, walked, sign.GetOutputFolder(), name);
    }
    return {};
}

// A file the walk passed over (a FIFO, a socket, a folder named like a file): not done, with why.
std::unique_ptr<LValidateResults> PassedOverResults(const std::u16string& path,
                                                    const std::u16string& reason) {
    auto results = std::make_unique<LValidateResults>();
    results->m_path = path;
    results->m_generalMessage = reason;
    return results;
}

// A Schematron unit without a schema of its own checks each file against the schema that the
// file's instruction names: a file without one is told, as the File Explorer tells it.
std::unique_ptr<LValidateResults> NoSchematronSchemaResults(const std::u16string& path) {
    auto results = std::make_unique<LValidateResults>();
    results->m_kind = LResultsKind::Schematron;
    results->m_path = path;
    results->m_generalMessage = u"Unable to resolve path to Schematron schema file.\n"
                                u"No Processing Instruction available in the XML instance file.";
    return results;
}

// The XML and the JSON syntax checks run alike: only the validator differs.
template <typename Validator> class LSyntaxBatchRun : public LBatchRunBase {
public:
    LSyntaxBatchRun(Validator* validator, LValidatorOutputBase* output, const LBatchSettings* settings,
                    const std::u16string& logPath)
        : LBatchRunBase(output, settings, logPath), m_validator(validator) {}

protected:
    bool CanWork() const override { return m_validator && m_settings; }
    std::unique_ptr<LValidateResults> Work(const std::u16string& path) override {
        LValidateItem item;
        item.m_path = path;
        item.m_timeout = m_settings->GetTimeout();
        LCheckWatchdog watch(item);
        // The watchdog is built around the item before the check, and it settles only results that
        // are not null.
        std::unique_ptr<LValidateResults> results = m_validator->CheckWellFormed(item);
        if (results)
            watch.Settle(*results);
        return results;
    }
    bool ShouldLog(const LValidateResults& results) const override {
        // Valid files are logged only when the settings ask for it; files not done or not well
        // formed are always logged.
        return m_settings->GetLogValid() || !results.m_done || !results.m_wellFormed;
    }

private:
    Validator* m_validator;
};

using LWellFormedBatchRun = LSyntaxBatchRun<LXercesValidator>;
using LJSONSyntaxBatchRun = LSyntaxBatchRun<LJSONValidator>;

class LValidateBatchRun : public LBatchRunBase {
public:
    LValidateBatchRun(LValidatorBase* validator, LValidatorOutputBase* output, const LBatchSettings* settings,
                      const LValidationBatchUnit* unit, const std::u16string& logPath)
        : LBatchRunBase(output, settings, logPath), m_validator(validator), m_unit(unit) {}

protected:
    bool CanWork() const override { return m_validator && m_settings && m_unit; }
    std::unique_ptr<LValidateResults> Work(const std::u16string& path) override {
        LValidateItem item;
        item.m_path = path;
        item.m_timeout = m_settings->GetTimeout();
        item.m_useCachedGrammars = m_settings->GetCacheGrammars();
        item.m_externalSchema = m_unit->GetExternalSchema();
        LCheckWatchdog watch(item);
        std::unique_ptr<LValidateResults> results = m_validator->Validate(item);
        // A null result from the Schematron engine still becomes an entry, so the file is not
        // silently missing from the log.
        if (!results && dynamic_cast<LSchematron_XSLEngine*>(m_validator))
            results = NoSchematronSchemaResults(path);
        if (results)
            watch.Settle(*results);
        return results;
    }
    bool ShouldLog(const LValidateResults& results) const override {
        return m_settings->GetLogValid() || !results.m_done || !results.m_valid;
    }

protected:
    LValidatorBase* m_validator;
    const LValidationBatchUnit* m_unit;
};

// A Schematron unit's files are walked first and then checked side by side, or in turn on one
// worker (the validation stylesheet made once either way); the log takes them in the walk's order.
class LSchematronBatchRun : public LValidateBatchRun {
public:
    LSchematronBatchRun(LSchematron_XSLEngine* engine, unsigned workers, LValidatorOutputBase* output,
                        const LBatchSettings* settings, const LValidationBatchUnit* unit,
                        const std::u16string& logPath)
        : LValidateBatchRun(engine, output, settings, unit, logPath), m_engine(engine), m_workers(workers) {}

    bool OnFile(const std::u16string& path) override {
        // A dry run, or a run that cannot work, falls back to the per-file path of the base class
        // and collects nothing.
        if (!CanWork() || m_settings->GetRunAsTest())
            return LValidateBatchRun::OnFile(path);
        LValidateItem item;
        item.m_path = path;
        item.m_timeout = m_settings->GetTimeout();
        item.m_useCachedGrammars = m_settings->GetCacheGrammars();
        item.m_externalSchema = m_unit->GetExternalSchema();
        // The item is only stored here; the check happens later in Finish.
        m_items.push_back(std::move(item));
        return true;
    }
    // Waits for its place in the walk's order.
    void OnPassedOver(const std::u16string& path, const std::u16string& reason) override {
        if (!CanWork() || m_settings->GetRunAsTest())
            return LValidateBatchRun::OnPassedOver(path, reason);
        // The entry stores how many items came before it. For a walk that meets a, a FIFO f, then
        // b, the items are [a, b] and f is stored with before 1.
        m_passedOver.push_back({m_items.size(), PassedOverResults(path, reason)});
    }
    // Checks the files the walk handed over.
    void Finish() {
        std::size_t nextPassed = 0;
        // The entries the walk met before item `before`.
        auto takePassed = [&](std::size_t before) {
            // This takes every passed-over entry whose before count is at most the given index. In
            // the a, f, b example, index 0 takes nothing, then a is taken; index 1 takes f, then
            // b. The log stays in walk order as long as ValidateEach reports in index order.
            for (; nextPassed < m_passedOver.size() && m_passedOver[nextPassed].before <= before;
                 ++nextPassed)
                Take(std::move(m_passedOver[nextPassed].results));
        };
        m_engine->ValidateEach(
            m_items, m_workers, [&](std::size_t index, std::unique_ptr<LValidateResults> results) {
                takePassed(index);
                // A null result is given the same no-schema message that LValidateBatchRun uses.
                Take(results ? std::move(results) : NoSchematronSchemaResults(m_items[index].m_path));
            });
        // Passed-over entries met after the last item are taken here.
        takePassed(m_items.size());
        // Clearing both lists makes a second Finish add nothing twice.
        m_items.clear();
        m_passedOver.clear();
    }

private:
    struct PassedOver {
        std::size_t before; // the number of items walked before it
        std::unique_ptr<LValidateResults> results;
    };
    LSchematron_XSLEngine* m_engine;
    unsigned m_workers;
    std::vector<LValidateItem> m_items;
    std::vector<PassedOver> m_passedOver;
};

class LJSON2XMLBatchRun : public LBatchRunBase {
public:
    LJSON2XMLBatchRun(LValidatorOutputBase* output, const LBatchSettings* settings,
                      const LJSON2XMLBatchUnit* unit, const std::u16string& walkedFolder,
                      const std::u16string& logPath, LBatchValidation& runner, std::size_t unitIndex)
        : LBatchRunBase(output, settings, logPath), m_unit(unit), m_walkedFolder(walkedFolder),
          m_runner(runner), m_unitIndex(unitIndex) {}

protected:
    bool CanWork() const override { return m_settings && m_unit; }
    std::unique_ptr<LValidateResults> Work(const std::u16string& path) override {
        LJSON2XMLConvertTask task;
        task.m_input = path;
        task.m_overwrite = m_unit->GetOverwrite();
        task.m_output = UnitOutputPath(*m_unit, path, m_walkedFolder);
        // Parent folders are made only when there is an output folder; otherwise the output sits
        // in the input file's own folder.
        if (!m_unit->GetOutputFolder().empty())
            MakeParentFolder(task.m_output);
        // Whatever overwrite says, never over a file the batch reads: the task asks the ledger.
        task.m_ledger = m_runner.m_ledger;
        // Another conversion of the run would replace it: what this one made stays.
        if (task.Run() && task.m_ledger)
            task.m_ledger->Add(task.m_output, u"the run wrote it from " + path);
        auto results = task.GetResults().Clone(-1);
        // The input path is filled in when the conversion's results leave it empty, so the log
        // entry still names the file.
        if (results->m_path.empty())
            results->m_path = path;
        return results;
    }

private:
    const LJSON2XMLBatchUnit* m_unit;
    // This is a reference to the walker's folder, so the walker must outlive the run, as it does
    // in RunUnit.
    const std::u16string& m_walkedFolder;
    LBatchValidation& m_runner;
    std::size_t m_unitIndex;
};

class LDSIGSignBatchRun : public LBatchRunBase {
public:
    LDSIGSignBatchRun(LValidatorOutputBase* output, const LBatchSettings* settings,
                      const LDSIGSignBatchUnit* unit, const std::u16string& walkedFolder,
                      const std::u16string& logPath, LRunLedger* ledger)
        : LBatchRunBase(output, settings, logPath), m_unit(unit), m_walkedFolder(walkedFolder),
          m_ledger(ledger) {}

protected:
    bool CanWork() const override { return m_settings && m_unit && m_unit->GetTask() && g_signatureWork; }
    std::unique_ptr<LValidateResults> Work(const std::u16string& path) override {
        const std::u16string output = UnitOutputPath(*m_unit, path, m_walkedFolder);
        if (!m_unit->GetOutputFolder().empty())
            MakeParentFolder(output);
        // The task asks the ledger before it writes.
        m_unit->GetTask()->m_ledger = m_ledger;
        return g_signatureWork->sign(m_unit->GetTask(), path, output);
    }

private:
    const LDSIGSignBatchUnit* m_unit;
    const std::u16string& m_walkedFolder;
    LRunLedger* m_ledger;
};

class LDSIGVerifyBatchRun : public LBatchRunBase {
public:
    LDSIGVerifyBatchRun(LValidatorOutputBase* output, const LBatchSettings* settings,
                        const LDSIGVerifyBatchUnit* unit, const std::u16string& logPath)
        : LBatchRunBase(output, settings, logPath), m_unit(unit) {}

protected:
    bool CanWork() const override { return m_settings && m_unit && m_unit->GetTask() && g_signatureWork; }
    std::unique_ptr<LValidateResults> Work(const std::u16string& path) override {
        return g_signatureWork->verify(m_unit->GetTask(), path);
    }

private:
    const LDSIGVerifyBatchUnit* m_unit;
};

// The real path of an existing folder.
bool CanonicalFolder(const std::string& path, std::string& canonical) {
    struct stat st;
    // False for a missing path, a path that is not a folder, or one whose real path cannot be
    // resolved.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && qv::RealPath(path, canonical);
}

// The extensions as the walker compares them: lower case, so that a stored "XML" still matches.
std::vector<std::u16string> WalkerExtensions(const std::vector<std::u16string>& stored) {
    std::vector<std::u16string> extensions = stored;
    for (std::u16string& extension : extensions)
        qv::MakeLowerCase(extension);
    return extensions;
}

// Hands every file of a walk, and what the unit writes for it, to a visitor.
class LRunFileVisitor : public LFileWalkerCallBack {
public:
    LRunFileVisitor(const LBatchUnit& unit, const std::u16string& walked, LFileWalkerBase& walker,
                    const std::function<bool(const std::u16string&, bool)>& visit)
        : m_unit(unit), m_walked(walked), m_walker(walker), m_visit(visit) {}

    bool OnFile(const std::u16string& path) override {
        // The input is visited with false; the unit's output, if there is one, is then visited
        // with true.
        bool go = m_visit(path, false);
        if (go) {
            const std::u16string output = UnitOutputPath(m_unit, path, m_walked);
            go = output.empty() || m_visit(output, true);
        }
        if (!go)
            m_walker.SetStop();
        // This always returns true; when visit refuses, SetStop ends the walk and Stopped tells
        // VisitRunFiles to skip the remaining units.
        return true;
    }
    bool Stopped() const { return m_walker.IsStopped(); }

private:
    const LBatchUnit& m_unit;
    const std::u16string& m_walked;
    LFileWalkerBase& m_walker;
    const std::function<bool(const std::u16string&, bool)>& m_visit;
};

} // namespace

const LSignatureBatchWork* GetSignatureBatchWork() {
    return g_signatureWork;
}

void SetSignatureBatchWork(const LSignatureBatchWork* work) {
    g_signatureWork = work;
}

bool LBatchRunBase::OnFile(const std::u16string& path) {
    // Returns false without any work when the run cannot work, for example with no settings or a
    // missing validator.
    if (!CanWork())
        return false;
    std::unique_ptr<LValidateResults> results;
    if (m_settings->GetRunAsTest()) {
        // A dry run: the file stands in the log, untouched.
        results = std::make_unique<LValidateResults>();
        results->m_path = path;
    } else {
        results = Work(path);
    }
    return Take(std::move(results));
}

bool LBatchRunBase::Take(std::unique_ptr<LValidateResults> results) {
    if (!results)
        return false;
    // Each result is stamped with the time it was taken, in seconds from time().
    results->m_time = static_cast<std::int64_t>(std::time(nullptr));
    if (m_output && (m_settings->GetRunAsTest() || ShouldLog(*results))) {
        m_output->AddResult(*results);
        // The counter counts every result taken, logged or not, and is tested before it is
        // incremented. In a unit's run the 1st, 21st, 41st and later such results trigger a save,
        // but only if that result was logged.
        if (!m_logPath.empty() && m_counter % 20 == 0)
            m_output->Save(m_logPath);
    }
    ++m_counter;
    return true;
}

void LBatchRunBase::OnUnreadableFolder(const std::u16string& folder, const std::u16string& reason) {
    if (m_output)
        m_output->ReportError(u"Unable to read the folder " + folder + u": " + reason);
}

void LBatchRunBase::OnPassedOver(const std::u16string& path, const std::u16string& reason) {
    // Passed-over entries are logged only when the run can work, the same rule as OnFile.
    if (CanWork())
        Take(PassedOverResults(path, reason));
}

std::unique_ptr<LValidatorBase> LBatchValidation::CreateValidator(const LBatchUnit& unit,
                                                                  LSchematronSettings& schematron) {
    // This is called only for validation units, so the cast holds.
    const auto& validation = static_cast<const LValidationBatchUnit&>(unit);
    switch (validation.GetValidatorKind()) {
    case kValidatorSaxon:
        return std::make_unique<LSaxonValidator>();
    case kValidatorMSXML:
        return std::make_unique<LMSXMLValidator>();
    case kValidatorXercesC:
    case kValidatorXercesCSAX: {
        auto xerces = std::make_unique<LXercesValidator>(nullptr);
        // Both Xerces kinds share one class and differ only in SAX mode.
        xerces->SetSAXMode(validation.GetValidatorKind() == kValidatorXercesCSAX);
        return xerces;
    }
    case kValidatorAltovaXML:
        return std::make_unique<LAltovaXMLValidator>();
    case kValidatorXSV: {
        auto xsv = std::make_unique<LXSVValidator>();
        xsv->m_xsvFolder = m_xsvFolder;
        xsv->m_workFolder = m_workFolder;
        return xsv;
    }
    case kValidatorCSEHTML:
        return std::make_unique<LCSEHTMLValidator>();
    case kValidatorSchematron: {
        auto engine = std::make_unique<LSchematron_XSLEngine>(
            m_taskEngine ? m_taskEngine->GetXSLEngine() : nullptr, &schematron);
        engine->m_writeTemporaryStylesheet = schematron.m_transformFromDisk;
        const std::u16string& schema = validation.GetSchematronSettings().m_schemaPath;
        // With a schema the engine selects its skeleton from the scanned schema. Without one it is
        // left to the schema each file names, and NoSchematronSchemaResults covers files that name
        // none.
        if (!schema.empty()) {
            engine->SetSchema(schema, true);
            LXMLInfo info;
            ScanXMLInfo(nullptr, schema, info, nullptr, true);
            engine->SelectSkeletonXSL(info);
        }
        return engine;
    }
    case kValidatorRelaxNG:
        return std::make_unique<LRelaxNGValidator>();
    case kValidatorJSONSchema:
        return std::make_unique<LJSONSchemaFileValidator>();
    default:
        // An unknown validator kind gives null, which makes RunUnit report that the unit could not
        // start.
        return nullptr;
    }
}

bool LBatchValidation::RunUnit(LBatchUnit& unit, std::size_t unitIndex, LBatchSettings& settings,
                               LValidatorOutputBase& output, LSchematronSettings& schematron,
                               LXMLCatalog& catalog, LFileWalkerFolder& walker) {
    // The type is tested flag by flag in this order, and the first flag that matches decides the
    // run.
    const std::int32_t type = unit.GetType();
    const std::u16string& walked = walker.GetFolder();
    // Nothing to walk: the unit cannot start.
    const bool hasFolder = unit.GetFolderSettings() != nullptr;
    auto walk = [&](LFileWalkerCallBack& run) {
        // A unit without folder settings cannot start; walk returns false, and Run reports the
        // walker's folder and error.
        if (!hasFolder)
            return false;
        walker.SetCallBack(&run);
        return walker.Walk();
    };
    if (type & kBatchUnitWellFormed) {
        LXercesValidator validator(nullptr);
        // The validator lives on the stack for the whole walk, since the run only keeps a pointer
        // to it.
        validator.Init(&catalog, nullptr, false);
        LWellFormedBatchRun run(&validator, &output, &settings, m_logPath);
        return walk(run);
    }
    if (type & kBatchUnitJSONSyntax) {
        LJSONValidator validator;
        validator.Init(&catalog, nullptr, false);
        LJSONSyntaxBatchRun run(&validator, &output, &settings, m_logPath);
        return walk(run);
    }
    if (type & kBatchUnitJSON2XML) {
        LJSON2XMLBatchRun run(&output, &settings, static_cast<const LJSON2XMLBatchUnit*>(&unit), walked,
                              m_logPath, *this, unitIndex);
        return walk(run);
    }
    if (type & (kBatchUnitDSIGSign | kBatchUnitDSIGVerify)) {
        const bool sign = (type & kBatchUnitDSIGSign) != 0;
        LTaskElement* task = sign ? static_cast<LDSIGSignBatchUnit&>(unit).GetTask()
                                  : static_cast<LDSIGVerifyBatchUnit&>(unit).GetTask();
        if (!task || !g_signatureWork)
            return false;
        // Held while the unit is walked.
        const std::shared_ptr<void> certificate = g_signatureWork->attachCertificate(task, m_taskEngine);
        bool walkedOk;
        if (sign) {
            LDSIGSignBatchRun run(&output, &settings, static_cast<const LDSIGSignBatchUnit*>(&unit), walked,
                                  m_logPath, m_ledger);
            walkedOk = walk(run);
        } else {
            LDSIGVerifyBatchRun run(&output, &settings, static_cast<const LDSIGVerifyBatchUnit*>(&unit),
                                    m_logPath);
            walkedOk = walk(run);
        }
        return walkedOk;
    }
    if (type & kBatchUnitValidation) {
        // Files that name the same unchanged schemas share their compiled grammars; declared
        // before the validator, which points to it.
        LXercesGrammarCache grammars;
        std::unique_ptr<LValidatorBase> validator = CreateValidator(unit, schematron);
        if (!validator || !validator->Init(&catalog, nullptr, false))
            return false;
        // Only Xerces validators use the grammar cache, and only when the settings ask for
        // caching.
        if (settings.GetCacheGrammars())
            if (auto* xerces = dynamic_cast<LXercesValidator*>(validator.get()))
                xerces->SetGrammarCache(&grammars);
        if (auto* engine = dynamic_cast<LSchematron_XSLEngine*>(validator.get())) {
            LSchematronBatchRun run(engine, m_workers, &output, &settings,
                                    static_cast<const LValidationBatchUnit*>(&unit), m_logPath);
            const bool walkedOk = walk(run);
            // Finish runs even when the walk failed part way, so the files collected before that
            // are still checked and logged.
            run.Finish();
            return walkedOk;
        }
        LValidateBatchRun run(validator.get(), &output, &settings,
                              static_cast<const LValidationBatchUnit*>(&unit), m_logPath);
        return walk(run);
    }
    return false;
}

void LBatchValidation::VisitRunFiles(
    const LBatchSettings& settings, const std::function<bool(const std::u16string& path, bool output)>& visit,
    std::size_t units, std::size_t first) const {
    const LBatchSettings::Units& all = settings.GetUnits();
    // Only units whose index lies in [first, units) are walked, with the same folder, recursion
    // and lower-cased extensions that Run uses.
    for (std::size_t index = first; index < all.size() && index < units; ++index) {
        const auto& unit = all[index];
        const LBatchFolderSettings* folder = unit ? unit->GetFolderSettings() : nullptr;
        // Units without folder or of no known kind read nothing.
        if (!folder || unit->GetType() == kBatchUnitBase)
            continue;
        LFileWalkerFolder walker;
        walker.SetFolder(folder->m_folder);
        walker.SetRecursive(folder->m_subfolders);
        walker.SetExtensions(WalkerExtensions(unit->GetExtensions()));
        LRunFileVisitor visitor(*unit, walker.GetFolder(), walker, visit);
        walker.SetCallBack(&visitor);
        walker.Walk();
        // When a visit refuses, the remaining units are not walked.
        if (visitor.Stopped())
            return;
    }
}

bool LBatchValidation::WouldRead(const LBatchSettings& settings, const std::u16string& path,
                                 std::size_t units) const {
    const std::string native = qv::PathToNative(path);
    // A path with no slash has no folder to place it in, so no unit would read it.
    const std::size_t slash = native.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string name = native.substr(slash + 1);
    std::string folder;
    // The folder must exist: its real path is compared with each unit's real walked folder, and a
    // file at the root splits into / and its name.
    if (!CanonicalFolder(slash == 0 ? "/" : native.substr(0, slash), folder))
        return false;
    const LBatchSettings::Units& all = settings.GetUnits();
    for (std::size_t index = 0; index < all.size() && index < units; ++index) {
        const auto& unit = all[index];
        const LBatchFolderSettings* selection = unit ? unit->GetFolderSettings() : nullptr;
        if (!selection || unit->GetType() == kBatchUnitBase)
            continue;
        // The folder as the walker takes it, and where it really is.
        std::string walked = qv::PathToNative(selection->m_folder);
        std::string walkedCanonical;
        // If the folder as written cannot be resolved, it is tried again with backslashes made
        // into slashes; a unit whose folder still fails is skipped.
        if (!CanonicalFolder(walked, walkedCanonical)) {
            std::replace(walked.begin(), walked.end(), '\\', '/');
            if (!CanonicalFolder(walked, walkedCanonical))
                continue;
        }
        while (walked.size() > 1 && walked.back() == '/')
            walked.pop_back();
        const std::string walkedPrefix = walkedCanonical == "/" ? "" : walkedCanonical;
        std::string below;
        if (folder != walkedCanonical) {
            // Another folder counts only with subfolders on and a real path that starts with the
            // walked folder plus a slash. With a walked root the prefix is empty, so any folder
            // matches.
            if (!selection->m_subfolders || folder.rfind(walkedPrefix + "/", 0) != 0)
                continue;
            below = folder.substr(walkedPrefix.size());
        }
        // The path the walker would hand over, for its extension test.
        const std::string seen = (walked == "/" ? "" : walked) + below + "/" + name;
        if (LFileWalkerBase::PassesExtensions(qv::NativeToPath(seen),
                                              WalkerExtensions(unit->GetExtensions())))
            return true;
    }
    return false;
}

bool LBatchValidation::Run(LBatchSettings& settings, LValidatorOutputBase& output,
                           LSchematronSettings& schematron, LXMLCatalog& catalog) {
    // The read scope spans every unit, so schemas read while any unit runs enter the ledger.
    m_errorText.clear();
    // What the parser reads on this thread (schemas and what they include) enters the ledger.
    const LRunLedger::ReadScope reads(m_ledger);
    std::size_t unitIndex = 0;
    for (const auto& unit : settings.GetUnits()) {
        if (!unit) {
            // Null units still use up an index, so indices in messages and in the ledger match
            // positions in the settings.
            ++unitIndex;
            continue;
        }
        output.BeginUnit(*unit);
        const std::size_t index = unitIndex++;
        if (unit->GetType() == kBatchUnitBase) {
            // The unit number shown is 1-based; the run goes on with the next unit.
            output.ReportError(u"Unable to start batch unit " + qv::U16(std::to_string(index + 1)) +
                               u": its type \"" + unit->GetWrittenType() +
                               u"\" is unknown; the known types are " + KnownBatchUnitTypes() + u".");
            continue;
        }
        // Its outputs may replace files only later units read.
        if (m_ledger)
            m_ledger->SetWorkUnit(index);
        LFileWalkerFolder walker;
        if (const LBatchFolderSettings* folder = unit->GetFolderSettings()) {
            walker.SetFolder(folder->m_folder);
            walker.SetRecursive(folder->m_subfolders);
            walker.SetExtensions(WalkerExtensions(unit->GetExtensions()));
        }
        // When the unit fails to start, the message depends on the case: signing that is
        // unavailable gets its own text, otherwise the walker's folder is shown with its error if
        // it has one.
        if (RunUnit(*unit, index, settings, output, schematron, catalog, walker))
            continue;
        const bool signatureUnit = (unit->GetType() & (kBatchUnitDSIGSign | kBatchUnitDSIGVerify)) != 0;
        if (signatureUnit && !m_signingUnavailableText.empty() && !g_signatureWork)
            output.ReportError(m_signingUnavailableText);
        else if (walker.GetError().empty())
            output.ReportError(u"Unable to start batch at " + walker.GetFolder());
        else
            output.ReportError(u"Unable to start batch at " + walker.GetFolder() + u": " + walker.GetError());
    }
    if (m_ledger)
        m_ledger->SetWorkUnit(static_cast<std::size_t>(-1));
    // When the hook holds back the log task, the run still counts as successful and m_errorText
    // stays empty.
    if (m_beforeLogTask && !m_beforeLogTask())
        return true;
    if (LTaskElement* task = settings.GetLogDocumentTask(); task && m_taskEngine) {
        // The batch's time-out holds for the task as for each file.
        LXSLEngine* engine = m_taskEngine->GetXSLEngine();
        if (engine)
            engine->SetTimeout(settings.GetTimeout());
        const bool ran = m_taskEngine->RunTask(task);
        if (engine)
            engine->SetTimeout(0);
        if (!ran) {
            // Only a failed log task makes Run return false; the task's message is kept for the
            // caller.
            m_errorText = task->GetMessage();
            return false;
        }
    }
    return true;
}
