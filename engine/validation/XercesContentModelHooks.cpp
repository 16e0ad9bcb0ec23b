// The library builds the automaton of a content model after expanding its occurrence counts into
// copies of their particles: D nested <sequence maxOccurs="2"> give 2^D positions, and the build
// looks at neither the stop flag nor a clock (16 levels ran for minutes, 200 ran past a batch's
// time-out). Its builds pass here first (redirected as XercesPatternHooks.cpp redirects the
// pattern functions): the expanded model is measured, without recursion, its build (and, under
// full checking, its check of unique particle attribution) counted in steps against the check's
// count, and a check past kMaxContentModelBuildSteps ends, not checked, with the limit in the
// record.
//
// The build makes one state per set of positions it reaches and, for each, joins the follow sets
// of its positions: at most S * P * P / 64 word operations for P positions and S states. States
// grow with the positions copied by the expansion (a position of an element named elsewhere in
// the model), not with distinct elements (a choice of 20,000 elements has two states), so the
// cost is bounded by P * P * (copies + 1) / 64.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <xercesc/framework/XMLContentModel.hpp>
#include <xercesc/util/QName.hpp>
#include <xercesc/validators/common/ContentSpecNode.hpp>
#include <xercesc/validators/schema/ComplexTypeInfo.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/SchemaDocumentCheck.h"
#include "engine/validation/XSDPatternMatcher.h"
#include "engine/validation/XercesHooks.h"
#include "engine/xml/XercesMessages.h"

using namespace xercesc;

namespace {

using Name = std::pair<unsigned int, std::u16string>;

struct ModelSize {
    std::uint64_t positions = 0;
    std::uint64_t distinct = 0;
    std::set<Name> names;
};

constexpr std::uint64_t kSaturated = std::uint64_t{1} << 62;

// The expansion shares the copies' nodes (the tree is a graph of D nodes for 2^D positions): each
// node is measured once, its positions the sum of its children's, held short of overflowing.
ModelSize Measure(const ContentSpecNode* root) {
    ModelSize size;
    if (!root)
        return size;
    std::set<Name>& names = size.names;
    std::unordered_map<const ContentSpecNode*, std::uint64_t> positions;
    std::vector<std::pair<const ContentSpecNode*, bool>> stack{{root, false}};
    while (!stack.empty()) {
        auto [node, childrenDone] = stack.back();
        stack.pop_back();
        if (positions.count(node))
            continue;
        const ContentSpecNode* first = node->getFirst();
        const ContentSpecNode* second = node->getSecond();
        if (!childrenDone) {
            stack.emplace_back(node, true);
            for (const ContentSpecNode* child : {first, second})
                if (child && !positions.count(child))
                    stack.emplace_back(child, false);
            continue;
        }
        std::uint64_t count = 0;
        const int type = node->getType() & 0x0f;
        if (type == ContentSpecNode::Leaf || type == ContentSpecNode::Any ||
            type == ContentSpecNode::Any_Other || type == ContentSpecNode::Any_NS) {
            const QName* element = node->getElement();
            // The library's end-of-content and empty leaves are no positions of the document's.
            const bool position = type != ContentSpecNode::Leaf || !element ||
                                  (element->getURI() != XMLContentModel::gEOCFakeId &&
                                   element->getURI() != XMLContentModel::gEpsilonFakeId);
            if (position) {
                count = 1;
                const XMLCh* local = element ? element->getLocalPart() : nullptr;
                names.emplace(element ? element->getURI() : 0u,
                              std::u16string(local ? local : u"") + static_cast<char16_t>(u'0' + type));
            }
        }
        for (const ContentSpecNode* child : {first, second})
            if (child)
                count = std::min(kSaturated, count + positions[child]);
        positions[node] = count;
    }
    size.positions = positions[root];
    size.distinct = std::min<std::uint64_t>(names.size(), size.positions);
    return size;
}

// Whether the automaton is built for the check of unique particle attribution, which then
// compares every pair of its elements (a lookup of their substitution groups, some microseconds)
// and scans every state for each pair.
thread_local int t_checkingAttribution = 0;

std::uint64_t Saturating(std::uint64_t a, std::uint64_t b) {
    return a != 0 && b > UINT64_MAX / a ? UINT64_MAX : a * b;
}

void CheckBuildCost(const void* spec) {
    const ModelSize size = Measure(static_cast<const ContentSpecNode*>(spec));
    const std::uint64_t p = size.positions;
    const std::uint64_t copies = p - size.distinct;
    const std::uint64_t e = size.distinct;
    std::uint64_t steps = Saturating(Saturating(p, p) / 64 + 1, copies + 1);
    if (t_checkingAttribution > 0) {
        const std::uint64_t pairs = Saturating(e, e) / 2;
        // A comparison looks the two names up among the grammar's declarations, whose chains grow
        // with the declarations of the same name in other types (a chain of N extensions declares
        // each of its elements N times): counted by the models of the check that name each.
        thread_local std::uint64_t scope = 0;
        thread_local std::map<Name, std::uint64_t> namedBy;
        if (scope != LPatternMatchGuard::ScopeNumber()) {
            scope = LPatternMatchGuard::ScopeNumber();
            namedBy.clear();
        }
        std::uint64_t shared = 0;
        for (const Name& name : size.names)
            shared += namedBy[name]++;
        // Where most of the model's names are named by other models too, a lookup walks chains
        // that grow with them: some microseconds, more with the model's size.
        const std::uint64_t weight = shared * 2 >= e && e > 0 ? 4096 + Saturating(p, 64) : 64;
        const std::uint64_t compare = Saturating(pairs, weight);
        const std::uint64_t scan = Saturating(pairs, p + 1);
        steps = std::max({steps, compare, scan}) == UINT64_MAX ? UINT64_MAX : steps + compare + scan;
    }
    const std::uint64_t limit = kMaxContentModelBuildSteps;
    if (LPatternMatchGuard::AddModelSteps(steps) <= limit)
        return;
    LPatternMatchGuard::Refuse(FormatXercesMessage(
        u"The content models of the schemas would take more than %s steps to build and check (the last "
        u"expands its occurrence counts to %s particle positions, %s of them copies): the document is not "
        u"checked",
        {DecimalText(static_cast<long long>(limit)),
         p >= kSaturated ? u"more than " + DecimalText(static_cast<long long>(kSaturated - 1))
                         : DecimalText(static_cast<long long>(p)),
         p >= kSaturated ? std::u16string(u"nearly all") : DecimalText(static_cast<long long>(copies))}));
}

} // namespace

