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
#include <cstdlib>

#include <xercesc/util/XMLFloat.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/datatype/AbstractStringValidator.hpp>
#include <xercesc/validators/datatype/HexBinaryDatatypeValidator.hpp>

#include "engine/validation/XSDPatternMatcher.h"
#include "engine/validation/XercesHooks.h"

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

using Normalize = void (*)(const void*, XMLCh*, MemoryManager*);

} // namespace

extern "C" {
// The shared library's calls (its tables of virtual functions name these too).
__attribute__((weak)) XMLSize_t QvHookStringLength(const void*, const XMLCh* content, MemoryManager*) {
    xerceshooks::Reached(XercesHook::StringLength);
    return CharacterCount(content);
}
__attribute__((weak)) void QvHookStringNormalize(const void* self, XMLCh* content, MemoryManager* manager) {
    static const auto real = xerceshooks::Library<Normalize>(XercesHook::StringNormalize);
    xerceshooks::Reached(XercesHook::StringNormalize);
    real(self, content, manager);
    NormalizeString(self, content);
}
__attribute__((weak)) void QvHookFloatConstruct(void* self, const XMLCh* text, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::FloatConstruct);
    QvCallFloatConstructBase(self, text, manager);
    RoundToFloat(self);
}

// The static library's calls, redirected by --wrap.
XMLSize_t QvWrapStringLength(const void*, const XMLCh* content, MemoryManager*) {
    xerceshooks::Reached(XercesHook::StringLength);
    return CharacterCount(content);
}
void QvWrapStringNormalize(const void* self, XMLCh* content, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::StringNormalize);
    QvRealStringNormalize(self, content, manager);
    NormalizeString(self, content);
}
void QvWrapFloatConstruct(void* self, const XMLCh* text, MemoryManager* manager) {
    xerceshooks::Reached(XercesHook::FloatConstruct);
    QvCallFloatConstructBase(self, text, manager);
    RoundToFloat(self);
}
}

// Referenced by the validator so that every program that validates links this file.
void LinkXercesValueHooks() {}
