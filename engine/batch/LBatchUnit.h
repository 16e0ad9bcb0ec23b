// One unit of a batch: a kind of work (validate, check well-formedness, check JSON syntax,
// convert JSON to XML, sign, verify signatures) and the files it applies to (a folder, optionally
// with subfolders, filtered by extensions). Units read and write themselves as `batch_unit`
// elements of a batch settings file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "engine/schematron/LSchematronSettings.h"

class LTaskElement;

// The kind of a unit's file selection.
class LBatchFilesBase {
public:
    static constexpr std::int32_t kFolder = 1;
    static constexpr std::int32_t kProject = 2;

    virtual ~LBatchFilesBase() = default;
    virtual std::int32_t GetKind() const = 0;
};

class LBatchFolderSettings : public LBatchFilesBase {
public:
    std::int32_t GetKind() const override { return kFolder; }

    std::u16string m_folder;
    bool m_subfolders = false;
};

// Read, written and copied into the log; the batch run walks only folder selections.
class LBatchZAVEvaProjectSettings : public LBatchFilesBase {
public:
    std::int32_t GetKind() const override { return kProject; }

    std::u16string m_startingPath;
    bool m_subfolders = false;
};

// Kind bits of LBatchUnit::GetType; every unit has kBatchUnitBase.
enum BatchUnitKind : std::int32_t {
    kBatchUnitBase = 0x1,
    kBatchUnitValidation = 0x2,
    kBatchUnitWellFormed = 0x4,
    kBatchUnitJSONSyntax = 0x8,
    kBatchUnitJSON2XML = 0x10,
    kBatchUnitDSIGSign = 0x20,
    kBatchUnitDSIGVerify = 0x40,
};

// A unit of an unknown or missing type is a plain LBatchUnit (mask 1), which the batch run
// reports as an error.
class LBatchUnit {
public:
    LBatchUnit() = default;
    LBatchUnit(const LBatchUnit&) = delete;
    LBatchUnit& operator=(const LBatchUnit&) = delete;
    virtual ~LBatchUnit();

    virtual std::int32_t GetType() const { return kBatchUnitBase; }
    // Fills the unit from a `batch_unit` element; false without one.
    virtual bool Read(const xercesc::DOMElement* element);
    // A new `batch_unit` element of document (not yet appended); null when it cannot be made.
    virtual xercesc::DOMElement* Write(xercesc::DOMDocument* document) const;
    // The unit's own attributes of its `batch_unit` element in the batch log.
    virtual void WriteExtraAttributes(xercesc::DOMElement* element) const {}

    // The `type` attribute of the unit's kind; empty for a plain unit.
    const char16_t* GetTypeName() const;
    // The `type` attribute as the settings file wrote it (for a type this program does not know).
    const std::u16string& GetWrittenType() const { return m_writtenType; }

    void ClearExtensions() { m_extensions.clear(); }
    void AddExtension(std::u16string extension) { m_extensions.push_back(std::move(extension)); }
    // As written in the settings file (the folder walker compares them in lower case).
    const std::vector<std::u16string>& GetExtensions() const { return m_extensions; }

    // Null when the unit has no such selection. The setters take ownership (null removes it).
    LBatchFolderSettings* GetFolderSettings() const { return m_folderSettings.get(); }
    void SetFolderSettings(std::unique_ptr<LBatchFolderSettings> settings) {
        m_folderSettings = std::move(settings);
    }
    LBatchZAVEvaProjectSettings* GetProjectSettings() const { return m_projectSettings.get(); }
    void SetProjectSettings(std::unique_ptr<LBatchZAVEvaProjectSettings> settings) {
        m_projectSettings = std::move(settings);
    }

protected:
    // Appends the selections and the extensions to a unit element.
    void WriteChildren(xercesc::DOMDocument* document, xercesc::DOMElement* element) const;

private:
    std::unique_ptr<LBatchFolderSettings> m_folderSettings;
    std::unique_ptr<LBatchZAVEvaProjectSettings> m_projectSettings;
    std::vector<std::u16string> m_extensions;
    std::u16string m_writtenType;
};

// Validator kinds of a validation unit; kValidatorNone stands for a missing or unknown name.
enum ValidatorKind : std::int32_t {
    kValidatorNone = -1,
    kValidatorSaxon = 0,
    kValidatorMSXML = 1,
    kValidatorXercesC = 2,
    kValidatorXercesCSAX = 3,
    kValidatorAltovaXML = 4,
    kValidatorXSV = 5,
    kValidatorCSEHTML = 6,
    kValidatorSchematron = 7,
    kValidatorRelaxNG = 8,
    kValidatorJSONSchema = 9,
};

