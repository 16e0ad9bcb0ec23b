// Building DOM documents from the editor's text (with element positions) and from files.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>

#include <xercesc/dom/DOMDocument.hpp>

#include "engine/dom/LNodePosition.h"
#include "engine/validation/LXercesValidateResults.h"
#include "engine/xml/LExternalDTDResolver.h"

struct LDOMDocumentRelease {
    void operator()(xercesc::DOMDocument* document) const {
        if (document)
            document->release();
    }
};
using LDOMDocumentPtr = std::unique_ptr<xercesc::DOMDocument, LDOMDocumentRelease>;

// Parses text without validation, filling map (when given) with every element's positions.
// results gets a new results object holding the well-formedness errors; trust the document only
// when results->m_done and no record exists. An empty text gives null and no results. Empty the
// map before the document is released. expandEntityReferences: an entity's replacement takes the
// place of its reference (no entity-reference nodes), as an XPath data model sees the document.
// stop: when it turns true the parse ends unfinished (no document, a general message).
// entities: for a writer of the entities' replacement text, the external DTD is read through it
// and an undeclared reference is an error (LExternalDTDResolver.h).
LDOMDocumentPtr ParseTaggedDocument(std::u16string_view text,
                                    std::unique_ptr<LXercesValidateResults>& results, LNodePositionMap* map,
                                    bool doNamespaces, bool keepEntityReferences, bool exitOnFirstFatalError,
                                    bool expandEntityReferences = false,
                                    const std::atomic<bool>* stop = nullptr,
                                    LExternalDTDResolver* entities = nullptr);

class LTaggingDOMParser;
// The parse behind ParseTaggedDocument, through a parser of the caller's (a subclass may build
// something other than the DOM from the parser's events): the same settings, the text served
// in place, the outcome in results. true when results->m_done.
bool RunTaggedParse(LTaggingDOMParser& parser, std::u16string_view text, LXercesValidateResults& results,
                    bool doNamespaces, bool keepEntityReferences, bool exitOnFirstFatalError,
                    bool expandEntityReferences = false, LExternalDTDResolver* entities = nullptr);

// Reads a file into a DOM document without validation, its external DTD read for the
// entities' replacement text (LExternalDTDResolver.h); null with errorText on failure, an
// undeclared entity among them.
LDOMDocumentPtr LoadDOMDocument(std::u16string_view path, std::u16string& errorText);
