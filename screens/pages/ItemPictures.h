#pragma once
// The picture addresses of an item or shop record: its "imageUrls" text split at ",", parts that
// are empty or white space only skipped, the others kept unchanged. Both pages show the pictures
// in this order in their photo browsers.
#include "platform/foundation/Value.h"

#include <string>
#include <vector>

std::vector<std::string> picturesOfRecord(const Value& record);
