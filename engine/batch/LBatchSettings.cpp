#include "engine/batch/LBatchSettings.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/dom/DOMNodeList.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>

#include <unistd.h>

#include "engine/batch/BatchXml.h"
#include "engine/tasks/LTaskElement.h"
#include "engine/tasks/LTaskElementFactory.h"
#include "engine/validation/LBudgetMemoryManager.h"
#include "engine/xml/LGuardedDOMParser.h"
#include "engine/xml/LXercesFileMgr.h"
#include "engine/xml/LXercesPlatform.h"
#include "engine/xml/WinInetNetAccessor.h"
#include "platform/AtomicFile.h"
#include "platform/MessageTemplate.h"
#include "platform/Utf.h"

using namespace xercesc;
using qv::batch::AttributeText;
using qv::batch::FirstElementBelow;
using qv::batch::ParseLeadingInt;
using qv::batch::ParseWholeInt;
using qv::batch::ReadIntAttribute;

namespace {

// A settings file with a fatal parse error (cut short, not well-formed, past the nesting limit)
// is refused whole with the parser's first such message: units read before it would run
// without the ones after.
class SAXBatchSettingsErrorHandler : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& e) override {
        if (m_refusal.empty())
            m_refusal = qv::FillTemplate(u"line %s, column %s: %s",
                                         {qv::Utf8ToUtf16(std::to_string(e.getLineNumber())),
                                          qv::Utf8ToUtf16(std::to_string(e.getColumnNumber())),
                                          std::u16string(e.getMessage() ? e.getMessage() : u"")});
    }
    void resetErrors() override {}

    const std::u16string& Refusal() const { return m_refusal; }

private:
    std::u16string m_refusal;
};

// The settings file as the parser reads it: a URL is fetched, a local file is read through the
// engine's file manager, which takes regular files only.
std::unique_ptr<InputSource> SettingsSource(const std::u16string& path, std::u16string& reason) {
    XMLURL url;
    if (XMLURL::parse(path.c_str(), url) && !url.isRelative())
        return std::make_unique<URLInputSource>(url);
    const int fd = LXercesFileMgr::OpenForReading(path, true, reason);
    if (fd < 0)
        return nullptr;
    ::close(fd);
    return std::make_unique<LocalFileInputSource>(path.c_str());
}

DOMImplementation* LSImplementation() {
    return DOMImplementationRegistry::getDOMImplementation(u"LS");
}

const char16_t* BoolText(bool value) {
    return value ? u"true" : u"false";
}

std::u16string DecimalText(std::int32_t value) {
    return qv::Utf8ToUtf16(std::to_string(value));
}

// The boolean options in the order they are written.
struct BoolOption {
    const char16_t* name;
    bool LBatchSettings::*field;
};

} // namespace

// The option table needs the private fields.
struct LBatchSettingsOptions {
    static constexpr BoolOption kOptions[] = {
        {u"close_zaveva", &LBatchSettings::m_closeZAVEva},
        {u"close_logdoc", &LBatchSettings::m_closeLogDoc},
        {u"save_logdoc", &LBatchSettings::m_saveLogDoc},
        {u"log_valid", &LBatchSettings::m_logValid},
        {u"omit_time", &LBatchSettings::m_omitTime},
        {u"use_xmldate_format", &LBatchSettings::m_useXMLDateFormat},
        {u"omit_results", &LBatchSettings::m_omitResults},
        {u"log_use_xinclude", &LBatchSettings::m_logUseXInclude},
        {u"run_as_test", &LBatchSettings::m_runAsTest},
        {u"cache_grammars", &LBatchSettings::m_cacheGrammars},
        {u"notify_finish", &LBatchSettings::m_notifyFinish},
    };
};

LBatchSettings::LBatchSettings() = default;
LBatchSettings::~LBatchSettings() = default;

void LBatchSettings::AddUnit(std::unique_ptr<LBatchUnit> unit) {
    if (unit)
        m_units.push_back(std::move(unit));
}

