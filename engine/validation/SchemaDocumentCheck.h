// The quick look at a schema document before the library reads it.
//
// The library reads schema documents with a parser of its own, which the engine's guards do not
// reach, and checks each content model for unique particle attribution (full schema checking)
// in time that grows with the cube of the number of distinct elements in it: a choice of 10,000
// elements took 70 seconds. Every schema document (the one checked, and each one a validation
// reads) gets one quick parse of its own first, which refuses it when it nests deeper than
// LNestingDepthGuard allows or when a content model holds more than kMaxContentModelElements
// distinct elements.
#pragma once

#include <cstddef>
#include <memory>

#include <xercesc/sax/InputSource.hpp>
#include <xercesc/sax/SAXParseException.hpp>

inline constexpr std::size_t kMaxContentModelElements = 2000;
inline constexpr const char16_t* kContentModelTooLargeText =
    u"Content model with more than 2000 distinct elements: the schema is refused, as checking it "
    u"would take too long";

// The refusal with the place of the element that passed a limit; null when the document stays
// within the limits or cannot be read (the real parse reports that).
std::unique_ptr<xercesc::SAXParseException> FindSchemaRefusal(const xercesc::InputSource& source);
