/*
 * Checks files one at a time for a batch find-invalid run. OnFile skips files whose extension is
 * not listed, scans each listed file's XML declaration, and checks it with a fresh validator. It
 * keeps the results of files found invalid, or of every checked file in well-formed-only mode.
 * TakeResults hands the kept results over and empties the list.
 */
#include "editor/core/LFindInvalidBatchRun.h"

#include <algorithm>
#include <ctime>

#include "engine/results/LValidateItem.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidator.h"
#include "engine/xml/LXMLInfo.h"
#include "engine/xml/ScanXMLInfo.h"

LFindInvalidBatchRun::LFindInvalidBatchRun(LXMLCatalog* catalog, std::int32_t resultLimit)
    : m_catalog(catalog), m_resultLimit(resultLimit),
      m_clock([] { return static_cast<std::int64_t>(std::time(nullptr)); }) {}

LFindInvalidBatchRun::~LFindInvalidBatchRun() = default;

void LFindInvalidBatchRun::OnBeforeCheck(const std::u16string&, const LXMLInfo&) {}

bool LFindInvalidBatchRun::OnFile(const std::u16string& path) {
    const bool listed =
        std::any_of(m_extensions.begin(), m_extensions.end(),
                    [&path](const std::u16string& ext) { return HasFileExtension(path, ext); });
    // An unlisted file counts as visited but not checked, and OnFile returns false for it.
    if (!listed) {
        ++m_visited;
        return false;
    }
    LValidateItem item;
    item.m_path = path;
    item.m_resultLimit = m_resultLimit;
    auto info = std::make_unique<LXMLInfo>();
    ScanXMLInfo(nullptr, path, *info, nullptr, false);
    OnBeforeCheck(path, *info);

    std::unique_ptr<LValidateResults> results;
    {
        // A new validator is made for each file and destroyed at the end of this block. A failed
        // Init leaves results null, so the file is visited but not counted as checked.
        LXercesValidator validator;
        validator.SetSAXMode(true);
        if (validator.Init(m_catalog, nullptr, false))
            results = m_wellFormedOnly ? validator.CheckWellFormed(item) : validator.Validate(item);
    }
    if (results) {
        ++m_checked;
        const LValidateResults::Outcome outcome = results->GetOutcome();
        const bool invalid =
            results->m_done && (outcome == LValidateResults::Outcome::Failed ||
                                outcome == LValidateResults::Outcome::FailedWithoutReference);
        if (m_wellFormedOnly || invalid) {
            results->m_time = m_clock();
            m_results.push_back(std::move(results));
        }
    }
    ++m_visited;
    return true;
}

std::vector<std::unique_ptr<LValidateResults>> LFindInvalidBatchRun::TakeResults() {
    std::vector<std::unique_ptr<LValidateResults>> taken;
    // The swap leaves m_results empty, so the next call returns only results gathered after this
    // one.
    taken.swap(m_results);
    return taken;
}