// The library makes a content model with its complete-object constructor (C1), which is taken
// here: for the shared library by a weak definition of its name, for the static one by --wrap. The
// build itself is the base-object constructor (C2), the same code (the class has no virtual base):
// called by name, it is the library's in both cases, whichever C1 the link kept.
extern "C" {
__attribute__((weak)) void QvHookModelBuild(void* self, bool dtd, void* spec, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::ModelBuild);
    CheckBuildCost(spec);
    QvCallModelBuildBase(self, dtd, spec, manager);
}
__attribute__((weak)) void QvHookModelBuildMixed(void* self, bool dtd, void* spec, bool mixed,
                                                 MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::ModelBuildMixed);
    CheckBuildCost(spec);
    QvCallModelBuildMixedBase(self, dtd, spec, mixed, manager);
}

void QvWrapModelBuild(void* self, bool dtd, void* spec, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::ModelBuild);
    CheckBuildCost(spec);
    QvCallModelBuildBase(self, dtd, spec, manager);
}
void QvWrapModelBuildMixed(void* self, bool dtd, void* spec, bool mixed, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::ModelBuildMixed);
    CheckBuildCost(spec);
    QvCallModelBuildMixedBase(self, dtd, spec, mixed, manager);
}
}

namespace {
using CheckAttribution = void (*)(void*, void*, void*, void*, void*);

// Each step of derivation declares the base's elements again in the derived type's scope, and the
// check of unique particle attribution looks each name up among all of its declarations: a chain
// of N steps costs some N * N * N * N look-ups. The quick look at each schema document refuses
// such chains within one document before the library reads it; chains across documents
// (includes, redefinitions) end here.
void CheckDerivationDepth(const void* self) {
    const auto* type = static_cast<const ComplexTypeInfo*>(self);
    std::size_t steps = 0;
    for (const ComplexTypeInfo* base = type->getBaseComplexTypeInfo(); base && base != type;
         base = base->getBaseComplexTypeInfo())
        if (++steps > kMaxComplexDerivationSteps) {
            const XMLCh* local = type->getTypeLocalName();
            std::u16string name = local ? std::u16string(local) : std::u16string(u"(anonymous)");
            // The library names each redefined version of a type by its name and one more "_rdfn".
            constexpr std::u16string_view kRedefined = u"_rdfn";
            while (name.size() > kRedefined.size() &&
                   std::u16string_view(name).substr(name.size() - kRedefined.size()) == kRedefined)
                name.resize(name.size() - kRedefined.size());
            LPatternMatchGuard::Refuse(ComplexDerivationTooDeepText(name));
        }
}

struct Checking {
    Checking() { ++t_checkingAttribution; }
    ~Checking() { --t_checkingAttribution; }
};
} // namespace

extern "C" {
__attribute__((weak)) void QvHookAttributionCheck(void* self, void* grammar, void* resolver, void* pool,
                                                  void* validator) {
    static const auto real = xerceshooks::Library<CheckAttribution>(XercesHook::AttributionCheck);
    xerceshooks::Reached(XercesHook::AttributionCheck);
    CheckDerivationDepth(self);
    Checking checking;
    real(self, grammar, resolver, pool, validator);
}
void QvWrapAttributionCheck(void* self, void* grammar, void* resolver, void* pool, void* validator) {
    xerceshooks::Reached(XercesHook::AttributionCheck);
    CheckDerivationDepth(self);
    Checking checking;
    QvRealAttributionCheck(self, grammar, resolver, pool, validator);
}
}

// Referenced by the validator so that every program that validates links this file.
void LinkXercesContentModelHooks() {}
