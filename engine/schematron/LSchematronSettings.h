// The options of Schematron validation: skeleton and pre-process stylesheets, how the output is
// read, and the association instruction that names a document's schema. The desktop program keeps
// one in its settings record; a batch unit stores the schema, target and engine in its file.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMElement.hpp>

class LSchematronSettings {
public:
    // The engine a batch unit names; the validator works with the engine it is given.
    static constexpr std::int32_t kEngineAltovaXML = 0;
    static constexpr std::int32_t kEngineSaxon = 1;
    static constexpr std::int32_t kEngineNone = 2;

    // Reads "schema", "pi_name" and "engine" of a "schematron_settings" element; false only
    // without an element.
    bool Read(const xercesc::DOMElement* element);
    // Appends a "schematron_settings" element to parent and returns it; null when it cannot be
    // made.
    xercesc::DOMElement* Write(xercesc::DOMElement* parent) const;

    bool operator==(const LSchematronSettings&) const = default;

    // Skeleton for ISO Schematron with text output; its folder also holds the SVRL skeleton.
    std::u16string m_isoSkeletonPath;
    std::u16string m_schematron15SkeletonPath;
    bool m_doPreProcess = true; // resolve includes first
    std::u16string m_preProcessXSL;
    bool m_doAbstract = true; // then expand abstract patterns
    std::u16string m_abstractXSL;
    bool m_inclPreProcessAlways = false; // stored with the others; the validator does not read it
    // Text output: 1 means an empty line between messages, anything else one line break.
    std::int32_t m_errorSeparator = 0;
    std::u16string m_piName;     // target of the association processing instruction
    std::u16string m_schemaPath; // a batch unit's schema (batch files only)
    bool m_transformFromDisk = true;
    bool m_useSVRL = true;
    std::int32_t m_engine = kEngineNone;
};
