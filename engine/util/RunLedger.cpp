#include "engine/util/RunLedger.h"

#include <algorithm>

#include <sys/stat.h>

#include "engine/util/OutputTarget.h"
#include "platform/AbsolutePath.h"
#include "platform/AtomicFile.h"
#include "platform/RegistryStore.h"
#include "platform/Utf.h"

namespace {

thread_local LRunLedger* t_ledger = nullptr;
thread_local LRunLedger::FolderScope* t_folders = nullptr;

} // namespace

// The real folder and the name of a path, when its folder exists.
bool LRunLedger::Place(const std::string& native, std::pair<std::string, std::string>& place) {
    const auto [folder, name] = SplitFolder(native);
    if (name.empty())
        return false;
    if (FolderScope* scope = t_folders) {
        auto [it, added] = scope->m_real.try_emplace(folder);
        if (added && !qv::RealPath(folder, it->second))
            it->second.clear();
        if (it->second.empty())
            return false;
        place.first = it->second;
    } else if (!qv::RealPath(folder, place.first)) {
        return false;
    }
    place.second = name;
    return true;
}

namespace {
std::mutex g_catalogsMutex;
std::vector<std::u16string> g_catalogs;
} // namespace

void LRunLedger::SetProgramCatalogs(std::vector<std::u16string> paths) {
    const std::lock_guard<std::mutex> lock(g_catalogsMutex);
    g_catalogs = std::move(paths);
}

LRunLedger::LRunLedger() {
    for (const std::u16string& file : qv::SettingsStoreFiles())
        Add(file, kSettingsFile);
    std::vector<std::u16string> catalogs;
    {
        const std::lock_guard<std::mutex> lock(g_catalogsMutex);
        catalogs = g_catalogs;
    }
    for (const std::u16string& file : catalogs)
        Add(file, kCatalogFile);
}

void LRunLedger::Add(const std::u16string& path, const std::u16string& reason) {
    Enter(path, reason, Writer::Any);
}

void LRunLedger::AddOutput(const std::u16string& path, const std::u16string& reason, Writer writer) {
    Enter(path, reason, writer == Writer::Any ? Writer::Work : writer);
}

void LRunLedger::AddChecked(const std::u16string& path, const std::u16string& reason, std::size_t unit) {
    Enter(path, reason, Writer::Any, unit);
}

void LRunLedger::SetWorkUnit(std::size_t unit) {
    std::lock_guard lock(m_mutex);
    m_workUnit = unit;
}

void LRunLedger::Enter(const std::u16string& path, const std::u16string& reason, Writer writer,
                       std::size_t unit) {
    if (path.empty())
        return;
    const bool output = writer != Writer::Any;
    const std::string native = qv::PathToNative(qv::AbsolutePath(path));
    struct stat st {};
    const bool exists = stat(native.c_str(), &st) == 0;
    const Seen seen{exists, exists ? st.st_dev : 0, exists ? st.st_ino : 0};
    // A file the parser opened is read by the run; a caller that knows it better (a module of
    // the stylesheet, the task file) names it more exactly.
    const bool generic = reason == kReadByTheRun;
    // A path read before, still the same file (or still missing): its entries stand as they are,
    // without the real paths of its folders again. Every transformation of a batch enters its
    // stylesheet and input anew.
    if (!output) {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_readPaths.find(native); it != m_readPaths.end() && it->second.file == seen &&
                                                      (generic || !it->second.generic) &&
                                                      it->second.firstUnit <= unit)
            return;
    }
    std::pair<std::string, std::string> own, replaced;
    const bool hasOwn = Place(native, own);
    // What a write would replace: the path itself unless it is a link (one real path less).
    const std::string target = qv::ReplacedFile(native);
    const bool hasReplaced = target != native && Place(target, replaced);
    const Entry entry{reason, writer, output ? 0 : unit};
    // A file read keeps its first exact reason; one that is read and written counts as read.
    auto replaces = [&](const Entry& old) {
        return !output && (old.writer != Writer::Any || (!generic && old.reason == kReadByTheRun));
    };
    // A read entry keeps the first unit that reads the file.
    auto merge = [&](Entry& old) {
        if (replaces(old)) {
            const std::size_t first = old.writer == Writer::Any ? std::min(old.firstUnit, unit) : unit;
            old = entry;
            old.firstUnit = first;
        } else if (!output && old.writer == Writer::Any) {
            old.firstUnit = std::min(old.firstUnit, unit);
        }
    };
    auto enter = [&](auto& map, const auto& key) {
        const auto [it, added] = map.emplace(key, entry);
        if (!added)
            merge(it->second);
    };
    std::lock_guard lock(m_mutex);
    if (exists) {
        auto [it, added] = m_byIdentity.try_emplace({st.st_dev, st.st_ino}, IdentityEntry{entry, {}});
        IdentityEntry& known = it->second;
        if (!added && !StillNamed(known, it->first)) // a stale entry: the inode was given again
            known = IdentityEntry{entry, {}};
        else if (!added)
            merge(known.entry);
        if (std::find(known.paths.begin(), known.paths.end(), native) == known.paths.end())
            known.paths.push_back(native);
    }
    if (hasOwn)
        enter(m_byPlace, own);
    if (hasReplaced)
        enter(m_byPlace, replaced);
    if (!output) {
        const auto [it, added] = m_readPaths.try_emplace(native, ReadPath{seen, generic, unit});
        if (!added) {
            const bool same = it->second.file == seen;
            it->second = ReadPath{seen, generic && same && it->second.generic,
                                  same ? std::min(it->second.firstUnit, unit) : unit};
        }
    }
}

