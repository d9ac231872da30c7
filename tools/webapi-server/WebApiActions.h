#pragma once
// The actions the server answers, one table per script. Adding an action is one row in its
// script's table and one handler function.

#include "WebApiData.h"

#include <ctime>
#include <span>
#include <string>
#include <string_view>

namespace webapi {

// The form an action's request must come in: enciphered with the day key (forms A and B with
// EncodeTyp 0 or 2, form C), with the organisation's server day key (forms D, E), or in clear
// (form A with another EncodeTyp). A request in any other form is refused: a clear request
// needs nothing but the shared application key, so it must not reach an action the client
// enciphers.
enum class TKeyKind { Day, ServerDay, Clear };
// "day", "server_day", "clear": the names the request log gives the forms.
std::string_view KeyKindName(TKeyKind kind);

// The forms an action accepts. Nearly every action takes one; an action that two callers send in
// different forms takes both, and its handler shapes the answer by the form that came.
class TKeyKinds {
public:
  constexpr TKeyKinds(TKeyKind kind) : bits_(Bit(kind)) {}
  constexpr TKeyKinds operator|(TKeyKinds other) const { return TKeyKinds(bits_ | other.bits_); }
  constexpr bool Has(TKeyKind kind) const { return (bits_ & Bit(kind)) != 0; }
  // "day", "day or server_day": how a refusal names what the action takes.
  std::string Names() const;

private:
  constexpr explicit TKeyKinds(unsigned bits) : bits_(bits) {}
  static constexpr unsigned Bit(TKeyKind kind) { return 1U << static_cast<unsigned>(kind); }
  unsigned bits_;
};
constexpr TKeyKinds operator|(TKeyKind a, TKeyKind b) {
  return TKeyKinds(a) | b;
}

struct TActionContext {
  TServerData &data;
  long long clientId = 0;
  long long licId = 0;
  // The key that opened the request; data and enciphered texts inside it go out under it.
  std::string key;
  // The form the request came in (for a clear request, key is the day key all the same).
  TKeyKind kind = TKeyKind::Day;
  // The server's clock at the request (the control port may have set it) and the address the
  // request came from.
  std::time_t now = 0;
  std::string peer{};

  // Enciphers under key; throws std::runtime_error on failure (answered as "500").
  std::string Encipher(const std::string &text) const;
};

struct TActionAnswer {
  std::string result = "200";
  std::string description = "OK";
  TJSON data = TJSON::array();

  static TActionAnswer Error(std::string result, std::string description);
};

using TActionHandler = TActionAnswer (*)(TActionContext &context, const TJSON &request);

struct TActionDef {
  std::string_view name;
  TKeyKinds keys;
  // True: "data" is the array's text enciphered with the key (forms A and B). False: the
  // array's text in clear, whatever its elements carry (form A with EncodeTyp 2, forms C-E).
  bool dataEnciphered;
  TActionHandler handler;
};

struct TScriptDef {
  std::string_view script;
  std::span<const TActionDef> actions;
};

// ---- what every handler uses to read its request and answer ----

// A value's JSON text as it goes out (invalid UTF-8 replaced, never thrown on).
std::string Dump(const TJSON &value);
// The "400" answer to a missing or malformed request field.
TActionAnswer BadField(const char *key);
// Request fields arrive as JSON strings; a number's literal is taken as well.
bool TextField(const TJSON &request, const char *key, std::string &value);
bool IntField(const TJSON &request, const char *key, long long &value);
// "[1][2]...", empty included: a list of privilege or user ids.
bool IsIdList(const std::string &text);

std::span<const TScriptDef> Scripts();
// The actions of "loc_DB.php" (WebApiLocDB.cpp).
std::span<const TActionDef> LocDbActions();
const TScriptDef *FindScript(std::string_view script);
const TActionDef *FindAction(std::string_view script, std::string_view action);

} // namespace webapi
