// "Find invalid XML" over a folder: the folder walker offers each file, the run checks those
// whose extension is listed (well-formedness only, or validation) and keeps the results worth
// reporting: every checked file's in well-formed mode, only the done and not valid ones when
// validating (a file that could not be validated, for want of a schema, is dropped).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/LFileWalkerCallBack.h"

class LXMLCatalog;
class LXMLInfo;
class LValidateResults;

class LFindInvalidBatchRun : public LFileWalkerCallBack {
public:
    // Seconds since 1970; stamps the kept results.
    using Clock = std::function<std::int64_t()>;

    // catalog (may be null) must outlive the run; resultLimit: messages per file, 0 or less all.
    LFindInvalidBatchRun(LXMLCatalog* catalog, std::int32_t resultLimit);
    ~LFindInvalidBatchRun() override;

    // False when the file's extension is not listed (it still counts as visited).
    bool OnFile(const std::u16string& path) override;
    // Called before each check; a desktop run shows progress and keeps its window alive here.
    virtual void OnBeforeCheck(const std::u16string& path, const LXMLInfo& info);

    void SetWellFormedOnly(bool wellFormedOnly) { m_wellFormedOnly = wellFormedOnly; }
    bool IsWellFormedOnly() const { return m_wellFormedOnly; }
    // Bare extensions, matched without case.
    std::vector<std::u16string>& GetExtensions() { return m_extensions; }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    std::int32_t GetVisitedCount() const { return m_visited; }
    // The files with a listed extension that were checked (whatever the check found).
    std::int32_t GetCheckedCount() const { return m_checked; }
    const std::vector<std::unique_ptr<LValidateResults>>& GetResults() const { return m_results; }
    // Hands the kept results over; the run keeps none.
    std::vector<std::unique_ptr<LValidateResults>> TakeResults();

private:
    std::vector<std::unique_ptr<LValidateResults>> m_results;
    bool m_wellFormedOnly = false;
    std::vector<std::u16string> m_extensions;
    std::int32_t m_visited = 0;
    std::int32_t m_checked = 0;
    LXMLCatalog* m_catalog;
    std::int32_t m_resultLimit;
    Clock m_clock;
};
