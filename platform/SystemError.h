// The system's own words for an error number, as the program's text.
#pragma once

#include <string>

namespace qv {

// strerror's text for error (at most 200 characters).
std::u16string SystemErrorText(int error);

} // namespace qv
