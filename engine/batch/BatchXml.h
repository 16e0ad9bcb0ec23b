// The value forms of batch settings files, shared by the settings and their units.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMLSOutput.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

#include "engine/xml/LDOMLSSerializerImpl.h"

namespace qv::batch {

// Calls visit with each element named name below element (any depth, document order) until it
// returns false.
void ForEachElementBelow(const xercesc::DOMElement* element, const char16_t* name,
                         const std::function<bool(const xercesc::DOMElement*)>& visit);
// The first element named name below element (any depth, document order); null when there is
// none or element is null.
const xercesc::DOMElement* FirstElementBelow(const xercesc::DOMElement* element, const char16_t* name);
// An attribute's value; empty when missing.
std::u16string AttributeText(const xercesc::DOMElement* element, const char16_t* name);
// A number attribute: when non-empty, leading blanks and a sign are accepted and reading stops
// at the first other character (no digits give 0; beyond 32 bits the nearest limit). An empty
// or missing attribute leaves value as it was.
void ReadIntAttribute(const xercesc::DOMElement* element, const char16_t* name, std::int32_t& value);
// Parses a number in that form.
std::int32_t ParseLeadingInt(std::u16string_view text);
// A whole number and nothing else: blanks around it, a sign, decimal digits, within 32 bits.
// False (value unchanged) for anything else ("1e3", "0x10", "5000abc", "").
bool ParseWholeInt(std::u16string_view text, std::int32_t& value);

// The one form of batch files (settings, log, side files): the system's serializer with
// pretty-printing, UTF-8, "\n" line ends and the declaration with its standalone part.
class BatchXMLWriter {
public:
    BatchXMLWriter();
    ~BatchXMLWriter();
    BatchXMLWriter(const BatchXMLWriter&) = delete;
    BatchXMLWriter& operator=(const BatchXMLWriter&) = delete;

    // Appends the node's bytes to out as they appear at that depth of a document (level 0 for
    // a document or an element on its own). False when the serializer refused a character;
    // out may then hold part of the node.
    bool Append(const xercesc::DOMNode* node, int level, std::string& out);

private:
    class Target : public xercesc::XMLFormatTarget {
    public:
        void writeChars(const XMLByte* const bytes, const XMLSize_t count,
                        xercesc::XMLFormatter* const) override {
            m_out->append(reinterpret_cast<const char*>(bytes), count);
        }
        std::string* m_out = nullptr;
    };

    LDOMLSSerializerImpl m_serializer;
    Target m_target;
    xercesc::DOMLSOutput* m_output = nullptr;
};

} // namespace qv::batch
