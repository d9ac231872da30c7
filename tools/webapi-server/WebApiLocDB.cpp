/*
 * Serves a set of reference tables to a client that copies them page by page, and makes or checks
 * the records behind those answers. A constant table of tables, each an ordered list of keys with
 * a generator for each key, drives record generation, record checking and the published lists of
 * names and keys. The view actions read entries of the loc_tables catalogue, while the page action
 * takes records from the collection named ref_ plus the table name and lets the catalogue entry
 * say which keys to encode. CheckLocData holds both kinds of collection to the form the actions
 * rely on; GenerateRecords replaces one table's records as a whole.
 */
#include "WebApiLocDB.h"

#include "WebApiActions.h"
#include "WebApiProtocol.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <regex>
#include <set>
#include <vector>

namespace webapi {

namespace {

// ---- the records of each table ----------------------------------------------------------
// Each key with the way the generator fills it for record i (zero-based): the same table says
// what a record holds and how a synthetic one is made, so the two cannot drift apart.

enum class TGen {
  Const,  // the text given
  Seq,    // i + 1
  // With n = 10, record 9 gives 10 and record 10 starts again at 1. Paired with Group of the same
  // n, it numbers the members inside each group.
  Cycle,  // (i mod n) + 1, n given as the text
  // With n = 10, records 0 to 9 give 1 and record 10 gives 2, so the value grows by one after
  // every n records.
  Group,  // (i div n) + 1, n given as the text
  DateB,  // the first day of the record's year, 2020 to 2024
  DateE,  // "2099-12-31"
  Month,  // the month of a monthly series, 1 to 12
  Year,   // its year, 2020 onwards
  MY,     // its first day
  Ratio,  // a factor between 1.00 and 2.95 in steps of 0.05
  Amount, // a positive value with three decimals
  Name,   // a name with the record's number
  SName,  // a short name with the record's number
  Note,   // a longer text
};

// One key of a record. What arg means depends on gen: Const sends it as it is, Cycle and Group
// read it as their n, and the other generators ignore it.
struct TFieldDef {
  const char *key;
  TGen gen;
  const char *arg = "";
};

// One table. The span refers to one of the constant arrays below, which live for the whole run, so
// a definition can be copied or pointed to freely. The name is also the middle part of the table's
// action name and the tail of its collection name.
struct TTableDef {
  std::string_view name;
  std::span<const TFieldDef> fields;
};

using G = TGen;

// The order of the rows is the order RecordKeys reports. Adding or removing a row also changes
// what CheckRecords demands: stored records must then have exactly the new set of keys.
constexpr TFieldDef kMeasure[] = {{"ID", G::Seq},
                                  {"PL", G::Seq},
                                  {"NAME", G::Name},
                                  {"S_NAME", G::SName},
                                  {"REC_VER", G::Const, "1"}};
constexpr TFieldDef kNi[] = {{"ID", G::Seq},
                             {"PL", G::Seq},
                             {"NAME", G::Name},
                             {"S_NAME", G::SName},
                             {"REC_VER", G::Const, "1"}};
// Record 25 gets CHAPT 6, TAB 3 and OBJECT 6 (25 mod 10, 25 div 10 and 25 mod 20, each plus 1).
// MEASURE_ID stays within 1 to 5, which are IDs of a generated measure table of at least five
// records.
constexpr TFieldDef kZarnObj[] = {{"ID", G::Seq},
                                  {"OBJ_ID", G::Seq},
                                  {"PARENT_ID", G::Const, "0"},
                                  {"TYPE", G::Const, "20001"},
                                  {"SB", G::Const, "1"},
                                  {"CHAPT", G::Cycle, "10"},
                                  {"PART", G::Const, "1"},
                                  {"TAB", G::Group, "10"},
                                  {"OBJECT", G::Cycle, "20"},
                                  {"Max_K", G::Ratio},
                                  {"NAME", G::Name},
                                  {"S_NAME", G::SName},
                                  {"INF", G::Note},
                                  {"NAT_INDIC_ID", G::Cycle, "5"},
                                  {"MEASURE_ID", G::Cycle, "5"},
                                  {"DOC_ID", G::Const, "1"},
                                  {"REC_VER", G::Const, "1"},
                                  {"STATE", G::Const, "0"},
                                  {"PL", G::Seq},
                                  {"DATE_B", G::Const, "2020-01-01"},
                                  {"DATE_E", G::DateE}};
// OBJECT_ID and SRT use the same n, so four records in a row share one OBJECT_ID with SRT 1 to 4,
// and record 4 starts OBJECT_ID 2 at SRT 1. Thus 400 generated records refer to OBJECT_ID 1 to
// 100, which 100 generated zarn_obj records cover; the two counts should be chosen together.
constexpr TFieldDef kZarnNorms[] = {{"ID", G::Seq},
                                    {"ID_NORM", G::Seq},
                                    {"OBJECT_ID", G::Group, "4"},
                                    {"NORM_IDNT", G::Const, "Н"},
                                    {"NORM_IND", G::Seq},
                                    {"NAT_IND_VAL", G::Amount},
                                    {"IND_DIF", G::Const, "1"},
                                    {"NZT", G::Amount},
                                    {"PARAM", G::Const, ""},
                                    {"INFO", G::Note},
                                    {"STATE", G::Const, "0"},
                                    {"SRT", G::Cycle, "4"},
                                    {"DOC_ID", G::Const, "1"},
                                    {"REC_VER", G::Const, "1"},
                                    {"DATE_B", G::Const, "2020-01-01"},
                                    {"DATE_E", G::DateE}};
// VAL_MIN is fixed at the lowest value Ratio can give, so VAL_MAX, from 1.00 to 2.95, is never
// below it.
constexpr TFieldDef kCorrectionFactors[] = {{"ID", G::Seq},
                                            {"KOEFF_ID", G::Seq},
                                            {"PL", G::Seq},
                                            {"SB", G::Const, "1"},
                                            {"PART", G::Const, "1"},
                                            {"CHAPT", G::Cycle, "10"},
                                            {"TAB", G::Group, "10"},
                                            {"OBJECT", G::Const, "0"},
                                            {"DATE_B", G::DateB},
                                            {"DATE_E", G::DateE},
                                            {"PARENT", G::Const, "0"},
                                            {"DOC_ID", G::Const, "1"},
                                            {"DOC_P", G::Const, "1"},
                                            {"NK", G::Cycle, "9"},
                                            {"DOC_NAME", G::Name},
                                            {"NAME_FACTOR", G::Name},
                                            {"NAME_KOEFF", G::Note},
                                            {"S_NAME", G::SName},
                                            {"COMMENT", G::Note},
                                            {"TYPE", G::Const, "1"},
                                            {"KODUSL", G::Cycle, "3"},
                                            {"VAL_MIN", G::Const, "1"},
                                            {"VAL_MAX", G::Ratio},
                                            {"REC_VER", G::Const, "1"}};
constexpr TFieldDef kWorkAdditional[] = {{"ID", G::Seq},
                                         {"WA_ID", G::Seq},
                                         {"SRT", G::Seq},
                                         {"SB", G::Const, "1"},
                                         {"PART", G::Const, "1"},
                                         {"CHAPT", G::Cycle, "10"},
                                         {"TAB", G::Group, "10"},
                                         {"OBJECT", G::Const, "0"},
                                         {"DATE_B", G::DateB},
                                         {"DATE_E", G::DateE},
                                         {"PARENT", G::Const, "0"},
                                         {"DOC_ID", G::Const, "1"},
                                         {"DOC_P", G::Const, "1"},
                                         {"VALUE", G::Cycle, "30"},
                                         {"DOC_NAME", G::Name},
                                         {"NAME", G::Name},
                                         {"S_NAME", G::SName},
                                         {"COMMENT", G::Note},
                                         {"MET_INF", G::Note},
                                         {"CALC_METHOD", G::Const, "1"},
                                         {"REC_VER", G::Const, "1"}};
constexpr TFieldDef kWorkRelated[] = {
    {"ID", G::Seq},           {"WR_ID", G::Seq},          {"STATE", G::Seq},
    {"SB", G::Const, "1"},    {"PART", G::Const, "1"},    {"CHAPT", G::Cycle, "10"},
    {"TAB", G::Group, "10"},  {"OBJECT", G::Const, "0"},  {"DATE_B", G::DateB},
    {"DATE_E", G::DateE},     {"PARENT", G::Const, "0"},  {"DOC_ID", G::Const, "1"},
    {"DOC_P", G::Const, "1"}, {"DOC_NAME", G::Name},      {"NAME", G::Name},
    {"S_NAME", G::SName},     {"COMMENT", G::Note},       {"MET_INF", G::Note},
    {"CM", G::Const, "1"},    {"REC_VER", G::Const, "1"}, {"VALUE", G::Ratio}};
constexpr TFieldDef kSectionsProject[] = {{"ID", G::Seq},
                                          {"PL", G::Seq},
                                          {"DOC_ID", G::Const, "1"},
                                          {"DOC_P", G::Const, "1"},
                                          {"NAME", G::Name},
                                          {"S_NAME", G::SName},
                                          {"COMMENT", G::Note},
                                          {"DATE_B", G::DateB},
                                          {"DATE_E", G::DateE},
                                          {"REC_VER", G::Const, "1"}};
// ST1, ST2 and ST3 use the same generator on the same record number, so they are equal within a
// record: record 3 has 1.15 in all three.
constexpr TFieldDef kSecSep[] = {
    {"ID", G::Seq},           {"SS_ID", G::Seq},     {"OBJ_ID", G::Cycle, "50"},
    {"DATE_B", G::DateB},     {"DATE_E", G::DateE},  {"DOC_ID", G::Const, "1"},
    {"DOC_P", G::Const, "1"}, {"ST1", G::Ratio},     {"ST2", G::Ratio},
    {"ST3", G::Ratio},        {"DOC_NAME", G::Name}, {"REC_VER", G::Const, "1"}};
// Keys are compared exactly, letter case included: this table has Rec_Ver and Doc_ID where others
// have REC_VER and DOC_ID, and CheckRecords takes only the spelling given here.
constexpr TFieldDef kSmrDifficIndex[] = {{"ID", G::Seq},
                                         {"ID_DI", G::Seq},
                                         {"SRT", G::Seq},
                                         {"DATE_B", G::DateB},
                                         {"DATE_E", G::DateE},
                                         {"LIST", G::Note},
                                         {"Object_Type", G::Name},
                                         {"DETAIL", G::Note},
                                         {"PARENT", G::Const, "0"},
                                         {"Diffic_Index", G::Ratio},
                                         {"Doc_ID", G::Const, "1"},
                                         {"Rec_Ver", G::Const, "1"}};
constexpr TFieldDef kSmrTechnIndex[] = {{"ID", G::Seq},
                                        {"ID_TI", G::Seq},
                                        {"SRT", G::Seq},
                                        {"DATE_B", G::DateB},
                                        {"DATE_E", G::DateE},
                                        {"Econ_Sector", G::Name},
                                        {"Kod_Econ_Sector", G::Seq},
                                        {"Techn_Prop", G::Cycle, "3"},
                                        {"Techn_Index", G::Ratio},
                                        {"Doc_ID", G::Const, "1"},
                                        {"Rec_Ver", G::Const, "1"}};
constexpr TFieldDef kNormsSmr[] = {
    {"ID", G::Seq},       {"SRT", G::Seq},           {"DATE_B", G::DateB},
    {"DATE_E", G::DateE}, {"Date_SMR", G::DateB},    {"Cost_SMR", G::Amount},
    {"NZT", G::Amount},   {"Doc_ID", G::Const, "1"}, {"Rec_Ver", G::Const, "1"}};
constexpr TFieldDef kDifficIndexes[] = {{"ID", G::Seq},
                                        {"Diffic_Index", G::Ratio},
                                        {"DATE_B", G::DateB},
                                        {"DATE_E", G::DateE},
                                        {"Tarif_index", G::Ratio},
                                        {"Doc_ID", G::Const, "1"},
                                        {"Rec_Ver", G::Const, "1"}};
// MY, DATE_B, MONTH and YEAR come from the same record number and so agree: record 13 has month 2,
// year 2021 and 2021-02-01 in both dates.
constexpr TFieldDef kCostIndexes[] = {{"ID", G::Seq},
                                      {"TYPE", G::Const, "1"},
                                      {"SRT", G::Seq},
                                      {"MY", G::MY},
                                      {"DATE_B", G::MY},
                                      {"DATE_E", G::DateE},
                                      {"MONTH", G::Month},
                                      {"YEAR", G::Year},
                                      {"Value_Index", G::Ratio},
                                      {"Doc_ID", G::Const, "1"},
                                      {"Rec_Ver", G::Const, "1"}};
constexpr TFieldDef kCostIndicat[] = {{"ID", G::Seq},
                                      {"TYPE", G::Const, "1"},
                                      {"SRT", G::Seq},
                                      {"DATE_B", G::DateB},
                                      {"DATE_E", G::DateE},
                                      {"DATE_INDICAT", G::DateB},
                                      {"VALUE_INDICAT", G::Amount},
                                      {"Doc_ID", G::Const, "1"},
                                      {"Rec_Ver", G::Const, "1"}};
// Dir_ID and Dir_PL split the record number by 100: record 250 is Dir_ID 3, Dir_PL 51. Fewer than
// 101 generated records therefore fill a single Dir_ID.
constexpr TFieldDef kDirectory[] = {{"ID", G::Seq},
                                    {"Dir_ID", G::Group, "100"},
                                    {"Dir_PL", G::Cycle, "100"},
                                    {"Date_B", G::DateB},
                                    {"Date_E", G::DateE},
                                    {"Typ", G::Const, "1"}, // items: the lists leave headings out
                                    {"Parent_ID", G::Const, "0"},
                                    {"Name", G::Name},
                                    {"SName", G::SName},
                                    {"Val", G::Cycle, "100"},
                                    {"Valst", G::Const, ""},
                                    {"CanEdit", G::Const, "0"},
                                    {"Rec_Ver", G::Const, "1"},
                                    {"Vis", G::Const, "1"}};
constexpr TFieldDef kNamZatr[] = {{"ID", G::Seq},
                                  {"SB", G::Const, "1"},
                                  {"CHAPT", G::Cycle, "10"},
                                  {"PART", G::Const, "1"},
                                  {"TAB", G::Group, "10"},
                                  {"LEV", G::Const, "4"},
                                  {"SRT", G::Seq},
                                  {"DATE_B", G::DateB},
                                  {"DATE_E", G::DateE},
                                  {"PARENTS", G::Const, "0"},
                                  {"Nam_Sb", G::Name},
                                  {"VISIBLE", G::Const, "1"},
                                  {"Rec_Ver", G::Const, "1"}};
// Differs from zarn_texts below by SUBPART, PARENT and TYPE, which makes 17 keys against 14.
// Records of one table do not pass the check of the other, although both are sent in the same
// Base64 form under the day key.
constexpr TFieldDef kZarnText[] = {{"ID", G::Seq},
                                   {"SB", G::Const, "1"},
                                   {"CHAPT", G::Cycle, "10"},
                                   {"PART", G::Const, "1"},
                                   {"TAB", G::Group, "10"},
                                   {"SRT", G::Seq},
                                   {"DATE_B", G::DateB},
                                   {"DATE_E", G::DateE},
                                   {"P", G::Cycle, "9"},
                                   {"PP", G::Const, "0"},
                                   {"PPP", G::Const, "0"},
                                   {"CONTENT", G::Note},
                                   {"DOC_ID", G::Const, "1"},
                                   {"SUBPART", G::Const, "0"},
                                   {"REC_VER", G::Const, "1"},
                                   {"PARENT", G::Const, "0"},
                                   {"TYPE", G::Const, "1"}};
constexpr TFieldDef kZarnTexts[] = {{"ID", G::Seq},
                                    {"SB", G::Const, "1"},
                                    {"CHAPT", G::Cycle, "10"},
                                    {"PART", G::Const, "1"},
                                    {"TAB", G::Group, "10"},
                                    {"SRT", G::Seq},
                                    {"DATE_B", G::DateB},
                                    {"DATE_E", G::DateE},
                                    {"P", G::Cycle, "9"},
                                    {"PP", G::Const, "0"},
                                    {"PPP", G::Const, "0"},
                                    {"CONTENT", G::Note},
                                    {"DOC_ID", G::Const, "1"},
                                    {"REC_VER", G::Const, "1"}};

// The single list that the lookups, the checks and the generator walk. Its order is the order of
// ReplicatedTables and the index into the key lists of RecordKeys. A table added here also needs
// its get_<name>_data row in kLocDbActions before a client can ask for its records.
constexpr TTableDef kTables[] = {
    {"measure", kMeasure},
    {"ni", kNi},
    {"zarn_obj", kZarnObj},
    {"zarn_norms", kZarnNorms},
    {"correction_factors", kCorrectionFactors},
    {"work_additional", kWorkAdditional},
    {"work_related", kWorkRelated},
    {"sections_project", kSectionsProject},
    {"sec_sep", kSecSep},
    {"smr_diffic_index", kSmrDifficIndex},
    {"smr_techn_index", kSmrTechnIndex},
    {"norms_smr", kNormsSmr},
    {"diffic_indexes", kDifficIndexes},
    {"cost_indexes", kCostIndexes},
    {"cost_indicat", kCostIndicat},
    {"directory", kDirectory},
    {"nam_zatr", kNamZatr},
    {"zarn_text", kZarnText},
    {"zarn_texts", kZarnTexts},
};

// Computed from kTables at compile time, so the names follow it without a second list to maintain,
// and a span over them stays valid for the whole run.
constexpr std::array<std::string_view, std::size(kTables)> kTableNames = [] {
  std::array<std::string_view, std::size(kTables)> names{};
  for (std::size_t i = 0; i < std::size(kTables); ++i)
    names[i] = kTables[i].name;
  return names;
}();

// Exact match by a linear search. The pointer leads into the constant table and never expires;
// null means that the name is not a replicated table, and callers test for it.
const TTableDef *TableDef(std::string_view table) {
  for (const TTableDef &def : kTables) {
    if (def.name == table)
      return &def;
  }
  return nullptr;
}

// The value depends only on the field and the record number, with no clock or random source, so
// generating the same count again gives the same records. Every value is a text, numbers included,
// because CheckRecords accepts nothing else.
std::string Generated(const TFieldDef &field, long long i) {
  // An n that does not parse or is not positive becomes 1, which keeps the division and the
  // remainder below from dividing by zero. Cycle then always gives 1 and Group gives i + 1.
  const auto n = [&field] {
    long long value = 1;
    return ParseInteger(field.arg, value) && value > 0 ? value : 1;
  };
  // Places the decimal point in the digits of a whole number, so no floating-point rounding or
  // locale can change the text. The number is counted in units of the last place: 105 with 2
  // places is 1.05. Short numbers are first padded with zeros so that a digit stands before the
  // point: 5 with 3 places becomes 0005, then 0.005.
  const auto decimals = [](long long hundredths, int places) {
    std::string digits = std::to_string(hundredths);
    if (digits.size() <= static_cast<std::size_t>(places))
      digits.insert(0, static_cast<std::size_t>(places) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(places), ".");
    return digits;
  };
  // Twelve records make a year and five years make the whole series. Record 59 is December 2024,
  // and record 60 is January 2020 again, so a month is unique only within the first 60 records.
  const long long month = i % 12 + 1;
  const long long year = 2020 + (i / 12) % 5;
  switch (field.gen) {
  case TGen::Const:
    return field.arg;
  case TGen::Seq:
    return std::to_string(i + 1);
  case TGen::Cycle:
    return std::to_string(i % n() + 1);
  case TGen::Group:
    return std::to_string(i / n() + 1);
  // Record 7 gives 2022-01-01. All the starts lie well before the fixed end date, so a generated
  // period is never empty.
  case TGen::DateB:
    return std::to_string(2020 + i % 5) + "-01-01";
  case TGen::DateE:
    return "2099-12-31";
  case TGen::Month:
    return std::to_string(month);
  case TGen::Year:
    return std::to_string(year);
  case TGen::MY:
    // The zero before a one-digit month keeps the date at ten characters, as in 2020-03-01, so
    // that dates sort correctly as texts.
    return std::to_string(year) + (month < 10 ? "-0" : "-") + std::to_string(month) + "-01";
  case TGen::Ratio:
    // Forty steps of five hundredths: record 0 gives 1.00, record 39 gives 2.95, and record 40
    // starts over at 1.00.
    return decimals(100 + (i % 40) * 5, 2);
  case TGen::Amount:
    // Counted in thousandths: record 0 gives 1.000, record 1 gives 8.919, and record 32 has
    // wrapped round to 4.408. The values stay between 1.000 and 250.999. The multiplier shares no
    // factor with 250000, so none repeats within the first 250000 records.
    return decimals(1000 + (i * 7919) % 250000, 3);
  case TGen::Name:
    return "Синтетическая запись № " + std::to_string(i + 1);
  case TGen::SName:
    return "Запись " + std::to_string(i + 1);
  case TGen::Note:
    return "Пояснение к записи " + std::to_string(i + 1) +
           ": значения получены для проверки скорости загрузки.";
  }
  // Every enumerator returns above; this only gives the function a value on the path the language
  // still allows.
  return {};
}

// ---- the catalogue --------------------------------------------------------------------------

constexpr const char *kCatalogue = "loc_tables";

// The one place that forms the collection name (measure becomes ref_measure). Paging, counting,
// checking and generating all go through it and so agree on where the records are.
std::string RefCollection(std::string_view table) {
  return "ref_" + std::string(table);
}

// A table whose collection does not exist counts as 0 records, which is a valid answer and not an
// error.
long long RecordCount(TServerData &data, const std::string &table) {
  const std::string name = RefCollection(table);
  return data.HasCollection(name) ? static_cast<long long>(data.Collection(name).size()) : 0;
}

// The first entry of that name wins; CheckLocData refuses a catalogue that lists a name twice. The
// pointer leads into the collection itself, so it must not be kept across a change of the
// catalogue.
const TJSON *CatalogueEntry(TServerData &data, std::string_view table) {
  for (const TJSON &entry : data.Collection(kCatalogue)) {
    if (TextOf(entry, "Table_Name") == table)
      return &entry;
  }
  return nullptr;
}

// A null entry, a missing list or a value that is not a list gives an empty set, so the caller
// needs no test of its own and simply treats no key specially. Elements that are not texts are
// skipped.
std::set<std::string> KeyList(const TJSON *entry, const char *list) {
  std::set<std::string> keys;
  if (!entry || !entry->is_object())
    return keys;
  const auto it = entry->find(list);
  if (it == entry->end() || !it->is_array())
    return keys;
  for (const TJSON &key : *it) {
    if (key.is_string())
      keys.insert(key.get<std::string>());
  }
  return keys;
}

// A whole number in a request field (sent as a string; a number's literal taken as well).
bool IntegerField(const TJSON &request, const char *key, long long &value) {
  // The type is tested before the parsing, so true, null, a fraction such as 1.5 or a nested value
  // is refused and never reaches ParseInteger as a text.
  const auto it = request.find(key);
  return it != request.end() && (it->is_string() || it->is_number_integer()) &&
         ParseInteger(TextOf(request, key), value);
}

// The same, >= 0.
bool CountField(const TJSON &request, const char *key, long long &value) {
  // For -1 the result is false although value already holds -1, so a caller must go by the result
  // and not by the value.
  return IntegerField(request, key, value) && value >= 0;
}

// The one element that make builds from the catalogue entry named by the request's TAB_ID; an
// error answer when the field is wrong or there is no such entry.
template <typename TMake>
TActionAnswer EntryAnswer(TActionContext &context, const TJSON &request, TMake make) {
  // The field is checked before the search, so a malformed TAB_ID is reported as a bad field and
  // only a well-formed but unknown one as 404.
  long long tabId = 0;
  if (!IntegerField(request, "TAB_ID", tabId))
    return BadField("TAB_ID");
  const TJSON *entry = context.data.FindById(kCatalogue, "TAB_ID", tabId);
  if (!entry)
    return TActionAnswer::Error("404", "Таблица не найдена");
  // make runs only once an entry is found, and before this function returns. That is why the
  // callers' lambdas may take the entry without a null test and capture the context by reference.
  TActionAnswer answer;
  answer.data.push_back(make(*entry));
  return answer;
}

// The entry's texts of the keys given, then the count of the records the server holds for it.
// An entry with a "Rec_Count" of its own sends that value instead, as it is (a test's miscounting
// server); null leaves the key out.
TJSON CountedElement(TServerData &data, const TJSON &entry,
                     std::initializer_list<const char *> keys) {
  // The computed count is sent as a text like the other values, while a Rec_Count given in the
  // entry keeps its own JSON type: the number 7 goes out as a number.
  TJSON element = TJSON::object();
  for (const char *key : keys)
    element[key] = TextOf(entry, key);
  const auto given = entry.find("Rec_Count");
  if (given == entry.end())
    element["Rec_Count"] = std::to_string(RecordCount(data, TextOf(entry, "Table_Name")));
  else if (!given->is_null())
    element["Rec_Count"] = *given;
  return element;
}

// One element per catalogue entry, in catalogue order; the request carries nothing that is needed
// here. Each count is taken when the request is answered, so it follows the records then held
// unless the entry overrides it. An empty catalogue gives an answer without elements and no error.
TActionAnswer ViewLocTablesStruct(TActionContext &context, const TJSON &) {
  TActionAnswer answer;
  for (const TJSON &entry : context.data.Collection(kCatalogue)) {
    TJSON element =
        CountedElement(context.data, entry,
                       {"ID", "TAB_ID", "Table_Name", "Table_Type", "Table_Ver", "Struct_Ver"});
    element["Upd_Rec"] = TextOf(entry, "Upd_Rec");
    element["Date_Upd"] = TextOf(entry, "Date_Upd");
    answer.data.push_back(std::move(element));
  }
  return answer;
}

// Only the statement is enciphered, with the context's key; the object around it stays plain JSON.
TActionAnswer ViewLocTableCreateSql(TActionContext &context, const TJSON &request) {
  return EntryAnswer(context, request, [&context](const TJSON &entry) {
    return TJSON::object({{"Create_SQL", context.Encipher(TextOf(entry, "Create_SQL"))}});
  });
}

// The whole list is written as JSON text and then enciphered as one string, so a reader has to
// decipher the value and parse it again. An entry without a proper list sends an empty list.
TActionAnswer ViewLocTableFieldsList(TActionContext &context, const TJSON &request) {
  return EntryAnswer(context, request, [&context](const TJSON &entry) {
    const auto it = entry.find("Columns_List");
    const TJSON columns = it != entry.end() && it->is_array() ? *it : TJSON::array();
    return TJSON::object({{"Columns_List", context.Encipher(Dump(columns))}});
  });
}

// The element of the full list for a single table, without TAB_ID, Table_Type, Upd_Rec and
// Date_Upd. Both use CountedElement, so a count overridden in the catalogue shows the same in
// either answer.
TActionAnswer ViewLocTableStatus(TActionContext &context, const TJSON &request) {
  return EntryAnswer(context, request, [&context](const TJSON &entry) {
    return CountedElement(context.data, entry, {"ID", "Table_Name", "Table_Ver", "Struct_Ver"});
  });
}

// One page of a replicated table. Form C (the day key): each record a string enciphered with the
// day key, its Enciphered keys enciphered again and its Base64 keys in Base64; the two text
// tables send Base64 of the record instead. Form E (the server day key, the norms collection's
// own reader): each record enciphered with the server day key, every key of either list
// enciphered with it.
TActionAnswer GetTableData(TActionContext &context, const TJSON &request) {
  const std::string action = TextOf(request, "action");
  // Cuts off the 4 characters of get_ and the 5 of _data: get_ni_data has 11, which leaves the 2
  // of ni. The cut does not test the form, so each action routed here must be named that way.
  const std::string table = action.substr(4, action.size() - 4 - 5); // get_<table>_data
  long long first = 0, count = 0;
  if (!CountField(request, "Rec_No", first))
    return BadField("Rec_No");
  if (!CountField(request, "Rec_Count", count))
    return BadField("Rec_Count");

  // The entry may be null when the catalogue does not list the table. Its records are still sent,
  // only with no key enciphered or put in Base64 on its own.
  const TJSON *entry = CatalogueEntry(context.data, table);
  const std::set<std::string> enciphered = KeyList(entry, "Enciphered");
  const std::set<std::string> base64 = KeyList(entry, "Base64");
  // The key kind of the request picks the form, not the table alone: zarn_texts goes out as Base64
  // under the day key but enciphered under the server day key.
  const bool serverDay = context.kind == TKeyKind::ServerDay;
  const bool wholeInBase64 = !serverDay && (table == "zarn_text" || table == "zarn_texts");

  // Held by reference, so a page does not copy the whole table.
  const TJSON &records = context.data.Collection(RefCollection(table));
  const auto size = static_cast<long long>(records.size());
  // Rec_No is a zero-based offset. With 25 records, a request for 10 from 20 gives records 20 to
  // 24, and one starting at 40 gives an empty page and not an error.
  const long long begin = std::min(first, size);
  // The count is compared with what is left instead of being added first, because begin + count
  // could overflow for a very large Rec_Count. The sum is formed only once it is known not to
  // exceed size.
  const long long end = count > size - begin ? size : begin + count;
  TActionAnswer answer;
  for (long long i = begin; i < end; ++i) {
    const TJSON &record = records[static_cast<std::size_t>(i)];
    TJSON element = TJSON::object();
    // A record that is not an object still yields an element, an empty object, so the number of
    // elements matches the range asked for.
    if (record.is_object()) {
      for (const auto &[key, value] : record.items()) {
        // Texts are taken without their JSON quotes; any other value is sent as its JSON text, so
        // the number 5 becomes the text 5.
        std::string text = value.is_string() ? value.get<std::string>() : Dump(value);
        const bool isEnciphered = enciphered.count(key) > 0;
        const bool isBase64 = base64.count(key) > 0;
        // Enciphering takes precedence for a key found in both lists. Under the server day key the
        // Base64 list counts as a second list of enciphered keys, so the Base64 branch serves the
        // day key only.
        if (isEnciphered || (serverDay && isBase64))
          text = context.Encipher(text);
        else if (isBase64)
          text = Base64Encode(text);
        element[key] = std::move(text);
      }
    }
    // Single keys are encoded first and the whole record afterwards. A reader must undo this in
    // reverse: decode the element, parse it, then decode the listed keys.
    const std::string json = Dump(element);
    answer.data.push_back(wholeInBase64 ? Base64Encode(json) : context.Encipher(json));
  }
  return answer;
}

constexpr TKeyKinds kDay = TKeyKind::Day;
// The norms-collection tables are also read page by page into the estimate's tables, by a
// reader that sends the server day key.
constexpr TKeyKinds kDayOrServerDay = TKeyKind::Day | TKeyKind::ServerDay;

// The get_ rows share one handler that learns its table from the action name, so each must be
// get_, a name from kTables, then _data. A misspelt row would look for a collection that belongs
// to no table. All 19 tables have a row here.
constexpr TActionDef kLocDbActions[] = {
    {"view_loc_tables_struct", kDay, true, ViewLocTablesStruct},
    {"view_loc_table_create_SQL", kDay, true, ViewLocTableCreateSql},
    {"view_loc_table_fields_list", kDay, true, ViewLocTableFieldsList},
    {"view_loc_table_status", kDay, true, ViewLocTableStatus},
    {"get_measure_data", kDay, false, GetTableData},
    {"get_ni_data", kDay, false, GetTableData},
    {"get_zarn_obj_data", kDayOrServerDay, false, GetTableData},
    {"get_zarn_norms_data", kDayOrServerDay, false, GetTableData},
    {"get_correction_factors_data", kDay, false, GetTableData},
    {"get_work_additional_data", kDay, false, GetTableData},
    {"get_work_related_data", kDay, false, GetTableData},
    {"get_sections_project_data", kDay, false, GetTableData},
    {"get_sec_sep_data", kDay, false, GetTableData},
    {"get_smr_diffic_index_data", kDay, false, GetTableData},
    {"get_smr_techn_index_data", kDay, false, GetTableData},
    {"get_norms_smr_data", kDay, false, GetTableData},
    {"get_diffic_indexes_data", kDay, false, GetTableData},
    {"get_cost_indexes_data", kDay, false, GetTableData},
    {"get_cost_indicat_data", kDay, false, GetTableData},
    {"get_directory_data", kDay, false, GetTableData},
    {"get_nam_zatr_data", kDay, false, GetTableData},
    {"get_zarn_text_data", kDay, false, GetTableData},
    {"get_zarn_texts_data", kDayOrServerDay, false, GetTableData},
};

// ---- checks of the data folder ------------------------------------------------------------

bool CheckEntry(const TJSON &entry, std::size_t index, std::string &error) {
  // Entries are numbered from 1 in messages, so index 0 is reported as entry 1.
  const std::string where = "loc_tables.json, entry " + std::to_string(index + 1) + ": ";
  if (!entry.is_object()) {
    error = where + "not an object";
    return false;
  }
  // Numbers must be stored as texts too, since the actions pass these fields on as texts. This
  // pass settles presence and type, so that the next one only has to ask whether the text is a
  // whole number.
  for (const char *key : {"ID", "TAB_ID", "Table_Name", "Table_Type", "Table_Ver", "Struct_Ver",
                          "Upd_Rec", "Date_Upd", "Create_SQL"}) {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_string()) {
      error = where + key + " must be a text";
      return false;
    }
  }
  long long number = 0;
  for (const char *key : {"ID", "TAB_ID", "Table_Type", "Table_Ver", "Struct_Ver"}) {
    if (!IntOf(entry, key, number)) {
      error = where + key + " must be a whole number";
      return false;
    }
  }
  // Compiled once, on the first call. regex_match must cover the whole name, so Zarn_obj is
  // refused for its capital letter, as is an empty name or one longer than 64 characters. The name
  // need not be one of kTables.
  static const std::regex kName("[a-z0-9_]{1,64}");
  if (!std::regex_match(TextOf(entry, "Table_Name"), kName)) {
    error = where + "Table_Name must be a lower-case identifier";
    return false;
  }
  const auto columns = entry.find("Columns_List");
  if (columns == entry.end() || !columns->is_array()) {
    error = where + "Columns_List must be a list";
    return false;
  }
  for (const TJSON &column : *columns) {
    // The order of the tests matters: on a constant object, the index operator requires that the
    // key exists, so contains has to come before it. An empty Columns_List passes, as there is no
    // element to test.
    for (const char *key : {"COL_NAME", "ACTION", "SQL"}) {
      if (!column.is_object() || !column.contains(key) || !column[key].is_string()) {
        error = where + "every Columns_List element needs the texts COL_NAME, ACTION and SQL";
        return false;
      }
    }
  }
  // Both lists must be present even when no key needs them; an empty list passes because all_of
  // holds for it.
  for (const char *list : {"Enciphered", "Base64"}) {
    const auto it = entry.find(list);
    if (it == entry.end() || !it->is_array() ||
        !std::all_of(it->begin(), it->end(), [](const TJSON &key) { return key.is_string(); })) {
      error = where + list + " must be a list of record keys";
      return false;
    }
  }
  return true;
}

// Stops at the first record that does not fit and describes it in error; an empty collection
// passes.
bool CheckRecords(const TJSON &records, const TTableDef &def, std::string &error) {
  std::set<std::string> expected;
  for (const TFieldDef &field : def.fields)
    expected.insert(field.key);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TJSON &record = records[i];
    const std::string where =
        RefCollection(def.name) + ".json, record " + std::to_string(i + 1) + ": ";
    // Equal size here, together with the test below that each key is expected, proves that the key
    // sets are the same, because an object cannot hold a key twice. A measure record with four
    // keys fails here; one with five keys, one of them misspelt, fails in the loop.
    if (!record.is_object() || record.size() != expected.size()) {
      error =
          where + "must be an object of the table's " + std::to_string(expected.size()) + " keys";
      return false;
    }
    for (const auto &[key, value] : record.items()) {
      if (!expected.count(key) || !value.is_string()) {
        error = where + key + " is not a key of the table or not a text";
        return false;
      }
    }
  }
  return true;
}

} // namespace

