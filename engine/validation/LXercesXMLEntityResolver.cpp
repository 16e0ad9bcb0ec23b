#include "engine/validation/LXercesXMLEntityResolver.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/URLInputSource.hpp>
#include <xercesc/framework/XMLBuffer.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUri.hpp>

#include <exception>
#include <memory>
#include <utility>

#include "engine/catalog/LXMLCatalog.h"
#include "engine/util/PathUtils.h"
#include "engine/validation/LDocumentLoader.h"
#include "engine/validation/SAXQuorvinErrorHandler.h"
#include "engine/validation/SchemaDocumentCheck.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/FileUrl.h"

using namespace xercesc;

namespace {

std::u16string Text(const XMLCh* s) {
    return s ? std::u16string(s) : std::u16string();
}

// A local path or a URL, read relative to the referencing entity.
InputSource* SourceForLocation(const std::u16string& base, const std::u16string& location) {
    // The library reads each escape of a file URL as one character, so a name with blanks, '#',
    // '%' or beyond ASCII would not be found: a file URL of this machine is read as its path.
    std::u16string local;
    if (qv::PathFromFileUrl(location, local))
        return new LocalFileInputSource(local.c_str());
    bool isUrl = false;
    try {
        XMLURL url;
        if (XMLURL::parse(location.c_str(), url) && !url.isRelative())
            isUrl = true;
        else if (!base.empty()) {
            XMLURL combined(base.c_str(), location.c_str());
            isUrl = !combined.isRelative();
        }
    } catch (...) {
        isUrl = false;
    }
    if (!isUrl) {
        if (!base.empty() && IsRelativePath(location))
            return new LocalFileInputSource(base.c_str(), location.c_str());
        return new LocalFileInputSource(location.c_str());
    }
    if (!base.empty()) {
        try {
            return new URLInputSource(base.c_str(), location.c_str());
        } catch (...) {
        }
    }
    return new URLInputSource(location.c_str());
}

bool IsSchemaDocument(XMLResourceIdentifier::ResourceIdentifierType type) {
    return type == XMLResourceIdentifier::SchemaGrammar || type == XMLResourceIdentifier::SchemaImport ||
           type == XMLResourceIdentifier::SchemaInclude || type == XMLResourceIdentifier::SchemaRedefine;
}

// Whether reading the source twice costs no second fetch.
bool IsLocal(const InputSource& source) {
    const auto* url = dynamic_cast<const URLInputSource*>(&source);
    return !url || url->urlSrc().getProtocol() == XMLURL::File;
}

// The source the scanner makes itself for a schema a document names, when the resolver gives
// none: the location against the referencing entity, a local file unless it is an absolute URL.
InputSource* ScannerOwnSchemaSource(const XMLResourceIdentifier& resource) {
    const XMLCh* base = resource.getBaseURI();
    const XMLCh* location = resource.getSystemId();
    XMLURL url;
    if (!url.setURL(base, location, url) || url.isRelative()) {
        XMLBuffer normalized;
        XMLUri::normalizeURI(location, normalized);
        return new LocalFileInputSource(base, normalized.getRawBuffer());
    }
    return new URLInputSource(url);
}

// The source of a schema a document names. The scanner frees it once it has built the grammar
// and checked it, before the document goes on: the moment to tell the validator.
class GrammarSource : public InputSource {
public:
    GrammarSource(InputSource* source, std::function<void()> loaded)
        : InputSource(source->getSystemId(), source->getPublicId()), m_source(source),
          m_loaded(std::move(loaded)) {
        if (source->getEncoding())
            setEncoding(source->getEncoding());
        setIssueFatalErrorIfNotFound(source->getIssueFatalErrorIfNotFound());
    }
    ~GrammarSource() override {
        // Not while the parse unwinds: the grammar is then half built.
        if (std::uncaught_exceptions() > 0)
            return;
        try {
            m_loaded();
        } catch (...) {
        }
    }
    GrammarSource(const GrammarSource&) = delete;
    GrammarSource& operator=(const GrammarSource&) = delete;

    BinInputStream* makeStream() const override { return m_source->makeStream(); }

private:
    std::unique_ptr<InputSource> m_source;
    std::function<void()> m_loaded;
};

} // namespace

