#pragma once
// The picture addresses of an item or shop record: its "imageUrls" text split at ",", empty parts
// skipped. Both pages show the pictures in this order in their photo browsers.
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

std::vector<std::string> picturesOfRecord(const Value& record);
