// What in-place sub-schemas evaluated of an object or array (drafts 2019-09 on read it).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "json/schema/validator/SchemaValues.h"

namespace qv::jsonschema {

struct Annotations {
    std::vector<u16v> props;
    bool allProps = false;
    std::uint32_t itemsUpTo = 0;
    bool allItems = false;
    std::vector<std::uint32_t> itemIndices;

    void Merge(const Annotations& o) {
        props.insert(props.end(), o.props.begin(), o.props.end());
        allProps = allProps || o.allProps;
        itemsUpTo = std::max(itemsUpTo, o.itemsUpTo);
        allItems = allItems || o.allItems;
        itemIndices.insert(itemIndices.end(), o.itemIndices.begin(), o.itemIndices.end());
    }
};

} // namespace qv::jsonschema
