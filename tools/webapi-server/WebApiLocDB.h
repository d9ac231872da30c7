#pragma once
// "loc_DB.php": the catalogue of the local tables a workstation keeps (loc_tables.json) and the
// records of the replicated ones (ref_<table>.json), served page by page.

#include "WebApiData.h"

#include <span>
#include <string>
#include <string_view>

namespace webapi {

// The nineteen replicated tables, in lower case, as the client knows them.
std::span<const std::string_view> ReplicatedTables();
bool IsReplicatedTable(std::string_view table);
// The keys of one server record of the table, in the order the records carry them; empty for a
// name that is not a replicated table.
std::span<const char *const> RecordKeys(std::string_view table);

// Checks the catalogue and the records of the data folder: each catalogue entry's pairs and
// lists, and each record of a replicated table an object of text values with exactly its
// table's keys. False with the first problem found.
bool CheckLocData(TServerData &data, std::string &error);

// Replaces the records of the table with count synthetic records, every one valid for the
// client's converters; the same count gives the same records. False for an unknown table.
bool GenerateRecords(TServerData &data, const std::string &table, long long count,
                     std::string &error);

} // namespace webapi
