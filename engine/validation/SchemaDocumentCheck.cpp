#include "engine/validation/SchemaDocumentCheck.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/util/XMLString.hpp>

#include "engine/xml/LGuardedSAXParser.h"
#include "engine/xml/LNestingDepthGuard.h"
#include "engine/xml/LQuietDocumentHandler.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/ParseRefusal.h"

using namespace xercesc;

namespace {

constexpr std::u16string_view kXSDNamespace = u"http://www.w3.org/2001/XMLSchema";

std::u16string_view Str(const XMLCh* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

// Whether the text is a non-negative integer (XML Schema's lexical form: blanks around it, a
// plus sign, leading zeros) larger than kMaxSchemaNumber. Anything else is the library's to judge.
bool IsNumberPastLimit(std::u16string_view text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == u'+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    for (char16_t c : text)
        if (c < u'0' || c > u'9')
            return false;
    while (text.size() > 1 && text.front() == u'0')
        text.remove_prefix(1);
    if (text.size() != 10)
        return text.size() > 10;
    long long value = 0;
    for (char16_t c : text)
        value = value * 10 + (c - u'0');
    return value > kMaxSchemaNumber;
}

// The first count of a pattern's quantifiers ({n}, {n,}, {n,m}) past kMaxSchemaNumber, or empty.
std::u16string_view PatternCountPastLimit(std::u16string_view pattern) {
    int classDepth = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t c = pattern[i];
        if (c == u'\\') {
            ++i;
        } else if (c == u'[') {
            ++classDepth;
        } else if (c == u']' && classDepth > 0) {
            --classDepth;
        } else if (c == u'{' && classDepth == 0) {
            std::size_t end = i + 1;
            while (end < pattern.size() && pattern[end] != u'}')
                ++end;
            std::u16string_view counts = pattern.substr(i + 1, end - i - 1);
            const std::size_t comma = counts.find(u',');
            for (std::u16string_view count :
                 {counts.substr(0, comma),
                  comma == counts.npos ? std::u16string_view() : counts.substr(comma + 1)})
                if (IsNumberPastLimit(count))
                    return count;
            i = end;
        }
    }
    return {};
}

// Keeps the first refusal; every other message is the real parse's to report.
class RefusalCatcher : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& exc) override {
        const std::u16string_view message = Str(exc.getMessage());
        if (!m_refusal && (message == LNestingDepthGuard::kMessage || message == kContentModelTooLargeText ||
                           message == kContentModelFarTooLargeText || IsNumberTooLargeText(message)))
            m_refusal = std::make_unique<SAXParseException>(exc);
    }
    void resetErrors() override {}

    std::unique_ptr<SAXParseException> m_refusal;
};

// Counts the distinct elements (by name or reference; wildcards by namespace) of each complex
// type and each model group definition, the ones of nested local types apart, and notes what
// keeps a large one from attributing its particles uniquely by construction.
class ContentModelCounter : public LQuietDocumentHandler {
public:
    explicit ContentModelCounter(LGuardedSAXParser& parser) : m_parser(parser) {}

