// Namespace declarations and attributes of one element, in time linear in their number. The
// library did two things per attribute that grew with the attributes before it:
// - it looks a prefix up in the bindings of each open element in turn, each an array searched
//   from its start: <e xmlns:p0=".." p0:a="1" ... xmlns:pN=".." pN:a="1"> took N * N / 2 steps;
// - it checks an element's attributes for duplicates (the same name, or the same local name in
//   the same namespace) in hash tables keyed by the local name alone: p0:a ... pN:a all fell in
//   one bucket, walked for each attribute.
// Its look-up passes here first (redirected as XercesPatternHooks.cpp redirects the pattern
// functions): an element's bindings past kIndexedBindings are indexed by prefix once and the
// index kept while the element is open. For an element of more attributes than the library
// checks pair by pair, its two duplicate tables are held here, keyed by name and namespace,
// while the library builds the element's attribute list: the library's tables stay empty, so its
// own look-ups in them (compiled into its callers) end at once, and what it would have found
// there is reported here, with its own message, at the same point of the check.
// A DOM parser puts each attribute of an element in its map (kept in order of qualified name)
// after a search of the map by namespace and local name, one by one, and moves the attributes
// after it along. While it fills the map of an element of many attributes, the names already
// there are held here: an attribute whose names are both new is put at the map's end, and the
// map is put in order once, after its last attribute (or before the library puts in one whose
// name is there already, as it would). The document keeps the names it makes in a hash table of
// a fixed 257 buckets: it is given more as its names grow.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMCasts.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/dom/impl/DOMNodeVector.hpp>
#include <xercesc/dom/impl/DOMStringPool.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/internal/ElemStack.hpp>
#include <xercesc/internal/IGXMLScanner.hpp>
#include <xercesc/parsers/AbstractDOMParser.hpp>
#include <xercesc/util/Hash2KeysSetOf.hpp>
#include <xercesc/util/RefHash2KeysTableOf.hpp>

#include "engine/validation/PrivateMember.h"
#include "engine/validation/XercesHooks.h"
#include "engine/validation/XercesNamespaceHooks.h"

using namespace xercesc;

QV_PRIVATE_MEMBER(QvStackEmptyId, ElemStack, unsigned int, fEmptyNamespaceId);
QV_PRIVATE_MEMBER(QvStackGlobalPoolId, ElemStack, unsigned int, fGlobalPoolId);
QV_PRIVATE_MEMBER(QvStackPrefixPool, ElemStack, XMLStringPool, fPrefixPool);
QV_PRIVATE_MEMBER(QvStackGlobals, ElemStack, ElemStack::StackElem*, fGlobalNamespaces);
QV_PRIVATE_MEMBER(QvStackRows, ElemStack, ElemStack::StackElem**, fStack);
QV_PRIVATE_MEMBER(QvStackTop, ElemStack, XMLSize_t, fStackTop);
QV_PRIVATE_MEMBER(QvStackUnknownId, ElemStack, unsigned int, fUnknownNamespaceId);
QV_PRIVATE_MEMBER(QvStackXMLId, ElemStack, unsigned int, fXMLNamespaceId);
QV_PRIVATE_MEMBER(QvStackXMLPoolId, ElemStack, unsigned int, fXMLPoolId);
QV_PRIVATE_MEMBER(QvStackXMLNSId, ElemStack, unsigned int, fXMLNSNamespaceId);
QV_PRIVATE_MEMBER(QvStackXMLNSPoolId, ElemStack, unsigned int, fXMLNSPoolId);
QV_PRIVATE_MEMBER(QvScannerUndeclared, IGXMLScanner, Hash2KeysSetOf<StringHasher>*, fUndeclaredAttrRegistry);

namespace {

using Row = ElemStack::StackElem;

// Fewer bindings on one element are searched as the library searches them.
constexpr XMLSize_t kIndexedBindings = 64;
// Elements of more attributes than this the library checks for duplicates in its hash tables,
// of fewer pair by pair (its own limit).
constexpr XMLSize_t kPairwiseAttributes = 100;

// Set by xercesnamespaces::LibraryOnly: the library's own functions run.
thread_local bool t_libraryOnly = false;

std::atomic<std::uint64_t> g_bindingSteps{0};
std::atomic<std::uint64_t> g_heldAttributeChecks{0};

// The indexes of the elements with many bindings, by row of the element stack. A row's bindings
// only grow at its end while it is open (ElemStack::addPrefix), and a row that is reused starts
// again from none: its index is dropped at its first new binding and extended at a look-up.
class BindingIndexes {
public:
    void Forget(const Row* row) {
        if (m_count.load(std::memory_order_relaxed) == 0)
            return;
        std::lock_guard lock(m_mutex);
        m_rows.erase(row);
        m_count.store(m_rows.size(), std::memory_order_relaxed);
    }

