#pragma once
// The actions the server answers, one table per script. Adding an action is one row in its
// script's table and one handler function.

#include "WebApiData.h"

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

struct TActionContext {
  TServerData &data;
  long long clientId = 0;
  long long licId = 0;
  // The key that opened the request; data and enciphered texts inside it go out under it.
  std::string key;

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
  TKeyKind key;
  // True: "data" is the array's text enciphered with the key (forms A and B). False: the
  // array's text in clear, whatever its elements carry (form A with EncodeTyp 2, forms C-E).
  bool dataEnciphered;
  TActionHandler handler;
};

struct TScriptDef {
  std::string_view script;
  std::span<const TActionDef> actions;
};

std::span<const TScriptDef> Scripts();
const TScriptDef *FindScript(std::string_view script);
const TActionDef *FindAction(std::string_view script, std::string_view action);

} // namespace webapi
