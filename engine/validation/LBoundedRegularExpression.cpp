#include "engine/validation/LBoundedRegularExpression.h"

#include <memory>
#include <typeinfo>
#include <unordered_map>

#include <xercesc/util/regx/Op.hpp>
#include <xercesc/validators/datatype/DatatypeValidator.hpp>
#include <xercesc/validators/schema/SchemaSymbols.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/validation/XSDPatternMatcher.h"

using namespace xercesc;

namespace {

// The library's operations with a step counted at each read. What the matcher reads of each
// kind is its virtual getters; the order of operations and their links are those of the copy.
class CountingDot : public Op {
public:
    explicit CountingDot(MemoryManager* manager) : Op(O_DOT, manager) {}
};

class CountingChar : public CharOp {
public:
    using CharOp::CharOp;
    XMLInt32 getData() const override {
        LPatternMatchGuard::Step();
        return CharOp::getData();
    }
};

class CountingUnion : public UnionOp {
public:
    using UnionOp::UnionOp;
    XMLSize_t getSize() const override {
        LPatternMatchGuard::Step();
        return UnionOp::getSize();
    }
    const Op* elementAt(XMLSize_t index) const override {
        LPatternMatchGuard::Step();
        return UnionOp::elementAt(index);
    }
};

class CountingChild : public ChildOp {
public:
    using ChildOp::ChildOp;
    const Op* getChild() const override {
        LPatternMatchGuard::Step();
        return ChildOp::getChild();
    }
};

class CountingModifier : public ModifierOp {
public:
    using ModifierOp::ModifierOp;
    const Op* getChild() const override {
        LPatternMatchGuard::Step();
        return ModifierOp::getChild();
    }
    XMLInt32 getData() const override {
        LPatternMatchGuard::Step();
        return ModifierOp::getData();
    }
    XMLInt32 getData2() const override {
        LPatternMatchGuard::Step();
        return ModifierOp::getData2();
    }
};

class CountingRange : public RangeOp {
public:
    using RangeOp::RangeOp;
    const Token* getToken() const override {
        LPatternMatchGuard::Step();
        return RangeOp::getToken();
    }
};

class CountingString : public StringOp {
public:
    using StringOp::StringOp;
    const XMLCh* getLiteral() const override {
        LPatternMatchGuard::Step();
        return StringOp::getLiteral();
    }
};

// The first operation: an anchor of no kind, which the matcher reads once a match (nothing links
// back to it) and which matches the empty string wherever it stands.
class MatchStart : public CharOp {
public:
    MatchStart(const XMLCh* pattern, MemoryManager* manager)
        : CharOp(O_ANCHOR, 0, manager), m_pattern(pattern) {}
    XMLInt32 getData() const override {
        LPatternMatchGuard::StartMatch(m_pattern);
        return 0;
    }

private:
    const XMLCh* m_pattern;
};

// A counting copy of one operation, unlinked; null for a kind it does not know.
Op* CopyOperation(const Op& op, MemoryManager* manager) {
    const Op::opType type = op.getOpType();
    if (const auto* modifier = dynamic_cast<const ModifierOp*>(&op))
        return new (manager) CountingModifier(type, modifier->getData(), modifier->getData2(), manager);
    if (dynamic_cast<const ChildOp*>(&op))
        return new (manager) CountingChild(type, manager);
    if (const auto* character = dynamic_cast<const CharOp*>(&op))
        return new (manager) CountingChar(type, character->getData(), manager);
    if (const auto* alternatives = dynamic_cast<const UnionOp*>(&op))
        return new (manager) CountingUnion(type, alternatives->getSize(), manager);
    if (const auto* range = dynamic_cast<const RangeOp*>(&op))
        return new (manager) CountingRange(type, range->getToken(), manager);
    if (const auto* literal = dynamic_cast<const StringOp*>(&op))
        return new (manager) CountingString(type, literal->getLiteral(), manager);
    if (typeid(op) == typeid(Op) && type == Op::O_DOT)
        return new (manager) CountingDot(manager);
    return nullptr;
}

} // namespace

