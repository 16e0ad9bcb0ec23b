// The quick look at a schema document before the library reads it.
//
// The library reads schema documents with a parser of its own, which the engine's guards do not
// reach, and its full schema checking compares every pair of particles of a content model for
// unique particle attribution, looking each up among the grammar's declarations: a choice of
// 5,000 elements took 37 seconds, of 10,000 minutes. Every schema document (the one checked, and
// each one a validation reads) gets one quick parse of its own first, which refuses it when it
// nests deeper than LNestingDepthGuard allows.
//
// A content model (a complex type or a model group) of more than kMaxContentModelElements
// distinct elements is large. A large one that is a complex type of local elements of distinct
// names (no wildcard, no element or group reference, no derivation, and no type of the document
// derived from it) attributes every particle uniquely by construction: the library compiles it
// in time near xmllint's when its full checking (unique particle attribution, particle
// restriction, element consistency) is left out for the check, which the caller does. Any other
// large model, and any of more than kMaxLargeContentModelElements, refuses the document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

inline constexpr std::size_t kMaxContentModelElements = 2000;
inline constexpr std::size_t kMaxLargeContentModelElements = 20000;
inline constexpr const char16_t* kContentModelTooLargeText =
    u"Content model with more than 2000 distinct elements: the schema is refused, as checking it "
    u"would take too long";
inline constexpr const char16_t* kContentModelFarTooLargeText =
    u"Content model with more than 20000 distinct elements: the schema is refused, as checking it "
    u"would take too long";

// Occurrence counts (minOccurs, maxOccurs) and the numbers of the length and digits facets past
// this are refused: the library holds them in 32 bits and would read them wrapped around
// (minOccurs="4294967296" as 0, maxOccurs="2147483648" as a negative count).
inline constexpr long long kMaxSchemaNumber = 2147483647;
// How such a refusal ends: "minOccurs=\"4294967296\" is larger than ..." (NumberTooLargeText).
inline constexpr const char16_t* kNumberTooLargeEnding =
    u" is larger than 2147483647, the largest number the validator holds: the schema is refused";
std::u16string NumberTooLargeText(std::u16string_view attribute, std::u16string_view value);
bool IsNumberTooLargeText(std::u16string_view message);

// The most steps (a word operation of the automaton's build, about half a nanosecond) the content
// models of one check may take to build and check (XercesContentModelHooks.cpp): some seconds.
inline constexpr std::uint64_t kMaxContentModelBuildSteps = 20'000'000'000;

// Simple types derived from each other (by restriction or list) past this many levels are refused:
// a check of a value recurses once per level without allocating (about 400 bytes a level), and
// must fit the smallest stack a check runs on;
// the library checks a value against each of its bases that way.
inline constexpr std::size_t kMaxDerivationDepth = 1000;
inline constexpr const char16_t* kDerivationTooDeepEnding =
    u" is derived from more than 1000 simple types in a row, more than the validator follows: the "
    u"schema is refused";
bool IsDerivationTooDeepText(std::u16string_view message);

// Complex types more than this many steps of extension or restriction from their root are
// refused: the library copies each base's declarations into the derived type in time growing with
// the cube of the chain, and its check of unique particle attribution with the fourth power.
inline constexpr std::size_t kMaxComplexDerivationSteps = 100;
inline constexpr const char16_t* kMaxComplexDerivationStepsText = u"100";
inline constexpr const char16_t* kComplexDerivationTooDeepEnding =
    u" steps of extension or restriction, more than the validator follows: the document is not checked";
// "The type 'T' derives from its base through more than 100 steps of extension or restriction, ...".
std::u16string ComplexDerivationTooDeepText(std::u16string_view type);
bool IsComplexDerivationTooDeepText(std::u16string_view message);

struct LSchemaDocumentCheck {
    // A limit passed, at the place of the element past it: the document is refused.
    std::unique_ptr<xercesc::SAXParseException> refusal;
    // A large content model compiled without full checking, at the place of its element past
    // kMaxContentModelElements (kContentModelTooLargeText: a caller that cannot leave full
    // checking out refuses the document with it); null when there is none.
    std::unique_ptr<xercesc::SAXParseException> largeModel;
};

// The derivations of named complex types met in the schema documents of one check so far, so that
// a chain across documents (includes, redefinitions) is refused as one within a document is.
struct LComplexDerivations {
    struct Link {
        std::u16string base;
        std::u16string systemId;
        std::uint64_t line = 0;
        std::uint64_t column = 0;
    };
    std::map<std::u16string, Link> links;     // by the derived type's local name
    std::set<std::u16string> complexTypes;    // local names of the named complex types
    std::map<std::u16string, Link> redefined; // a type redefined by extending or restricting itself
    std::map<std::u16string, std::size_t> redefinitions; // how many times
};

// Null members when the document stays within the limits or cannot be read (the real parse
// reports that). derivations, where given, gathers the document's with those of the check's
// other documents, and a chain among them past the bound refuses the document.
LSchemaDocumentCheck CheckSchemaDocument(const xercesc::InputSource& source,
                                         LComplexDerivations* derivations = nullptr);

// The refusal of a caller that always checks in full: CheckSchemaDocument's refusal, else its
// large model.
std::unique_ptr<xercesc::SAXParseException> FindSchemaRefusal(const xercesc::InputSource& source);