    void startElement(const XMLElementDecl& element, const unsigned int uriId, const XMLCh* const,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool) override {
        const bool schema = Str(m_parser.GetScanner().getURIText(uriId)) == kXSDNamespace;
        const std::u16string_view name = Str(element.getBaseName());
        auto attribute = [&](std::u16string_view wanted) -> std::u16string_view {
            for (XMLSize_t i = 0; i < count; ++i)
                if (Str(attributes.elementAt(i)->getName()) == wanted)
                    return Str(attributes.elementAt(i)->getValue());
            return {};
        };
        if (schema)
            RefuseNumbersPastLimit(name, attribute);
        const bool derivation = schema && (name == u"extension" || name == u"restriction");
        if (derivation) {
            const std::u16string_view base = attribute(u"base");
            const std::size_t colon = base.find(u':');
            std::u16string baseName(colon == std::u16string_view::npos ? base : base.substr(colon + 1));
            // A named complex type of the schema (or of a redefinition) derived from another: a
            // link of the chain the library follows; or a redefinition's type derived from its
            // old self, one more step of its own.
            const std::size_t depth = m_names.size();
            if (depth >= 3 && !m_models.empty() && m_models.back().complexType &&
                (m_names[depth - 1] == u"complexContent" || m_names[depth - 1] == u"simpleContent") &&
                m_names[depth - 2] == u"complexType" &&
                (depth == 3 || (depth == 4 && m_names[1] == u"redefine")) && !m_models.back().name.empty()) {
                if (m_models.back().name == baseName)
                    m_redefined.emplace(baseName, m_models.back().opened);
                else if (m_derivedFrom
                             .emplace(m_models.back().name, Derived{baseName, m_models.back().opened})
                             .second)
                    m_derivedOrder.push_back(m_models.back().name);
            }
            m_bases.insert(std::move(baseName));
        }
        if (schema && !m_models.empty()) {
            Model& model = m_models.back();
            if (name == u"element" || name == u"any") {
                std::u16string key(name);
                for (std::u16string_view part : {u"name", u"ref", u"namespace"}) {
                    const std::u16string_view value = attribute(part);
                    if (!value.empty() || (part == u"namespace" && name == u"any"))
                        key += u' ' + std::u16string(part) + u'=' + std::u16string(value);
                }
                ++model.particles;
                model.plain = model.plain && name == u"element" && attribute(u"ref").empty();
                if (model.keys.insert(std::move(key)).second) {
                    if (model.keys.size() == kMaxContentModelElements + 1)
                        model.pastLimit = Place();
                    if (model.keys.size() > kMaxLargeContentModelElements)
                        RefuseDocument(&m_parser, m_parser.GetScanner().getLocator(),
                                       kContentModelFarTooLargeText);
                }
            } else if ((name == u"group" && !attribute(u"ref").empty()) ||
                       (derivation && !m_names.empty() && m_names.back() == u"complexContent")) {
                // Particles from elsewhere join the model.
                model.plain = false;
            }
        }
        if (isEmpty)
            return;
        m_names.emplace_back(schema ? name : std::u16string_view());
        const bool opensModel = schema && (name == u"complexType" || name == u"group");
        if (opensModel) {
            m_models.emplace_back();
            m_models.back().complexType = name == u"complexType";
            m_models.back().name = std::u16string(attribute(u"name"));
            m_models.back().opened = Place();
            if (m_models.back().complexType && !m_models.back().name.empty() &&
                (m_names.size() == 2 || (m_names.size() == 3 && m_names[1] == u"redefine")))
                m_complexTypes.insert(m_models.back().name);
        }
        m_opened.push_back(opensModel);
    }
    void endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const) override {
        if (m_opened.empty())
            return;
        m_names.pop_back();
        if (m_opened.back()) {
            Model& model = m_models.back();
            if (model.keys.size() > kMaxContentModelElements)
                m_large.push_back({model.complexType && model.plain && model.particles == model.keys.size(),
                                   model.name, model.pastLimit});
            m_models.pop_back();
        }
        m_opened.pop_back();
    }

    void resetDocument() override {
        m_models.clear();
        m_opened.clear();
        m_large.clear();
        m_bases.clear();
        m_names.clear();
        m_derivedFrom.clear();
        m_derivedOrder.clear();
        m_complexTypes.clear();
        m_redefined.clear();
    }
    void startDocument() override { resetDocument(); }

    // After the parse: the first large model that refuses the document, else the first one.
    void Decide(const XMLCh* systemId, const XMLCh* publicId, LSchemaDocumentCheck& check,
                LComplexDerivations* derivations) {
        // The library copies each base's element declarations into the derived type, looking each
        // up among all declarations of its name: a chain of N steps costs some N * N * N look-ups
        // (1,000 steps ran 90 s) before any check of the chain's length could run.
        LComplexDerivations own;
        LComplexDerivations& all = derivations ? *derivations : own;
        const std::u16string system(Str(systemId));
        for (const std::u16string& name : m_derivedOrder) {
            const Derived& derived = m_derivedFrom.at(name);
            all.links.emplace(name, LComplexDerivations::Link{derived.base, system, derived.place.line,
                                                              derived.place.column});
        }
        all.complexTypes.insert(m_complexTypes.begin(), m_complexTypes.end());
        for (const auto& [name, place] : m_redefined) {
            all.redefined.emplace(name, LComplexDerivations::Link{name, system, place.line, place.column});
            ++all.redefinitions[name];
        }
        if (const LComplexDerivations::Link* link = FindLongChain(all); link) {
            check.refusal = std::make_unique<SAXParseException>(
                ComplexDerivationTooDeepText(m_longChainType).c_str(), publicId,
                link->systemId.empty() ? systemId : link->systemId.c_str(), link->line, link->column);
            return;
        }
        for (const Large& large : m_large) {
            const bool compiled = large.unique && (large.name.empty() || !m_bases.count(large.name));
            auto exception = std::make_unique<SAXParseException>(
                kContentModelTooLargeText, publicId, systemId, large.place.line, large.place.column);
            if (!compiled) {
                check.refusal = std::move(exception);
                return;
            }
            if (!check.largeModel)
                check.largeModel = std::move(exception);
        }
    }

