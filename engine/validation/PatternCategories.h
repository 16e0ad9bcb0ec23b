// The library's tables of Unicode categories stop at U+FFFF: every character past it is
// unassigned there, so \p{Lu} never matched U+1D400, \d never U+1D7CE and \w every such
// character. CompleteCategories gives each category's table, and those of \d and \w, the
// characters past U+FFFF from ICU's Unicode database, once the library has built them; below
// U+10000 they stay the library's own. \i and \c keep XML 1.0's name characters, which stop at
// U+FFFF, and the blocks (\p{IsGothic}) are ranges the library knows already.
#pragma once

namespace xsdpattern {

// Before a pattern is parsed; cheap once done (again after the library is started anew).
void CompleteCategories();

} // namespace xsdpattern
