// The results classes of the console tool's extra validators. The list-based ones lend their
// stored records; the two with one embedded record hand out copies of it.
#pragma once

#include "engine/results/LValidateResults.h"

class LListValidateResults : public LValidateResults {
public:
    LListValidateResults() { m_handsOutCopies = false; }
};

class LSaxonValidateResults : public LListValidateResults {};
class LXSVValidateResults : public LListValidateResults {};

class LCSEHTMLValidateResults : public LListValidateResults {
public:
    std::vector<std::u16string> m_links;
    std::vector<std::u16string> m_externalLinks;
};

// One record, counted only once it was filled.
class LMSXMLValidateResults : public LValidateResults {
public:
    std::uint32_t GetCount() const override { return m_hasRecord ? 1 : 0; }
    LValidateResultRef GetResult(std::uint32_t index) const override;

    LValidateResult m_record;
    bool m_hasRecord = false;
};

// One record, counted for a checked file (a reference or a schema) that is not valid.
class LAltovaXMLValidateResults : public LValidateResults {
public:
    std::uint32_t GetCount() const override;
    LValidateResultRef GetResult(std::uint32_t index) const override;

    LValidateResult m_record;
};
