#pragma once
// The JSON type name alone, for headers that only declare functions and members taking JSON:
// nlohmann's full header is some 25 000 lines, parsed again by every unit that includes it.
// Units that build, read or copy JSON values include JsonFacade.h.

#include "JsonNodePool.h"
#include "JsonOrderedMap.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <string>
#include <vector>

// nlohmann's ordered JSON with pairs that move (JsonOrderedMap.h says why) and its nodes kept in
// the JSON node pool (JsonNodePool.h says why).
using TJSON = nlohmann::basic_json<Json::TOrderedMap, std::vector, std::string, bool, std::int64_t,
                                   std::uint64_t, double, Json::TPoolAllocator>;