private:
    // The first type (with the place of its derivation) more than kMaxComplexDerivationSteps
    // steps from its root, its name in m_longChainType; null when there is none. Each type's
    // steps are counted once, along its chain of bases.
    const LComplexDerivations::Link* FindLongChain(const LComplexDerivations& all) {
        std::map<std::u16string_view, std::size_t> steps;
        auto ownSteps = [&](std::u16string_view name) {
            auto found = all.redefinitions.find(std::u16string(name));
            return found == all.redefinitions.end() ? std::size_t{0} : found->second;
        };
        std::vector<std::u16string_view> path;
        auto measure = [&](std::u16string_view start) {
            path.clear();
            std::u16string_view at = start;
            std::size_t above = 0;
            bool reached = false; // the walk ended at a type already measured
            for (;;) {
                if (auto known = steps.find(at); known != steps.end()) {
                    above = known->second;
                    reached = true;
                    break;
                }
                path.push_back(at);
                auto link = all.links.find(std::u16string(at));
                // A derivation from a simple type is no step; a cycle is the library's to report.
                if (link == all.links.end() || !all.complexTypes.count(link->second.base) ||
                    path.size() > kMaxComplexDerivationSteps + 1 ||
                    std::find(path.begin(), path.end(), std::u16string_view(link->second.base)) != path.end())
                    break;
                at = link->second.base;
            }
            // From the root of the walk down to its start: one step per link, and a redefined
            // type's own steps.
            for (auto name = path.rbegin(); name != path.rend(); ++name) {
                const bool linked = name != path.rbegin() || reached;
                above = std::min(kMaxComplexDerivationSteps + 1, (linked ? above + 1 : 0) + ownSteps(*name));
                steps[*name] = above;
            }
            return above;
        };
        // This document's types first, in its order; then those of the check's other documents.
        for (const std::u16string& name : m_derivedOrder)
            if (measure(all.links.find(name)->first) > kMaxComplexDerivationSteps) {
                m_longChainType = name;
                return &all.links.find(name)->second;
            }
        for (const auto& [name, link] : all.links)
            if (measure(name) > kMaxComplexDerivationSteps) {
                m_longChainType = name;
                return &link;
            }
        for (const auto& [name, link] : all.redefined)
            if (measure(name) > kMaxComplexDerivationSteps) {
                m_longChainType = name;
                return &link;
            }
        return nullptr;
    }

    // The numbers of a schema element that the library would read wrapped around.
    template <typename Attribute>
    void RefuseNumbersPastLimit(std::u16string_view name, Attribute& attribute) {
        static constexpr std::u16string_view kParticles[] = {u"element", u"any",      u"all",
                                                             u"choice",  u"sequence", u"group"};
        static constexpr std::u16string_view kFacets[] = {u"length", u"minLength", u"maxLength",
                                                          u"totalDigits", u"fractionDigits"};
        auto refuse = [&](std::u16string_view what, std::u16string_view value) {
            const std::u16string text = NumberTooLargeText(what, value);
            RefuseDocument(&m_parser, m_parser.GetScanner().getLocator(), text.c_str());
        };
        for (std::u16string_view particle : kParticles)
            if (name == particle)
                for (std::u16string_view count : {u"minOccurs", u"maxOccurs"})
                    if (IsNumberPastLimit(attribute(count)))
                        refuse(count, attribute(count));
        for (std::u16string_view facet : kFacets)
            if (name == facet && IsNumberPastLimit(attribute(u"value")))
                refuse(facet, attribute(u"value"));
        if (name == u"pattern")
            if (const std::u16string_view count = PatternCountPastLimit(attribute(u"value"));
                !count.empty()) {
                const std::u16string text = u"The count " + std::u16string(count) + u" in pattern \"" +
                                            std::u16string(attribute(u"value")) + u"\"" +
                                            kNumberTooLargeEnding;
                RefuseDocument(&m_parser, m_parser.GetScanner().getLocator(), text.c_str());
            }
    }

    struct Where {
        XMLFileLoc line = 0;
        XMLFileLoc column = 0;
    };
    struct Model {
        std::set<std::u16string> keys;
        std::size_t particles = 0;
        bool complexType = false;
        bool plain = true; // local elements only, no group reference, no derivation
        std::u16string name;
        Where pastLimit;
        Where opened;
    };
    struct Derived {
        std::u16string base;
        Where place;
    };
    struct Large {
        bool unique; // every particle attributed uniquely by construction
        std::u16string name;
        Where place;
    };

    Where Place() const {
        const Locator* locator = m_parser.GetScanner().getLocator();
        return locator ? Where{locator->getLineNumber(), locator->getColumnNumber()} : Where{};
    }

    LGuardedSAXParser& m_parser;
    std::vector<Model> m_models; // the open complex types and groups
    std::vector<bool> m_opened;  // per open element: whether it opened a model
    std::vector<Large> m_large;
    std::set<std::u16string> m_bases;    // local names of the types derived from
    std::vector<std::u16string> m_names; // the open elements' names (empty outside the schema namespace)
    std::map<std::u16string, Derived> m_derivedFrom; // named complex types derived from another
    std::vector<std::u16string> m_derivedOrder;      // their names in the document's order
    std::set<std::u16string> m_complexTypes;         // the named complex types
    std::map<std::u16string, Where> m_redefined;     // redefined types derived from their old selves
    std::u16string m_longChainType;
};

} // namespace

