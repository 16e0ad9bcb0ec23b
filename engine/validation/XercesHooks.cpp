#include "engine/validation/XercesHooks.h"

#include <cxxabi.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/regx/RegularExpression.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "engine/validation/LPatternMatchGuard.h"
#include "engine/xml/LXercesPlatform.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

struct Entry {
    XercesHook hook;
    const char* symbol;
};

constexpr Entry kHooks[] = {
#define QV_XERCES_HOOK(id, symbol, ...) {XercesHook::id, #symbol},
#define QV_XERCES_REPLACED(id, symbol, ...) {XercesHook::id, #symbol},
#define QV_XERCES_CALLED(...)
#include "engine/validation/XercesHooks.def"
#undef QV_XERCES_HOOK
#undef QV_XERCES_REPLACED
#undef QV_XERCES_CALLED
};
static_assert(std::size(kHooks) == static_cast<std::size_t>(XercesHook::Count));

// Most hooks' work in one schema and one document: a pattern and a length on a string, a hexBinary
// enumeration, a float below its bound (the error's text), each kind of date and time value, a
// date and a duration under a bound, user-defined types, a mixed model and a repeated choice (an
// automaton each, unique particle attribution), prefixes and a prefixed attribute.
constexpr char kSchema[] =
    R"(<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema" targetNamespace="urn:qv-probe"
    xmlns:p="urn:qv-probe" elementFormDefault="qualified">
  <xs:simpleType name="code"><xs:restriction base="xs:string"><!--pattern-->
    <xs:maxLength value="8"/></xs:restriction></xs:simpleType>
  <xs:simpleType name="hex"><xs:restriction base="xs:hexBinary"><xs:enumeration value="0A"/>
    </xs:restriction></xs:simpleType>
  <xs:simpleType name="day"><xs:restriction base="xs:date"><xs:maxInclusive value="2100-01-01"/>
    </xs:restriction></xs:simpleType>
  <xs:simpleType name="span"><xs:restriction base="xs:duration"><xs:maxInclusive value="P1Y"/>
    </xs:restriction></xs:simpleType>
  <xs:simpleType name="ratio"><xs:restriction base="xs:float"><xs:minExclusive value="0"/>
    </xs:restriction></xs:simpleType>
  <xs:complexType name="text" mixed="true"><xs:sequence>
    <xs:element name="i" type="xs:string" minOccurs="0" maxOccurs="2"/>
    <xs:element name="b" type="xs:string" minOccurs="0"/></xs:sequence></xs:complexType>
  <xs:element name="r"><xs:complexType><xs:sequence>
    <xs:element name="code" type="p:code"/><xs:element name="hex" type="p:hex"/>
    <xs:element name="day" type="p:day"/><xs:element name="dateTime" type="xs:dateTime"/>
    <xs:element name="time" type="xs:time"/><xs:element name="gDay" type="xs:gDay"/>
    <xs:element name="gMonth" type="xs:gMonth"/><xs:element name="gYear" type="xs:gYear"/>
    <xs:element name="gMonthDay" type="xs:gMonthDay"/><xs:element name="gYearMonth" type="xs:gYearMonth"/>
    <xs:element name="span" type="p:span"/><xs:element name="ratio" type="p:ratio"/>
    <xs:element name="text" type="p:text"/>
    <xs:choice maxOccurs="2"><xs:element name="x"/><xs:element name="y"/></xs:choice>
  </xs:sequence><xs:anyAttribute processContents="skip"/></xs:complexType></xs:element>
</xs:schema>)";

constexpr char kDocument[] =
    R"(<p:r xmlns:p="urn:qv-probe" xmlns:q="urn:qv-probe-q" q:a=""><p:code>abc</p:code><p:hex>0a</p:hex>
<p:day>2024-02-29</p:day><p:dateTime>2024-02-29T12:00:00Z</p:dateTime><p:time>12:00:00</p:time>
<p:gDay>---29</p:gDay><p:gMonth>--02</p:gMonth><p:gYear>2024</p:gYear><p:gMonthDay>--02-29</p:gMonthDay>
<p:gYearMonth>2024-02</p:gYearMonth><p:span>P1M</p:span><p:ratio>0</p:ratio>
<p:text>a<p:i>b</p:i></p:text><p:x/><p:y/></p:r>)";

void Parse(XercesDOMParser& parser, const std::string& document) {
    MemBufInputSource source(reinterpret_cast<const XMLByte*>(document.data()), document.size(),
                             "qv-probe.xml");
    parser.parse(source);
}

// The schema's document, then two without a schema.
// Whether the link redirected the pattern functions by --wrap. Then the program's own calls pass
// the hooks as the library's do: an expression made here, not for a schema, shows that they took
// and leaves the library's Unicode category tables unmade (a schema's pattern makes them, and the
// engine completes them: about a millisecond at every start of the console tool). Over the shared
// library only the library's own calls show that they bind to the program's definitions.
bool PatternsWrapped() {
    return QvRealRegexConstruct != nullptr && QvRealRegexMatches != nullptr;
}

