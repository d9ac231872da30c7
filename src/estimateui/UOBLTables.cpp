/*
 * Sets the column layout of two in-memory tables and keeps the single object copy that is shared
 * across the process. Both Define functions only list columns and leave the work to one helper.
 * The copy lives in a function-local static, created at the first Instance() call.
 */
#include "UOBLTables.h"

#include "UPSmeta.h"

namespace OBLTables {

namespace {
struct TColumn {
  const char *Name;
  TFieldType Type;
};

// Old fields are cleared before the new ones are added, so a second call rebuilds the layout
// instead of doubling the columns.
void define(TMemTable &Table, std::initializer_list<TColumn> Columns) {
  Table.Close();
  Table.ClearFields();
  for (const TColumn &c : Columns)
    Table.AddField(QString::fromLatin1(c.Name), c.Type);
  Table.Open();
}

constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType M = TFieldType::Memo;
} // namespace

void DefineM_OBJ(TMemTable &Table) {
  define(Table, {{"ID", I},       {"PARENT_ID", I},  {"TYPE", I},       {"SB", I},
                 {"CHAPT", I},    {"PART", I},       {"TAB", I},        {"OBJECT", I},
                 {"MAX_K", F},    {"NAME", S},       {"S_NAME", S},     {"S_NAME_OLD", S},
                 {"NAT_INDIC_ID", I}, {"MEASURE_ID", I}, {"INF", M},    {"DOC_ID", S},
                 {"REC_VER", I},  {"STATE", I},      {"SRT", I}});
}

void DefineMSDI(TMemTable &Table) {
  define(Table, {{"ID", I},
                 {"ID_DI", I},
                 {"LIST", M},
                 {"TYPE", S},
                 {"NAME", S},
                 {"DETAIL", S},
                 {"SRT", I},
                 {"PARENT", S},
                 {"REC_VER", S},
                 {"DIFFIC_INDEX", S}});
}

} // namespace OBLTables

TObjectCopy &TObjectCopy::Instance() {
  static TObjectCopy copy;
  return copy;
}

// The object belongs to the estimate, so its pointer is dropped first and Present() cannot report
// an object whose estimate is gone.
void TObjectCopy::Clear() {
  TEMP_OBJECT = nullptr;
  TEMP_SMETA.reset();
}
