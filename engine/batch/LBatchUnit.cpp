/*
 * Reads and writes batch units as `batch_unit` elements. CreateBatchUnit picks the subclass from
 * the `type` attribute through kUnitTypes and CreateUnitOfKind, and the caller then calls Read,
 * where each subclass takes its own attributes before LBatchUnit::Read takes the selections and
 * extensions. Write goes the other way: the base builds the element with its type and children,
 * each subclass adds its attributes, and on a DOM or XML exception the element is released and
 * null returned. Signing and verifying units pass their parameters through LEmbeddedTask, which
 * either hands them to a registered task or keeps a private copy to write back.
 */
#include "engine/batch/LBatchUnit.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMText.hpp>
#include <xercesc/util/XMLException.hpp>

#include "engine/batch/BatchXml.h"
#include "engine/tasks/LTaskElement.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "platform/AsciiText.h"

using namespace xercesc;
using qv::batch::AttributeText;
using qv::batch::FirstElementBelow;
using qv::batch::ForEachElementBelow;

namespace {

// Position is the ValidatorKind code (0 is Saxon, 9 is JSONSchema); both lookups below depend on
// this order and on there being exactly ten names.
constexpr const char16_t* kValidatorNames[] = {u"Saxon",     u"MSXML",     u"XercesC", u"XercesC-SAX",
                                               u"AltovaXML", u"XSV",       u"CSEHTML", u"Schematron",
                                               u"RelaxNG",   u"JSONSchema"};

struct UnitType {
    const char16_t* name;
    std::int32_t kind;
};
// The one name table for reading (CreateBatchUnit), writing (GetTypeName) and KnownBatchUnitTypes;
// a kind left out of it reads as a plain unit and writes an empty type.
constexpr UnitType kUnitTypes[] = {
    {u"validation", kBatchUnitValidation},
    {u"well_formed_check", kBatchUnitWellFormed},
    {u"json_syntax_check", kBatchUnitJSONSyntax},
    {u"json2xml", kBatchUnitJSON2XML},
    {u"dsigsign", kBatchUnitDSIGSign},
    {u"dsigverify", kBatchUnitDSIGVerify},
};

// Drops the indentation of a parsed file, which the writer would otherwise carry into the next
// file's layout.
void RemoveWhitespaceText(DOMNode* node) {
    DOMNode* child = node->getFirstChild();
    while (child) {
        // Taken before the child may be removed, because a removed node no longer links to its
        // former sibling.
        DOMNode* next = child->getNextSibling();
        if (child->getNodeType() == DOMNode::TEXT_NODE) {
            const XMLCh* text = child->getNodeValue();
            bool blank = true;
            // A null or empty text value counts as blank and is removed too; text holding any
            // other character is kept whole, spaces included.
            for (const XMLCh* c = text; c && *c && blank; ++c)
                blank = *c == u' ' || *c == u'\t' || *c == u'\n' || *c == u'\r';
            if (blank)
                node->removeChild(child)->release();
        } else {
            // Only elements are descended into; comments and other node kinds stay as they are.
            RemoveWhitespaceText(child);
        }
        child = next;
    }
}

std::unique_ptr<LBatchUnit> CreateUnitOfKind(std::int32_t kind) {
    switch (kind) {
    case kBatchUnitValidation:
        return std::make_unique<LValidationBatchUnit>();
    case kBatchUnitWellFormed:
        return std::make_unique<LWellFormedBatchUnit>();
    case kBatchUnitJSONSyntax:
        return std::make_unique<LJSONSyntaxBatchUnit>();
    case kBatchUnitJSON2XML:
        return std::make_unique<LJSON2XMLBatchUnit>();
    case kBatchUnitDSIGSign:
        return std::make_unique<LDSIGSignBatchUnit>();
    case kBatchUnitDSIGVerify:
        return std::make_unique<LDSIGVerifyBatchUnit>();
    // Not reached from kUnitTypes, whose six kinds all have a case above.
    default:
        return std::make_unique<LBatchUnit>();
    }
}

const char16_t* BoolText(bool value) {
    return value ? u"true" : u"false";
}

void SetAttribute(DOMElement* element, const char16_t* name, const std::u16string& value) {
    element->setAttribute(name, value.c_str());
}

} // namespace

const char16_t* ValidatorKindName(std::int32_t kind) {
    // The range check guards the array index: kValidatorNone (-1) writes `validator=""`.
    return kind >= 0 && kind <= 9 ? kValidatorNames[kind] : u"";
}

// First match wins, without regard to ASCII case: "xercesc-sax" gives 3, "Xerces" gives
// kValidatorNone.
std::int32_t ValidatorKindFromName(std::u16string_view name) {
    for (std::int32_t kind = 0; kind <= 9; ++kind)
        if (qv::EqualsAsciiNoCase(name, kValidatorNames[kind]))
            return kind;
    return kValidatorNone;
}