void ParseProbes() {
    XercesDOMParser parser;
    parser.setDoNamespaces(true);
    parser.setDoSchema(true);
    parser.setValidationScheme(XercesDOMParser::Val_Always);
    parser.setValidationSchemaFullChecking(true);
    std::string text = kSchema;
    if (!PatternsWrapped())
        text.replace(text.find("<!--pattern-->"), 14, R"(<xs:pattern value="[a-z]+"/>)");
    MemBufInputSource schema(reinterpret_cast<const XMLByte*>(text.data()), text.size(), "qv-probe.xsd");
    parser.loadGrammar(schema, Grammar::SchemaGrammarType, true);
    parser.useCachedGrammarInParse(true);
    Parse(parser, kDocument);
    parser.setValidationScheme(XercesDOMParser::Val_Auto);
    // Elements of many attributes in a document without a grammar, the second taking the first
    // one's attributes' places: the library's duplicate checks by name and namespace.
    std::string attributes;
    for (int i = 0; i < 101; ++i)
        attributes += " a" + std::to_string(i) + "=\"\"";
    Parse(parser, "<r><e" + attributes + "/><e" + attributes + "/></r>");
    // A DTD's content model of more than a sequence is the one automaton built without mixed
    // content.
    Parse(parser,
          "<!DOCTYPE d [<!ELEMENT d ((x|y)+,x?)><!ELEMENT x EMPTY><!ELEMENT y EMPTY>]><d><x/><y/></d>");
}

// The base-object constructor is made only by the engine's own subclass of the expression
// (LBoundedRegularExpression); a subclass here reaches it the same way.
struct ProbeExpression : RegularExpression {
    ProbeExpression() : RegularExpression(u"[a-z]+", u"", XMLPlatformUtils::fgMemoryManager) {}
};

void OwnCallsProbe() {
    const ProbeExpression derived;
    if (!PatternsWrapped())
        return;
    const RegularExpression expression(u"[a-z]+", u"", XMLPlatformUtils::fgMemoryManager);
    expression.matches(u"abc");
}

std::u16string RefusalText(const std::vector<XercesHook>& missing) {
    std::u16string names;
    for (XercesHook hook : missing)
        names += (names.empty() ? u"" : u"; ") + qv::Utf8ToUtf16(xerceshooks::Name(hook));
    return u"XML checks are refused: this build of the program does not pass the XML library's " +
           std::u16string(missing.size() == 1 ? u"function " : u"functions ") + names +
           u" through its own code (the link left the hook out, or the library binds its own calls), "
           u"so patterns, values and namespaces would be checked by the library's own code. Rebuild the "
           u"program against Xerces-C 3.2.4, linked as engine/CMakeLists.txt links it.";
}

xerceshooks::SelfTest Run() {
    xerceshooks::SelfTest result;
    const auto start = std::chrono::steady_clock::now();
    // Without the library nothing validates anyway, and says so.
    if (!LXercesPlatform::Initialize())
        return result;
    {
        LPatternMatchGuard::Scope scope(nullptr, nullptr);
        for (void (*probe)() : {&ParseProbes, &OwnCallsProbe}) {
            try {
                probe();
            } catch (...) {
                // What was reached before is what counts.
            }
        }
    }
    LXercesPlatform::Terminate();
    result.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    for (const Entry& entry : kHooks)
        if (!xerceshooks::g_reached[static_cast<std::size_t>(entry.hook)].load(std::memory_order_relaxed))
            result.missing.push_back(entry.hook);
    if (!result.missing.empty())
        result.refusal = RefusalText(result.missing);
    return result;
}

} // namespace

namespace xerceshooks {

std::atomic<bool> g_reached[static_cast<std::size_t>(XercesHook::Count)];

const char* Symbol(XercesHook hook) {
    return kHooks[static_cast<std::size_t>(hook)].symbol;
}

std::string Name(XercesHook hook) {
    const char* symbol = Symbol(hook);
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(symbol, nullptr, nullptr, &status),
                                                     &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : symbol;
    // The library's version namespace is noise in a message.
    for (std::size_t at; (at = name.find("xercesc_3_2::")) != std::string::npos;)
        name.erase(at, std::string_view("xercesc_3_2::").size());
    return name;
}

void* LibraryFunction(XercesHook hook) {
    void* function = dlsym(RTLD_NEXT, Symbol(hook));
    if (!function)
        std::abort(); // the library's own definition must follow ours
    return function;
}

const SelfTest& RunSelfTest() {
    static const SelfTest result = Run();
    return result;
}

} // namespace xerceshooks
