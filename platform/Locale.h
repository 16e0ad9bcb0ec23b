// The process locale. Every program calls UseUtf8Locale first thing in main, before the XML
// parser starts: Xerces converts file names with the locale's character set, so a non-ASCII
// path only opens under a UTF-8 one.
#pragma once

namespace qv {

enum class LocaleUse {
    // The user's locale from the environment; when its character set is not UTF-8, the
    // character classes switch to C.UTF-8 (messages, numbers and collation stay the user's).
    User,
    // C.UTF-8 throughout, so that what a console program prints (the C library's messages
    // among it) does not depend on the user's locale; the user's own locale only where C.UTF-8
    // is missing and the user's is UTF-8.
    Plain,
};

// True when the character set in effect is UTF-8.
bool UseUtf8Locale(LocaleUse use = LocaleUse::User);

// Whether the character set of the current locale is UTF-8.
bool IsUtf8Locale();

} // namespace qv
