#include "engine/schematron/LSchematron_XSLEngine.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/java/LJavaStop.h"
#include "engine/schematron/LSchematronSettings.h"
#include "engine/schematron/SchematronReports.h"
#include "engine/util/OrderedWorkers.h"
#include "engine/util/PathUtils.h"
#include "engine/xml/LStringInputSource.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"
#include "engine/xslt/LXSLEngine.h"
#include "platform/FileKind.h"
#include "platform/Utf.h"

XERCES_CPP_NAMESPACE_USE

namespace {

// How far the engines may run ahead of the delivery, in groups per engine.
constexpr std::size_t kGroupsAheadPerEngine = 2;
// Groups made per engine at least, so that the last ones still spread over all.
constexpr std::size_t kGroupsPerEngine = 8;
// The most items an engine checks in one piece before their results are delivered.
constexpr std::size_t kItemsGrouped = 16;

std::u16string FirstFailureText(const LXSLMessageList& messages) {
    const LXSLMessage* failure = FindFirstFailureMessage(messages);
    return failure ? failure->m_text : std::u16string();
}

} // namespace

LSchematron_XSLEngine::LSchematron_XSLEngine(LXSLEngine* engine, LSchematronSettings* settings)
    : m_engine(engine), m_settings(settings) {}

void LSchematron_XSLEngine::SetSchema(const std::u16string& text, bool isPath) {
    if (isPath)
        m_schemaPath = text;
    else
        m_schemaText = text;
}

void LSchematron_XSLEngine::SelectSkeletonXSL(const LXMLInfo& schemaInfo) {
    m_schemaIsISO = schemaInfo.UsesISOSchematronNamespace();
    if (!m_schemaIsISO) {
        m_skeletonPath = m_settings ? m_settings->m_schematron15SkeletonPath : std::u16string();
        m_svrlMode = false;
        return;
    }
    m_svrlMode = m_settings && m_settings->m_useSVRL;
    const std::u16string isoSkeleton = m_settings ? m_settings->m_isoSkeletonPath : std::u16string();
    if (!m_svrlMode)
        m_skeletonPath = isoSkeleton;
    else if (!isoSkeleton.empty())
        m_skeletonPath = CombinePath(GetParentFolder(isoSkeleton), u"iso_svrl_for_xslt2.xsl");
}

bool LSchematron_XSLEngine::SetSchemaFromInstance(const std::u16string& instancePath) {
    const std::u16string target = m_settings ? m_settings->m_piName : std::u16string();
    LXMLInfo info;
    ScanXMLInfo(nullptr, instancePath, info, target.empty() ? nullptr : target.c_str(), false);
    if (!info.m_hasSchematronPI || info.m_schematronPIData.empty())
        return false;
    std::u16string location = info.m_schematronPIData;
    if (IsRelativePath(location))
        location = CombinePath(GetParentFolder(instancePath), location);
    SetSchema(location, true);
    LXMLInfo schemaInfo;
    ScanXMLInfo(nullptr, GetSchema(), schemaInfo, target.empty() ? nullptr : target.c_str(), false);
    SelectSkeletonXSL(schemaInfo);
    return true;
}