void LBatchSettings::SetLogDocumentTask(std::unique_ptr<LTaskElement> task) {
    m_logDocumentTask = std::move(task);
}

bool LBatchSettings::LoadFromFile(const std::u16string& path, std::u16string* reason, bool* holdsBatchUnits) {
    std::u16string why;
    bool holds = false;
    const bool loaded = LoadGuarded(path, why, holds);
    if (reason)
        *reason = why;
    if (holdsBatchUnits)
        *holdsBatchUnits = holds;
    return loaded;
}

bool LBatchSettings::LoadGuarded(const std::u16string& path, std::u16string& why, bool& holdsBatchUnits) {
    if (!LSImplementation())
        return false;
    // Outlives the parser, whose document it holds.
    LBudgetMemoryManager memory;
    try {
        const std::unique_ptr<InputSource> source = SettingsSource(path, why);
        if (!source)
            return false;
        LGuardedDOMParser parser(nullptr, &memory);
        SAXBatchSettingsErrorHandler errors;
        parser.setErrorHandler(&errors);
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        // Nothing reads them: a huge comment costs no node.
        parser.setCreateCommentNodes(false);
        LXercesPlatform::ConfigureForOutsideInput(parser);
        WinInetNetAccessor::TakeLastFailure();
        parser.parse(*source);
        const DOMDocument* document = parser.getDocument();
        // What was read, even of a file refused below, says whether it is a settings file.
        if (const DOMElement* root = document ? document->getDocumentElement() : nullptr)
            holdsBatchUnits = root->getElementsByTagName(u"batch_units")->getLength() > 0;
        if (!errors.Refusal().empty()) {
            why = errors.Refusal();
            // A DTD that could not be fetched (a server that stalls) ends the parse as an
            // error of the document: its reason is the fetch's.
            if (const std::u16string failure = WinInetNetAccessor::TakeLastFailure(); !failure.empty())
                why = u"Unable to fetch " + failure;
            return false;
        }
        if (document && LoadFromDocument(document, &why))
            return true;
        // A DTD that could not be fetched (a server that stalls) ends the parse as an error of
        // the document: its reason is the fetch's.
        if (const std::u16string failure = WinInetNetAccessor::TakeLastFailure();
            why.empty() && !failure.empty())
            why = u"Unable to fetch " + failure;
        return false;
    } catch (const OutOfMemoryException&) {
        why = qv::FillTemplate(u"The settings file needs more than %s MB of memory.",
                               {qv::Utf8ToUtf16(std::to_string(memory.GetBudget() / (1024 * 1024)))});
        return false;
    } catch (const XMLException&) {
        if (const std::u16string failure = WinInetNetAccessor::TakeLastFailure();
            why.empty() && !failure.empty())
            why = u"Unable to fetch " + failure;
        return false;
    } catch (const DOMException&) {
        return false;
    } catch (const SAXException&) {
        return false;
    }
}

