// The process locale. Both programs call UseUtf8Locale first thing in main, before the XML
// parser starts: Xerces converts file names with the locale's character set, so a non-ASCII
// path only opens under a UTF-8 one.
#pragma once

namespace qv {

// Takes the user's locale from the environment; when its character set is not UTF-8, the
// character classes switch to C.UTF-8 (messages, numbers and collation stay the user's).
// True when the character set in effect is UTF-8.
bool UseUtf8Locale();

// Whether the character set of the current locale is UTF-8.
bool IsUtf8Locale();

} // namespace qv
