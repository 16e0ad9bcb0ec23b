// Reading a document's entities for a writer that writes their replacement text (signing, the
// JSON conversion): the external DTD is read, so the entities it declares are expanded, and a
// reference to an entity no read declaration names is an error instead of vanishing.
//
// The parser is set up with its ReadEntitiesOfExternalDTD (LGuardedDOMParser, LSAXParser): it
// validates only to hear of undeclared entities and drops every other validity message. A DTD
// that cannot be read, or that is on the network (never fetched for a writer), counts as empty: a document
// whose references are all declared elsewhere (or that has none) is written as before, and an undeclared
// reference is refused with the DTD's reason beside it (AddUnreadDTDReason).
#pragma once

#include <string>

#include <xercesc/util/XMLEntityResolver.hpp>

class LXercesValidateResults;

class LExternalDTDResolver : public XERCES_CPP_NAMESPACE::XMLEntityResolver {
public:
    // documentPath: the base of a relative DTD location when the parsed source names none (an
    // editor's text); may be empty.
    explicit LExternalDTDResolver(std::u16string documentPath) : m_documentPath(std::move(documentPath)) {}

    XERCES_CPP_NAMESPACE::InputSource*
    resolveEntity(XERCES_CPP_NAMESPACE::XMLResourceIdentifier* resource) override;

    // The parser's flag that turns true at the root's start tag: a request before it reads the
    // DTD or one of its parameter entities, one after it an entity of the content.
    void Attach(const bool* contentStarted) { m_contentStarted = contentStarted; }
    // External entities of the content are refused (not read, and an error); the DTD and its
    // parameter entities are still read.
    void RefuseContentEntities() { m_refuseContent = true; }

    // Why the external DTD (or a parameter entity) could not be read; empty when it was, or the
    // document names none.
    const std::u16string& UnreadDTDReason() const { return m_unreadDTD; }

    // After the parse: when results hold errors and the DTD was not read, an error record saying
    // why; an error record for each refused external entity.
    void AddReasons(LXercesValidateResults& results) const;

private:
    std::u16string m_documentPath;
    std::u16string m_unreadDTD;
    std::u16string m_refused;
    const bool* m_contentStarted = nullptr;
    bool m_refuseContent = false;
};

// True for the parser's message that a referenced entity is not declared (validity or
// well-formedness).
bool IsUndeclaredEntityMessage(unsigned int code, const XMLCh* domain);
// True for a validity message other than that one: dropped by a parser that validates only to
// hear of undeclared entities.
bool IsOtherValidityMessage(unsigned int code, const XMLCh* domain);
