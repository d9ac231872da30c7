/*
 * Parses fault definitions and keeps the table from which requests draw them. Text definitions are
 * turned into a JSON object first, so both notations pass through FaultFromJson and the
 * cross-field checks in Finish. Add appends to the table, Take picks the fault for a request, and
 * Hold blocks a caller until Clear or a time limit. Each table method works under one mutex, and
 * faults leave the table as copies.
 */
#include "WebApiFaults.h"

#include "WebApiProtocol.h"

#include <algorithm>
#include <array>
#include <utility>

namespace webapi {

namespace {

// Serves both parsing and printing. A new mode needs a row here and a higher count; a count above
// the number of rows would leave an entry with a null name.
constexpr std::array<std::pair<TFaultMode, const char *>, 9> kModeNames{{
    {TFaultMode::Result, "result"},
    {TFaultMode::BadJson, "badjson"},
    {TFaultMode::Garble, "garble"},
    {TFaultMode::Delay, "delay"},
    {TFaultMode::Drop, "drop"},
    {TFaultMode::Hang, "hang"},
    {TFaultMode::ActDrop, "actdrop"},
    {TFaultMode::Redirect, "redirect"},
    {TFaultMode::Big, "big"},
}};

// Beyond this a test asks for more than it needs.
constexpr long long kMaxBigSize = 1LL << 30;

// The descriptions a result fault gets when none is given: texts a real server might send.
std::string DefaultDescription(const std::string &code) {
  if (code == "500")
    return "Внутренняя ошибка сервера";
  if (code == "408")
    return "Время запроса не совпадает со временем сервера";
  if (code == "403")
    return "Доступ запрещен";
  if (code == "401")
    return "Клиент не зарегистрирован";
  if (code == "400")
    return "Некорректный запрос";
  if (code == "423")
    return "Учетная запись заблокирована";
  if (code == "424")
    return "Организация заблокирована";
  if (code == "404")
    return "Данные не найдены";
  // Codes without a text of their own are quoted, so "502" gives "Ошибка 502".
  return "Ошибка " + code;
}

// Matches the exact, case-sensitive name; mode is left alone when there is no match.
bool ModeFromName(const std::string &name, TFaultMode &mode) {
  for (const auto &[value, text] : kModeNames) {
    if (name == text) {
      mode = value;
      return true;
    }
  }
  return false;
}

// Common checks once the fields are read.
bool Finish(TFault &fault, bool haveDescription, std::string &error) {
  if (fault.action.empty()) {
    error = "a fault needs an action (a name, or * for every request)";
    return false;
  }
  long long code = 0;
  // The code stays a string in the fault, so it is parsed here just to check its range, and only
  // for the mode that uses it.
  if (fault.mode == TFaultMode::Result &&
      (!ParseInteger(fault.result, code) || code < 100 || code > 999)) {
    error = "result must be a three-digit code";
    return false;
  }
  if (fault.delayMs < 0) {
    error = "delay_ms must not be negative";
    return false;
  }
  if (fault.mode == TFaultMode::Redirect &&
      (fault.target.empty() || fault.status < 300 || fault.status > 399)) {
    error = "a redirect needs a target and a 3xx status";
    return false;
  }
  if (fault.mode == TFaultMode::Big && (fault.size < 64 || fault.size > kMaxBigSize)) {
    error = "size must be between 64 bytes and 1 GB";
    return false;
  }
  // A negative sent means it was not given. With size 1000, sent may be 999 at most: the answer
  // has to break off before its end.
  if (fault.sent >= 0 && (fault.mode != TFaultMode::Big || fault.sent >= fault.size)) {
    error = "sent is for a big answer and must be below its size";
    return false;
  }
  if (fault.chunked && (fault.mode != TFaultMode::Big || fault.sent >= 0)) {
    error = "chunked is for a big answer that is sent whole";
    return false;
  }
  // haveDescription tells a description left out from one given as empty; the empty one is kept.
  if (fault.mode == TFaultMode::Result && !haveDescription)
    fault.description = DefaultDescription(fault.result);
  return true;
}

} // namespace

// Fields may come in any order, since checks that involve several of them wait for Finish. The
// result is collected in parsed, so fault is unchanged on failure.
bool FaultFromJson(const nlohmann::json &definition, TFault &fault, std::string &error) {
  if (!definition.is_object()) {
    error = "the fault must be a JSON object";
    return false;
  }
  TFault parsed;
  bool haveDescription = false;
  for (const auto &[key, value] : definition.items()) {
    // Numbers become their literals, so 50 and "50" are read alike. Other kinds give an empty
    // text, which is why the boolean fields below look at value itself.
    const std::string text =
        value.is_string() ? value.get<std::string>() : (value.is_number() ? value.dump() : "");
    if (key == "action") {
      parsed.action = text;
    } else if (key == "script") {
      parsed.script = text;
    } else if (key == "mode") {
      if (!ModeFromName(text, parsed.mode)) {
        error = "unknown mode: " + text;
        return false;
      }
    } else if (key == "result") {
      parsed.result = text;
    } else if (key == "description") {
      parsed.description = text;
      haveDescription = true;
    } else if (key == "delay_ms") {
      long long ms = 0;
      // The upper bound is tested before the value is narrowed to int.
      if (!ParseInteger(text, ms) || ms > 3600000) {
        error = "delay_ms must be a number of milliseconds up to one hour";
        return false;
      }
      parsed.delayMs = static_cast<int>(ms);
    } else if (key == "target") {
      parsed.target = text;
    } else if (key == "status") {
      long long status = 0;
      if (!ParseInteger(text, status) || status < 0 || status > 999) {
        error = "status must be an HTTP status code";
        return false;
      }
      parsed.status = static_cast<int>(status);
    } else if (key == "size") {
      // Only the number is read here; its range depends on the mode and is checked in Finish.
      if (!ParseInteger(text, parsed.size)) {
        error = "size must be a number of bytes";
        return false;
      }
    } else if (key == "sent") {
      if (!ParseInteger(text, parsed.sent) || parsed.sent < 0) {
        error = "sent must be a number of bytes";
        return false;
      }
    } else if (key == "chunked") {
      if (!value.is_boolean()) {
        error = "chunked must be true or false";
        return false;
      }
      parsed.chunked = value.get<bool>();
    } else if (key == "after") {
      if (!ParseInteger(text, parsed.after) || parsed.after < 0) {
        error = "after must be a number of requests";
        return false;
      }
    } else if (key == "once") {
      if (!value.is_boolean()) {
        error = "once must be true or false";
        return false;
      }
      parsed.once = value.get<bool>();
    } else {
      // Refusing unknown names reports a misspelt field instead of dropping it silently.
      error = "unknown fault field: " + key;
      return false;
    }
  }
  if (!Finish(parsed, haveDescription, error))
    return false;
  fault = std::move(parsed);
  return true;
}

// Reads "key=value" pairs separated by commas, such as "action=*,mode=delay,delay_ms=50". Because
// description swallows the rest of the text, it must be the last pair.
bool FaultFromText(const std::string &definition, TFault &fault, std::string &error) {
  nlohmann::json object = nlohmann::json::object();
  std::size_t start = 0;
  while (start <= definition.size()) {
    std::size_t end = definition.find(',', start);
    // The description takes the rest of the text, commas and all.
    if (end == std::string::npos || definition.compare(start, 12, "description=") == 0)
      end = definition.size();
    const std::string pair = definition.substr(start, end - start);
    // Flags are written as bare words. "once=true" would arrive as a string and be refused as not
    // boolean.
    if (pair == "once" || pair == "chunked") {
      object[pair] = true;
    } else if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      if (eq == std::string::npos) {
        error = "expected key=value in the fault: " + pair;
        return false;
      }
      // Only the first "=" separates, so "target=/a?x=1" keeps "/a?x=1" as its value. A repeated
      // key overwrites the earlier one.
      object[pair.substr(0, eq)] = pair.substr(eq + 1);
    }
    // After the last pair start is one past the size, which ends the loop. A trailing comma yields
    // one empty pair, skipped above.
    start = end + 1;
  }
  return FaultFromJson(object, fault, error);
}

