// The one place where the engine starts and stops the signature library (xml-security-c with
// its OpenSSL provider, over Xerces). Counted: signing and verifying enter a scope; a program
// that signs many files keeps one open around them so that the library starts once.
#pragma once

#include <string>

class LDSIGPlatform {
public:
    // The first call starts Xerces (counted too) and the signature library; false with the
    // library's message when either cannot start.
    static bool Initialize(std::u16string* errorText = nullptr);
    static void Terminate();
    static bool IsInitialized();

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
