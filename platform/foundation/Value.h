#pragma once
// Records from the server stay dictionaries, as the portal sends them.
// ordered_json keeps insertion order, which is "the dictionary's own key order"
// the request body and the debug dump rely on.

#include <nlohmann/json.hpp>

using Value = nlohmann::ordered_json;
