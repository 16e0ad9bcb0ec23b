// The one place where the engine starts and stops Xerces-C and sets up parsers for outside
// input: every parser of outside input gets the process-wide SecurityManager, whose entity
// expansion limit turns a "billion laughs" document into a fatal error with its position.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class SAX2XMLReader;
class AbstractDOMParser;
class DOMLSParser;
class SecurityManager;
class XMLNetAccessor;
XERCES_CPP_NAMESPACE_END

class LXercesPlatform {
public:
    // Entity expansions allowed in one document (the library's own default; Xerces slows down
    // more than linearly with the count, so a billion-laughs document ends well within a second).
    static constexpr std::size_t kEntityExpansionLimit = 50000;
    // How the library words a document past that limit (its message catalog, with the limit).
    static constexpr const char16_t* kEntityExpansionMessage =
        u"parser has encountered more than '50000' entity expansions in the document; this is the limit "
        u"imposed by the application";

    // Counted: the first call initializes Xerces, the matching last Terminate ends it. False,
    // with the library's message, when the library cannot start.
    static bool Initialize(std::u16string* errorText = nullptr);
    static void Terminate();
    static bool IsInitialized();

    // The one manager of every parser of outside input (valid for the whole process).
    static XERCES_CPP_NAMESPACE::SecurityManager* GetSecurityManager();

    static void ConfigureForOutsideInput(XERCES_CPP_NAMESPACE::SAX2XMLReader& reader);
    static void ConfigureForOutsideInput(XERCES_CPP_NAMESPACE::AbstractDOMParser& parser);
    static void ConfigureForOutsideInput(XERCES_CPP_NAMESPACE::DOMLSParser& parser);

    // Replaces the library's net accessor by the given one, or by the engine's own (http and
    // https over libcurl with certificate checks and time-outs) when none is given. The library
    // deletes it at its termination.
    static void InstallNetAccessor(std::unique_ptr<XERCES_CPP_NAMESPACE::XMLNetAccessor> accessor = nullptr);

    // Keeps Xerces initialized for its lifetime.
    class Scope {
    public:
        Scope() : m_ok(Initialize(&m_error)) {}
        ~Scope() {
            if (m_ok)
                Terminate();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        bool ok() const { return m_ok; }
        const std::u16string& error() const { return m_error; }

    private:
        std::u16string m_error;
        bool m_ok;
    };
};