bool LSchematron_XSLEngine::PreprocessSchema(LValidateResults* results) {
    if (!m_engine)
        return false;
    struct Step {
        bool wanted;
        const std::u16string* stylesheet;
        const char16_t* missing;
        const char16_t* failed;
    };
    static const std::u16string kNone;
    const Step steps[] = {
        {m_settings && m_settings->m_doPreProcess, m_settings ? &m_settings->m_preProcessXSL : &kNone,
         u"The XSL includes pre-process stylesheet is not provided!\n",
         u"Error on transforming the Schematron schema with the includes pre-process XSL!\n"},
        {m_settings && m_settings->m_doAbstract, m_settings ? &m_settings->m_abstractXSL : &kNone,
         u"The XSL abstract patterns pre-process stylesheet is not provided!\n",
         u"Error on transforming the Schematron schema with the abstract patterns pre-process XSL!\n"},
    };
    // Every stylesheet of the way to the validation stylesheet compiles at once, side by side.
    std::vector<std::u16string> stylesheets;
    for (const Step& step : steps)
        if (step.wanted && !step.stylesheet->empty())
            stylesheets.push_back(*step.stylesheet);
    if (!m_skeletonPath.empty())
        stylesheets.push_back(m_skeletonPath);
    m_engine->PrepareStylesheets(stylesheets);
    for (const Step& step : steps) {
        if (!step.wanted)
            continue;
        if (step.stylesheet->empty()) {
            if (results)
                results->m_generalMessage = step.missing;
            return false;
        }
        std::u16string output;
        LXSLMessageList messages;
        const LXSLSource schema =
            m_schemaText.empty() ? LXSLSource{.path = m_schemaPath} : LXSLSource{.text = m_schemaText};
        const bool ok = m_engine->Transform(
            {.stylesheet = {.path = *step.stylesheet}, .input = schema, .result = &output}, messages);
        if (!ok) {
            if (results)
                results->m_generalMessage = step.failed + FirstFailureText(messages);
            return false;
        }
        m_schemaText = std::move(output);
    }
    return true;
}

bool LSchematron_XSLEngine::CompileSchema(std::u16string& stylesheet, std::u16string& errorText) {
    if (!m_engine)
        return false;
    stylesheet.clear();
    if (!PathExists(m_skeletonPath)) {
        errorText = u"The Schematron transformation XSL does not exist at: " + m_skeletonPath;
        return false;
    }
    LXSLMessageList messages;
    const LXSLSource schema =
        m_schemaText.empty() ? LXSLSource{.path = m_schemaPath} : LXSLSource{.text = m_schemaText};
    const bool ok = m_engine->Transform(
        {.stylesheet = {.path = m_skeletonPath}, .input = schema, .result = &stylesheet}, messages);
    if (!ok)
        errorText = FirstFailureText(messages);
    return ok;
}

std::string LSchematron_XSLEngine::StylesheetKey() const {
    const std::u16string identity = m_engine->GetIdentity();
    if (identity.empty())
        return {};
    // Every setting that decides which steps run with which stylesheets.
    const bool preProcess = m_settings && m_settings->m_doPreProcess;
    const bool abstract = m_settings && m_settings->m_doAbstract;
    std::u16string key = u"engine " + identity + u"\nskeleton " + m_skeletonPath + u"\nincludes " +
                         (preProcess ? u"1 " + m_settings->m_preProcessXSL : u"0") + u"\nabstract " +
                         (abstract ? u"1 " + m_settings->m_abstractXSL : u"0") + u"\n";
    if (m_schemaText.empty())
        key += u"schema " + m_schemaPath;
    else
        key += u"schema text " + m_schemaText;
    return qv::U8(key);
}

void LSchematron_XSLEngine::RememberStylesheet(const std::string& key, const std::vector<std::string>& files,
                                               const std::u16string& stylesheet) {
    m_last = LastStylesheet();
    if (key.empty() || files.empty() || stylesheet.empty())
        return;
    // Only files that stood still for a while: file times are coarse, and a change in the same
    // tick as the stamp would not show in it.
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 LSchematronStylesheetCache::Clock::now().time_since_epoch())
                                 .count();
    const std::int64_t settled = now - LSchematronStylesheetCache::kChangeMargin.count();
    std::vector<FileState> states;
    for (const std::string& path : files) {
        FileState state;
        state.m_path = path;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return;
        } else if (!LFileStamp::Take(qv::NativeToPath(path), state.m_stamp)) {
            return;
        } else {
            state.m_exists = true;
            if (state.m_stamp.m_modifiedNs >= settled || state.m_stamp.m_changedNs >= settled)
                return;
        }
        states.push_back(std::move(state));
    }
    m_last.m_key = key;
    m_last.m_stylesheet = stylesheet;
    m_last.m_files = std::move(states);
}

