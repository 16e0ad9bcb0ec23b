/*
 * Extends the XML library's Unicode category tables past U+FFFF using ICU's general categories.
 * SupplementaryRuns lists ICU's category runs from U+10000 on, once per process. Complete keeps a
 * token's ranges below U+10000 and appends the runs whose category falls in (or, for a complement
 * token, out of) a mask. CompleteCategories runs Complete on the positive and complement token of
 * each entry of kTables, rewriting the library's shared tokens in place under a mutex.
 */
#include "engine/validation/PatternCategories.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include <unicode/uchar.h>
#include <xercesc/framework/MemoryManager.hpp>
#include <xercesc/util/regx/RangeToken.hpp>
#include <xercesc/util/regx/RangeTokenMap.hpp>
#include <xercesc/util/regx/RegxDefs.hpp>
#include <xercesc/util/regx/TokenFactory.hpp>

#include "engine/validation/XercesRangeTokens.h"

using namespace xercesc;

namespace {

constexpr XMLInt32 kFirstSupplementary = 0x10000;
constexpr XMLInt32 kLast = 0x10FFFF;

// One run of consecutive code points of one category, with an inclusive end.
struct Run {
    XMLInt32 start;
    XMLInt32 end;
    std::uint32_t mask; // U_MASK of its general category
};

// The characters past U+FFFF in runs of one category.
std::vector<Run> SupplementaryRuns() {
    std::vector<Run> runs;
    // ICU reports each range of one category in ascending order, with an exclusive limit. A range
    // wholly below U+10000 is dropped, and one that crosses it is clipped: for example [0xFFF0,
    // 0x10010) becomes {0x10000, 0x1000F}.
    u_enumCharTypes(
        [](const void* context, UChar32 start, UChar32 limit, UCharCategory type) -> UBool {
            auto& out = *static_cast<std::vector<Run>*>(const_cast<void*>(context));
            if (limit > kFirstSupplementary)
                out.push_back({start < kFirstSupplementary ? kFirstSupplementary : start, limit - 1,
                               static_cast<std::uint32_t>(U_MASK(type))});
            // True keeps the enumeration going to U+10FFFF.
            return true;
        },
        &runs);
    return runs;
}

// A token name and the category mask its characters past U+FFFF are taken from.
struct Table {
    const XMLCh* name;
    std::uint32_t mask;
};

// Everything but punctuation, separators and others (XML Schema's \w).
constexpr std::uint32_t kWordMask = ~static_cast<std::uint32_t>(U_GC_P_MASK | U_GC_Z_MASK | U_GC_C_MASK);

// A group name such as L takes the union mask, so a run of Lo also joins L; the digit token takes
// Nd.
const Table kTables[] = {
    {u"Lu", U_GC_LU_MASK}, {u"Ll", U_GC_LL_MASK},      {u"Lt", U_GC_LT_MASK},  {u"Lm", U_GC_LM_MASK},
    {u"Lo", U_GC_LO_MASK}, {u"L", U_GC_L_MASK},        {u"Mn", U_GC_MN_MASK},  {u"Mc", U_GC_MC_MASK},
    {u"Me", U_GC_ME_MASK}, {u"M", U_GC_M_MASK},        {u"Nd", U_GC_ND_MASK},  {u"Nl", U_GC_NL_MASK},
    {u"No", U_GC_NO_MASK}, {u"N", U_GC_N_MASK},        {u"Pc", U_GC_PC_MASK},  {u"Pd", U_GC_PD_MASK},
    {u"Ps", U_GC_PS_MASK}, {u"Pe", U_GC_PE_MASK},      {u"Pi", U_GC_PI_MASK},  {u"Pf", U_GC_PF_MASK},
    {u"Po", U_GC_PO_MASK}, {u"P", U_GC_P_MASK},        {u"Zs", U_GC_ZS_MASK},  {u"Zl", U_GC_ZL_MASK},
    {u"Zp", U_GC_ZP_MASK}, {u"Z", U_GC_Z_MASK},        {u"Sm", U_GC_SM_MASK},  {u"Sc", U_GC_SC_MASK},
    {u"Sk", U_GC_SK_MASK}, {u"So", U_GC_SO_MASK},      {u"S", U_GC_S_MASK},    {u"Cc", U_GC_CC_MASK},
    {u"Cf", U_GC_CF_MASK}, {u"Co", U_GC_CO_MASK},      {u"Cs", U_GC_CS_MASK},  {u"Cn", U_GC_CN_MASK},
    {u"C", U_GC_C_MASK},   {fgXMLDigit, U_GC_ND_MASK}, {fgXMLWord, kWordMask},
};

// The token's ranges below U+10000 kept, those past it those of the runs in (or, for the
// complement, out of) mask.
void Complete(RangeToken& token, std::uint32_t mask, bool complement, const std::vector<Run>& runs) {
    // The ranges are ordered start/end pairs. Copying stops at the first pair starting at U+10000
    // or later, and a pair that crosses it is cut at U+FFFF. This drops the library's own
    // supplementary ranges, which a complement token has because there every such character is
    // unassigned.
    std::vector<XMLInt32> values;
    const XMLInt32* ranges = xsdpattern::TokenRanges(token);
    const unsigned int count = xsdpattern::TokenRangeValues(token);
    for (unsigned int i = 0; ranges && i + 1 < count; i += 2) {
        if (ranges[i] >= kFirstSupplementary)
            break;
        values.push_back(ranges[i]);
        values.push_back(ranges[i + 1] < kFirstSupplementary ? ranges[i + 1] : kFirstSupplementary - 1);
    }
    for (const Run& run : runs) {
        // A run is kept when (its category is in mask) differs from complement.
        if (((run.mask & mask) != 0) == complement)
            continue;
        // A run that touches the last range extends it instead of opening a new pair, so the pairs
        // stay disjoint and ordered. For example, a complement range cut to end at 0xFFFF merges
        // with a first run starting at 0x10000.
        if (!values.empty() && values.back() + 1 == run.start)
            values.back() = run.end;
        else {
            values.push_back(run.start);
            values.push_back(run.end);
        }
    }
    // Allocated through the token's own memory manager, the one it manages its range array with.
    MemoryManager* manager = xsdpattern::TokenManager(token);
    auto* copy = static_cast<XMLInt32*>(manager->allocate(values.size() * sizeof(XMLInt32)));
    std::copy(values.begin(), values.end(), copy);
    token.setRangeValues(copy, static_cast<unsigned int>(values.size()));
}

// The library's own Lu table has nothing past U+FFFF, so a last range reaching past it marks this
// library start as done. A null or empty token counts as not done.
bool Completed(RangeToken* token) {
    const unsigned int count = token ? xsdpattern::TokenRangeValues(*token) : 0;
    return count >= 2 && xsdpattern::TokenRanges(*token)[count - 1] >= kFirstSupplementary;
}

} // namespace

namespace xsdpattern {

void CompleteCategories() {
    // Serialises concurrent first calls, so that two threads never rewrite the same tokens at
    // once.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    RangeTokenMap* map = RangeTokenMap::instance();
    TokenFactory* factory = map ? map->getTokenFactory() : nullptr;
    // Done once per start of the library, which makes its tables anew.
    if (!factory || Completed(factory->getRange(u"Lu")))
        return;
    // Static: the ICU walk runs once per process, even when the library rebuilds its tables.
    static const std::vector<Run> runs = SupplementaryRuns();
    for (const Table& table : kTables) {
        // The complement token (\P{..}, \D, \W) is rewritten as well, keeping the runs outside the
        // mask.
        for (const bool complement : {false, true}) {
            if (RangeToken* token = factory->getRange(table.name, complement))
                Complete(*token, table.mask, complement, runs);
        }
    }
}

} // namespace xsdpattern
