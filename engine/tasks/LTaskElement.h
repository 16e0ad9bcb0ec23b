// The base of every task: one unit of work with its own parameters (transform with a stylesheet,
// document a schema, sign, verify, convert), read from and written to task XML and run on
// demand. A failed Run returns false and leaves its reason in m_message.
#pragma once

#include <cstdint>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

class LRunLedger;

// What a task that writes files says when its caller gave it no ledger of the run.
inline constexpr const char16_t* kNoRunLedgerText =
    u"Nothing was written: the task was given no ledger of its run's files.";

// The type codes; the `type` attribute names of codes 1 to 6 are given by TaskTypeName.
enum TaskTypeCode : std::int32_t {
    kTaskNone = 0,
    kTaskTransformXSL = 1,
    kTaskXS3PSchemaDoc = 2,
    kTaskDSIGSign = 3,
    kTaskDSIGVerify = 4,
    kTaskXML2JSON = 5,
    kTaskJSON2XML = 6,
    kTaskJSON2CSV = 7, // never built from XML
};

class LTaskElement {
public:
    LTaskElement() = default;
    LTaskElement(const LTaskElement&) = delete;
    LTaskElement& operator=(const LTaskElement&) = delete;
    virtual ~LTaskElement() = default;

    // Reads the parameters from the first `parameters` element below container.
    virtual bool Read(const xercesc::DOMElement* container) = 0;
    virtual bool Run() = 0;
    // Writes the type and the parameters into a `task` element; the base writes nothing.
    virtual void Write(xercesc::DOMDocument* document, xercesc::DOMElement* task) const {}

    // A new `task` element of document holding this task (not yet appended anywhere); null for a
    // null document or when it cannot be made.
    xercesc::DOMElement* CreateXMLElement(xercesc::DOMDocument* document) const;

    // The folder against which relative paths are resolved; null gives empty.
    void SetBaseFolder(const char16_t* folder) { m_baseFolder = folder ? folder : u""; }
    const std::u16string& GetBaseFolder() const { return m_baseFolder; }
    std::int32_t GetType() const { return m_type; }
    const std::u16string& GetMessage() const { return m_message; }

    std::u16string m_message; // the failure text of the last Run
    // The ledger of the run the task belongs to (a batch with its post-run task, a driver, a
    // desktop command), which its reads enter and its outputs are checked against. Not owned.
    // Every caller of a task that writes files gives one: without it the task writes nothing.
    LRunLedger* m_ledger = nullptr;

protected:
    explicit LTaskElement(std::int32_t type) : m_type(type) {}

    // The first element named `parameters` below container (any depth, document order); null
    // when there is none.
    static const xercesc::DOMElement* FindParameters(const xercesc::DOMElement* container);
    // An attribute's value; empty when missing.
    static std::u16string AttributeText(const xercesc::DOMElement* element, const char16_t* name);
    // m_ledger; null (with m_message set) when the caller gave none.
    LRunLedger* RunLedger();

    std::int32_t m_type = kTaskNone;
    std::u16string m_baseFolder;
};

// A boolean parameter: "true" or "1" in any case is true, any other non-empty value false; an
// empty or missing attribute leaves value as it was. Nothing for a null element.
void ParseBoolAttribute(const xercesc::DOMElement* element, const char16_t* name, bool& value);
// How boolean parameters are written.
inline const char16_t* BoolAttributeText(bool value) {
    return value ? u"true" : u"false";
}
