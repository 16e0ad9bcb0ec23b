// Serializer output collected in memory. A piece that cannot be stored is kept as the first
// error, so a caller never takes a truncated document for a whole one.
#pragma once

#include <string>

#include <xercesc/framework/XMLFormatter.hpp>

#include "engine/util/LMemChunkBuffer.h"

class LStringXMLFormatTarget : public XERCES_CPP_NAMESPACE::XMLFormatTarget {
public:
    void writeChars(const XMLByte* const toWrite, const XMLSize_t count,
                    XERCES_CPP_NAMESPACE::XMLFormatter* const formatter) override;
    void flush() override {}

    LMemChunkBuffer& GetBuffer() { return m_buffer; }
    bool HasError() const { return !m_errorText.empty(); }
    const std::u16string& GetErrorText() const { return m_errorText; }

private:
    LMemChunkBuffer m_buffer;
    std::u16string m_errorText;
};
