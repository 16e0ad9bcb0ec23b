// The non-validating scan that fills an LXMLInfo from a file or an in-memory text, in full or
// stopping right after the root element's start tag.
#pragma once

#include <string>

#include <xercesc/util/XercesDefs.hpp>

XERCES_CPP_NAMESPACE_BEGIN
class InputSource;
XERCES_CPP_NAMESPACE_END

class LXMLInfo;
class LStringInputSource;

// textSource (may be null: the file at path is read) is scanned under path as system
// identifier and can be parsed again afterwards. False when the document could not be scanned
// as far as asked; what was found up to the failure stays in info.
bool ScanXMLInfo(const LStringInputSource* textSource, std::u16string_view path, LXMLInfo& info,
                 const char16_t* schematronPITarget, bool rootOnly);
bool ScanXMLInfoFromSource(std::u16string_view path, const XERCES_CPP_NAMESPACE::InputSource* source,
                           LXMLInfo& info, const char16_t* schematronPITarget, bool rootOnly);
