// Serializer output written to an open file. A failed write is kept (the first one) and ends
// further writing, so the caller can tell a complete file from a broken one.
#pragma once

#include <cstdio>
#include <string>

#include <xercesc/framework/XMLFormatter.hpp>

class LFileXMLFormatTarget : public XERCES_CPP_NAMESPACE::XMLFormatTarget {
public:
    // The file stays the caller's, who closes it (and checks that too).
    explicit LFileXMLFormatTarget(std::FILE* file = nullptr) : m_file(file) {}

    void SetFile(std::FILE* file) { m_file = file; }
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                    XERCES_CPP_NAMESPACE::XMLFormatter* const formatter) override;
    // Pushes buffered bytes to the system, so that their errors show up here.
    void flush() override;

    // Flushes, then tells whether everything reached the file.
    bool Finish();
    bool HasError() const { return !m_errorText.empty(); }
    const std::u16string& GetErrorText() const { return m_errorText; }

private:
    void SetError(int error);

    std::FILE* m_file;
    std::u16string m_errorText;
};
