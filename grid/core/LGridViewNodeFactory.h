// Creates the data accessor of a box that the grid makes (a new member, item or value).
#pragma once

#include <memory>

#include "json/tree/LGridBoxDataAccessorInterface.h"

// Frees an accessor through its own Release.
struct LAccessorRelease {
    void operator()(LGridBoxDataAccessorInterface* accessor) const { ReleaseAccessor(accessor); }
};
using LOwnedAccessor = std::unique_ptr<LGridBoxDataAccessorInterface, LAccessorRelease>;

class LGridViewNodeFactory {
public:
    virtual ~LGridViewNodeFactory() = default;
    // A new, unattached accessor for a box of the kind (0 object, 1 array, 2 value); null when
    // the kind has none. The box that receives it owns it.
    virtual LOwnedAccessor CreateAccessor(int boxKind) = 0;
};
