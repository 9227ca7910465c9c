#pragma once
// The AreaTree the delivery-address picker offers: provinces ("id", "provice", "parent_id",
// "cities"), their cities ("id", "city", "parent_id", "districts") and the cities' districts
// ("id", "district", "parent_id"). The whole country's tree comes from "PcdJson" and is kept as
// outtimed/areas; a product's tree is built from its flat list of deliverable regions
// (RegionRecords: "region_type" 1 province, 2 city, anything else district; "id",
// "region_name", "parent_id"), filling the gaps from the cached full tree.
//
// Pure functions: the application delegate runs categorify() on a background thread with a
// snapshot of `availableAreas` and publishes the result on the main loop.
#include "platform/foundation/Value.h"

#include <string>

namespace AreaTree {

// outtimed/areas, the cached full tree.
std::string cachedTreePath();

// The cached full tree, or null when the file is missing or holds no array.
Value readCachedTree(const std::string& path);

// The tree of the deliverable regions. A province without listed cities takes every city of
// the cached province with its id; a city without listed districts takes the cached city's
// districts. When no province is listed at all the result is the cached tree itself (an
// empty array when there is none). Identifiers are compared by their integer value, texts or numbers.
Value categorify(const Value& availableAreas, const Value& cachedTree);

}  // namespace AreaTree
