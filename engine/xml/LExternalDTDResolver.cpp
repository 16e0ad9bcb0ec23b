/*
 * Decides, for each external entity the parser asks for, whether to read it from a local file, to
 * put an empty text in its place, or to return null to the parser. The flag given to Attach splits
 * requests into the DTD side and the content side. Entities of the content may be refused under
 * RefuseContentEntities, and network or unreadable ones go back to the parser. A DTD on the
 * network or one that cannot be opened becomes empty, with the first reason kept in m_unreadDTD.
 * After the parse, AddReasons turns the kept reasons into error records.
 */
#include "engine/xml/LExternalDTDResolver.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/XMLErrorCodes.hpp>
#include <xercesc/framework/XMLValidityCodes.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLURL.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "engine/util/PathUtils.h"
#include "engine/validation/LXercesValidateResult.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xml/LStringInputSource.h"
#include "platform/FileUrl.h"
#include "platform/Utf.h"

using namespace xercesc;

namespace {

std::u16string Text(const XMLCh* s) {
    return s ? std::u16string(s) : std::u16string();
}

bool IsAbsoluteUrl(const std::u16string& location) {
    try {
        XMLURL url;
        return XMLURL::parse(location.c_str(), url) && !url.isRelative() && url.getProtocol() != XMLURL::File;
    } catch (...) {
        return false;
    }
}

// An empty entity under the system id asked for: what stands in for a text that is not read.
InputSource* EmptyEntity(const std::u16string& systemId) {
    auto* source = new LStringInputSource(u"");
    source->setSystemId(systemId.c_str());
    return source;
}

void AddError(LXercesValidateResults& results, const std::u16string& text) {
    auto record = std::make_unique<LXercesValidateResult>();
    record->m_type = kResultError;
    record->SetDescription(text);
    results.AddResult(std::move(record));
}

} // namespace

InputSource* LExternalDTDResolver::resolveEntity(XMLResourceIdentifier* resource) {
    if (!resource || resource->getResourceIdentifierType() != XMLResourceIdentifier::ExternalEntity)
        return nullptr;
    const std::u16string system = Text(resource->getSystemId());
    // With no flag attached, every request counts as one of the DTD's.
    const bool inContent = m_contentStarted && *m_contentStarted;
    if (inContent && m_refuseContent) {
        // Each refusal is a line ending in a newline; AddReasons splits them on it.
        m_refused += u"The external entity \"" + system + u"\" is not read into the output.\n";
        return EmptyEntity(system);
    }
    std::u16string base = Text(resource->getBaseURI());
    // Without a base from the parser, a relative location is taken from the document's own path;
    // both may be empty.
    if (base.empty())
        base = m_documentPath;
    std::u16string local;
    // A file: URL becomes a path. Anything else goes on below as written, with base also turned
    // into a path when it is a file URL.
    if (!qv::PathFromFileUrl(system, local)) {
        std::u16string baseLocal;
        if (qv::PathFromFileUrl(base, baseLocal))
            base = baseLocal;
        // A writer fetches nothing from the network for its output: the DTD counts as not
        // read. An entity of the content there is the parser's, as ever.
        if (IsAbsoluteUrl(system) || (IsRelativePath(system) && IsAbsoluteUrl(base))) {
            if (inContent)
                return nullptr;
            // Only the first reason is kept, whichever DTD or parameter entity it came from.
            if (m_unreadDTD.empty())
                m_unreadDTD = u"The DTD \"" + system + u"\" is not fetched from the network.";
            return EmptyEntity(system);
        }
        local = system;
    }
    std::u16string path;
    try {
        // A relative location is resolved against base; an absolute one, or one with no base,
        // stands alone. If the library throws, the unresolved location is used.
        const LocalFileInputSource source(base.empty() || !IsRelativePath(local) ? nullptr : base.c_str(),
                                          local.c_str());
        path = Text(source.getSystemId());
    } catch (...) {
        path = local;
    }
    // The open only tests that the file can be read; O_NONBLOCK keeps a FIFO from blocking it. The
    // descriptor is closed at once, and the library opens the path itself.
    const int fd = ::open(qv::Utf16ToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return new LocalFileInputSource(path.c_str());
    }
    // An entity of the content that cannot be read is the parse's fatal error, as ever.
    if (inContent)
        return nullptr;
    if (m_unreadDTD.empty())
        m_unreadDTD =
            u"The DTD \"" + path + u"\" could not be read: " + qv::Utf8ToUtf16(std::strerror(errno)) + u".";
    // The empty text keeps the resolved path as its system id.
    return EmptyEntity(path);
}

void LExternalDTDResolver::AddReasons(LXercesValidateResults& results) const {
    // The DTD's reason is added only beside errors: a document whose references are all declared
    // elsewhere needs no mention of it.
    if (!m_unreadDTD.empty() && results.GetErrorCount() > 0)
        AddError(results, m_unreadDTD);
    std::size_t start = 0;
    // Every entry ends in a newline, so find always finds one. For example, "A\nB\n" gives records
    // "A" and "B", then start reaches the size and the loop ends.
    while (start < m_refused.size()) {
        const std::size_t end = m_refused.find(u'\n', start);
        AddError(results, m_refused.substr(start, end - start));
        start = end + 1;
    }
}

bool IsUndeclaredEntityMessage(unsigned int code, const XMLCh* domain) {
    // A message with no domain matches neither test.
    if (!domain)
        return false;
    // The same condition is reported as a validity error when validating and as a well-formedness
    // error otherwise; both count.
    return (XMLString::equals(domain, XMLUni::fgValidityDomain) && code == XMLValid::VC_EntityNotFound) ||
           (XMLString::equals(domain, XMLUni::fgXMLErrDomain) && code == XMLErrs::EntityNotFound);
}

bool IsOtherValidityMessage(unsigned int code, const XMLCh* domain) {
    return domain && XMLString::equals(domain, XMLUni::fgValidityDomain) &&
           code != XMLValid::VC_EntityNotFound;
}
