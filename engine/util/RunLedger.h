// The files one run reads or will read (the console tool's batch with its post-run task, a
// driver, a desktop command over a selection): its inputs, schemas, stylesheets and their
// modules, catalogs, the settings file, the log and its side files, and what it has written.
// Every output of the run (main, secondary, task, conversion, documentation, log) asks the
// ledger before it is written: one that names a file of the ledger, by its place (real folder
// and name, also while the file does not exist) or by its identity (device and inode: a link or
// a second name is the same file), or that is no regular file, is refused whatever `overwrite`
// says. A file read later in the run (a module, an included schema, a document a stylesheet
// loads) enters when it is read. Shared by the run's threads.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <sys/types.h>

struct LOutputTarget;

class LRunLedger {
public:
    // Every run's ledger holds the files of the settings store and the program's catalogs from
    // its making.
    LRunLedger();
    LRunLedger(const LRunLedger&) = delete;
    LRunLedger& operator=(const LRunLedger&) = delete;

    // Why a place no entry names must not be written (a place a batch unit's walk would read).
    using Rule = std::function<std::u16string(const LOutputTarget& target)>;
    // The same, told how many of a batch's units count for the writer that asks (all: -1).
    using UnitRule = std::function<std::u16string(const LOutputTarget& target, std::size_t units)>;

    // Enters a file the run reads with why it must not be replaced ("it is a file the batch
    // checks"); a file entered before as read keeps its first reason, but kReadByTheRun gives
    // way to an exact one. Empty paths are ignored.
    void Add(const std::u16string& path, const std::u16string& reason);
    // Who asks to write: any writer, the run's own work (a batch unit's conversion or signing),
    // or the run's log.
    enum class Writer { Any, Work, Log };
    // Enters a file the run itself will write (a batch unit's conversion, the log): refused to
    // every other writer (the log, a post-run task, a unit's output), not to the writer named.
    // A file the run reads later (a DTD the log was pointed at) is refused to that writer too.
    void AddOutput(const std::u16string& path, const std::u16string& reason, Writer writer = Writer::Work);
    // For places no entry names: a rule applies to every writer but a unit's own output, for
    // which it counts only where a file exists (a walk would read it).
    void AddRule(Rule rule);
    void AddRule(UnitRule rule);

    // A batch's files that its unit `unit` (and maybe later ones) checks: an output of an earlier
    // unit may replace such a file that only later units read, as they read the new one (convert,
    // then check the results). The run's own output while unit `unit` runs is the Work writer of
    // SetWorkUnit.
    void AddChecked(const std::u16string& path, const std::u16string& reason, std::size_t unit);
    void SetWorkUnit(std::size_t unit);

    // How an output asks: an output of the run's own work (Writer::Work) may replace what the
    // work itself planned to write and may make a file where a later walk will find it; the log
    // (Writer::Log) may replace the log it planned.
    // Why the file at path must not be written, or empty: not a regular file ("not a regular
    // file: a FIFO"), or the reason of its entry or a rule. A file in a folder that does not
    // exist yet is none of the run's (the writer makes the folder or tells why it cannot).
    // rewritten: the file the work reads and was asked to write over with what it made of it
    // (a document signed in place); path may name it.
    std::u16string Reason(const std::u16string& path, Writer writer = Writer::Any,
                          const std::u16string& rewritten = {}) const;
    // "Unable to write output file to PATH\nReason: REASON", or empty when path may be written.
    std::u16string Refusal(const std::u16string& path, Writer writer = Writer::Any,
                           const std::u16string& rewritten = {}) const;

    // While a scope lives, what the parser reads on its thread (documents, DTDs, schemas and
    // what they include or import, catalogs) enters the ledger as read by the run.
    class ReadScope {
    public:
        explicit ReadScope(LRunLedger* ledger);
        ~ReadScope();
        ReadScope(const ReadScope&) = delete;
        ReadScope& operator=(const ReadScope&) = delete;

    private:
        LRunLedger* m_previous;
    };
    // While a scope lives, the files entered on its thread share the real place of each folder:
    // a walk's thousands of files in one folder cost one real path, not one each. For entering
    // a listing at once, where the folders cannot move between two files.
    class FolderScope {
    public:
        FolderScope();
        ~FolderScope();
        FolderScope(const FolderScope&) = delete;
        FolderScope& operator=(const FolderScope&) = delete;

    private:
        friend class LRunLedger;
        std::unordered_map<std::string, std::string> m_real; // folder as named -> real; "" for none
        FolderScope* m_previous;
    };
    // Called by the parser's file manager: enters path into the thread's ledger, if any.
    static void NoteRead(const std::u16string& path);

    // The program's catalog files (the desktop program's, set as its settings are read): every
    // ledger made from then holds them, as it holds the settings store's files.
    static void SetProgramCatalogs(std::vector<std::u16string> paths);

    static constexpr const char16_t* kReadByTheRun = u"it is a file the run reads";
    static constexpr const char16_t* kCatalogFile = u"it is a catalog of the run";
    static constexpr const char16_t* kSettingsFile = u"it is a file of the program's settings";

private:
    struct Entry {
        std::u16string reason;
        Writer writer = Writer::Any; // Any: read by the run; else the writer that planned it
        std::size_t firstUnit = 0;   // read: the first unit that reads it (0: from the start)
    };
    void Enter(const std::u16string& path, const std::u16string& reason, Writer writer, std::size_t unit = 0);
    static bool Place(const std::string& native, std::pair<std::string, std::string>& place);

    // The paths entered as read, with the file each named then (device and inode; none when
    // missing).
    struct Seen {
        bool exists = false;
        dev_t device = 0;
        ino_t inode = 0;
        bool operator==(const Seen&) const = default;
    };
    struct ReadPath {
        Seen file;
        bool generic = true; // entered only as kReadByTheRun
        std::size_t firstUnit = 0;
    };
    std::unordered_map<std::string, ReadPath> m_readPaths;

    mutable std::mutex m_mutex;
    // A file's identity holds only while a path it was entered by still names it: a file the
    // run replaces frees its inode, and the system gives it to the next file made (the log).
    struct IdentityEntry {
        Entry entry;
        std::vector<std::string> paths;
    };
    std::map<std::pair<dev_t, ino_t>, IdentityEntry> m_byIdentity;
    static bool StillNamed(const IdentityEntry& known, const std::pair<dev_t, ino_t>& identity);
    // Real folder and name.
    std::map<std::pair<std::string, std::string>, Entry> m_byPlace;
    std::vector<UnitRule> m_rules;
    std::size_t m_workUnit = static_cast<std::size_t>(-1); // none: every entry counts
};