bool LSchematron_XSLEngine::FindLastStylesheet(const std::string& key, std::u16string& stylesheet) const {
    if (key.empty() || key != m_last.m_key)
        return false;
    for (const FileState& file : m_last.m_files) {
        LFileStamp now;
        const bool exists = LFileStamp::Take(qv::NativeToPath(file.m_path), now);
        if (exists != file.m_exists || (exists && now != file.m_stamp))
            return false;
        if (!exists) {
            // Missing as it was, or no regular file any more.
            struct stat st {};
            if (stat(file.m_path.c_str(), &st) == 0)
                return false;
        }
    }
    stylesheet = m_last.m_stylesheet;
    return true;
}

LSchematron_XSLEngine::MakeStep LSchematron_XSLEngine::MakeStylesheet(std::u16string& stylesheet,
                                                                      std::u16string& errorText,
                                                                      LValidateResults* results) {
    stylesheet.clear();
    const std::string key = m_engine ? StylesheetKey() : std::string();
    if (FindLastStylesheet(key, stylesheet)) {
        m_schemaText.clear();
        return MakeStep::Done;
    }
    std::vector<std::string> files;
    if (!key.empty() && m_stylesheetCache.Find(key, stylesheet, &files)) {
        RememberStylesheet(key, files, stylesheet);
        m_schemaText.clear();
        return MakeStep::Done;
    }
    const auto started = LSchematronStylesheetCache::Clock::now();
    if (!key.empty())
        m_engine->StartReadLog();
    MakeStep step = MakeStep::Done;
    if (!PreprocessSchema(results))
        step = MakeStep::PreprocessFailed;
    else if (!CompileSchema(stylesheet, errorText))
        step = MakeStep::CompileFailed;
    if (key.empty())
        return step;
    std::vector<std::u16string> read;
    const bool known = m_engine->StopReadLog(read);
    if (step == MakeStep::Done && known && !stylesheet.empty()) {
        // The schema was read from its path or given as text (part of the key).
        m_stylesheetCache.Store(key, read, stylesheet, started);
        files.clear();
        for (const std::u16string& path : read)
            files.push_back(qv::PathToNative(path));
        RememberStylesheet(key, files, stylesheet);
    }
    return step;
}

std::u16string LSchematron_XSLEngine::TemporaryStylesheetPath() const {
    if (m_schemaPath.empty())
        return {};
    std::u16string folder;
    const std::u16string name = SplitPath(m_schemaPath, folder);
    return folder + u"_xsl_" + name;
}

void LSchematron_XSLEngine::Apply(LXSLEngine& engine, const std::u16string& stylesheet,
                                  const LValidateItem& item, LValidateResults& results,
                                  LSVRLReader& reader) const {
    LXSLMessageList messages;
    std::u16string output;
    bool ok;
    // From disk, the stylesheet stands where it would have been written beside the schema:
    // its relative references resolve from the schema's folder. It is not written there, so
    // that a run that is killed leaves nothing beside the schema.
    const std::u16string base = m_writeTemporaryStylesheet ? TemporaryStylesheetPath() : std::u16string();
    const LXSLSource input = item.m_text ? LXSLSource{.text = *item.m_text} : LXSLSource{.path = item.m_path};
    if (!m_finalStylesheetPath.empty())
        ok = engine.Transform(
            {.stylesheet = {.path = m_finalStylesheetPath}, .input = input, .result = &output}, messages);
    else
        ok = engine.Transform(
            {.stylesheet = {.text = stylesheet, .base = base}, .input = input, .result = &output}, messages);
    if (ok) {
        results.m_done = true;
        if (!m_schemaPath.empty())
            results.m_generalMessage = u"Checked against " + m_schemaPath;
        if (m_svrlMode) {
            LStringInputSource source(std::move(output));
            std::u16string errorText;
            // Never valid by failure: what was read stays, the verdict is "not valid".
            if (!reader.Read(source, results, &errorText)) {
                results.m_valid = false;
                results.m_generalMessage = u"Unable to read the SVRL report!\n" + errorText;
            }
        } else {
            ReadSchematronTextReport(output, m_settings ? m_settings->m_errorSeparator : 0, results);
        }
    } else {
        results.m_generalMessage = u"Unable to apply final schema XSL!\n" + FirstFailureText(messages);
    }
}

