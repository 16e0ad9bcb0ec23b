#include "cli/LogTargets.h"

#include <cstdint>

#include "cli/LBatchValidation.h"
#include "engine/batch/LBatchLog.h"
#include "engine/batch/LBatchSettings.h"
#include "engine/batch/LBatchUnit.h"
#include "engine/tasks/LTaskElementXSLTransformation.h"
#include "engine/util/OutputTarget.h"
#include "engine/util/PathUtils.h"
#include "engine/util/RunLedger.h"
#include "engine/validation/SchemaReferences.h"
#include "platform/AtomicFile.h"
#include "platform/FileUrl.h"
#include "platform/SystemError.h"
#include "platform/Utf.h"

namespace {

// A schema a unit names: a local path or a file URL; an address names no file here.
std::u16string LocalFile(const std::u16string& location) {
    std::u16string path;
    if (qv::PathFromFileUrl(location, path))
        return path;
    return location.find(u"://") == std::u16string::npos ? location : std::u16string();
}

// The first unit that writes outputs (a conversion, signing); past the end when none does.
std::size_t FirstWritingUnit(const LBatchSettings& settings) {
    const LBatchSettings::Units& units = settings.GetUnits();
    for (std::size_t index = 0; index < units.size(); ++index)
        if (units[index] && (units[index]->GetType() & (kBatchUnitJSON2XML | kBatchUnitDSIGSign)))
            return index;
    return units.size();
}

// A unit whose work reads what its XML documents name: validation (but JSON Schema's), signing
// and verifying. A well-formedness check does not read the external DTD.
bool ReadsDocumentReferences(const LBatchUnit& unit) {
    if (unit.GetType() & (kBatchUnitDSIGSign | kBatchUnitDSIGVerify))
        return true;
    return (unit.GetType() & kBatchUnitValidation) &&
           static_cast<const LValidationBatchUnit&>(unit).GetValidatorKind() != kValidatorJSONSchema;
}

} // namespace

void EnterBatchFiles(const LBatchSettings& settings, const std::u16string& settingsPath,
                     const LBatchValidation& runner, LRunLedger& ledger) {
    ledger.Add(settingsPath, u"it is the batch settings file");
    for (const auto& unit : settings.GetUnits()) {
        if (!unit || !(unit->GetType() & kBatchUnitValidation))
            continue;
        const auto& validation = static_cast<const LValidationBatchUnit&>(*unit);
        const std::u16string schema = LocalFile(validation.GetExternalSchema());
        const std::u16string& schematron = validation.GetSchematronSettings().m_schemaPath;
        ledger.Add(schema, u"it is a schema of the batch");
        ledger.Add(schematron, u"it is a schema of the batch");
        // What they include and import, before any unit writes.
        EnterSchemaReferences(ledger, schema);
        EnterSchemaReferences(ledger, schematron);
    }
    if (const LTaskElement* task = settings.GetLogDocumentTask();
        task && task->GetType() == kTaskTransformXSL) {
        const auto& transform = static_cast<const LTaskElementXSLTransformation&>(*task);
        std::u16string stylesheet = transform.m_stylesheet;
        if (!task->GetBaseFolder().empty() && IsRelativePath(stylesheet))
            stylesheet = ResolveRelativePath(task->GetBaseFolder(), stylesheet);
        ledger.Add(stylesheet, u"it is the transformation's stylesheet");
        // Its modules and the files it loads by name: the outputs come before it runs.
        EnterStylesheetReferences(ledger, stylesheet);
    }
    const LRunLedger::FolderScope listing;
    const std::size_t firstWriter = FirstWritingUnit(settings);
    const LBatchSettings::Units& units = settings.GetUnits();
    for (std::size_t index = 0; index < units.size(); ++index) {
        // A unit that runs once outputs are being written: what its documents name (a DTD, an
        // entity, a schema) is known before anything is written, not only once it is read.
        const bool scan = index >= firstWriter && units[index] && ReadsDocumentReferences(*units[index]);
        runner.VisitRunFiles(
            settings,
            [&](const std::u16string& path, bool output) {
                if (output) {
                    ledger.AddOutput(path, u"it is a file the batch writes");
                    return true;
                }
                ledger.AddChecked(path, u"it is a file the batch checks", index);
                if (scan)
                    EnterDocumentReferences(ledger, path);
                return true;
            },
            index + 1, index);
    }
    // Also a file that is not there yet: a unit would find it.
    ledger.AddRule([&settings, &runner](const LOutputTarget& target, std::size_t units) -> std::u16string {
        if (runner.WouldRead(settings, qv::NativeToPath(target.folder + "/" + target.name), units))
            return u"it is a file the batch checks";
        return {};
    });
}

std::vector<std::u16string> BatchLogFiles(const LBatchSettings& settings, const std::u16string& logPath) {
    std::vector<std::u16string> files;
    if (logPath.empty())
        return files;
    files.push_back(logPath);
    if (settings.GetLogUseXInclude()) {
        std::int32_t counter = 0;
        for (const auto& unit : settings.GetUnits())
            if (unit)
                files.push_back(LBatchLog::SideFilePath(logPath, ++counter));
    }
    return files;
}

bool CheckLogTargets(const LBatchSettings& settings, const std::u16string& logPath, LRunLedger& ledger,
                     LLogTargetProblem& problem) {
    auto fail = [&](const std::u16string& path, std::u16string reason) {
        problem = {path, std::move(reason)};
        return false;
    };
    const std::vector<std::u16string> paths = BatchLogFiles(settings, logPath);
    std::u16string reason;
    for (const std::u16string& path : paths) {
        LOutputTarget target;
        if (!InspectOutputTarget(path, target, reason))
            return fail(path, reason);
    }
    // The side files go to the log's folder: one look tells whether it takes new files.
    qv::AtomicFile probe;
    LOutputTarget log;
    InspectOutputTarget(logPath, log, reason);
    if (!probe.Open(log.file))
        return fail(logPath, qv::SystemErrorText(probe.ErrorNumber()));
    probe.Discard();
    for (const std::u16string& path : paths)
        if (reason = ledger.Reason(path); !reason.empty())
            return fail(path, reason);
    for (const std::u16string& path : paths)
        ledger.AddOutput(path, u"it is the batch log", LRunLedger::Writer::Log);
    return true;
}
