/*
 * Answers requests that read or change an organisation's accounts, workplaces and details, working
 * on the JSON records held in the context's data. A change with many fields goes through
 * ReadFields, which checks each one against a table and builds a record under the stored names.
 * Next the organisation is compared with the one in the context, directly or through Owned, and a
 * state change passes CheckGlobalBlock. The stored data is written after these checks, so a
 * refused request leaves it as it was. The two list reads share ListOf, which filters, sorts and
 * enciphers the rows.
 */
#include "WebApiUsers.h"

#include "WebApiProtocol.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <span>
#include <vector>

namespace webapi {

namespace {

// One refusal for two cases: a foreign organisation id in the request itself, and a record found
// by its id that turns out to belong to someone else.
TActionAnswer OtherOrganisation() {
  return TActionAnswer::Error("403", "Запись принадлежит другой организации");
}

// The numbers a stored state or level may have: the texts the client shows them by.
constexpr long long kMaxState = 3;
// Both limits are inclusive and the ranges start at 0, so 4 is a good level but a bad state.
constexpr long long kMaxLevel = 4;
// A global block is set and lifted by the system's own administrators only.
constexpr long long kGlobalBlock = 3;

// The kind picks the check made in ReadFields. State and Level are integers with an upper limit,
// while Text is taken with no check beyond being readable.
enum class TKind { Integer, Text, Date, IdList, State, Level };

// One request field: the name it is sent under, the name it is stored (and read back) under.
struct TField {
  // The two names differ for some fields: PHONE is stored as TEL and MAIL as EMAIL. A refusal
  // names the sent one, since that is the name the client knows.
  const char *sent;
  const char *stored;
  TKind kind;
};

// Tests the shape alone: ten characters, dashes at positions 4 and 7, digits elsewhere.
// "2024-03-05" passes and "2024-3-5" does not; the calendar is not consulted.
bool IsDateText(const std::string &text) {
  // The length is tested first, which keeps the fixed indexes here and in the loop inside the
  // text.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-')
    return false;
  for (const size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9')
      return false;
  return true;
}

// Every field must be there and of its kind; numbers are stored in their plain decimal form.
std::optional<TActionAnswer> ReadFields(const TJSON &request, std::span<const TField> fields,
                                        TJSON &record) {
  // Fields are checked in table order and the first bad one ends the work. The record may then be
  // partly filled, so callers hand in a fresh object and drop it on an error.
  for (const TField &field : fields) {
    std::string text;
    if (!TextField(request, field.sent, text))
      return BadField(field.sent);
    long long number = 0;
    switch (field.kind) {
    case TKind::Integer:
    case TKind::State:
    case TKind::Level: {
      // -1 switches the range test off, so a plain Integer may be negative or large as long as it
      // parses. With a top of 3, a state of "3" passes while "4" and "-1" are refused.
      const long long top = field.kind == TKind::State   ? kMaxState
                            : field.kind == TKind::Level ? kMaxLevel
                                                         : -1;
      if (!ParseInteger(text, number) || (top >= 0 && (number < 0 || number > top)))
        return BadField(field.sent);
      text = std::to_string(number);
      break;
    }
    case TKind::Date:
      if (!IsDateText(text))
        return BadField(field.sent);
      break;
    case TKind::IdList:
      if (!IsIdList(text))
        return BadField(field.sent);
      break;
    case TKind::Text:
      break;
    }
    // Names missing from the table never reach the record, so a client cannot slip in or overwrite
    // a stored key that the table leaves out.
    record[field.stored] = text;
  }
  return std::nullopt;
}

// A number that IntOf cannot give counts as 0. Comparisons built on this therefore treat a record
// without ACTIV as state 0, and one without ID_CLIENT as belonging to organisation 0.
long long IntValue(const TJSON &record, const char *key) {
  long long value = 0;
  return IntOf(record, key, value) ? value : 0;
}

// The moment is passed in, so stamps follow the time in the context instead of reading the system
// clock here. The day is that of the local time zone.
std::string Today(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// One more than the highest id present: ids 3 and 7 give 8, and an empty collection gives 1. The
// caller must add its record before asking again, or it gets the same id twice.
long long NextId(TJSON &collection) {
  long long next = 1;
  for (const TJSON &record : collection)
    next = std::max(next, IntValue(record, "ID") + 1);
  return next;
}

// The record of that id in the collection, when it belongs to the request's organisation.
struct TOwned {
  // Points into the stored collection, so writing through it changes the stored data. Use it
  // before records are added to or removed from that collection.
  TJSON *record = nullptr;
  // Callers must test this and not the pointer: for a record of another organisation both are set.
  std::optional<TActionAnswer> error;
};
// The lookup runs over the whole collection and ownership is compared afterwards, which is why an
// unknown id and a foreign one get different answers.
TOwned Owned(TActionContext &context, const char *collection, long long id, const char *missing) {
  TOwned out;
  out.record = context.data.FindById(collection, "ID", id);
  if (!out.record)
    out.error = TActionAnswer::Error("404", missing);
  else if (IntValue(*out.record, "ID_CLIENT") != context.clientId)
    out.error = OtherOrganisation();
  return out;
}

// A state can be changed to or from a global block by the system's administrators only; sent
// back unchanged (an edit of a globally blocked row), it is taken.
std::optional<TActionAnswer> CheckGlobalBlock(long long stored, long long sent) {
  // From 1 to 2 passes and 3 to 3 passes, while 3 to 1 and 1 to 3 are refused. Inserts give 0 as
  // the stored state, so a new row cannot start out globally blocked.
  if (stored != sent && (stored == kGlobalBlock || sent == kGlobalBlock))
    return TActionAnswer::Error("403", "Глобальная блокировка может быть установлена или снята "
                                       "только глобальным администратором информационной системы");
  return std::nullopt;
}

// The list reads' elements: the record's pairs in the stored order, the object enciphered with
// the key the request came in (the server day key).
TActionAnswer ListOf(TActionContext &context, const TJSON &request, const char *collection,
                     const char *orderKey) {
  long long clientId = 0;
  if (!IntField(request, "ID_CLIENT", clientId))
    return BadField("ID_CLIENT");
  if (clientId != context.clientId)
    return OtherOrganisation();
  // Pointers are collected and sorted in place of the records, which leaves the order of the
  // stored collection alone.
  std::vector<const TJSON *> rows;
  for (const TJSON &record : context.data.Collection(collection))
    if (IntValue(record, "ID_CLIENT") == clientId)
      rows.push_back(&record);
  // Rows with equal order values fall back to their ID, so the list comes out the same on each
  // read: with PL 2 for both, ID 5 goes before ID 9.
  std::stable_sort(rows.begin(), rows.end(), [orderKey](const TJSON *a, const TJSON *b) {
    const long long ka = IntValue(*a, orderKey), kb = IntValue(*b, orderKey);
    return ka != kb ? ka < kb : IntValue(*a, "ID") < IntValue(*b, "ID");
  });
  TActionAnswer answer;
  // Each row is enciphered separately and becomes one element of the answer, so an organisation
  // without rows adds no elements.
  for (const TJSON *row : rows)
    answer.data.push_back(context.Encipher(Dump(*row)));
  return answer;
}

// ---- users ----

// The stored order of a user's pairs, which is the order the list sends them in.
constexpr const char *kUserKeys[] = {
    "ID",         "PL",  "PERM", "ID_CLIENT", "FIO",      "GROUP_ID", "DOLJN_ID", "PWD",
    "USER_LEVEL", "TEL", "FAX",  "EMAIL",     "UPD_USER", "ACTIV",    "UPD_DATE", "DATE_REG"};

// There is no ID here because InsertUser assigns it. DATE_REG is taken from the client at this
// point, and UpdateUser does not accept it later.
constexpr TField kInsertUser[] = {
    {"ID_CLIENT", "ID_CLIENT", TKind::Integer},
    {"FIO", "FIO", TKind::Text},
    {"PERM", "PERM", TKind::IdList},
    {"GROUP_ID", "GROUP_ID", TKind::Integer},
    {"DOLJN_ID", "DOLJN_ID", TKind::Integer},
    {"PWD", "PWD", TKind::Text},
    {"USER_LEVEL", "USER_LEVEL", TKind::Level},
    {"PHONE", "TEL", TKind::Text},
    {"FAX", "FAX", TKind::Text},
    {"MAIL", "EMAIL", TKind::Text},
    {"ACTIV", "ACTIV", TKind::State},
    {"UPD_USER", "UPD_USER", TKind::Integer},
    {"DATE_REG", "DATE_REG", TKind::Date},
    {"PL", "PL", TKind::Integer},
};

// ID_CLIENT and DATE_REG are left out on purpose of the update: an edit can neither move an
// account to another organisation nor alter its registration date.
constexpr TField kUpdateUser[] = {
    {"ID", "ID", TKind::Integer},
    {"PL", "PL", TKind::Integer},
    {"FIO", "FIO", TKind::Text},
    {"PERM", "PERM", TKind::IdList},
    {"GROUP_ID", "GROUP_ID", TKind::Integer},
    {"DOLJN_ID", "DOLJN_ID", TKind::Integer},
    {"PWD", "PWD", TKind::Text},
    {"USER_LEVEL", "USER_LEVEL", TKind::Level},
    {"PHONE", "TEL", TKind::Text},
    {"FAX", "FAX", TKind::Text},
    {"MAIL", "EMAIL", TKind::Text},
    {"ACTIV", "ACTIV", TKind::State},
    {"UPD_USER", "UPD_USER", TKind::Integer},
};

// Whether the user is the administrator an identity of the organisation names.
bool IsOrganisationAdmin(TActionContext &context, long long userId) {
  // Without an organisation record, or without an IDENTITIES array in it, no account counts as its
  // administrator.
  const TJSON *organisation = context.data.Organisation(context.clientId);
  if (!organisation)
    return false;
  const auto identities = organisation->find("IDENTITIES");
  if (identities == organisation->end() || !identities->is_array())
    return false;
  for (const TJSON &identity : *identities)
    if (IntValue(identity, "ADMIN_ID") == userId)
      return true;
  return false;
}

// ---- workplaces ----

constexpr TField kAddWorkplace[] = {
    {"ID_CLIENT", "ID_CLIENT", TKind::Integer},
    {"NAME", "NAME", TKind::Text},
    {"MAC", "MAC", TKind::Text},
    {"HW_KEY", "HW_KEY", TKind::Text},
    {"LOC_IP", "LOC_IP", TKind::Text},
    {"STATE", "STATE", TKind::State},
    {"MESSAGE", "MESSAGE", TKind::Text},
    {"UPD_USER", "UPD_USER", TKind::Integer},
    {"ACT_DATE", "ACT_DATE", TKind::Date},
};

// USERS can be set through this table but not when a workplace is added. ID_CLIENT is absent, so a
// workplace stays with its organisation.
constexpr TField kUpdWorkplace[] = {
    {"ID", "ID", TKind::Integer},
    {"NAME", "NAME", TKind::Text},
    {"MAC", "MAC", TKind::Text},
    {"HW_KEY", "HW_KEY", TKind::Text},
    {"LOC_IP", "LOC_IP", TKind::Text},
    {"STATE", "STATE", TKind::State},
    {"MESSAGE", "MESSAGE", TKind::Text},
    {"USERS", "USERS", TKind::IdList},
    {"UPD_USER", "UPD_USER", TKind::Integer},
    {"ACT_DATE", "ACT_DATE", TKind::Date},
};

// ---- the organisation ----

// The details as get_client_info sends them and upd_client_info takes them (same names).
constexpr TField kClientDetails[] = {
    {"Name", "Name", TKind::Text},
    {"S_Name", "S_Name", TKind::Text},
    {"Login", "Login", TKind::Text},
    {"Passw", "Passw", TKind::Text},
    {"Region", "Region", TKind::Integer},
    {"Ved_ID", "Ved_ID", TKind::Integer},
    {"Adres", "Adres", TKind::Text},
    {"Bank_Account", "Bank_Account", TKind::Text},
    {"Bank_Rekv", "Bank_Rekv", TKind::Text},
    {"UNN", "UNN", TKind::Text},
    {"OKPO", "OKPO", TKind::Text},
    {"Ruk_doljn_ID", "Ruk_doljn_ID", TKind::Integer},
    {"Ruk_FIO", "Ruk_FIO", TKind::Text},
    {"Ruk_FIO_rod", "Ruk_FIO_rod", TKind::Text},
    {"Osnov", "Osnov", TKind::Text},
    {"Tel", "Tel", TKind::Text},
    {"Email", "Email", TKind::Text},
    {"Site", "Site", TKind::Text},
    {"Inf", "Inf", TKind::Text},
};

} // namespace

// ---- users.php ----

TActionAnswer GetClientUsers(TActionContext &context, const TJSON &request) {
  // PL is the position that ChangeUserPos exchanges, so a swap shows in the next list.
  return ListOf(context, request, "users", "PL");
}

TActionAnswer InsertUser(TActionContext &context, const TJSON &request) {
  TJSON sent = TJSON::object();
  if (auto error = ReadFields(request, kInsertUser, sent))
    return *error;
  if (IntValue(sent, "ID_CLIENT") != context.clientId)
    return OtherOrganisation();
  if (auto error = CheckGlobalBlock(0, IntValue(sent, "ACTIV")))
    return *error;
  TJSON &users = context.data.Collection("users");
  // The id is kept as text because it goes both into the record and into the answer, where the
  // client learns it.
  const std::string id = std::to_string(NextId(users));
  sent["ID"] = id;
  sent["UPD_DATE"] = Today(context.now);
  TJSON record = TJSON::object();
  // The record is rebuilt key by key because ListOf dumps it as stored; pushing the sent object
  // itself would put the keys in the order of the request table, with ID near the end.
  for (const char *key : kUserKeys)
    record[key] = TextOf(sent, key);
  users.push_back(std::move(record));
  TActionAnswer answer;
  answer.data.push_back({{"ID", id}});
  return answer;
}

TActionAnswer UpdateUser(TActionContext &context, const TJSON &request) {
  TJSON sent = TJSON::object();
  if (auto error = ReadFields(request, kUpdateUser, sent))
    return *error;
  TOwned user = Owned(context, "users", IntValue(sent, "ID"), "Пользователь не найден");
  if (user.error)
    return *user.error;
  // The stored state is compared before the copy below overwrites it; afterwards the two would be
  // equal and the check would let any change through.
  if (auto error = CheckGlobalBlock(IntValue(*user.record, "ACTIV"), IntValue(sent, "ACTIV")))
    return *error;
  // Keys that were not sent keep their values. ID is among those copied, but it holds the number
  // the record was found by.
  for (auto it = sent.begin(); it != sent.end(); ++it)
    (*user.record)[it.key()] = it.value();
  (*user.record)["UPD_DATE"] = Today(context.now);
  return {};
}

// The organisation's administrator (the account its identities name) is never deleted: the
// organisation would be left without anyone who may manage its accounts. How old an account
// must be before it may go is the users window's rule, not the server's.
TActionAnswer DeleteUser(TActionContext &context, const TJSON &request) {
  long long id = 0, clientId = 0, updUser = 0;
  if (!IntField(request, "ID", id))
    return BadField("ID");
  if (!IntField(request, "ID_CLIENT", clientId))
    return BadField("ID_CLIENT");
  if (!IntField(request, "UPD_USER", updUser))
    return BadField("UPD_USER");
  if (clientId != context.clientId)
    return OtherOrganisation();
  TOwned user = Owned(context, "users", id, "Пользователь не найден");
  if (user.error)
    return *user.error;
  // Comes after the ownership check, so an id from another organisation is refused as foreign and
  // reveals nothing about who is an administrator.
  if (IsOrganisationAdmin(context, id))
    return TActionAnswer::Error("403",
                                "Учетная запись администратора организации не может быть удалена");
  TJSON &users = context.data.Collection("users");
  // The records that stay are moved forward in their old order and the tail is cut off. The
  // pointer in user must not be used after this.
  users.erase(std::remove_if(users.begin(), users.end(),
                             [id](const TJSON &record) { return IntValue(record, "ID") == id; }),
              users.end());
  return {};
}

TActionAnswer SetBlockUser(TActionContext &context, const TJSON &request) {
  long long id = 0, activ = 0, updUser = 0;
  if (!IntField(request, "ID", id))
    return BadField("ID");
  // The organisation blocks (2) and unblocks (1); nothing else is set this way.
  if (!IntField(request, "ACTIV", activ) || (activ != 1 && activ != 2))
    return BadField("ACTIV");
  if (!IntField(request, "UPD_USER", updUser))
    return BadField("UPD_USER");
  TOwned user = Owned(context, "users", id, "Пользователь не найден");
  if (user.error)
    return *user.error;
  // The new state is 1 or 2 here, so a refusal can arise only when the stored one is 3: a globally
  // blocked account can be neither unblocked nor reblocked by its organisation.
  if (auto error = CheckGlobalBlock(IntValue(*user.record, "ACTIV"), activ))
    return *error;
  (*user.record)["ACTIV"] = std::to_string(activ);
  (*user.record)["UPD_USER"] = std::to_string(updUser);
  (*user.record)["UPD_DATE"] = Today(context.now);
  return {};
}

// The two accounts exchange places: the first takes the second's position and the other way
// round.
TActionAnswer ChangeUserPos(TActionContext &context, const TJSON &request) {
  // Both positions come from the request, not from the records. With ID1=4, PL1=1, ID2=9, PL2=2,
  // account 4 is given position 2 and account 9 position 1.
  long long id1 = 0, pl1 = 0, id2 = 0, pl2 = 0;
  if (!IntField(request, "ID1", id1))
    return BadField("ID1");
  if (!IntField(request, "PL1", pl1))
    return BadField("PL1");
  if (!IntField(request, "ID2", id2))
    return BadField("ID2");
  if (!IntField(request, "PL2", pl2))
    return BadField("PL2");
  TOwned first = Owned(context, "users", id1, "Пользователь не найден");
  if (first.error)
    return *first.error;
  // The second account is resolved before either is written, so a bad ID2 cannot leave two
  // accounts sharing one position.
  TOwned second = Owned(context, "users", id2, "Пользователь не найден");
  if (second.error)
    return *second.error;
  (*first.record)["PL"] = std::to_string(pl2);
  (*second.record)["PL"] = std::to_string(pl1);
  return {};
}

// ---- clients.php ----

TActionAnswer GetClientWorkplaces(TActionContext &context, const TJSON &request) {
  // Workplaces have no position of their own, so they are listed by id.
  return ListOf(context, request, "workplaces", "ID");
}

TActionAnswer AddClientWorkplaces(TActionContext &context, const TJSON &request) {
  TJSON sent = TJSON::object();
  if (auto error = ReadFields(request, kAddWorkplace, sent))
    return *error;
  if (IntValue(sent, "ID_CLIENT") != context.clientId)
    return OtherOrganisation();
  if (auto error = CheckGlobalBlock(0, IntValue(sent, "STATE")))
    return *error;
  TJSON &workplaces = context.data.Collection("workplaces");
  const std::string id = std::to_string(NextId(workplaces));
  TJSON record = TJSON::object();
  record["ID"] = id;
  // The keys are written in the order in which the list will send them, with ID before them and
  // USERS, UPD_USER and ACT_DATE after.
  for (const char *key : {"ID_CLIENT", "NAME", "MAC", "HW_KEY", "LOC_IP", "STATE", "MESSAGE"})
    record[key] = TextOf(sent, key);
  // The request table for adding has no USERS, so a new workplace starts with an empty list, which
  // UpdClientWorkplaces can fill later.
  record["USERS"] = "";
  record["UPD_USER"] = TextOf(sent, "UPD_USER");
  record["ACT_DATE"] = TextOf(sent, "ACT_DATE");
  workplaces.push_back(std::move(record));
  TActionAnswer answer;
  answer.data.push_back({{"ID", id}});
  return answer;
}

TActionAnswer UpdClientWorkplaces(TActionContext &context, const TJSON &request) {
  TJSON sent = TJSON::object();
  if (auto error = ReadFields(request, kUpdWorkplace, sent))
    return *error;
  TOwned workplace = Owned(context, "workplaces", IntValue(sent, "ID"), "Рабочее место не найдено");
  if (workplace.error)
    return *workplace.error;
  if (auto error = CheckGlobalBlock(IntValue(*workplace.record, "STATE"), IntValue(sent, "STATE")))
    return *error;
  // ACT_DATE is the date the client sent; unlike an account, a workplace gets no stamp from the
  // server's clock.
  for (auto it = sent.begin(); it != sent.end(); ++it)
    (*workplace.record)[it.key()] = it.value();
  return {};
}

TActionAnswer GetClientInfo(TActionContext &context, const TJSON &request) {
  long long clientId = 0;
  if (!IntField(request, "ID_CLIENT", clientId))
    return BadField("ID_CLIENT");
  if (clientId != context.clientId)
    return OtherOrganisation();
  const TJSON *organisation = context.data.Organisation(clientId);
  if (!organisation)
    return TActionAnswer::Error("404", "Организация не найдена");
  // The answer is built from named fields instead of copying the stored record, so other keys kept
  // there, such as IDENTITIES, are not sent.
  TJSON element = TJSON::object();
  element["ID"] = TextOf(*organisation, "ID");
  for (const TField &field : kClientDetails)
    element[field.sent] = TextOf(*organisation, field.stored);
  // State is sent but is not in kClientDetails, so UpdClientInfo cannot change it.
  element["State"] = TextOf(*organisation, "State");
  // The organisation's name travels enciphered once more, with the key of the request.
  element["Name"] = context.Encipher(TextOf(*organisation, "Name"));
  TActionAnswer answer;
  answer.data.push_back(std::move(element));
  return answer;
}

TActionAnswer UpdClientInfo(TActionContext &context, const TJSON &request) {
  long long id = 0, updUser = 0;
  if (!IntField(request, "ID", id))
    return BadField("ID");
  if (!IntField(request, "UPD_USER", updUser))
    return BadField("UPD_USER");
  TJSON sent = TJSON::object();
  // The details are checked before the organisation is compared, so a malformed field is reported
  // first even when the id is foreign too.
  if (auto error = ReadFields(request, kClientDetails, sent))
    return *error;
  if (id != context.clientId)
    return OtherOrganisation();
  TJSON *organisation = context.data.Organisation(id);
  if (!organisation)
    return TActionAnswer::Error("404", "Организация не найдена");
  // Only the keys of kClientDetails are overwritten, which leaves the id, the state and the
  // identities as they were. Name is stored as received, without deciphering here.
  for (auto it = sent.begin(); it != sent.end(); ++it)
    (*organisation)[it.key()] = it.value();
  return {};
}

// Reads nothing from the request: the address is the one the context holds for the peer.
TActionAnswer GetIP(TActionContext &context, const TJSON &) {
  TActionAnswer answer;
  answer.data.push_back({{"IP", context.peer}});
  return answer;
}

} // namespace webapi
