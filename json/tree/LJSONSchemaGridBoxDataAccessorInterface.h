// The accessor of schema nodes: what the read-only schema grid talks to. It adds nothing to the
// grid's base accessor but a virtual destructor, so that a box can delete the node it owns.
#pragma once

#include "json/tree/LGridBoxDataAccessorInterface.h"

class LJSONSchemaGridBoxDataAccessorInterface : public LGridBoxDataAccessorInterface {
public:
    virtual ~LJSONSchemaGridBoxDataAccessorInterface() = default;
};