std::unique_ptr<LBatchUnit> CreateBatchUnit(const DOMElement* element) {
    if (!element)
        return nullptr;
    const std::u16string type = AttributeText(element, u"type");
    // "Validation" matches the first entry and gives an LValidationBatchUnit; a name matching no
    // entry falls through to a plain unit.
    for (const UnitType& known : kUnitTypes)
        if (qv::EqualsAsciiNoCase(type, known.name))
            return CreateUnitOfKind(known.kind);
    return std::make_unique<LBatchUnit>();
}

std::u16string KnownBatchUnitTypes() {
    std::u16string names;
    for (const UnitType& known : kUnitTypes)
        names += (names.empty() ? u"" : u", ") + std::u16string(known.name);
    return names;
}

// LBatchUnit

LBatchUnit::~LBatchUnit() = default;

const char16_t* LBatchUnit::GetTypeName() const {
    // Removes the base bit before the lookup: a validation unit has 0x3, which gives 0x2 and
    // "validation"; a plain unit, or an LOutputBatchUnit without its own GetType, gives 0 and "".
    const std::int32_t kind = GetType() & ~kBatchUnitBase;
    for (const UnitType& known : kUnitTypes)
        if (known.kind == kind)
            return known.name;
    return u"";
}

bool LBatchUnit::Read(const DOMElement* element) {
    // Cleared first so that a second Read replaces the extensions; a selection missing from the
    // element leaves any earlier one in place.
    m_extensions.clear();
    if (!element)
        return false;
    // Kept for every unit, so the file's spelling of an unknown type can still be shown.
    m_writtenType = AttributeText(element, u"type");
    if (const DOMElement* folder = FirstElementBelow(element, u"folder_settings")) {
        auto settings = std::make_unique<LBatchFolderSettings>();
        settings->m_folder = AttributeText(folder, u"folder");
        ParseBoolAttribute(folder, u"subfolders", settings->m_subfolders);
        m_folderSettings = std::move(settings);
    }
    if (const DOMElement* project = FirstElementBelow(element, u"spyproject_settings")) {
        auto settings = std::make_unique<LBatchZAVEvaProjectSettings>();
        settings->m_startingPath = AttributeText(project, u"starting_path");
        ParseBoolAttribute(project, u"subfolders", settings->m_subfolders);
        m_projectSettings = std::move(settings);
    }
    if (const DOMElement* extensions = FirstElementBelow(element, u"file_extensions")) {
        ForEachElementBelow(extensions, u"extension", [&](const DOMElement* extension) {
            const DOMNode* first = extension->getFirstChild();
            // Only the first child is read; an empty `extension` has no child, and a DOM element's
            // own node value is null, so it adds an empty string.
            const XMLCh* value = first ? first->getNodeValue() : extension->getNodeValue();
            m_extensions.emplace_back(value ? value : u"");
            return true;
        });
    }
    return true;
}

DOMElement* LBatchUnit::Write(DOMDocument* document) const {
    if (!document)
        return nullptr;
    try {
        DOMElement* element = document->createElement(u"batch_unit");
        element->setAttribute(u"type", GetTypeName());
        WriteChildren(document, element);
        return element;
    } catch (const DOMException&) {
        return nullptr;
    } catch (const XMLException&) {
        return nullptr;
    }
}

void LBatchUnit::WriteChildren(DOMDocument* document, DOMElement* element) const {
    if (m_folderSettings) {
        DOMElement* folder = document->createElement(u"folder_settings");
        SetAttribute(folder, u"folder", m_folderSettings->m_folder);
        folder->setAttribute(u"subfolders", BoolText(m_folderSettings->m_subfolders));
        element->appendChild(folder);
    }
    if (m_projectSettings) {
        DOMElement* project = document->createElement(u"spyproject_settings");
        SetAttribute(project, u"starting_path", m_projectSettings->m_startingPath);
        project->setAttribute(u"subfolders", BoolText(m_projectSettings->m_subfolders));
        element->appendChild(project);
    }
    // Written even when empty, while each selection is written only when present.
    DOMElement* extensions = document->createElement(u"file_extensions");
    for (const std::u16string& text : m_extensions) {
        DOMElement* extension = document->createElement(u"extension");
        extension->appendChild(document->createTextNode(text.c_str()));
        extensions->appendChild(extension);
    }
    element->appendChild(extensions);
}

// LValidationBatchUnit

bool LValidationBatchUnit::Read(const DOMElement* element) {
    // The subclass fields are read before the base, whose result (false for null) is the one
    // returned.
    if (element) {
        // A missing or unknown name leaves no kind the run could mistake for a validator.
        m_validatorKind = ValidatorKindFromName(AttributeText(element, u"validator"));
        m_externalSchema = AttributeText(element, u"external_schema");
        if (const DOMElement* schematron = FirstElementBelow(element, u"schematron_settings")) {
            // Set only when the element is present; a unit without `schematron_settings` keeps
            // whatever value it had.
            m_hasSchematronSettings = true;
            m_schematronSettings.Read(schematron);
        }
    }
    return LBatchUnit::Read(element);
}

