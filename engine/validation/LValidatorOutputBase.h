// The sink that receives the results of many files: the batch log, a report list.
#pragma once

#include <string>

class LValidateResults;
class LBatchUnit;

class LValidatorOutputBase {
public:
    LValidatorOutputBase() = default;
    LValidatorOutputBase(const LValidatorOutputBase&) = delete;
    LValidatorOutputBase& operator=(const LValidatorOutputBase&) = delete;
    virtual ~LValidatorOutputBase() = default;

    // The results stay the caller's. True when recorded.
    virtual bool AddResult(const LValidateResults& results) = 0;
    // A failure of a whole unit rather than of one file.
    virtual bool ReportError(const std::u16string& text) = 0;
    // Starts a section into which the following entries go.
    virtual bool BeginUnit(const LBatchUnit& unit) = 0;
    // Writes what was collected; false when that failed.
    virtual bool Save(const std::u16string& path) { return true; }

    bool m_omitTime = false;
    bool m_useXMLDateFormat = false; // "%Y-%m-%dT%H:%M:%S" instead of the locale's "%c"
    bool m_omitResults = false;
};
