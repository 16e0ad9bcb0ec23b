// Values as XML Schema compares them, where the library compares something else:
// - the length facets of strings count characters; the library counts UTF-16 units (U+1F600 had
//   length 2);
// - a hexBinary value is its octets: "0a" and "0A" are one value (the enumeration compared their
//   spelling), and so are base64Binary values that differ in their blanks;
// - a float is a 32-bit number: "0.10000000149011612" and "0.1" are the same float (the library
//   held them as doubles).
// The library's functions pass here first, redirected as XercesPatternHooks.cpp redirects the
// pattern functions; a constructor's complete-object symbol is taken and the base-object one,
// the same code, called by name.
#include <dlfcn.h>

#include <cstdlib>

#include <xercesc/util/XMLFloat.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/datatype/AbstractStringValidator.hpp>
#include <xercesc/validators/datatype/HexBinaryDatatypeValidator.hpp>

#include "engine/validation/XSDPatternMatcher.h"

using namespace xercesc;

namespace {

XMLSize_t CharacterCount(const XMLCh* content) {
    XMLSize_t count = 0;
    for (const XMLCh* at = content; at && *at; ++at)
        if (*at < 0xDC00 || *at > 0xDFFF || at == content || at[-1] < 0xD800 || at[-1] > 0xDBFF)
            ++count;
    return count;
}

void UpperHexDigits(XMLCh* content) {
    for (XMLCh* at = content; at && *at; ++at)
        if (*at >= u'a' && *at <= u'f')
            *at = static_cast<XMLCh>(*at - u'a' + u'A');
}

void NormalizeString(const void* self, XMLCh* content) {
    if (dynamic_cast<const HexBinaryDatatypeValidator*>(static_cast<const AbstractStringValidator*>(self)))
        UpperHexDigits(content);
}

struct FloatAccess : XMLFloat {
    static double& Value(XMLFloat& number) { return number.*(&FloatAccess::fValue); }
};

// A float's value is the 32-bit number nearest the literal (what is out of range the library
// has already made an infinity or zero).
void RoundToFloat(void* self) {
    auto& number = *static_cast<XMLFloat*>(self);
    if (number.getType() == XMLAbstractDoubleFloat::Normal)
        FloatAccess::Value(number) = static_cast<double>(static_cast<float>(FloatAccess::Value(number)));
}

template <typename Function> Function Next(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (!symbol)
        std::abort(); // the library's own definition must follow ours
    return reinterpret_cast<Function>(symbol);
}

using GetLength = XMLSize_t (*)(const void*, const XMLCh*, MemoryManager*);
using Normalize = void (*)(const void*, XMLCh*, MemoryManager*);

} // namespace

#define QV_GET_LENGTH "_ZNK11xercesc_3_223AbstractStringValidator9getLengthEPKDsPNS_13MemoryManagerE"
#define QV_NORMALIZE "_ZNK11xercesc_3_223AbstractStringValidator16normalizeContentEPDsPNS_13MemoryManagerE"
#define QV_FLOAT "_ZN11xercesc_3_28XMLFloatC1EPKDsPNS_13MemoryManagerE"
#define QV_FLOAT_BASE "_ZN11xercesc_3_28XMLFloatC2EPKDsPNS_13MemoryManagerE"

extern "C" {
// The shared library's calls (its tables of virtual functions name these too).
XMLSize_t QvGetLength(const void*, const XMLCh*, MemoryManager*) __asm__(QV_GET_LENGTH);
void QvNormalize(const void*, XMLCh*, MemoryManager*) __asm__(QV_NORMALIZE);
void QvFloat(void*, const XMLCh*, MemoryManager*) __asm__(QV_FLOAT);
void QvFloatBase(void*, const XMLCh*, MemoryManager*) __asm__(QV_FLOAT_BASE);

__attribute__((weak)) XMLSize_t QvGetLength(const void*, const XMLCh* content, MemoryManager*) {
    return CharacterCount(content);
}
__attribute__((weak)) void QvNormalize(const void* self, XMLCh* content, MemoryManager* manager) {
    static const Normalize real = Next<Normalize>(QV_NORMALIZE);
    real(self, content, manager);
    NormalizeString(self, content);
}
__attribute__((weak)) void QvFloat(void* self, const XMLCh* text, MemoryManager* manager) {
    QvFloatBase(self, text, manager);
    RoundToFloat(self);
}

// The static library's calls, redirected by --wrap.
void __real__ZNK11xercesc_3_223AbstractStringValidator16normalizeContentEPDsPNS_13MemoryManagerE(
    const void*, XMLCh*, MemoryManager*) __attribute__((weak));
XMLSize_t __wrap__ZNK11xercesc_3_223AbstractStringValidator9getLengthEPKDsPNS_13MemoryManagerE(
    const void*, const XMLCh* content, MemoryManager*) {
    return CharacterCount(content);
}
void __wrap__ZNK11xercesc_3_223AbstractStringValidator16normalizeContentEPDsPNS_13MemoryManagerE(
    const void* self, XMLCh* content, MemoryManager* manager) {
    __real__ZNK11xercesc_3_223AbstractStringValidator16normalizeContentEPDsPNS_13MemoryManagerE(self, content,
                                                                                                manager);
    NormalizeString(self, content);
}
void __wrap__ZN11xercesc_3_28XMLFloatC1EPKDsPNS_13MemoryManagerE(void* self, const XMLCh* text,
                                                                 MemoryManager* manager) {
    QvFloatBase(self, text, manager);
    RoundToFloat(self);
}
}

// Referenced by the validator so that every program that validates links this file.
void LinkXercesValueHooks() {}