bool LBatchSettings::LoadFromDocument(const DOMDocument* document, std::u16string* reason) {
    const DOMElement* root = document ? document->getDocumentElement() : nullptr;
    if (!root)
        return false;
    DOMNodeList* sections = root->getElementsByTagName(u"batch_units");
    m_units.clear();
    m_readWarnings.clear();
    // A deep list counts by walking to its end, and then walks from its start again to the next
    // item: lengths are taken once, or a settings file of many units takes quadratic time.
    const XMLSize_t sectionCount = sections ? sections->getLength() : 0;
    if (sectionCount == 0)
        return false;
    for (XMLSize_t s = 0; s < sectionCount; ++s) {
        const auto* section = static_cast<const DOMElement*>(sections->item(s));
        if (const DOMElement* log = FirstElementBelow(section, u"log_document")) {
            m_logPath = AttributeText(log, u"path");
            if (const DOMElement* taskElement = FirstElementBelow(log, u"task")) {
                // An unknown task type leaves no task; a previous one is replaced either way.
                std::unique_ptr<LTaskElement> task = CreateTaskElement(taskElement);
                if (task)
                    task->Read(taskElement);
                m_logDocumentTask = std::move(task);
            }
        }
        if (const DOMElement* options = FirstElementBelow(section, u"options")) {
            for (const BoolOption& option : LBatchSettingsOptions::kOptions)
                ParseBoolAttribute(options, option.name, this->*option.field);
            // Its leading digits count ("5000abc" is 5000, "abc" 0), as files written for the
            // tool have always been read; a value that is not all digits is said, with what it
            // was read as, since a limit read wrong ends every check early or never.
            if (const std::u16string timeout = AttributeText(options, u"timeout");
                !timeout.empty() && !ParseWholeInt(timeout, m_timeout)) {
                m_timeout = ParseLeadingInt(timeout);
                m_readWarnings.push_back(qv::FillTemplate(
                    u"The option timeout=\"%s\" is not a whole number of milliseconds: it is read as %s ms.",
                    {timeout, DecimalText(m_timeout)}));
            }
            ReadIntAttribute(options, u"error_limit", m_errorLimit);
        }
        DOMNodeList* units = section->getElementsByTagName(u"batch_unit");
        const XMLSize_t unitCount = units ? units->getLength() : 0;
        for (XMLSize_t u = 0; u < unitCount; ++u) {
            const auto* element = static_cast<const DOMElement*>(units->item(u));
            std::unique_ptr<LBatchUnit> unit = CreateBatchUnit(element);
            unit->Read(element);
            AddUnit(std::move(unit));
        }
    }
    return true;
}

DOMDocument* LBatchSettings::CreateDocument() const {
    DOMImplementation* implementation = LSImplementation();
    if (!implementation)
        return nullptr;
    DOMDocument* document = nullptr;
    try {
        document = implementation->createDocument();
        DOMElement* root = document->createElement(u"batch_settings");
        DOMElement* section = document->createElement(u"batch_units");
        root->appendChild(section);

        DOMElement* log = document->createElement(u"log_document");
        log->setAttribute(u"path", m_logPath.c_str());
        if (m_logDocumentTask)
            if (DOMElement* task = m_logDocumentTask->CreateXMLElement(document))
                log->appendChild(task);
        section->appendChild(log);

        DOMElement* options = document->createElement(u"options");
        for (const BoolOption& option : LBatchSettingsOptions::kOptions)
            options->setAttribute(option.name, BoolText(this->*option.field));
        options->setAttribute(u"timeout", DecimalText(m_timeout).c_str());
        options->setAttribute(u"error_limit", DecimalText(m_errorLimit).c_str());
        section->appendChild(options);

        for (const auto& unit : m_units) {
            DOMElement* element = unit->Write(document);
            if (!element) {
                document->release();
                return nullptr;
            }
            section->appendChild(element);
        }
        document->appendChild(root);
        return document;
    } catch (const DOMException&) {
    } catch (const XMLException&) {
    }
    if (document)
        document->release();
    return nullptr;
}

bool LBatchSettings::Serialize(std::string& bytes) const {
    DOMDocument* document = CreateDocument();
    if (!document)
        return false;
    bytes.clear();
    bool ok = false;
    try {
        qv::batch::BatchXMLWriter writer;
        ok = writer.Append(document, 0, bytes);
    } catch (const XMLException&) {
    } catch (const DOMException&) {
    }
    document->release();
    return ok;
}

bool LBatchSettings::SaveToFile(const std::u16string& path, std::u16string& errorText) const {
    std::string bytes;
    std::u16string writeError;
    if (!path.empty() && Serialize(bytes) &&
        qv::WriteFileAtomically(qv::PathToNative(path), bytes, writeError))
        return true;
    errorText = qv::FillTemplate(u"Error: Unable to write settings XML file to %s\n", {path});
    return false;
}