std::unique_ptr<LValidateResults> LSchematron_XSLEngine::Validate(LValidateItem& item) {
    if (!m_engine)
        return nullptr;
    const bool hadSchemaPath = !m_schemaPath.empty();
    const bool hadFinalPath = !m_finalStylesheetPath.empty();
    // The run replaces the schema text by its pre-processed form and then drops it; a text the
    // caller gave serves the next run as well.
    const std::u16string callerSchemaText = m_schemaText;
    // What a run found or made for itself never carries over to the next one.
    auto restore = [&] {
        if (!hadSchemaPath)
            m_schemaPath.clear();
        m_schemaText = callerSchemaText;
        if (!hadFinalPath)
            m_finalStylesheetPath.clear();
    };

    if (GetSchema().empty() && !SetSchemaFromInstance(item.m_path)) {
        restore();
        return nullptr;
    }
    // An ISO schema's output is read as the settings say; a Schematron 1.5 skeleton writes text.
    m_svrlMode = m_schemaIsISO && m_settings && m_settings->m_useSVRL;
    if (m_schemaPath.empty() && m_schemaText.empty() && m_finalStylesheetPath.empty()) {
        restore();
        return nullptr;
    }

    // The item's time limit holds for every step of its check, the schema's compilation included.
    m_engine->SetTimeout(item.m_timeout);
    auto results = std::make_unique<LValidateResults>();
    results->m_kind = LResultsKind::Schematron;
    results->m_done = false;
    results->m_path = item.m_path;

    std::u16string stylesheet;
    bool ready = true;
    // Each step reads the schema: a regular file only, as a FIFO would block the first of them.
    const std::u16string refused =
        m_finalStylesheetPath.empty() ? qv::NotRegularFileReason(qv::PathToNative(m_schemaPath)) : u"";
    if (!refused.empty()) {
        results->m_generalMessage =
            u"Unable to transform Schematron schema to XSL!\n" + m_schemaPath + u": " + refused;
        ready = false;
    } else if (m_finalStylesheetPath.empty()) {
        std::u16string errorText;
        const MakeStep step = MakeStylesheet(stylesheet, errorText, results.get());
        if (step == MakeStep::PreprocessFailed) {
            ready = false;
        } else if (step == MakeStep::CompileFailed) {
            results->m_generalMessage = u"Unable to transform Schematron schema to XSL!\n" + errorText;
            ready = false;
        } else {
            m_schemaText.clear();
            if (stylesheet.empty()) {
                results->m_generalMessage =
                    u"Transformation of Schematron schema to XSL has an empty output!\n" + errorText;
                ready = false;
            }
        }
    }

    if (ready)
        Apply(*m_engine, stylesheet, item, *results, m_reader);

    m_engine->SetTimeout(0);
    restore();
    return results;
}