    // The URI the first binding of prefix on row gives, or false.
    bool Find(const Row* row, unsigned int prefix, unsigned int& uri) {
        std::lock_guard lock(m_mutex);
        auto at = m_rows.find(row);
        if (at == m_rows.end()) {
            if (m_rows.size() >= kRows)
                EvictOldest();
            at = m_rows.emplace(row, Index{}).first;
            m_count.store(m_rows.size(), std::memory_order_relaxed);
        }
        Index& index = at->second;
        if (index.count > row->fMapCount) {
            index.uris.clear();
            index.count = 0;
        }
        for (; index.count < row->fMapCount; ++index.count)
            index.uris.emplace(row->fMap[index.count].fPrefId, row->fMap[index.count].fURIId);
        index.used = ++m_clock;
        const auto found = index.uris.find(prefix);
        if (found == index.uris.end())
            return false;
        uri = found->second;
        return true;
    }

private:
    // Rows of stacks that are gone stay until they are evicted: a bound on what they keep.
    static constexpr std::size_t kRows = 64;

    struct Index {
        std::unordered_map<unsigned int, unsigned int> uris;
        XMLSize_t count = 0;
        std::uint64_t used = 0;
    };

    void EvictOldest() {
        auto oldest = m_rows.begin();
        for (auto at = m_rows.begin(); at != m_rows.end(); ++at)
            if (at->second.used < oldest->second.used)
                oldest = at;
        m_rows.erase(oldest);
    }

    std::mutex m_mutex;
    std::unordered_map<const Row*, Index> m_rows;
    std::atomic<std::size_t> m_count{0};
    std::uint64_t m_clock = 0;
};

BindingIndexes& Indexes() {
    static BindingIndexes* indexes = new BindingIndexes; // parsers may run at exit
    return *indexes;
}

bool FindOnRow(const Row* row, unsigned int prefix, unsigned int& uri) {
    if (row->fMapCount >= kIndexedBindings)
        return Indexes().Find(row, prefix, uri);
    g_bindingSteps.fetch_add(row->fMapCount, std::memory_order_relaxed);
    for (XMLSize_t i = 0; i < row->fMapCount; ++i)
        if (row->fMap[i].fPrefId == prefix) {
            uri = row->fMap[i].fURIId;
            return true;
        }
    return false;
}

// ElemStack::mapPrefixToURI, the same answers: the innermost open element that binds the
// prefix (its first binding of it), then the bindings set for the whole parse.
unsigned int MapPrefix(const ElemStack& stack, const XMLCh* prefix, bool& unknown) {
    unknown = false;
    const bool empty = !prefix || !*prefix;
    const unsigned int id =
        empty ? stack.*Get(QvStackGlobalPoolId()) : (stack.*Get(QvStackPrefixPool())).getId(prefix);
    if (id == 0) {
        unknown = true;
        return stack.*Get(QvStackUnknownId());
    }
    if (id == stack.*Get(QvStackXMLPoolId()))
        return stack.*Get(QvStackXMLId());
    if (id == stack.*Get(QvStackXMLNSPoolId()))
        return stack.*Get(QvStackXMLNSId());
    Row* const* rows = stack.*Get(QvStackRows());
    unsigned int uri = 0;
    for (XMLSize_t level = stack.*Get(QvStackTop()); level > 0; --level)
        if (FindOnRow(rows[level - 1], id, uri))
            return uri;
    if (const Row* globals = stack.*Get(QvStackGlobals()); globals && FindOnRow(globals, id, uri))
        return uri;
    if (empty)
        return stack.*Get(QvStackEmptyId());
    unknown = true;
    return stack.*Get(QvStackUnknownId());
}

// A name and a number, the keys of the library's duplicate tables.
struct NameKey {
    std::u16string_view name;
    int number;
    bool operator==(const NameKey& other) const { return number == other.number && name == other.name; }
};
struct NameKeyHash {
    std::size_t operator()(const NameKey& key) const {
        return std::hash<std::u16string_view>()(key.name) * 31 + static_cast<unsigned int>(key.number);
    }
};
using NameKeys = std::unordered_set<NameKey, NameKeyHash>;

struct NamePairHash {
    std::size_t operator()(const std::pair<std::u16string_view, std::u16string_view>& names) const {
        const std::hash<std::u16string_view> hash;
        return hash(names.first) * 31 + hash(names.second);
    }
};

NameKey Key(const void* name, int number) {
    const auto* text = static_cast<const XMLCh*>(name);
    return NameKey{text ? std::u16string_view(text) : std::u16string_view(), number};
}

struct ScannerAccess : IGXMLScanner {
    static RefHash2KeysTableOf<XMLAttr>* PairTable(IGXMLScanner* scanner) {
        return scanner->*(&ScannerAccess::fAttrDupChkRegistry);
    }
};

// One element's attribute list being built, of more than kPairwiseAttributes attributes.
struct AttributeList {
    IGXMLScanner* scanner;
    XMLElementDecl* element;
    AttributeList* outer;
    NameKeys expanded;   // local name and namespace (the library's pair table)
    NameKeys undeclared; // the undeclared attributes' names (the library's set)
};
thread_local AttributeList* t_list = nullptr;

struct MapAccess : DOMAttrMapImpl {
    static DOMNodeVector* Nodes(DOMAttrMapImpl* map) { return map->*(&MapAccess::fNodes); }
    static DOMNode* Owner(DOMAttrMapImpl* map) { return map->*(&MapAccess::fOwnerNode); }
};

int CompareNames(const DOMNode* a, const DOMNode* b) {
    return XMLString::compareString(a->getNodeName(), b->getNodeName());
}

// The attributes of one element a DOM parser puts in its map, of more than kPairwiseAttributes.
struct AttributeMapFill {
    XMLSize_t count = 0; // the attributes the parser puts in
    AttributeMapFill* outer = nullptr;
    DOMAttrMapImpl* map = nullptr; // at its first attribute
    XMLSize_t put = 0;
    XMLSize_t ordered = 0; // the map's first nodes, in order; those after are put at its end
    std::unordered_set<std::pair<std::u16string_view, std::u16string_view>, NamePairHash> names;
    std::unordered_set<std::u16string_view> qnames;

