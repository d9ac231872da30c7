#pragma once
// The JSON type name alone, for headers that only declare functions and members taking JSON:
// nlohmann's full header is some 25 000 lines, parsed again by every unit that includes it.
// Units that build, read or copy JSON values include JsonFacade.h.

#include "JsonOrderedMap.h"

#include <nlohmann/json_fwd.hpp>

// nlohmann's ordered JSON with pairs that move (JsonOrderedMap.h says why).
using TJSON = nlohmann::basic_json<Json::TOrderedMap>;