nlohmann::json FaultToJson(const TFault &fault) {
  std::string mode;
  for (const auto &[value, text] : kModeNames) {
    if (value == fault.mode)
      mode = text;
  }
  // The id is for output only: FaultFromJson refuses it as an unknown field, so this object cannot
  // be read back unchanged.
  return {{"id", fault.id},
          {"action", fault.action},
          {"script", fault.script},
          {"mode", mode},
          {"result", fault.result},
          {"description", fault.description},
          {"delay_ms", fault.delayMs},
          {"target", fault.target},
          {"status", fault.status},
          {"size", fault.size},
          {"sent", fault.sent},
          {"chunked", fault.chunked},
          {"once", fault.once},
          {"after", fault.after}};
}

int TFaultTable::Add(TFault fault) {
  std::lock_guard lock(mutex_);
  // The table assigns the id, replacing whatever the caller's fault held.
  fault.id = nextId_++;
  faults_.push_back(std::move(fault));
  return faults_.back().id;
}

// Returns the first fault, in order of adding, that matches and is due. An empty script matches
// every script, and "*" every action.
std::optional<TFault> TFaultTable::Take(const std::string &script, const std::string &action) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!(it->script.empty() || it->script == script) ||
        !(it->action == "*" || it->action == action))
      continue;
    // With after 2, two matching requests pass and the third is hit. The search goes on after
    // counting down, so a later fault can still take this request; faults behind the one taken are
    // not counted down.
    if (it->after > 0) {
      --it->after;
      continue;
    }
    // Copied before erase, which invalidates the iterator.
    TFault found = *it;
    if (found.once)
      faults_.erase(it);
    return found;
  }
  return std::nullopt;
}

// A snapshot; its after values are the counts still remaining, not those first given.
std::vector<TFault> TFaultTable::List() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

void TFaultTable::Clear() {
  {
    std::lock_guard lock(mutex_);
    faults_.clear();
    // The new generation is what releases waiting threads; an empty table alone would not.
    ++generation_;
  }
  // Notifying after the lock is released spares woken threads from blocking on the mutex at once.
  released_.notify_all();
}

void TFaultTable::Hold(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // The generation at entry is remembered, so only a Clear after this point ends the wait early. A
  // spurious wake-up finds it unchanged and goes on waiting up to limit.
  const std::uint64_t generation = generation_;
  released_.wait_for(lock, limit, [&] { return generation_ != generation; });
}

} // namespace webapi
