// The files a batch run depends on, as the judge of what its stylesheets write (the post-run
// task's output and every secondary output of the run's transformations): the settings file, the
// log and its side files, and every file the batch checks or writes, also under another name
// (a link). The files of the walks are listed once, at the first question; it may be asked from
// several threads (a Schematron unit's workers).
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

class LBatchSettings;
class LBatchValidation;
struct LOutputTarget;

class LBatchOutputJudge {
public:
    // The runner knows the settings file and the log (m_settingsPath, m_logPath); both must
    // outlive the judge.
    LBatchOutputJudge(const LBatchSettings& settings, const LBatchValidation& runner)
        : m_settings(settings), m_runner(runner) {}

    // Why the output must not be written ("it is the batch settings file", "it is the batch
    // log", "it is a file the batch checks", "it is a file the batch writes"), or empty.
    std::u16string Reason(const LOutputTarget& target) const;

private:
    void List() const;

    const LBatchSettings& m_settings;
    const LBatchValidation& m_runner;
    mutable std::mutex m_mutex;
    mutable bool m_listed = false;
    mutable std::vector<std::u16string> m_logFiles;
    // The files of the walks by identity and by real folder and name, each with whether the
    // batch writes it.
    mutable std::map<std::pair<dev_t, ino_t>, bool> m_byIdentity;
    mutable std::map<std::pair<std::string, std::string>, bool> m_byName;
};