LBoundedRegularExpression::LBoundedRegularExpression(const XMLCh* pattern, MemoryManager* manager)
    : RegularExpression(pattern, SchemaSymbols::fgRegEx_XOption, manager) {
    LinkXSDPatternHooks();
    if (!fOperations)
        return;
    struct Freed {
        std::vector<Op*>& operations;
        bool keep = false;
        ~Freed() {
            if (keep)
                return;
            for (Op* op : operations)
                delete op;
            operations.clear();
        }
    } freed{m_operations};
    // Every operation the program reaches (it loops back through repetitions), copied first and
    // linked afterwards.
    std::unordered_map<const Op*, Op*> copies;
    std::vector<const Op*> pending{fOperations};
    std::vector<const Op*> originals;
    while (!pending.empty()) {
        const Op* op = pending.back();
        pending.pop_back();
        if (!op || copies.count(op))
            continue;
        Op* copy = CopyOperation(*op, manager);
        if (!copy)
            throw std::bad_cast();
        m_operations.push_back(copy);
        copies.emplace(op, copy);
        originals.push_back(op);
        pending.push_back(op->getNextOp());
        if (dynamic_cast<const ChildOp*>(op))
            pending.push_back(op->getChild());
        else if (dynamic_cast<const UnionOp*>(op))
            for (XMLSize_t i = 0; i < op->getSize(); ++i)
                pending.push_back(op->elementAt(i));
    }
    auto copyOf = [&copies](const Op* op) -> Op* { return op ? copies.at(op) : nullptr; };
    for (const Op* op : originals) {
        Op* copy = copies.at(op);
        copy->setNextOp(copyOf(op->getNextOp()));
        if (dynamic_cast<const ChildOp*>(op))
            static_cast<ChildOp*>(copy)->setChild(copyOf(op->getChild()));
        else if (dynamic_cast<const UnionOp*>(op))
            for (XMLSize_t i = 0; i < op->getSize(); ++i)
                static_cast<UnionOp*>(copy)->addElement(copyOf(op->elementAt(i)));
    }
    Op* start = new (manager) MatchStart(fPattern, manager);
    m_operations.push_back(start);
    start->setNextOp(copyOf(fOperations));
    // The library's own program stays with its factory and is freed with the expression.
    fOperations = start;
    freed.keep = true;
}

LBoundedRegularExpression::~LBoundedRegularExpression() {
    for (Op* op : m_operations)
        delete op;
}

namespace {

// The library keeps a type's pattern facet to itself and its subclasses.
struct FacetAccess : DatatypeValidator {
    static bool HasPattern(const DatatypeValidator& type) {
        return ((type.*(&FacetAccess::getFacetsDefined))() & FACET_PATTERN) != 0;
    }
    static RegularExpression* Regex(const DatatypeValidator& type) {
        return (type.*(&FacetAccess::getRegex))();
    }
    static const XMLCh* Pattern(const DatatypeValidator& type) {
        return (type.*(&FacetAccess::getPattern))();
    }
    static void SetRegex(DatatypeValidator& type, RegularExpression* regex) {
        (type.*(&FacetAccess::setRegex))(regex);
    }
};

} // namespace

bool LBoundedRegularExpression::Bound(DatatypeValidator& validator) {
    if (!FacetAccess::HasPattern(validator))
        return false;
    RegularExpression* current = FacetAccess::Regex(validator);
    const XMLCh* pattern = FacetAccess::Pattern(validator);
    if (!current || !pattern || dynamic_cast<LBoundedRegularExpression*>(current))
        return false;
    // Not the grammar's budgeted manager: this runs where the parser frees a source, and a budget
    // or deadline refusal swallowed there would be the check's only one.
    std::u16string why;
    if (!xsdpattern::MayCompile(pattern, why))
        return false;
    MemoryManager* manager = XMLPlatformUtils::fgMemoryManager;
    LBoundedRegularExpression* bounded = nullptr;
    try {
        bounded = new (manager) LBoundedRegularExpression(pattern, manager);
    } catch (const std::bad_cast&) {
        return false;
    }
    FacetAccess::SetRegex(validator, bounded);
    delete current;
    return true;
}
