// The event sink that a grid box hands to the accessor of the node it shows. Header-only and
// free of any window code, so that the JSON engine can implement the accessors.
#pragma once

class LGridBoxDataAccessorEvents {
public:
    virtual ~LGridBoxDataAccessorEvents() = default;
    // The accessor's value text changed (after SetValue).
    virtual void OnAccessorChanged() = 0;
};