InputSource* LXercesXMLEntityResolver::resolveEntity(XMLResourceIdentifier* resource) {
    if (!resource || !resource->getSystemId())
        return nullptr;
    InputSource* source = ResolveAndCheck(*resource);
    if (!source && m_grammarLoaded &&
        resource->getResourceIdentifierType() == XMLResourceIdentifier::SchemaGrammar) {
        try {
            source = ScannerOwnSchemaSource(*resource);
        } catch (...) {
            return nullptr; // the parser reports the location
        }
    }
    if (source && m_grammarLoaded &&
        resource->getResourceIdentifierType() == XMLResourceIdentifier::SchemaGrammar)
        return new GrammarSource(source, m_grammarLoaded);
    return source;
}

InputSource* LXercesXMLEntityResolver::ResolveAndCheck(XMLResourceIdentifier& identifier) {
    XMLResourceIdentifier* resource = &identifier;
    InputSource* source = Resolve(*resource);
    if (!m_handler || !IsSchemaDocument(resource->getResourceIdentifierType()))
        return source;
    // Where the parser would look by itself: the location against the referencing document.
    std::unique_ptr<InputSource> own;
    if (!source) {
        try {
            own.reset(SourceForLocation(Text(resource->getBaseURI()), Text(resource->getSystemId())));
        } catch (...) {
            return nullptr; // the parser reports the location
        }
    }
    const InputSource& checked = source ? *source : *own;
    if (IsLocal(checked)) {
        LSchemaDocumentCheck check = CheckSchemaDocument(checked, &m_derivations);
        if (!check.refusal && check.largeModel) {
            if (m_leaveOutFullChecking)
                m_leaveOutFullChecking();
            else
                check.refusal = std::move(check.largeModel);
        }
        if (check.refusal) {
            delete source;
            m_handler->EndWith(*check.refusal);
        }
    }
    return source;
}

InputSource* LXercesXMLEntityResolver::Resolve(XMLResourceIdentifier& resource) {
    const std::u16string systemId = Text(resource.getSystemId());
    const std::u16string base = Text(resource.getBaseURI());
    std::u16string path = systemId;
    if (auto alias = m_aliases.find(systemId); alias != m_aliases.end())
        path = alias->second;

    if (m_loader && !path.empty()) {
        std::u16string absolute = path;
        if (IsRelativePath(absolute) && !base.empty()) {
            std::u16string folder;
            SplitPath(base, folder);
            if (!folder.empty())
                absolute = ResolveRelativePath(folder, absolute);
        }
        std::u16string text, errorText;
        if (m_loader->LoadDocumentText(absolute, text, errorText, true, -1)) {
            auto* source = new LStringInputSource(std::move(text));
            // Its own path: its relative references resolve against its folder and its
            // messages name its file.
            source->SetSystemIdText(absolute);
            return source;
        }
    }

    // Only grammars and imports are answered by namespace: an include or redefine shares the
    // including schema's namespace and must stay the file it names.
    const auto type = resource.getResourceIdentifierType();
    if (m_catalog &&
        (type == XMLResourceIdentifier::SchemaGrammar || type == XMLResourceIdentifier::SchemaImport)) {
        std::u16string location;
        if (m_catalog->FindSchemaLocation(resource.getNameSpace(), location) && !location.empty())
            return SourceForLocation(base, location);
    }

    if (path != systemId)
        return SourceForLocation(base, path);
    // The library reads each escape of a file URL as one character, so a name beyond ASCII
    // (written as its UTF-8 bytes) would not be found: such locations are read here.
    if (path.find(u'%') != std::u16string::npos) {
        std::u16string local;
        if (qv::PathFromFileUrl(path, local))
            return new LocalFileInputSource(local.c_str());
        const std::size_t colon = path.find(u':');
        const bool hasScheme = colon != std::u16string::npos && path.find(u'/') > colon;
        if (!hasScheme && IsRelativePath(path) && !base.empty()) {
            std::u16string basePath = base, folder;
            qv::PathFromFileUrl(base, basePath);
            SplitPath(basePath, folder);
            if (!folder.empty() && !IsRelativePath(folder))
                return new LocalFileInputSource(
                    ResolveRelativePath(folder, qv::DecodePercentEscapes(path)).c_str());
        }
    }
    return nullptr;
}
