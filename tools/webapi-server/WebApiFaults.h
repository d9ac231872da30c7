#pragma once
// Faults the server can be told to commit, so that tests reach every failure path of the client:
// an error result, an answer that is not JSON, data that does not decipher, a slow answer, a
// connection closed without an answer (before or after the work is done), no answer at all, a
// redirect elsewhere, or an answer too big to take.

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace webapi {

enum class TFaultMode {
  Result,   // answer {"result": code, "description": text, "data": ""}
  BadJson,  // answer a body that is not JSON
  Garble,   // run the action, then send data that does not decipher (or parse) with its key
  Delay,    // wait delay_ms, then run the action and answer as usual
  Drop,     // close the connection without an answer
  Hang,     // answer nothing until delay_ms passes or the faults are cleared, then close
  ActDrop,  // run the action (its changes stay), then close the connection without an answer
  Redirect, // answer the HTTP status (default 307) with Location: target; the action does not run
  Big,      // answer a body of size bytes (a "200" answer padded in its description; for a
            // download that many bytes), whole, cut short after "sent" bytes, or chunked
};

struct TFault {
  int id = 0;
  std::string script; // empty: any script
  std::string action; // "*": any request, even one whose action could not be read
  TFaultMode mode = TFaultMode::Result;
  std::string result = "500";
  std::string description;
  int delayMs = 0;
  std::string target; // for Redirect: the address the client is sent to
  int status = 307;   // for Redirect: the HTTP status
  long long size = 0; // for Big: the size of the body in bytes
  // For Big: bytes sent before the connection closes (-1: the whole body), while the answer
  // declares all size bytes; a transfer cut short.
  long long sent = -1;
  bool chunked = false; // for Big: the body sent in chunks, its length not declared
  bool once = false;  // removed after its first use; otherwise it stays until cleared
  // Matching requests still to let pass before the fault applies: a failure in the middle of a
  // run of requests (the fourth page of a reload). Counts down as they pass.
  long long after = 0;
};

// From a control request body: {"action", "script", "mode", "result", "description",
// "delay_ms", "target", "status", "size", "sent", "chunked", "once", "after"}.
bool FaultFromJson(const nlohmann::json &definition, TFault &fault, std::string &error);
// From a command-line text: the same names as key=value pairs separated by commas, "once"
// and "chunked" alone for true; a description comes last and runs to the end of the text
// ("action=get_app_ver,mode=result,result=500,once,description=Сбой, повторите позже").
bool FaultFromText(const std::string &definition, TFault &fault, std::string &error);
nlohmann::json FaultToJson(const TFault &fault);

class TFaultTable {
public:
  int Add(TFault fault);
  // The first fault that applies to this request, in the order they were added; a fault set
  // "once" is used up by it. A fault still letting requests pass ("after") counts this one and
  // does not apply.
  std::optional<TFault> Take(const std::string &script, const std::string &action);
  std::vector<TFault> List() const;
  // Removes every fault and lets held requests go.
  void Clear();
  // Holds the calling request until the time passes or the faults are cleared.
  void Hold(std::chrono::milliseconds limit);

private:
  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::vector<TFault> faults_;
  int nextId_ = 1;
  std::uint64_t generation_ = 0;
};

} // namespace webapi