std::u16string NumberTooLargeText(std::u16string_view attribute, std::u16string_view value) {
    return std::u16string(attribute) + u"=\"" + std::u16string(value) + u"\"" + kNumberTooLargeEnding;
}

bool IsNumberTooLargeText(std::u16string_view message) {
    const std::u16string_view ending = kNumberTooLargeEnding;
    return message.size() > ending.size() && message.substr(message.size() - ending.size()) == ending;
}

std::u16string ComplexDerivationTooDeepText(std::u16string_view type) {
    return u"The type '" + std::u16string(type) + u"' derives from its base through more than " +
           std::u16string(kMaxComplexDerivationStepsText) + kComplexDerivationTooDeepEnding;
}

bool IsComplexDerivationTooDeepText(std::u16string_view message) {
    const std::u16string_view ending = kComplexDerivationTooDeepEnding;
    return message.size() > ending.size() && message.substr(message.size() - ending.size()) == ending;
}

bool IsDerivationTooDeepText(std::u16string_view message) {
    const std::u16string_view ending = kDerivationTooDeepEnding;
    return message.size() > ending.size() && message.substr(message.size() - ending.size()) == ending;
}

LSchemaDocumentCheck CheckSchemaDocument(const InputSource& source, LComplexDerivations* derivations) {
    LSchemaDocumentCheck check;
    RefusalCatcher catcher;
    try {
        LGuardedSAXParser parser;
        ContentModelCounter counter(parser);
        parser.installAdvDocHandler(&counter);
        parser.setDoNamespaces(true);
        parser.setValidationScheme(SAXParser::Val_Never);
        parser.setLoadExternalDTD(false);
        parser.setExitOnFirstFatalError(true);
        parser.setSecurityManager(LXercesPlatform::GetSecurityManager());
        parser.setErrorHandler(&catcher);
        bool parsed = false;
        try {
            parser.parse(source);
            parsed = parser.getErrorCount() == 0;
        } catch (...) {
            parser.removeAdvDocHandler(&counter);
            throw;
        }
        parser.removeAdvDocHandler(&counter);
        if (parsed && !catcher.m_refusal)
            counter.Decide(source.getSystemId(), source.getPublicId(), check, derivations);
    } catch (...) {
        // A document that cannot be read or parsed is the real parse's to report.
    }
    if (catcher.m_refusal)
        check.refusal = std::move(catcher.m_refusal);
    return check;
}

std::unique_ptr<SAXParseException> FindSchemaRefusal(const InputSource& source) {
    LSchemaDocumentCheck check = CheckSchemaDocument(source);
    return check.refusal ? std::move(check.refusal) : std::move(check.largeModel);
}
