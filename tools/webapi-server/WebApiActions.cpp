/*
 * Implements the actions a client can call on each web API script and the tables that map script
 * and action names to their handlers. A request is routed by FindScript and FindAction to a
 * TActionDef, whose handler receives the TActionContext and the request JSON and returns a
 * TActionAnswer. The handlers defined here read and validate request fields first, then look up or
 * change the records in the shared TServerData, so a refused request leaves the data as it was.
 * Expected failures come back as answers with codes 400, 403 or 404, while a failed encipherment
 * is thrown as an exception.
 */
#include "WebApiActions.h"

#include "WebApiCipher.h"
#include "WebApiProtocol.h"
#include "WebApiUsers.h"

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <stdexcept>
#include <vector>

namespace webapi {

// Writes compact JSON with non-ASCII text left unescaped. The replace handler substitutes invalid
// UTF-8 bytes; with the default strict handler one bad byte in a stored record would make dump
// throw and lose the whole answer.
std::string Dump(const TJSON &value) {
  return value.dump(-1, ' ', false, TJSON::error_handler_t::replace);
}

TActionAnswer BadField(const char *key) {
  return TActionAnswer::Error("400", std::string("Некорректное значение поля ") + key);
}

// Request fields arrive as JSON strings; a number's literal is taken as well.
bool TextField(const TJSON &request, const char *key, std::string &value) {
  // A null, boolean, array or object counts as missing, just like an absent key. On failure value
  // is left untouched, so callers must test the result before using it.
  const auto it = request.find(key);
  if (it == request.end() || !(it->is_string() || it->is_number()))
    return false;
  value = TextOf(request, key);
  return true;
}

// Fails both when the field is missing and when its text is not an integer, so callers give the
// same BadField answer for either case.
bool IntField(const TJSON &request, const char *key, long long &value) {
  std::string text;
  return TextField(request, key, text) && ParseInteger(text, value);
}

// Accepts bracketed digit groups with nothing between them: "[3][12]" passes, "[3],[12]" and "[]"
// do not. The empty string also passes, which is how a user's permissions can be cleared.
// regex_match tests the whole text, so no anchors are needed.
bool IsIdList(const std::string &text) {
  static const std::regex kIdList(R"((\[[0-9]+\])*)");
  return std::regex_match(text, kIdList);
}

namespace {

// Zero and negative ids skip the lookup, and an unknown user gives an empty name. A new forum
// message has Dev_ID "0", so its Dev_FIO goes out empty until somebody replies.
std::string FioOf(TServerData &data, long long userId) {
  const TJSON *user = userId > 0 ? data.User(userId) : nullptr;
  return user ? TextOf(*user, "FIO") : std::string();
}

// ---- license.php: components and templates -------------------------------------------------

// A template's tag list goes out enciphered under the asking organisation's key identifier, as
// the library deciphers it; one marked "tags_plain" goes out as it is, as older templates were
// published. The list is kept in the data as JSON (or as its text).
std::string TagsText(TActionContext &context, const TJSON &info) {
  const auto tags = info.find("tags");
  if (tags == info.end() || tags->is_null())
    return {};
  // A string is taken as it stands, because Dump would wrap it in quotes and escape its contents.
  const std::string text = tags->is_string() ? tags->get<std::string>() : Dump(*tags);
  if (text.empty() || TextOf(info, "tags_plain") == "1")
    return text;
  const TJSON *org = context.data.Organisation(context.clientId);
  // This key belongs to the organisation, unlike context.Encipher, which uses the key held in the
  // context. A missing organisation or empty key throws, so the list is not sent in clear by
  // accident.
  const std::string key = org ? TextOf(*org, "KEY_IDENT") : std::string();
  std::string enciphered;
  if (key.empty() || !Encipher(text, key, enciphered))
    throw std::runtime_error("the template's tags cannot be enciphered");
  return enciphered;
}

// Packs the component's template description in two Base64 layers: the tags are encoded first,
// then the JSON object that contains them. A reader must decode the outer layer, parse the JSON
// and only then decode tags. Without a UPD_INF object the result is an empty string.
std::string UpdateInfo(TActionContext &context, const TJSON &component) {
  const auto it = component.find("UPD_INF");
  if (it == component.end() || !it->is_object())
    return {};
  TJSON info = TJSON::object();
  for (const char *key : {"doc_name", "doc_type", "template_type", "grp", "info"})
    info[key] = TextOf(*it, key);
  info["tags"] = Base64Encode(TagsText(context, *it));
  return Base64Encode(Dump(info));
}

TActionAnswer GetAppVer(TActionContext &context, const TJSON &request) {
  long long appId = 0;
  if (!IntField(request, "APP_ID", appId))
    return BadField("APP_ID");
  const TJSON *component = context.data.FindById("components", "APP_ID", appId);
  if (!component)
    return TActionAnswer::Error("404", "Компонент не найден");
  TJSON element = TJSON::object();
  for (const char *key :
       {"APP_ID", "APP_NAME", "MAJOR_VER", "MINOR_VER", "MICRO_VER", "STATUS", "CRC"})
    element[key] = TextOf(*component, key);
  // Path and name are joined before enciphering, so the client gets one value to decipher and
  // split at the semicolon: "upd" and "a.zip" become "upd;a.zip".
  element["MSG"] =
      context.Encipher(TextOf(*component, "FILE_PATH") + ";" + TextOf(*component, "FILE_NAME"));
  element["URL"] = context.Encipher(TextOf(*component, "URL"));
  element["UPD_INF"] = UpdateInfo(context, *component);
  TActionAnswer answer;
  answer.data.push_back(std::move(element));
  return answer;
}

TActionAnswer GetDocTemplatesList(TActionContext &context, const TJSON &) {
  TActionAnswer answer;
  // Ids may be stored as strings or numbers; both go out as strings, so 15 and "15" give the same
  // element.
  for (const TJSON &id : context.data.Collection("templates"))
    answer.data.push_back(id.is_string() ? id.get<std::string>() : Dump(id));
  return answer;
}

// ---- license.php: forum -------------------------------------------------------------------
// A record whose Typ is 0 is a topic; any other Typ is a message of the topic its Parent_ID
// names. Records are kept with every value as text, in the order below.

enum class TFieldKind { Integer, Text, DateTime, DateTimeOrEmpty };
// Describes one stored field: how ReadForumFields validates it and whether an add needs it. A null
// initial marks a field that the add request must supply.
struct TForumField {
  const char *name;
  TFieldKind kind;
  const char *initial; // the value of a new message when add_message does not send the field
};
constexpr TForumField kForumRecord[] = {
    {"ID", TFieldKind::Integer, ""},
    {"Parent_ID", TFieldKind::Integer, nullptr},
    {"Typ", TFieldKind::Integer, nullptr},
    {"Msg", TFieldKind::Text, nullptr},
    {"Msg_Dev", TFieldKind::Text, ""},
    {"User_ID", TFieldKind::Integer, nullptr},
    {"Dat", TFieldKind::DateTime, nullptr},
    {"Dev_ID", TFieldKind::Integer, "0"},
    {"Dev_Dat", TFieldKind::DateTimeOrEmpty, ""},
    {"Vis", TFieldKind::Integer, nullptr},
    {"ImgIndex", TFieldKind::Integer, nullptr},
    {"Status", TFieldKind::Integer, nullptr},
    {"SRT", TFieldKind::Integer, nullptr},
};

// Returns 0 when the value cannot be read as an integer. As a result a record without a readable
// Typ is treated as a topic, and one without SRT sorts as 0.
long long IntValue(const TJSON &record, const char *key) {
  long long value = 0;
  return IntOf(record, key, value) ? value : 0;
}

bool IsTopic(const TJSON &record) {
  return IntValue(record, "Typ") == 0;
}

// With topics set it returns topics of every level and ignores parentId; otherwise it returns only
// the messages directly under parentId. The pointers refer to elements of the forum collection, so
// they must be used before that collection is changed.
std::vector<const TJSON *> SortedForum(TServerData &data, bool topics, long long parentId) {
  std::vector<const TJSON *> records;
  for (const TJSON &record : data.Collection("forum")) {
    if (topics ? IsTopic(record) : (!IsTopic(record) && IntValue(record, "Parent_ID") == parentId))
      records.push_back(&record);
  }
  std::stable_sort(records.begin(), records.end(), [](const TJSON *a, const TJSON *b) {
    // Orders by SRT, then by ID as numbers: SRT 5 with ID 9 comes before SRT 10 with ID 2, which a
    // comparison of the stored texts would reverse.
    const long long sa = IntValue(*a, "SRT"), sb = IntValue(*b, "SRT");
    return sa != sb ? sa < sb : IntValue(*a, "ID") < IntValue(*b, "ID");
  });
  return records;
}

// One element of a forum answer: the record's pairs with the writers' names, Msg and Msg_Dev
// enciphered, the whole object enciphered again. An empty support reply stays empty.
std::string ForumElement(TActionContext &context, const TJSON &record) {
  auto encipherNonEmpty = [&context](const std::string &text) {
    return text.empty() ? text : context.Encipher(text);
  };
  TJSON element = TJSON::object();
  element["ID"] = TextOf(record, "ID");
  element["Parent_ID"] = TextOf(record, "Parent_ID");
  element["Typ"] = TextOf(record, "Typ");
  element["Msg"] = encipherNonEmpty(TextOf(record, "Msg"));
  element["Msg_Dev"] = encipherNonEmpty(TextOf(record, "Msg_Dev"));
  element["User_ID"] = TextOf(record, "User_ID");
  // Names are looked up at answer time and not stored in the record, so a changed FIO shows up on
  // old messages too.
  element["User_FIO"] = FioOf(context.data, IntValue(record, "User_ID"));
  element["Dat"] = TextOf(record, "Dat");
  element["Dev_ID"] = TextOf(record, "Dev_ID");
  element["Dev_FIO"] = FioOf(context.data, IntValue(record, "Dev_ID"));
  element["Dev_Dat"] = TextOf(record, "Dev_Dat");
  for (const char *key : {"Vis", "ImgIndex", "Status", "SRT"})
    element[key] = TextOf(record, key);
  return context.Encipher(Dump(element));
}

TActionAnswer GetForumList(TActionContext &context, const TJSON &) {
  TActionAnswer answer;
  for (const TJSON *record : SortedForum(context.data, true, 0))
    answer.data.push_back(ForumElement(context, *record));
  return answer;
}

TActionAnswer GetForumMessages(TActionContext &context, const TJSON &request) {
  long long topic = 0;
  if (!IntField(request, "Parent_ID", topic))
    return BadField("Parent_ID");
  TActionAnswer answer;
  for (const TJSON *record : SortedForum(context.data, false, topic))
    answer.data.push_back(ForumElement(context, *record));
  return answer;
}

// Reads the fields an add (which sends no ID and no support reply) or an update (which sends
// them all) into a record in the stored order. The error answer when a field is missing or
// malformed.
std::optional<TActionAnswer> ReadForumFields(const TJSON &request, bool update, TJSON &record) {
  record = TJSON::object();
  for (const TForumField &field : kForumRecord) {
    // An add takes the initial value without looking at the request, so an ID or Msg_Dev sent with
    // it has no effect. An update skips this branch and must send every field in the table.
    if (!update && field.initial) {
      record[field.name] = field.initial;
      continue;
    }
    std::string text;
    long long number = 0;
    if (!TextField(request, field.name, text))
      return BadField(field.name);
    switch (field.kind) {
    case TFieldKind::Integer:
      if (!ParseInteger(text, number))
        return BadField(field.name);
      // Stores the number's own standard text instead of what was sent, so equal integers from
      // requests have equal text. The ID comparison in CheckForumParent relies on this.
      text = std::to_string(number);
      break;
    case TFieldKind::DateTime:
      if (!IsDateTimeText(text))
        return BadField(field.name);
      break;
    case TFieldKind::DateTimeOrEmpty:
      if (!text.empty() && !IsDateTimeText(text))
        return BadField(field.name);
      break;
    case TFieldKind::Text:
      break;
    }
    record[field.name] = text;
  }
  return std::nullopt;
}

// A topic sits at the top (Parent_ID 0) or under another topic; a message belongs to a topic.
std::optional<TActionAnswer> CheckForumParent(TServerData &data, const TJSON &record) {
  const long long parentId = IntValue(record, "Parent_ID");
  if (parentId == 0) {
    if (IsTopic(record))
      return std::nullopt;
    return TActionAnswer::Error("400", "Сообщение должно относиться к теме");
  }
  // The parent must exist and be a topic, so nothing can be attached under a message.
  const TJSON *parent = data.FindById("forum", "ID", parentId);
  if (!parent || !IsTopic(*parent))
    return TActionAnswer::Error("404", "Тема не найдена");
  // Matters only for updates: during an add the record's ID is still empty and cannot equal that
  // of a found parent.
  if (TextOf(*parent, "ID") == TextOf(record, "ID"))
    return TActionAnswer::Error("400", "Тема не может быть вложена сама в себя");
  return std::nullopt;
}

TActionAnswer AddMessage(TActionContext &context, const TJSON &request) {
  TJSON record;
  if (auto error = ReadForumFields(request, false, record))
    return *error;
  if (auto error = CheckForumParent(context.data, record))
    return *error;
  // Takes one more than the highest ID, or 1 for an empty forum. Gaps are not filled: with IDs 1
  // and 4 the new record gets 5.
  long long nextId = 1;
  for (const TJSON &existing : context.data.Collection("forum"))
    nextId = std::max(nextId, IntValue(existing, "ID") + 1);
  record["ID"] = std::to_string(nextId);
  context.data.Collection("forum").push_back(record);
  TActionAnswer answer;
  answer.data.push_back({{"ID", std::to_string(nextId)}});
  return answer;
}

TActionAnswer UpdateMessage(TActionContext &context, const TJSON &request) {
  TJSON record;
  if (auto error = ReadForumFields(request, true, record))
    return *error;
  // The parent is checked before the stored record is overwritten, so an error leaves it intact.
  // The new record then replaces the old one whole, and any stored key outside kForumRecord is
  // dropped.
  TJSON *stored = context.data.FindById("forum", "ID", IntValue(record, "ID"));
  if (!stored)
    return TActionAnswer::Error("404", "Сообщение не найдено");
  if (auto error = CheckForumParent(context.data, record))
    return *error;
  *stored = std::move(record);
  return {};
}

TActionAnswer DeleteMessage(TActionContext &context, const TJSON &request) {
  long long id = 0;
  if (!IntField(request, "ID", id))
    return BadField("ID");
  TJSON &forum = context.data.Collection("forum");
  if (!context.data.FindById("forum", "ID", id))
    return TActionAnswer::Error("404", "Сообщение не найдено");
  // Deleting a topic takes its messages and subtopics with it: nothing could reach them.
  std::set<long long> doomed{id};
  // Repeats until a pass adds nothing, because a child may be stored before its parent. With 5
  // under 3, 3 under 1, stored in that order, deleting 1 finds 3 in the first pass and 5 in the
  // second; the third ends the loop. Since insert reports only new IDs, even records that name
  // each other as parents cannot keep it running.
  for (bool grew = true; grew;) {
    grew = false;
    for (const TJSON &record : forum) {
      if (doomed.count(IntValue(record, "Parent_ID")) &&
          doomed.insert(IntValue(record, "ID")).second)
        grew = true;
    }
  }
  // Surviving records are moved out, which leaves emptied elements in forum until it is assigned
  // below. There must be no early return between the two steps.
  TJSON kept = TJSON::array();
  for (TJSON &record : forum) {
    if (!doomed.count(IntValue(record, "ID")))
      kept.push_back(std::move(record));
  }
  forum = std::move(kept);
  return {};
}

// ---- users.php ----------------------------------------------------------------------------

TActionAnswer GetPermissionsList(TActionContext &context, const TJSON &) {
  // Sorts pointers, so the stored order of the permissions does not change. Entries with equal PL
  // keep their stored order, and an unreadable PL counts as 0.
  std::vector<const TJSON *> list;
  for (const TJSON &permission : context.data.Collection("permissions"))
    list.push_back(&permission);
  std::stable_sort(list.begin(), list.end(), [](const TJSON *a, const TJSON *b) {
    return IntValue(*a, "PL") < IntValue(*b, "PL");
  });
  TActionAnswer answer;
  for (const TJSON *permission : list) {
    answer.data.push_back({{"ID", TextOf(*permission, "ID")},
                           {"TEXT", TextOf(*permission, "TEXT")},
                           {"PL", TextOf(*permission, "PL")}});
  }
  return answer;
}

TActionAnswer UpdateUserPermissions(TActionContext &context, const TJSON &request) {
  long long userId = 0;
  if (!IntField(request, "ID", userId))
    return BadField("ID");
  std::string perm;
  if (!TextField(request, "PERM", perm) || !IsIdList(perm))
    return BadField("PERM");
  TJSON *user = context.data.User(userId);
  if (!user)
    return TActionAnswer::Error("404", "Пользователь не найден");
  long long owner = 0;
  // A user whose ID_CLIENT cannot be read is refused as well, so an organisation can change only
  // users recorded as its own. The list sent then replaces the old PERM entirely; it is not merged
  // with it.
  if (!IntOf(*user, "ID_CLIENT", owner) || owner != context.clientId)
    return TActionAnswer::Error("403", "Пользователь принадлежит другой организации");
  (*user)["PERM"] = perm;
  return {};
}

// ---- the tables ---------------------------------------------------------------------------

constexpr TActionDef kLicenseActions[] = {
    {"get_app_ver", TKeyKind::Day, false, GetAppVer},
    {"get_doc_temlpates_list", TKeyKind::Day, true, GetDocTemplatesList},
    {"get_forum_list", TKeyKind::Day, false, GetForumList},
    {"get_forum_messages", TKeyKind::Day, false, GetForumMessages},
    {"add_message", TKeyKind::Day, true, AddMessage},
    {"update_message", TKeyKind::Day, true, UpdateMessage},
    {"delete_message", TKeyKind::Day, true, DeleteMessage},
};

// FindAction compares these names exactly, including case, so "Get_Client_Users" and "insert_user"
// must keep their differing styles. Each row also sets the key kind for its action.
constexpr TActionDef kUsersActions[] = {
    {"get_permissions_list", TKeyKind::Day, true, GetPermissionsList},
    {"update_user_permissions", TKeyKind::Day, true, UpdateUserPermissions},
    {"Get_Client_Users", TKeyKind::ServerDay, false, GetClientUsers},
    {"insert_user", TKeyKind::Day, true, InsertUser},
    {"update_user", TKeyKind::Day, true, UpdateUser},
    {"delete_user", TKeyKind::Day, true, DeleteUser},
    {"set_block_user", TKeyKind::Day, true, SetBlockUser},
    {"change_user_pos", TKeyKind::Day, true, ChangeUserPos},
};

// The spelling "udp_client_workplaces" is the name a request has to carry to reach
// UpdClientWorkplaces; changing it here would make existing callers' requests unknown.
constexpr TActionDef kClientsActions[] = {
    {"Get_Client_Workplaces_new", TKeyKind::ServerDay, false, GetClientWorkplaces},
    {"add_client_workplaces", TKeyKind::Day, true, AddClientWorkplaces},
    {"udp_client_workplaces", TKeyKind::Day, true, UpdClientWorkplaces},
    {"get_client_info", TKeyKind::Day, true, GetClientInfo},
    {"upd_client_info", TKeyKind::Day, true, UpdClientInfo},
    {"get_IP", TKeyKind::Day, true, GetIP},
};

// Not constexpr: the loc_DB.php table lives in its own unit (a constant one, so it is ready
// before this one is filled).
const TScriptDef kScripts[] = {
    {"license.php", kLicenseActions},
    {"users.php", kUsersActions},
    {"clients.php", kClientsActions},
    {"loc_DB.php", LocDbActions()},
};

} // namespace

// The namespace qualifier is needed because this member hides the free function of the same name.
// Throwing on failure spares handlers a check on each value and keeps a partly enciphered answer
// from being returned.
std::string TActionContext::Encipher(const std::string &text) const {
  std::string out;
  if (!webapi::Encipher(text, key, out))
    throw std::runtime_error("enciphering failed");
  return out;
}

TActionAnswer TActionAnswer::Error(std::string result, std::string description) {
  TActionAnswer answer;
  answer.result = std::move(result);
  answer.description = std::move(description);
  return answer;
}

// The switch has no default, so compilers can warn when a new kind lacks a name. "none" is
// returned only for a value outside the listed kinds.
std::string_view KeyKindName(TKeyKind kind) {
  switch (kind) {
  case TKeyKind::Day:
    return "day";
  case TKeyKind::ServerDay:
    return "server_day";
  case TKeyKind::Clear:
    return "clear";
  }
  return "none";
}

// Joins the names of the kinds in the set, in fixed order: Day and Clear give "day or clear", and
// an empty set gives an empty string. A new TKeyKind must be added to this loop's list or it will
// be left out.
std::string TKeyKinds::Names() const {
  std::string names;
  for (const TKeyKind kind : {TKeyKind::Day, TKeyKind::ServerDay, TKeyKind::Clear}) {
    if (!Has(kind))
      continue;
    if (!names.empty())
      names += " or ";
    names += KeyKindName(kind);
  }
  return names;
}

// The span views a constant table with static lifetime, so callers may keep it, as they may keep
// the pointers returned by FindScript.
std::span<const TScriptDef> Scripts() {
  return kScripts;
}

const TScriptDef *FindScript(std::string_view script) {
  for (const TScriptDef &def : kScripts) {
    if (def.script == script)
      return &def;
  }
  return nullptr;
}

// Returns null both for an unknown script and for an unknown action; a caller that needs to tell
// them apart can call FindScript first. The same action name may appear under several scripts,
// since only the given script's table is searched.
const TActionDef *FindAction(std::string_view script, std::string_view action) {
  const TScriptDef *def = FindScript(script);
  if (!def)
    return nullptr;
  for (const TActionDef &candidate : def->actions) {
    if (candidate.name == action)
      return &candidate;
  }
  return nullptr;
}

} // namespace webapi