// The `validator` name of a kind; empty for any code outside 0 to 9.
const char16_t* ValidatorKindName(std::int32_t kind);
// The kind of a name, compared without regard to case; kValidatorNone for any other.
std::int32_t ValidatorKindFromName(std::u16string_view name);

class LValidationBatchUnit : public LBatchUnit {
public:
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitValidation; }
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;
    void WriteExtraAttributes(xercesc::DOMElement* element) const override;

    std::int32_t GetValidatorKind() const { return m_validatorKind; }
    void SetValidatorKind(std::int32_t kind) { m_validatorKind = kind; }
    const std::u16string& GetExternalSchema() const { return m_externalSchema; }
    void SetExternalSchema(std::u16string path) { m_externalSchema = std::move(path); }
    bool HasSchematronSettings() const { return m_hasSchematronSettings; }
    void SetHasSchematronSettings(bool has) { m_hasSchematronSettings = has; }
    LSchematronSettings& GetSchematronSettings() { return m_schematronSettings; }
    const LSchematronSettings& GetSchematronSettings() const { return m_schematronSettings; }

private:
    std::int32_t m_validatorKind = kValidatorNone;
    std::u16string m_externalSchema;
    bool m_hasSchematronSettings = false;
    LSchematronSettings m_schematronSettings;
};

class LWellFormedBatchUnit : public LBatchUnit {
public:
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitWellFormed; }
};

class LJSONSyntaxBatchUnit : public LBatchUnit {
public:
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitJSONSyntax; }
};

// The output folder and overwrite switch of the units that write files.
class LOutputBatchUnit : public LBatchUnit {
public:
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;

    const std::u16string& GetOutputFolder() const { return m_outputFolder; }
    void SetOutputFolder(std::u16string folder) { m_outputFolder = std::move(folder); }
    bool GetOverwrite() const { return m_overwrite; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }

private:
    std::u16string m_outputFolder;
    bool m_overwrite = true;
};

class LJSON2XMLBatchUnit : public LOutputBatchUnit {
public:
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitJSON2XML; }
};

// The task that a signing or verification unit embeds, reached through the task factory: only
// programs that sign register the signature tasks (the library they need is not mapped by the
// others). Where no task of the type is registered, the unit keeps its `parameters` element as
// read and writes it back unchanged, so a settings file passing through such a program loses
// nothing.
class LEmbeddedTask {
public:
    explicit LEmbeddedTask(std::int32_t taskType);
    ~LEmbeddedTask();
    LEmbeddedTask(const LEmbeddedTask&) = delete;
    LEmbeddedTask& operator=(const LEmbeddedTask&) = delete;

    // Null where the program has no task of this type.
    LTaskElement* Get() const { return m_task.get(); }
    void Read(const xercesc::DOMElement* unit);
    // Appends the parameters to a unit element and returns it; null for no element, or when the
    // parameters cannot be written (the element is then released).
    xercesc::DOMElement* AppendTo(xercesc::DOMDocument* document, xercesc::DOMElement* unit) const;

private:
    std::unique_ptr<LTaskElement> m_task;
    xercesc::DOMDocument* m_kept = nullptr; // holds the parameters read without a task
};

class LDSIGSignBatchUnit : public LOutputBatchUnit {
public:
    LDSIGSignBatchUnit();
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitDSIGSign; }
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;

    // The embedded signing task (type 3), null where the program does not sign.
    LTaskElement* GetTask() const { return m_task.Get(); }

private:
    LEmbeddedTask m_task;
};

class LDSIGVerifyBatchUnit : public LBatchUnit {
public:
    LDSIGVerifyBatchUnit();
    std::int32_t GetType() const override { return kBatchUnitBase | kBatchUnitDSIGVerify; }
    bool Read(const xercesc::DOMElement* element) override;
    xercesc::DOMElement* Write(xercesc::DOMDocument* document) const override;

    // The embedded verification task (type 4), null where the program does not verify.
    LTaskElement* GetTask() const { return m_task.Get(); }

private:
    LEmbeddedTask m_task;
};

// A new unit of the kind that the element's `type` names (compared without regard to case), not
// yet read; a plain LBatchUnit for any other or no type; null for no element.
std::unique_ptr<LBatchUnit> CreateBatchUnit(const xercesc::DOMElement* element);
// The unit types this program runs, as a settings file names them: "validation, ...".
std::u16string KnownBatchUnitTypes();