void LSchematron_XSLEngine::ValidateEach(std::vector<LValidateItem>& items, unsigned workers,
                                         const Deliver& deliver, LJavaStop* stop) {
    auto stopped = [stop] { return stop && stop->IsRequested(); };
    auto oneByOne = [&](std::size_t from) {
        for (std::size_t i = from; i < items.size(); ++i)
            deliver(i, stopped() ? nullptr : Validate(items[i]));
    };
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, items.size()));
    // A schema each document names: one after the other, each made for itself.
    if (!m_engine || workers < 1 || GetSchema().empty())
        return oneByOne(0);
    m_svrlMode = m_schemaIsISO && m_settings && m_settings->m_useSVRL;
    std::u16string stylesheet;
    if (m_finalStylesheetPath.empty()) {
        if (!qv::NotRegularFileReason(qv::PathToNative(m_schemaPath)).empty())
            return oneByOne(0);
        // Made as the first item's check makes it, within its time-out; a failure is reported
        // by each item's own check, as one after the other.
        const std::u16string callerSchemaText = m_schemaText;
        std::u16string errorText;
        LValidateResults made;
        m_engine->SetTimeout(items.front().m_timeout);
        const MakeStep step = MakeStylesheet(stylesheet, errorText, &made);
        m_engine->SetTimeout(0);
        m_schemaText = callerSchemaText;
        if (step != MakeStep::Done || stylesheet.empty())
            return oneByOne(0);
    }
    // One worker without a stop: this engine, whose calls cost least where they run (Saxon: the
    // Java thread, no hand-over a document). Else workers of their own; a stop reaches only the
    // workers' Java work, so with one, even a single item runs on a worker.
    std::vector<std::unique_ptr<LXSLEngine>> owned;
    std::vector<LXSLEngine*> engines;
    if (workers == 1 && !stop) {
        engines.push_back(m_engine);
    } else {
        for (unsigned i = 0; i < workers && !stopped(); ++i) {
            std::unique_ptr<LXSLEngine> worker = m_engine->NewWorker();
            if (!worker)
                break;
            if (stop)
                worker->SetStop(stop);
            engines.push_back(worker.get());
            owned.push_back(std::move(worker));
        }
        if (engines.size() < (stop ? 1u : 2u))
            return oneByOne(0);
    }
    // Each engine takes a group of items in one piece, small enough that every engine gets
    // several; the groups' results are delivered here, in order, while the engines go on.
    const std::size_t perGroup =
        std::clamp<std::size_t>(items.size() / (engines.size() * kGroupsPerEngine), 1, kItemsGrouped);
    const std::size_t groups = (items.size() + perGroup - 1) / perGroup;
    struct Group {
        std::vector<std::unique_ptr<LValidateResults>> results; // null: not checked, stopped
        std::exception_ptr error; // thrown by an engine: rethrown here once all are done
    };
    std::exception_ptr error;
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> nextEngine{0};
    RunOrdered<Group>(
        groups, static_cast<unsigned>(engines.size()),
        OrderedLimits{std::min(groups, engines.size() * kGroupsAheadPerEngine)},
        [&] {
            LXSLEngine* engine = engines[nextEngine++];
            auto reader = std::make_shared<LSVRLReader>(); // the engine's
            return [&, engine, reader](std::size_t index) {
                Group group;
                if (failed)
                    return group;
                const std::size_t first = index * perGroup;
                const std::size_t end = std::min(items.size(), first + perGroup);
                try {
                    engine->RunGrouped([&] {
                        for (std::size_t i = first; i < end; ++i) {
                            if (stopped()) {
                                group.results.push_back(nullptr);
                                continue;
                            }
                            const LValidateItem& item = items[i];
                            auto results = std::make_unique<LValidateResults>();
                            results->m_kind = LResultsKind::Schematron;
                            results->m_done = false;
                            results->m_path = item.m_path;
                            engine->SetTimeout(item.m_timeout);
                            Apply(*engine, stylesheet, item, *results, *reader);
                            engine->SetTimeout(0);
                            group.results.push_back(std::move(results));
                        }
                    });
                } catch (...) {
                    group.error = std::current_exception();
                }
                return group;
            };
        },
        [&](std::size_t index, Group&& group) {
            if (error)
                return;
            if (group.error) {
                error = group.error;
                failed = true;
                return;
            }
            for (std::size_t i = 0; i < group.results.size(); ++i)
                deliver(index * perGroup + i, std::move(group.results[i]));
        },
        [] {}, [](const Group&) { return std::size_t(0); });
    if (error)
        std::rethrow_exception(error);
}