DOMElement* LValidationBatchUnit::Write(DOMDocument* document) const {
    DOMElement* element = LBatchUnit::Write(document);
    if (!element)
        return nullptr;
    try {
        element->setAttribute(u"validator", ValidatorKindName(m_validatorKind));
        SetAttribute(element, u"external_schema", m_externalSchema);
        // Settings belonging to any other validator are not written.
        if (m_validatorKind == kValidatorSchematron && m_hasSchematronSettings)
            m_schematronSettings.Write(element);
        return element;
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    // The element is not yet attached to anything, so it is released here and the caller gets
    // null.
    element->release();
    return nullptr;
}

void LValidationBatchUnit::WriteExtraAttributes(DOMElement* element) const {
    if (element)
        SetAttribute(element, u"external_schema", m_externalSchema);
}

// LOutputBatchUnit

bool LOutputBatchUnit::Read(const DOMElement* element) {
    if (element) {
        // Read before the base so that a null element skips these fields and still gets false from
        // the base.
        m_outputFolder = AttributeText(element, u"output_folder");
        ParseBoolAttribute(element, u"overwrite", m_overwrite);
    }
    return LBatchUnit::Read(element);
}

DOMElement* LOutputBatchUnit::Write(DOMDocument* document) const {
    DOMElement* element = LBatchUnit::Write(document);
    if (!element)
        return nullptr;
    try {
        SetAttribute(element, u"output_folder", m_outputFolder);
        element->setAttribute(u"overwrite", BoolText(m_overwrite));
        return element;
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    element->release();
    return nullptr;
}

// LEmbeddedTask

LEmbeddedTask::LEmbeddedTask(std::int32_t taskType) : m_task(CreateTaskElement(taskType)) {}

// The kept document is owned here alone; copying is deleted so it is released only once.
LEmbeddedTask::~LEmbeddedTask() {
    if (m_kept)
        m_kept->release();
}

void LEmbeddedTask::Read(const DOMElement* unit) {
    if (!unit)
        return;
    // A registered task reads the whole unit element, and no copy is kept.
    if (m_task) {
        m_task->Read(unit);
        return;
    }
    const DOMElement* parameters = FirstElementBelow(unit, u"parameters");
    if (!parameters)
        return;
    // Without an "LS" implementation the parameters are dropped and nothing is written back.
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(u"LS");
    if (!implementation)
        return;
    DOMDocument* kept = implementation->createDocument();
    // A deep import makes the copy outlive the parsed file; its indentation is stripped so the
    // writer does not indent it twice. An earlier copy is released only after the new one exists.
    RemoveWhitespaceText(kept->appendChild(kept->importNode(parameters, true)));
    if (m_kept)
        m_kept->release();
    m_kept = kept;
}

DOMElement* LEmbeddedTask::AppendTo(DOMDocument* document, DOMElement* unit) const {
    if (!unit)
        return nullptr;
    try {
        if (m_task) {
            // The task names its own type, which is the unit's.
            m_task->Write(document, unit);
        } else if (m_kept && m_kept->getDocumentElement()) {
            // Imported again because a node can only be appended within its own document.
            unit->appendChild(document->importNode(m_kept->getDocumentElement(), true));
        }
        return unit;
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    // AppendTo owns the unit element it was given, so on failure it releases it and the caller
    // receives null.
    unit->release();
    return nullptr;
}

// LDSIGSignBatchUnit, LDSIGVerifyBatchUnit

LDSIGSignBatchUnit::LDSIGSignBatchUnit() : m_task(kTaskDSIGSign) {}

bool LDSIGSignBatchUnit::Read(const DOMElement* element) {
    // The task reads the element even when the base read fails; only the base result is returned.
    const bool read = LOutputBatchUnit::Read(element);
    m_task.Read(element);
    return read;
}

DOMElement* LDSIGSignBatchUnit::Write(DOMDocument* document) const {
    // When the base Write returns null, AppendTo returns null as well.
    return m_task.AppendTo(document, LOutputBatchUnit::Write(document));
}

LDSIGVerifyBatchUnit::LDSIGVerifyBatchUnit() : m_task(kTaskDSIGVerify) {}

bool LDSIGVerifyBatchUnit::Read(const DOMElement* element) {
    const bool read = LBatchUnit::Read(element);
    m_task.Read(element);
    return read;
}

DOMElement* LDSIGVerifyBatchUnit::Write(DOMDocument* document) const {
    return m_task.AppendTo(document, LBatchUnit::Write(document));
}