// The span covers a constant array, so the caller may keep it for the whole run.
std::span<const TActionDef> LocDbActions() {
  return kLocDbActions;
}

std::span<const std::string_view> ReplicatedTables() {
  return kTableNames;
}

// Decided by kTables alone: a table counts as replicated even when it has no records or no
// catalogue entry.
bool IsReplicatedTable(std::string_view table) {
  return TableDef(table) != nullptr;
}

// An unknown table gives an empty span. For a known one the span points into the static lists, so
// it stays valid after the return; a local vector would leave it dangling.
std::span<const char *const> RecordKeys(std::string_view table) {
  // Built once: the keys of every table in their order.
  static const auto keys = [] {
    std::vector<std::vector<const char *>> all;
    for (const TTableDef &def : kTables) {
      std::vector<const char *> names;
      for (const TFieldDef &field : def.fields)
        names.push_back(field.key);
      all.push_back(std::move(names));
    }
    return all;
  }();
  // Position i serves both arrays because the lists were built by walking kTables in the same
  // order.
  for (std::size_t i = 0; i < std::size(kTables); ++i) {
    if (kTables[i].name == table)
      return keys[i];
  }
  return {};
}

// Missing collections are accepted, so a data folder may hold only some of the tables. The first
// problem ends the check and leaves its description in error.
bool CheckLocData(TServerData &data, std::string &error) {
  if (data.HasCollection(kCatalogue)) {
    const TJSON &catalogue = data.Collection(kCatalogue);
    std::set<std::string> names;
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
      if (!CheckEntry(catalogue[i], i, error))
        return false;
      // The insertion fails for a name already seen. Names have to be unique because
      // CatalogueEntry finds only the first match, so the key lists of a second entry would never
      // be used.
      if (!names.insert(TextOf(catalogue[i], "Table_Name")).second) {
        error = "loc_tables.json: " + TextOf(catalogue[i], "Table_Name") + " is listed twice";
        return false;
      }
    }
  }
  // Walks the known tables and not the catalogue, so the records of a table are checked even when
  // no entry lists it.
  for (const TTableDef &def : kTables) {
    const std::string name = RefCollection(def.name);
    if (data.HasCollection(name) && !CheckRecords(data.Collection(name), def, error))
      return false;
  }
  return true;
}

// Fills a table with count synthetic records. A count of 0 gives an empty collection. The count
// must not be negative, because the conversion to an unsigned size for the reservation would turn
// it into a huge number.
bool GenerateRecords(TServerData &data, const std::string &table, long long count,
                     std::string &error) {
  const TTableDef *def = TableDef(table);
  if (!def) {
    error = "--generate: " + table + " is not a replicated table";
    return false;
  }
  TJSON records = TJSON::array();
  // Reaches the array inside the JSON value to reserve room once, which spares repeated
  // reallocation when the count is large.
  records.get_ref<TJSON::array_t &>().reserve(static_cast<std::size_t>(count));
  for (long long i = 0; i < count; ++i) {
    TJSON record = TJSON::object();
    for (const TFieldDef &field : def->fields)
      record[field.key] = Generated(field, i);
    records.push_back(std::move(record));
  }
  // Replaces earlier records and does not add to them, and only after the whole set is built. The
  // catalogue is left alone: its counts follow the new size by themselves, except for an entry
  // with its own Rec_Count.
  data.Collection(RefCollection(table)) = std::move(records);
  return true;
}

} // namespace webapi
