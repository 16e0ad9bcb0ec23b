// The base of every data accessor of the grid: the grid never reads a document directly, it
// talks to each node through an accessor.
#pragma once

class LGridBoxDataAccessorEvents;

class LGridBoxDataAccessorInterface {
public:
    // 0 for a data accessor (JSON node, XML accessor), 1 for a schema accessor.
    virtual int GetAccessorKind() const = 0;
    // Deletes the accessor through its own destructor.
    virtual void Release() = 0;
    // Remembers the one box to notify; a later call replaces it. The accessor does not own it.
    virtual void AttachEvents(LGridBoxDataAccessorEvents* sink) = 0;
    // Forgets the sink, whatever the argument.
    virtual void DetachEvents(LGridBoxDataAccessorEvents* sink) = 0;

protected:
    // Accessors are deleted through Release (or their own class), never through this base.
    ~LGridBoxDataAccessorInterface() = default;
};

// Release that ignores a null accessor.
inline void ReleaseAccessor(LGridBoxDataAccessorInterface* accessor) {
    if (accessor != nullptr) {
        accessor->Release();
    }
}
