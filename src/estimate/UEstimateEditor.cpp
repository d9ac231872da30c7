/*
 * Sets up the columns of the in-memory tables that an estimate and its editor share. Each public
 * function hands a list of names and types to define, which rebuilds the table and leaves it open
 * for use. TOwnTables runs four of them for an estimate that has no editor. Changing a name or
 * type here affects the code that fills or reads that column.
 */
#include "UEstimateEditor.h"

namespace EstimateTables {

namespace {
// Name points to a string literal and is not owned; it is converted as Latin-1, so column names
// must stay within that set.
struct TColumn {
  const char *Name;
  TFieldType Type;
};

// Closes the table before touching its fields and clears the old ones first, so a second call
// replaces the columns instead of adding them twice. Columns are added in the order of the list.
void define(TMemTable &Table, std::initializer_list<TColumn> Columns) {
  Table.Close();
  Table.ClearFields();
  for (const TColumn &c : Columns)
    Table.AddField(QString::fromLatin1(c.Name), c.Type);
  Table.Open();
}

// Short names for the field types keep the column lists below readable; the unnamed namespace
// confines them to this file.
constexpr TFieldType I = TFieldType::Integer;
constexpr TFieldType L = TFieldType::LargeInt;
constexpr TFieldType F = TFieldType::Float;
constexpr TFieldType S = TFieldType::String;
constexpr TFieldType M = TFieldType::Memo;
constexpr TFieldType D = TFieldType::Date;
constexpr TFieldType DT = TFieldType::DateTime;
constexpr TFieldType B = TFieldType::Boolean;
} // namespace

// Decimal columns are Float: the engine computes in binary64 and rounds by text itself.
void DefineNORMS(TMemTable &Table) {
  define(Table, {{"ID", I},
                 {"IDNT", S},
                 {"C_VAL", F},
                 {"C_DIFFIC", F},
                 {"C_NZT", F},
                 {"PARAM", S},
                 {"SRT", I}});
}

void DefineMSMR(TMemTable &Table) {
  // The DATE_ columns hold a date alone, while UPD_DATE also keeps the time of day.
  define(Table, {{"ID", I},
                 {"SRT", I},
                 {"DATE_SMR", D},
                 {"COST_SMR", F},
                 {"MEASURE_ID", I},
                 {"NZT", F},
                 {"DATE_B", D},
                 {"DATE_E", D},
                 {"DOC_ID", I},
                 {"REC_VER", I},
                 {"STATE", I},
                 {"UPD_USER", I},
                 {"UPD_DATE", DT},
                 {"RCOST", F},
                 {"RNZT", F}});
}

void DefineMIND(TMemTable &Table) {
  define(Table, {{"TYPE", I}, {"VALUE", F}, {"MONTH", I}, {"YEAR", I}, {"MY", D}, {"TEXTDATE", S}});
}

// UID is LargeInt: the design object's UID is an unsigned 32-bit value.
void DefineOL(TMemTable &Table) {
  define(Table, {{"ID", I},
                 {"NUM", I},
                 {"PARENT_ID", I},
                 {"STATUS", I},
                 {"DATA", S},
                 {"DESC", M},
                 {"NZT", F},
                 {"RAZ", F},
                 {"TYPE", I},
                 {"VALUE", S},
                 {"USE", B},
                 {"CLASS", S},
                 {"OBJ_ID", I},
                 {"NAME", S},
                 {"DATEB", D},
                 {"DATEE", D},
                 {"KRAZ", F},
                 {"KIND", F},
                 {"BASECOST", F},
                 {"COSTINDEX", F},
                 {"NORMPRICE", F},
                 {"NORMPRICESSR", F},
                 {"NORMPRICESSRIND", F},
                 {"PRICESSRUSED", F},
                 {"DOGNZT", F},
                 {"NZTTOTAL", F},
                 {"COSTTOTAL", F},
                 {"DOGINDEX", F},
                 {"TOTALPRICE", F},
                 {"TOTAX", F},
                 {"TAXFREE", F},
                 {"VISIBLE", B},
                 {"SORT", I},
                 {"NETWORK", S},
                 {"TAX", F},
                 {"TAXSUM", F},
                 {"TAXPRICE", F},
                 {"PHASE", I},
                 {"PHASETXT", M},
                 {"ITEM", I},
                 {"NET_ID", I},
                 {"NET_SECTION_ID", I},
                 {"PERIOD", S},
                 {"UID", L},
                 {"SSRTEXT", S}});
}

// The four tables are constructed before this body runs, so it only has to give them columns.
// M_OBJ and MSDI are not part of the set and are defined separately by whoever needs them.
TOwnTables::TOwnTables() {
  DefineNORMS(NORMS);
  DefineMSMR(MSMR);
  DefineMIND(MIND);
  DefineOL(OL);
}

// DOC_ID is text here but an integer in MSMR, so a value carried between the two tables needs
// converting.
void DefineM_OBJ(TMemTable &Table) {
  define(Table, {{"ID", I},       {"PARENT_ID", I},  {"TYPE", I},       {"SB", I},
                 {"CHAPT", I},    {"PART", I},       {"TAB", I},        {"OBJECT", I},
                 {"MAX_K", F},    {"NAME", S},       {"S_NAME", S},     {"S_NAME_OLD", S},
                 {"NAT_INDIC_ID", I}, {"MEASURE_ID", I}, {"INF", M},    {"DOC_ID", S},
                 {"REC_VER", I},  {"STATE", I},      {"SRT", I}});
}

// REC_VER and DIFFIC_INDEX are text in this table; REC_VER is an integer in MSMR and M_OBJ, and
// arithmetic on DIFFIC_INDEX needs a conversion first.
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

} // namespace EstimateTables
