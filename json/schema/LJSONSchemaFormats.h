// The "format" attributes that the validator checks, per draft.
#pragma once

#include <string>
#include <string_view>

class LJSONValue;

namespace LJSONSchemaFormats {

enum class Check { Unknown, NotApplicable, Valid, Invalid };

// Checks the value against the named format of the draft (3; 4 and later take draft 4's formats, and
// from draft 6 on date-time takes the leap second of RFC 3339). On Invalid, messageKey gets
// the message template with one "%s" for the value. A "regex" is read with ECMAScript's "u" flag
// when unicodeRegex is set.
Check CheckFormat(int draft, std::u16string_view format, const LJSONValue& value,
                  std::u16string& messageTemplate, bool unicodeRegex = false);

bool IsDateTime(std::u16string_view s);
bool IsDate(std::u16string_view s);
bool IsTime(std::u16string_view s);
bool IsEmail(std::u16string_view s);
bool IsHostname(std::u16string_view s);
bool IsIPv4(std::u16string_view s);
bool IsIPv6(std::u16string_view s);
bool IsAbsoluteUri(std::u16string_view s);
bool IsCssColor(std::u16string_view s);
bool IsPhone(std::u16string_view s);

} // namespace LJSONSchemaFormats