    // The map in order of qualified name, as the library keeps it (the names are distinct).
    void Order() {
        if (!map)
            return;
        DOMNodeVector* nodes = MapAccess::Nodes(map);
        const XMLSize_t size = nodes ? nodes->size() : 0;
        if (ordered >= size)
            return;
        std::vector<DOMNode*> all(size);
        for (XMLSize_t i = 0; i < size; ++i)
            all[i] = nodes->elementAt(i);
        std::sort(all.begin() + static_cast<std::ptrdiff_t>(ordered), all.end(),
                  [](const DOMNode* a, const DOMNode* b) { return CompareNames(a, b) < 0; });
        std::inplace_merge(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(ordered), all.end(),
                           [](const DOMNode* a, const DOMNode* b) { return CompareNames(a, b) < 0; });
        for (XMLSize_t i = 0; i < size; ++i)
            nodes->setElementAt(all[i], i);
        ordered = size;
    }
};
thread_local AttributeMapFill* t_fill = nullptr;

struct ParserAccess : AbstractDOMParser {
    static DOMDocumentImpl* Document(AbstractDOMParser* parser) {
        return parser->*(&ParserAccess::fDocument);
    }
};

struct DocumentAccess : DOMDocumentImpl {
    static DOMStringPoolEntry**& Table(DOMDocumentImpl* document) {
        return document->*(&DocumentAccess::fNameTable);
    }
    static XMLSize_t& TableSize(DOMDocumentImpl* document) {
        return document->*(&DocumentAccess::fNameTableSize);
    }
};

// At most how many names a document's table holds: those it held when last counted, and those
// made since; an element makes a few, each attribute at most four (qualified name, local name,
// prefix, namespace).
struct NameCount {
    const DOMDocumentImpl* document = nullptr;
    XMLSize_t most = 0;
};
thread_local NameCount t_names;

// Before an element is made: gives the document's name table twice as many buckets as names
// (those it may make for the element too) where it could hold more names than buckets, so that
// each look-up walks a chain of a few names.
void KeepNameTableSparse(DOMDocumentImpl* document, XMLSize_t attributes) {
    if (!document)
        return;
    if (t_names.document != document)
        t_names = NameCount{document, 0};
    const XMLSize_t made = 4 + 4 * attributes;
    t_names.most += made;
    XMLSize_t& size = DocumentAccess::TableSize(document);
    DOMStringPoolEntry**& table = DocumentAccess::Table(document);
    if (!table || t_names.most <= size)
        return;
    XMLSize_t names = 0;
    for (XMLSize_t i = 0; i < size; ++i)
        for (const DOMStringPoolEntry* entry = table[i]; entry; entry = entry->fNext)
            ++names;
    t_names.most = names + made;
    if (t_names.most <= size)
        return;
    const XMLSize_t newSize = 2 * t_names.most + 1;
    auto** newTable =
        static_cast<DOMStringPoolEntry**>(document->allocate(newSize * sizeof(DOMStringPoolEntry*)));
    std::fill(newTable, newTable + newSize, nullptr);
    for (XMLSize_t i = 0; i < size; ++i)
        for (DOMStringPoolEntry* entry = table[i]; entry;) {
            DOMStringPoolEntry* next = entry->fNext;
            DOMStringPoolEntry*& bucket = newTable[XMLString::hash(entry->fString, newSize)];
            entry->fNext = bucket;
            bucket = entry;
            entry = next;
        }
    table = newTable;
    size = newSize;
}

std::u16string_view View(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// The name by which the map's search by namespace finds a node: its local name, or the name of
// a node made without namespaces.
std::pair<std::u16string_view, std::u16string_view> SearchName(const DOMNode* node) {
    const XMLCh* local = node->getLocalName();
    return {View(node->getNamespaceURI()), View(local ? local : node->getNodeName())};
}

// The library's own definitions of the two tables' functions, compiled here under a hasher of
// another name (the same hash): what the tables do outside an attribute list held here.
struct LibraryHasher : StringHasher {};

template <typename Function> Function Real(Function function) {
    if (!function)
        std::abort(); // --wrap names the library's definition; it must be linked
    return function;
}

using MapPrefixFunction = unsigned int (*)(const void*, const XMLCh*, bool&);
using AddPrefixFunction = void (*)(void*, const XMLCh*, unsigned int);
using BuildAttListFunction = XMLSize_t (*)(void*, const RefVectorOf<KVStringPair>&, XMLSize_t,
                                           XMLElementDecl*, RefVectorOf<XMLAttr>&);

void AddPrefix(void* self, const XMLCh* prefix, unsigned int uri, AddPrefixFunction real) {
    const auto& stack = *static_cast<const ElemStack*>(self);
    const XMLSize_t top = stack.*Get(QvStackTop());
    const Row* row = top > 0 ? (stack.*Get(QvStackRows()))[top - 1] : nullptr;
    if (row && row->fMapCount == 0)
        Indexes().Forget(row);
    real(self, prefix, uri);
}

XMLSize_t BuildAttList(void* self, const RefVectorOf<KVStringPair>& provided, XMLSize_t count,
                       XMLElementDecl* element, RefVectorOf<XMLAttr>& fill, BuildAttListFunction real) {
    if (count <= kPairwiseAttributes || t_libraryOnly)
        return real(self, provided, count, element, fill);
    AttributeList list{static_cast<IGXMLScanner*>(self), element, t_list, {}, {}};
    list.expanded.reserve(count);
    list.undeclared.reserve(count);
    struct Restore {
        AttributeList* outer;
        ~Restore() { t_list = outer; }
    } restore{list.outer};
    t_list = &list;
    return real(self, provided, count, element, fill);
}

using StartElementFunction = void (*)(void*, const XMLElementDecl&, unsigned int, const XMLCh*,
                                      const RefVectorOf<XMLAttr>&, XMLSize_t, bool, bool);
using SetNamedItemFunction = void (*)(void*, DOMNode*);

void StartElement(void* self, const XMLElementDecl& element, unsigned int uri, const XMLCh* prefix,
                  const RefVectorOf<XMLAttr>& attributes, XMLSize_t count, bool empty, bool root,
                  StartElementFunction real) {
    if (t_libraryOnly)
        return real(self, element, uri, prefix, attributes, count, empty, root);
    KeepNameTableSparse(ParserAccess::Document(static_cast<AbstractDOMParser*>(self)), count);
    if (count <= kPairwiseAttributes)
        return real(self, element, uri, prefix, attributes, count, empty, root);
    AttributeMapFill fill;
    fill.count = count;
    fill.outer = t_fill;
    fill.names.reserve(count);
    fill.qnames.reserve(count);
    struct Restore {
        AttributeMapFill& fill;
        ~Restore() {
            fill.Order();
            t_fill = fill.outer;
        }
    } restore{fill};
    t_fill = &fill;
    real(self, element, uri, prefix, attributes, count, empty, root);
}

void SetNamedItemNS(void* self, DOMNode* attribute, SetNamedItemFunction real) {
    auto* map = static_cast<DOMAttrMapImpl*>(self);
    AttributeMapFill* fill = t_fill;
    if (!fill || (fill->map && fill->map != map))
        return real(self, attribute);
    DOMNodeVector* nodes = MapAccess::Nodes(map);
    if (!nodes)
        return real(self, attribute);
    if (!fill->map) {
        fill->map = map;
        fill->ordered = nodes->size();
        for (XMLSize_t i = 0; i < nodes->size(); ++i) {
            fill->names.insert(SearchName(nodes->elementAt(i)));
            fill->qnames.insert(View(nodes->elementAt(i)->getNodeName()));
        }
    }
    g_heldAttributeChecks.fetch_add(1, std::memory_order_relaxed);
    const auto name = std::make_pair(View(attribute->getNamespaceURI()), View(attribute->getLocalName()));
    const std::u16string_view qname = View(attribute->getNodeName());
    if (!fill->names.count(name) && !fill->qnames.count(qname)) {
        DOMNodeImpl* node = castToNodeImpl(attribute);
        node->fOwnerNode = MapAccess::Owner(map);
        node->isOwned(true);
        nodes->addElement(attribute);
    } else {
        fill->Order();
        real(self, attribute);
        fill->ordered = nodes->size();
    }
    fill->names.insert(name);
    fill->qnames.insert(qname);
    // The parser reads the map only after its attributes, and by name: it must be in order then.
    if (++fill->put == fill->count)
        fill->Order();
}

} // namespace

extern "C" {
// The two tables' functions are instances of the library's templates, weak in its objects and
// called by name from its scanners (also within the static library's objects, where --wrap
// cannot reach): a definition here takes their place in both kinds of program.
void QvHookAttributePairPut(void* self, void* name, int uri, XMLAttr* attribute) {
    xerceshooks::Reached(XercesHook::AttributePairPut);
    AttributeList* list = t_list;
    if (list && self == ScannerAccess::PairTable(list->scanner)) {
        g_heldAttributeChecks.fetch_add(1, std::memory_order_relaxed);
        // The library looked the name up in its (empty) table just before: what it would have
        // found, it would have reported then, with these words.
        if (!list->expanded.insert(Key(name, uri)).second)
            list->scanner->emitError(XMLErrs::AttrAlreadyUsedInSTag, static_cast<const XMLCh*>(name),
                                     list->element->getFullName());
        return;
    }
    reinterpret_cast<RefHash2KeysTableOf<XMLAttr, LibraryHasher>*>(self)->put(name, uri, attribute);
}

bool QvHookUndeclaredNamePut(void* self, const void* name, int number) {
    xerceshooks::Reached(XercesHook::UndeclaredNamePut);
    AttributeList* list = t_list;
    if (list && self == list->scanner->*Get(QvScannerUndeclared())) {
        g_heldAttributeChecks.fetch_add(1, std::memory_order_relaxed);
        return list->undeclared.insert(Key(name, number)).second;
    }
    return reinterpret_cast<Hash2KeysSetOf<LibraryHasher>*>(self)->putIfNotPresent(name, number);
}

// The shared library's calls.
__attribute__((weak)) void QvHookDOMStartElement(void* self, const XMLElementDecl& element, unsigned int uri,
                                                 const XMLCh* prefix, const RefVectorOf<XMLAttr>& attributes,
                                                 XMLSize_t count, bool empty, bool root) {
    static const auto real = xerceshooks::Library<StartElementFunction>(XercesHook::DOMStartElement);
    xerceshooks::Reached(XercesHook::DOMStartElement);
    StartElement(self, element, uri, prefix, attributes, count, empty, root, real);
}
__attribute__((weak)) void QvHookAttributeMapPut(void* self, DOMNode* attribute) {
    static const auto real = xerceshooks::Library<SetNamedItemFunction>(XercesHook::AttributeMapPut);
    xerceshooks::Reached(XercesHook::AttributeMapPut);
    SetNamedItemNS(self, attribute, real);
}
__attribute__((weak)) unsigned int QvHookPrefixMap(const void* self, const XMLCh* prefix, bool& unknown) {
    static const auto real = xerceshooks::Library<MapPrefixFunction>(XercesHook::PrefixMap);
    xerceshooks::Reached(XercesHook::PrefixMap);
    return t_libraryOnly ? real(self, prefix, unknown)
                         : MapPrefix(*static_cast<const ElemStack*>(self), prefix, unknown);
}
__attribute__((weak)) void QvHookPrefixAdd(void* self, const XMLCh* prefix, unsigned int uri) {
    static const auto real = xerceshooks::Library<AddPrefixFunction>(XercesHook::PrefixAdd);
    xerceshooks::Reached(XercesHook::PrefixAdd);
    AddPrefix(self, prefix, uri, real);
}
__attribute__((weak)) XMLSize_t QvHookAttributeListBuild(void* self,
                                                         const RefVectorOf<KVStringPair>& provided,
                                                         XMLSize_t count, XMLElementDecl* element,
                                                         RefVectorOf<XMLAttr>& fill) {
    static const auto real = xerceshooks::Library<BuildAttListFunction>(XercesHook::AttributeListBuild);
    xerceshooks::Reached(XercesHook::AttributeListBuild);
    return BuildAttList(self, provided, count, element, fill, real);
}

// The static library's calls, redirected by --wrap; QvReal* are the library's definitions.
void QvWrapDOMStartElement(void* self, const XMLElementDecl& element, unsigned int uri, const XMLCh* prefix,
                           const RefVectorOf<XMLAttr>& attributes, XMLSize_t count, bool empty, bool root) {
    xerceshooks::Reached(XercesHook::DOMStartElement);
    StartElement(self, element, uri, prefix, attributes, count, empty, root, Real(&QvRealDOMStartElement));
}
void QvWrapAttributeMapPut(void* self, DOMNode* attribute) {
    xerceshooks::Reached(XercesHook::AttributeMapPut);
    SetNamedItemNS(self, attribute, Real(&QvRealAttributeMapPut));
}
unsigned int QvWrapPrefixMap(const void* self, const XMLCh* prefix, bool& unknown) {
    static const MapPrefixFunction real = Real(&QvRealPrefixMap);
    xerceshooks::Reached(XercesHook::PrefixMap);
    return t_libraryOnly ? real(self, prefix, unknown)
                         : MapPrefix(*static_cast<const ElemStack*>(self), prefix, unknown);
}
void QvWrapPrefixAdd(void* self, const XMLCh* prefix, unsigned int uri) {
    xerceshooks::Reached(XercesHook::PrefixAdd);
    AddPrefix(self, prefix, uri, Real(&QvRealPrefixAdd));
}
XMLSize_t QvWrapAttributeListBuild(void* self, const RefVectorOf<KVStringPair>& provided, XMLSize_t count,
                                   XMLElementDecl* element, RefVectorOf<XMLAttr>& fill) {
    xerceshooks::Reached(XercesHook::AttributeListBuild);
    return BuildAttList(self, provided, count, element, fill, Real(&QvRealAttributeListBuild));
}
}

namespace xercesnamespaces {

unsigned int LibraryMapPrefixToURI(const ElemStack& stack, const XMLCh* prefix, bool& unknown) {
    static const MapPrefixFunction real =
        QvRealPrefixMap ? &QvRealPrefixMap : xerceshooks::Library<MapPrefixFunction>(XercesHook::PrefixMap);
    return real(&stack, prefix, unknown);
}

LibraryOnly::LibraryOnly() : m_was(t_libraryOnly) {
    t_libraryOnly = true;
}

LibraryOnly::~LibraryOnly() {
    t_libraryOnly = m_was;
}

std::uint64_t BindingSteps() {
    return g_bindingSteps.load(std::memory_order_relaxed);
}

std::uint64_t HeldAttributeChecks() {
    return g_heldAttributeChecks.load(std::memory_order_relaxed);
}

} // namespace xercesnamespaces

// Referenced where the library is initialized, so that every program that parses links this file.
void LinkXercesNamespaceHooks() {}