bool LRunLedger::StillNamed(const IdentityEntry& known, const std::pair<dev_t, ino_t>& identity) {
    struct stat st {};
    return std::any_of(known.paths.begin(), known.paths.end(), [&](const std::string& path) {
        return stat(path.c_str(), &st) == 0 && std::pair<dev_t, ino_t>{st.st_dev, st.st_ino} == identity;
    });
}

void LRunLedger::AddRule(Rule rule) {
    AddRule([rule = std::move(rule)](const LOutputTarget& target, std::size_t) { return rule(target); });
}

void LRunLedger::AddRule(UnitRule rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

std::u16string LRunLedger::Reason(const std::u16string& path, Writer writer,
                                  const std::u16string& rewritten) const {
    const bool ownOutput = writer != Writer::Any;
    // An entry the asking writer planned itself.
    // Or a file only units after the one now writing read: they read what it writes.
    std::size_t workUnit = static_cast<std::size_t>(-1);
    auto own = [writer, &workUnit](const Entry& entry) {
        return writer != Writer::Any &&
               (entry.writer == writer ||
                (writer == Writer::Work && entry.writer == Writer::Any && entry.firstUnit > workUnit));
    };
    LOutputTarget target;
    std::u16string reason;
    if (!InspectOutputTarget(qv::AbsolutePath(path), target, reason)) {
        // A FIFO, a device or a folder is refused; a folder still to be made holds no file of
        // the run's.
        struct stat st {};
        return stat(target.file.c_str(), &st) == 0 ? reason : std::u16string();
    }
    if (struct stat st{}; target.exists && !rewritten.empty() &&
                          stat(qv::PathToNative(qv::AbsolutePath(rewritten)).c_str(), &st) == 0 &&
                          std::pair<dev_t, ino_t>{st.st_dev, st.st_ino} == target.identity)
        return {};
    std::vector<UnitRule> rules;
    {
        std::lock_guard lock(m_mutex);
        workUnit = m_workUnit;
        if (target.exists)
            if (const auto it = m_byIdentity.find(target.identity);
                it != m_byIdentity.end() && !own(it->second.entry) && StillNamed(it->second, it->first))
                return it->second.entry.reason;
        if (const auto it = m_byPlace.find({target.folder, target.name});
            it != m_byPlace.end() && !own(it->second))
            return it->second.reason;
        if (!ownOutput || target.exists)
            rules = m_rules;
    }
    // A unit's own output: the units up to it count.
    const std::size_t units = writer == Writer::Work && workUnit != static_cast<std::size_t>(-1)
                                  ? workUnit + 1
                                  : static_cast<std::size_t>(-1);
    for (const UnitRule& rule : rules)
        if (std::u16string ruled = rule(target, units); !ruled.empty())
            return ruled;
    return {};
}

std::u16string LRunLedger::Refusal(const std::u16string& path, Writer writer,
                                   const std::u16string& rewritten) const {
    const std::u16string reason = Reason(path, writer, rewritten);
    return reason.empty() ? std::u16string() : OutputRefusalText(u"output file", path, reason);
}

LRunLedger::ReadScope::ReadScope(LRunLedger* ledger) : m_previous(t_ledger) {
    t_ledger = ledger;
}

LRunLedger::ReadScope::~ReadScope() {
    t_ledger = m_previous;
}

LRunLedger::FolderScope::FolderScope() : m_previous(t_folders) {
    t_folders = this;
}

LRunLedger::FolderScope::~FolderScope() {
    t_folders = m_previous;
}

void LRunLedger::NoteRead(const std::u16string& path) {
    if (LRunLedger* ledger = t_ledger)
        ledger->Add(path, kReadByTheRun);
}
