/*
 * Serves an enciphered request API and file downloads over HTTPS on the loopback address, beside a
 * plain HTTP control port for planting faults, setting the clock and reading or replacing data.
 * Start loads the data and binds both servers; Run then serves until the API server stops.
 * HandleApi opens a request as far as it can, lets a planted fault replace the answer, then checks
 * it and runs its action. Worker threads share data_ under dataMutex_ and the request log under
 * logMutex_. Since /reset swaps data_, nothing pointing into it may be used after the lock is
 * released.
 */
#include "WebApiServer.h"

#include "WebApiActions.h"
#include "WebApiCert.h"
#include "WebApiCipher.h"
#include "WebApiLocDB.h"
#include "WebApiProtocol.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <sys/socket.h>
#include <thread>

namespace webapi {

namespace fs = std::filesystem;

namespace {

constexpr const char *kApiBase = "/tesvar_api/v1/";
constexpr const char *kAnswerType = "text/html; charset=UTF-8";
// Bounds the memory of the log behind /requests; Record drops the oldest entries beyond it.
constexpr std::size_t kRequestLogSize = 200;
// A request held without an answer is let go after this long even if nobody clears the fault,
// so that forgotten faults cannot pile up threads forever.
constexpr int kDefaultHoldMs = 10 * 60 * 1000;

// Compares the start alone because a Content-Type may carry parameters, such as "; charset=UTF-8",
// after the media type.
bool StartsWithNoCase(const std::string &text, std::string_view prefix) {
  if (text.size() < prefix.size())
    return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  }
  return true;
}

// The server library reads route paths as regular expressions, so a script name has to be escaped:
// "loc_DB.php" becomes "loc_DB\.php", and its dot no longer matches other characters.
std::string RegexEscape(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos)
      out += '\\';
    out += c;
  }
  return out;
}

// Closes the connection under a request without an answer: the client sees the peer go away.
void DropConnection(const httplib::Request &req) {
  if (req.ssl) {
    const int fd = SSL_get_fd(req.ssl);
    // Shuts the socket down without closing it: the descriptor still belongs to the library, which
    // closes it once the handler has returned.
    if (fd >= 0)
      ::shutdown(fd, SHUT_RDWR);
  }
}

std::string RandomKey() {
  unsigned char bytes[16] = {};
  RAND_bytes(bytes, sizeof bytes);
  // Base64 text, the same form in which DayKey hands out its keys.
  return Base64Encode(std::string_view(reinterpret_cast<const char *>(bytes), sizeof bytes));
}

void ReplyJson(httplib::Response &res, int status, const nlohmann::json &body) {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced; with the default handler dump would throw on
  // them.
  res.set_content(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                  "application/json");
}

void ReplyControlError(httplib::Response &res, int status, const std::string &error) {
  ReplyJson(res, status, {{"ok", false}, {"error", error}});
}

// What could be read from a request before anything is answered.
struct TRequestView {
  // The flags build on one another: headerOk needs formOk, known needs headerOk, and opened needs
  // known. The fields that belong to a stage hold nothing useful until its flag is set.
  bool formOk = false;
  std::string q, d;
  bool headerOk = false;
  THeaderToken header;
  bool known = false;
  std::string keyIdent, serverDayKey;
  bool opened = false;
  std::string keyKind = "none"; // "day", "server_day" or "clear"
  std::string key;              // the key that opened q (the day key for a clear q)
  TJSON request;
  std::string action;
};

bool OpenWith(const std::string &q, const std::string &key, TJSON &request) {
  std::string text;
  // DayKey returns an empty key for an identifier it cannot decode; such a key counts as one that
  // does not fit.
  if (key.empty() || !Decipher(q, key, text))
    return false;
  // Deciphering without an error does not yet prove the key right, so the text must also be a JSON
  // object with a text "action". This lets HandleApi try one key after another, and request is
  // changed on success alone.
  TJSON parsed = TJSON::parse(text, nullptr, false);
  const auto action = parsed.is_object() ? parsed.find("action") : parsed.end();
  if (!parsed.is_object() || action == parsed.end() || !action->is_string())
    return false;
  request = std::move(parsed);
  return true;
}

// The body of a "big" answer: head, 'x' padding, tail, fault.size bytes in all, made piece by
// piece as it is sent. With fault.sent it declares its whole length but stops after that many
// bytes and the connection closes; with fault.chunked it declares no length at all.
void SetBigBody(httplib::Response &res, const TFault &fault, std::string head, std::string tail,
                const char *type) {
  constexpr std::size_t kPiece = 64 * 1024;
  const auto size = static_cast<std::size_t>(fault.size);
  const long long sent = fault.sent;
  // The library calls this after SetBigBody has returned, so it captures copies and no references
  // to the parameters.
  auto write = [size, sent, head = std::move(head), tail = std::move(tail)](
                   std::size_t offset, httplib::DataSink &sink) {
    // The nearest of three limits ends the piece. With size 200000 and sent 100000 the pieces are
    // 0 to 65536 and 65536 to 100000; the next call finds offset at end and returns false.
    const std::size_t end =
        std::min({size, offset + kPiece, sent >= 0 ? static_cast<std::size_t>(sent) : size});
    if (offset >= end)
      return false;
    std::string piece(end - offset, 'x');
    // Head and tail are laid over the padding by absolute position, so either may span two pieces.
    for (std::size_t i = offset; i < end && i < head.size(); ++i)
      piece[i - offset] = head[i];
    for (std::size_t i = std::max(offset, size - tail.size()); i < end; ++i)
      piece[i - offset] = tail[i - (size - tail.size())];
    return sink.write(piece.data(), piece.size());
  };
  res.status = 200;
  if (fault.chunked) {
    res.set_chunked_content_provider(type, [size, write](std::size_t offset,
                                                         httplib::DataSink &sink) {
      // A chunked body has no declared length, so done() has to mark its regular end. When sent is
      // below size, write returns false before this point is reached and the body stays
      // unfinished.
      if (offset >= size) {
        sink.done();
        return true;
      }
      return write(offset, sink);
    });
  } else {
    // A provider that returns false ends the answer there: the connection is closed.
    res.set_content_provider(size, type,
                             [write](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                               return write(offset, sink);
                             });
  }
}

} // namespace

TWebApiServer::TWebApiServer(TServerOptions options) : options_(std::move(options)) {}

TWebApiServer::~TWebApiServer() {
  // Held requests are released first, so that their worker threads can return when the servers
  // stop. Either server pointer is still null if Start failed early or was not called.
  faults_.Clear();
  if (control_)
    control_->stop();
  if (api_)
    api_->stop();
}

std::time_t TWebApiServer::Now() const {
  // The offset is read atomically, as the control port may change it while API requests are being
  // served.
  return std::time(nullptr) + static_cast<std::time_t>(clockOffset_.load());
}

bool TWebApiServer::SetClock(const std::string &text, std::string &error) {
  if (text.empty()) {
    // An empty text returns to the real time; Start relies on this when no clock option is given.
    clockOffset_ = 0;
    return true;
  }
  if (!IsDateTimeText(text)) {
    error = "the clock takes \"yyyy-mm-dd hh:nn:ss\"";
    return false;
  }
  std::tm parts{};
  parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
  parts.tm_mon = std::stoi(text.substr(5, 2)) - 1;
  parts.tm_mday = std::stoi(text.substr(8, 2));
  parts.tm_hour = std::stoi(text.substr(11, 2));
  parts.tm_min = std::stoi(text.substr(14, 2));
  parts.tm_sec = std::stoi(text.substr(17, 2));
  // Lets mktime decide whether daylight saving time applies at that moment; a fixed 0 would shift
  // summer times by an hour.
  parts.tm_isdst = -1;
  const std::time_t moment = std::mktime(&parts);
  if (moment == static_cast<std::time_t>(-1)) {
    error = "not a local time: " + text;
    return false;
  }
  // Keeping the difference instead of the moment lets the set clock run on. Set to 12:00:00 at a
  // real 10:00:00, the offset is 7200 seconds, and five minutes later Now gives 12:05:00.
  clockOffset_ = static_cast<long long>(moment - std::time(nullptr));
  return true;
}

void TWebApiServer::Record(const std::string &script, const std::string &action,
                           const std::string &keyKind, const TJSON &request,
                           const std::string &result) {
  if (!options_.quiet) {
    // Names and codes only: keys and deciphered texts never reach the log.
    std::ostringstream line;
    // The line is put together first and written in one piece, which keeps lines of parallel
    // requests from mixing.
    line << "webapi: " << script << ' ' << (action.empty() ? "-" : action) << " [" << keyKind
         << "] -> " << result << '\n';
    std::cerr << line.str() << std::flush;
  }
  // The log for /requests is kept even in quiet mode. Unlike the printed line it holds the whole
  // deciphered request.
  std::lock_guard lock(logMutex_);
  requests_.push_back({{"script", script},
                       {"action", action},
                       {"key", keyKind},
                       {"request", request},
                       {"result", result}});
  while (requests_.size() > kRequestLogSize)
    requests_.pop_front();
}

// A request in another form than its action takes is logged even when the per-request lines
// are off: a clear request for an enciphered action is what an attacker holding only the
// shared application key would send.
void TWebApiServer::LogRefusal(const std::string &script, const std::string &action,
                               const std::string &keyKind, std::string_view expected) {
  std::ostringstream line;
  line << "webapi: refused " << script << ' ' << action << ": sent " << keyKind
       << ", the action takes " << expected << '\n';
  std::cerr << line.str() << std::flush;
}

bool TWebApiServer::LoadData(TServerData &data, std::string &error) const {
  if (!TServerData::Load(options_.dataFolder, data, error))
    return false;
  // Runs after loading because generated records replace the loaded ones. The same counts give the
  // same records, so a /reset restores the state that Start produced.
  for (const auto &[table, count] : options_.generate) {
    if (!GenerateRecords(data, table, count, error))
      return false;
  }
  return true;
}

// Prepares and binds, but serves nothing yet; Run does that. Data, clock and faults are in place
// before the first request can be handled, and the ready file comes last. On false, error holds
// the reason and the object may be partly set up.
bool TWebApiServer::Start(std::string &error) {
  data_ = std::make_unique<TServerData>();
  if (!LoadData(*data_, error))
    return false;
  if (!SetClock(options_.now, error))
    return false;
  for (const TFault &fault : options_.faults)
    faults_.Add(fault);

  if (!options_.certFile.empty()) {
    api_ =
        std::make_unique<httplib::SSLServer>(options_.certFile.c_str(), options_.keyFile.c_str());
  } else {
    TServerCertificate certificate;
    if (!MakeServerCertificate(certificate, error))
      return false;
    if (!options_.caOut.empty() &&
        !WriteCertificatePem(certificate.ca.get(), options_.caOut, error))
      return false;
    // The SSL context takes its own references to both.
    api_ = std::make_unique<httplib::SSLServer>(certificate.cert.get(), certificate.key.get());
  }
  // The constructor of the HTTPS server does not report a bad certificate or key itself, so this
  // check covers both ways of creating it.
  if (!api_->is_valid()) {
    error = "the HTTPS server could not be set up with the certificate";
    return false;
  }
  // Held and slow requests each keep a worker; kept-alive connections too.
  api_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // The answer leaves in more than one write; without this, Nagle's rule holds the last one
  // back until the client's delayed acknowledgement, some 40 ms per request.
  api_->set_tcp_nodelay(true);
  // Page by page downloads send many requests in a row; the high limit lets them stay on one
  // connection and saves repeated TLS handshakes.
  api_->set_keep_alive_max_count(100000);
  api_->set_keep_alive_timeout(30);
  // Answers go out uncompressed, whatever the client accepts: their data is enciphered and
  // hardly compresses, and the library's Brotli at its default quality took most of the
  // server's time on a table download (some 60 ms of CPU per page of 100 rows). The request is
  // the library's own object, not a constant one; dropping the header is how it is told.
  api_->set_pre_routing_handler([](const httplib::Request &req, httplib::Response &) {
    const_cast<httplib::Request &>(req).headers.erase("Accept-Encoding");
    return httplib::Server::HandlerResponse::Unhandled;
  });
  for (const TScriptDef &script : Scripts()) {
    // Each handler keeps its own copy of the name, which it needs for FindAction, the faults and
    // the log.
    const std::string name(script.script);
    api_->Post(kApiBase + RegexEscape(name),
               [this, name](const httplib::Request &req, httplib::Response &res) {
                 HandleApi(req, res, name);
               });
  }
  api_->Get("/TesvarUpdate/.*", [this](const httplib::Request &req, httplib::Response &res) {
    HandleDownload(req, res);
  });

  control_ = std::make_unique<httplib::Server>();
  control_->set_tcp_nodelay(true);
  SetUpControl();

  // Both servers bind to the loopback address, so neither port can be reached from another
  // machine.
  const std::string host = "127.0.0.1";
  // A port of 0 or less in the options asks for a free one. A fixed port that cannot be bound
  // becomes -1, so that the one test below catches failures of both servers.
  port_ = options_.port > 0 ? (api_->bind_to_port(host, options_.port) ? options_.port : -1)
                            : api_->bind_to_any_port(host);
  controlPort_ =
      options_.controlPort > 0
          ? (control_->bind_to_port(host, options_.controlPort) ? options_.controlPort : -1)
          : control_->bind_to_any_port(host);
  if (port_ <= 0 || controlPort_ <= 0) {
    error = "cannot listen on the loopback ports";
    return false;
  }
  if (!options_.readyFile.empty()) {
    // Written under another name and then renamed, so that a process waiting for the ready file
    // cannot read it half written. The inner block closes the stream before the rename.
    const std::string temp = options_.readyFile.string() + ".tmp";
    {
      std::ofstream out(temp, std::ios::trunc);
      out << "PORT=" << port_ << "\nCONTROL_PORT=" << controlPort_ << "\n";
      if (!out) {
        error = "cannot write " + temp;
        return false;
      }
    }
    if (std::rename(temp.c_str(), options_.readyFile.c_str()) != 0) {
      error = "cannot write " + options_.readyFile.string();
      return false;
    }
  }
  return true;
}

void TWebApiServer::Run() {
  // The control server needs a thread of its own because listening blocks. The calling thread
  // serves the API, and once that ends the control server is stopped and its thread joined;
  // destroying a thread that was not joined would end the program.
  std::thread control([this] { control_->listen_after_bind(); });
  api_->listen_after_bind();
  control_->stop();
  control.join();
}

// Faults that replace the answer entirely. True when the request is finished with.
bool TWebApiServer::ApplyFaultBeforeAnswer(const TFault &fault, const httplib::Request &req,
                                           httplib::Response &res) {
  switch (fault.mode) {
  case TFaultMode::BadJson:
    res.status = 200;
    // The text breaks off inside the "data" string, so a client gets HTTP status 200 with a body
    // that no JSON parser accepts.
    res.set_content(R"({"result":"200","description":"OK","data":"[{\"ID\":)", kAnswerType);
    return true;
  case TFaultMode::Drop:
    DropConnection(req);
    return true;
  case TFaultMode::Hang:
    // Occupies a worker thread until the time is over or the faults are cleared. A delayMs of 0
    // stands for the default of 600000 ms.
    faults_.Hold(std::chrono::milliseconds(fault.delayMs > 0 ? fault.delayMs : kDefaultHoldMs));
    DropConnection(req);
    return true;
  case TFaultMode::Delay:
    std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
    // False lets the request go on normally, merely later. No lock is held during the sleep, so
    // other requests are not slowed down.
    return false;
  case TFaultMode::Redirect:
    res.status = fault.status;
    res.set_header("Location", fault.target);
    res.set_content("", kAnswerType);
    return true;
  case TFaultMode::Big:
    // A "200" answer of exactly size bytes, the padding in its description.
    SetBigBody(res, fault, R"({"result":"200","description":")", R"(","data":"[]"})",
               kAnswerType);
    return true;
  case TFaultMode::Result:
  case TFaultMode::Garble:
  case TFaultMode::ActDrop:
    // HandleApi carries these out itself, because they need the answer function or the result of
    // the action.
    return false;
  }
  return false;
}

namespace {
// What the request log says of a request a fault finished.
const char *FaultOutcome(TFaultMode mode) {
  switch (mode) {
  case TFaultMode::BadJson:
    return "fault:badjson";
  case TFaultMode::Redirect:
    return "fault:redirect";
  case TFaultMode::Big:
    return "fault:big";
  case TFaultMode::ActDrop:
    return "fault:act-drop";
  default:
    // Covers Drop and Hang, where the connection is closed without a response.
    return "fault:no-answer";
  }
}
} // namespace

void TWebApiServer::HandleApi(const httplib::Request &req, httplib::Response &res,
                              const std::string &script) {
  // Everything readable is read before anything is answered, so that a fault can be matched by
  // action and the log can name it even for a request that is refused later.
  TRequestView view;
  std::map<std::string, std::string> fields;
  // The order counts: the body is parsed only under the right content type, and fields is filled
  // by the time count looks into it.
  view.formOk =
      StartsWithNoCase(req.get_header_value("Content-Type"), "application/x-www-form-urlencoded") &&
      ParseFormBody(req.body, fields) && fields.count("q") && fields.count("d");
  if (view.formOk) {
    view.q = fields["q"];
    view.d = fields["d"];
  }

  std::string appKey;
  {
    // Copies the key and releases the lock at once, so that deciphering does not hold up other
    // requests.
    std::lock_guard lock(dataMutex_);
    appKey = data_->AppKey();
  }
  std::string headerText;
  view.headerOk = view.formOk && Decipher(view.d, appKey, headerText) &&
                  ParseHeaderText(headerText, view.header);
  if (view.headerOk) {
    std::lock_guard lock(dataMutex_);
    // org points into data_ and is valid only under this lock, so the keys are copied into view.
    const TJSON *org = data_->Organisation(view.header.clientId);
    if (org && TServerData::Identity(*org, view.header.licId)) {
      view.known = true;
      view.keyIdent = TextOf(*org, "KEY_IDENT");
      view.serverDayKey = TextOf(*org, "KEY_SERVER_DAY");
    }
  }
  // One stamp serves both the choice of day keys and the skew check, so a minute or day change in
  // between cannot make them disagree.
  const TLocalStamp now = StampOf(Now());
  if (view.known) {
    // The day key of the header's day first, then the server day key, then clear JSON (form A
    // with an EncodeTyp other than 0 and 2 sends it so; answered under the day key). Which of
    // them the action allows is checked once the action is known.
    for (const int day : RequestKeyDays(view.header, now)) {
      const std::string key = DayKey(day, view.keyIdent);
      if (OpenWith(view.q, key, view.request)) {
        view.opened = true;
        view.keyKind = "day";
        view.key = key;
        break;
      }
    }
    if (!view.opened && OpenWith(view.q, view.serverDayKey, view.request)) {
      view.opened = true;
      view.keyKind = "server_day";
      view.key = view.serverDayKey;
    }
    if (!view.opened) {
      TJSON parsed = TJSON::parse(view.q, nullptr, false);
      const auto action = parsed.is_object() ? parsed.find("action") : parsed.end();
      if (parsed.is_object() && action != parsed.end() && action->is_string()) {
        view.opened = true;
        view.keyKind = "clear";
        // A clear request has no key that opened it, but its answer may still be enciphered; the
        // key of the header's own day is used for that.
        view.key = DayKey(view.header.day, view.keyIdent);
        view.request = std::move(parsed);
      }
    }
    if (view.opened)
      view.action = view.request["action"].get<std::string>();
  }

  // The HTTP status stays 200 even for refusals: the outcome travels in the "result" field of the
  // body. Every answer given through this function is also logged.
  auto answer = [&](const std::string &result, const std::string &description,
                    const std::string &data) {
    TJSON body = TJSON::object();
    body["result"] = result;
    body["description"] = description;
    body["data"] = data;
    res.status = 200;
    res.set_content(Dump(body), kAnswerType);
    Record(script, view.action, view.keyKind, view.request, result);
  };

  bool garble = false;
  bool dropAfterAction = false;
  // For a request that could not be opened the action is empty here, yet a fault may still be
  // looked up by script.
  if (const std::optional<TFault> fault = faults_.Take(script, view.action)) {
    if (ApplyFaultBeforeAnswer(*fault, req, res)) {
      Record(script, view.action, view.keyKind, view.request, FaultOutcome(fault->mode));
      return;
    }
    // Replaces the answer before any check, so the action does not run and changes no data, even
    // when the planted result is "200".
    if (fault->mode == TFaultMode::Result) {
      answer(fault->result, fault->description, "");
      return;
    }
    // These two need the action to run first, so they are remembered and applied after the
    // handler.
    garble = fault->mode == TFaultMode::Garble;
    dropAfterAction = fault->mode == TFaultMode::ActDrop;
  }

  // The first failed check decides the answer, and later ones build on earlier ones: header fields
  // count once headerOk holds, and the action is looked up once the request is opened.
  if (!view.formOk)
    return answer("400", "Некорректный запрос", "");
  if (!view.headerOk)
    return answer("400", "Некорректный заголовок запроса", "");
  if (!view.known)
    return answer("401", "Клиент не зарегистрирован", "");
  // A skew equal to the tolerance passes. With a tolerance of 5, a request stamped 12:00 is
  // accepted at 12:05 and refused with 408 at 12:06. Standing before the test of opened, it gives
  // 408 to a request that has both troubles.
  if (HeaderSkewMinutes(view.header, now) > options_.toleranceMinutes)
    return answer("408", "Время запроса не совпадает со временем сервера", "");
  if (!view.opened)
    return answer("400", "Не удалось расшифровать запрос", "");
  const TActionDef *action = FindAction(script, view.action);
  if (!action)
    return answer("404", "Неизвестное действие: " + view.action, "");
  // "none" cannot occur here, as opened requests have one of the three kinds.
  const TKeyKind kind = view.keyKind == "server_day" ? TKeyKind::ServerDay
                        : view.keyKind == "clear"    ? TKeyKind::Clear
                                                     : TKeyKind::Day;
  if (!action->keys.Has(kind)) {
    LogRefusal(script, view.action, view.keyKind, action->keys.Names());
    if (kind == TKeyKind::Clear)
      return answer("400", "Запрос не зашифрован", "");
    // The action takes clear requests but this one came enciphered; the last answer is left for a
    // wrong choice between the two enciphered kinds.
    if (action->keys.Has(TKeyKind::Clear))
      return answer("400", "Запрос должен передаваться незашифрованным", "");
    return answer("400", "Запрос зашифрован не тем ключом", "");
  }

  TActionAnswer result;
  try {
    // The context refers to *data_, so the lock covers the whole handler call. Actions therefore
    // run one at a time, and a /reset waits until the current one is done. The lock is released
    // before the result is dumped and enciphered.
    std::lock_guard lock(dataMutex_);
    TActionContext context{*data_, view.header.clientId, view.header.licId, view.key, kind};
    context.now = Now();
    context.peer = req.remote_addr;
    result = action->handler(context, view.request);
  } catch (const std::exception &) {
    return answer("500", "Внутренняя ошибка сервера", "");
  }
  if (dropAfterAction) {
    // The work is done and stays done; the client never hears of it.
    Record(script, view.action, view.keyKind, view.request, FaultOutcome(TFaultMode::ActDrop));
    DropConnection(req);
    return;
  }
  // Data is passed on for "200" alone; other results go out with an empty "data".
  if (result.result != "200")
    return answer(result.result, result.description, "");

  std::string data = Dump(result.data);
  // Enciphered with the key that opened the request, or with the day key if it came in clear, so
  // the client can read the answer with a key it already has.
  if (action->dataEnciphered && !Encipher(data, view.key, data))
    return answer("500", "Внутренняя ошибка сервера", "");
  // Enciphers whatever would have been sent with a random key that is then forgotten. The outer
  // JSON remains valid, while "data" cannot be read with the client's key. Should that fail, the
  // leading "#" spoils the text, as it belongs neither to Base64 nor to the start of a JSON value.
  if (garble && !Encipher(data, RandomKey(), data))
    data = "#" + data;
  answer(result.result, result.description, data);
}

void TWebApiServer::HandleDownload(const httplib::Request &req, httplib::Response &res) {
  // Keeps the slash: "/TesvarUpdate/a/b.bin" becomes "/a/b.bin", which is also what the log shows.
  const std::string path = req.path.substr(std::string("/TesvarUpdate").size());
  bool corrupt = false;
  if (const std::optional<TFault> fault = faults_.Take("TesvarUpdate", "download")) {
    if (fault->mode == TFaultMode::Result) {
      // Downloads have no JSON envelope, so the result of the fault is sent as the HTTP status
      // itself, and it has to be a number.
      res.status = std::stoi(fault->result);
      res.set_content(fault->description, "text/plain; charset=UTF-8");
      Record("TesvarUpdate", "download", "none", path, "fault:" + fault->result);
      return;
    }
    if (fault->mode == TFaultMode::Big) {
      // Head and tail are empty, so the body is padding from end to end.
      SetBigBody(res, *fault, {}, {}, "application/octet-stream");
      Record("TesvarUpdate", "download", "none", path, "fault:big");
      return;
    }
    if (fault->mode == TFaultMode::Drop || fault->mode == TFaultMode::Hang ||
        fault->mode == TFaultMode::Delay) {
      // True for Drop and Hang, which end the request. Delay returns false after its wait, and the
      // file is then served as usual.
      if (ApplyFaultBeforeAnswer(*fault, req, res)) {
        Record("TesvarUpdate", "download", "none", path, "fault:no-answer");
        return;
      }
    }
    corrupt = fault->mode == TFaultMode::BadJson || fault->mode == TFaultMode::Garble;
  }
  fs::path file;
  {
    // The lock covers finding the path; the file itself is read without it, so a large download
    // does not block API requests.
    std::lock_guard lock(dataMutex_);
    file = FileUnder(data_->FilesFolder(), path);
  }
  std::ifstream in(file, std::ios::binary);
  // An empty path, a folder and a file that cannot be opened get the same 404.
  if (file.empty() || !fs::is_regular_file(file) || !in) {
    res.status = 404;
    res.set_content("Not found", "text/plain");
    Record("TesvarUpdate", "download", "none", path, "404");
    return;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Inverts the first byte and keeps the length, so 0x50 becomes 0xAF and a size check alone does
  // not notice. An empty file has no byte to invert and gets one instead.
  if (corrupt)
    bytes = bytes.empty() ? std::string("\x01")
                          : std::string(1, static_cast<char>(~bytes[0])) + bytes.substr(1);
  res.status = 200;
  res.set_content(bytes, "application/octet-stream");
  Record("TesvarUpdate", "download", "none", path, "200");
}

// Registers the routes of the control port; Start calls it before binding. The handlers run on the
// control server's own threads, alongside API requests, and therefore take the same locks.
void TWebApiServer::SetUpControl() {
  using httplib::Request;
  using httplib::Response;
  control_->Get("/health", [this](const Request &, Response &res) {
    ReplyJson(res, 200, {{"ok", true}, {"port", port_}});
  });
  control_->Post("/fault", [this](const Request &req, Response &res) {
    TFault fault;
    std::string error;
    // Broken JSON arrives here as a discarded value, so FaultFromJson is what judges it.
    if (!FaultFromJson(nlohmann::json::parse(req.body, nullptr, false), fault, error))
      return ReplyControlError(res, 400, error);
    // The id is returned to the caller that planted the fault.
    const int id = faults_.Add(fault);
    ReplyJson(res, 200, {{"ok", true}, {"id", id}});
  });
  control_->Get("/faults", [this](const Request &, Response &res) {
    nlohmann::json list = nlohmann::json::array();
    for (const TFault &fault : faults_.List())
      list.push_back(FaultToJson(fault));
    ReplyJson(res, 200, list);
  });
  control_->Post("/clear", [this](const Request &, Response &res) {
    faults_.Clear();
    ReplyJson(res, 200, {{"ok", true}});
  });
  control_->Post("/reset", [this](const Request &, Response &res) {
    // Loaded completely before the swap and without the lock: API requests go on meanwhile, and if
    // loading fails the old data, faults, clock and log stay as they were.
    auto fresh = std::make_unique<TServerData>();
    std::string error;
    if (!LoadData(*fresh, error))
      return ReplyControlError(res, 500, error);
    {
      std::lock_guard lock(dataMutex_);
      // Destroys the previous data, which is why other code may not keep pointers into it past
      // dataMutex_.
      data_ = std::move(fresh);
    }
    // Clearing also releases held requests. The server then has no faults and runs on real time;
    // the faults and clock from the start options are not applied again.
    faults_.Clear();
    clockOffset_ = 0;
    {
      std::lock_guard lock(logMutex_);
      requests_.clear();
    }
    ReplyJson(res, 200, {{"ok", true}});
  });
  control_->Post("/clock", [this](const Request &req, Response &res) {
    const nlohmann::json body = nlohmann::json::parse(req.body, nullptr, false);
    std::string error;
    // An empty "now" passes this test and brings back the real time through SetClock.
    if (!body.is_object() || !body.contains("now") || !body["now"].is_string())
      return ReplyControlError(res, 400, "expected {\"now\": \"yyyy-mm-dd hh:nn:ss\"}");
    if (!SetClock(body["now"].get<std::string>(), error))
      return ReplyControlError(res, 400, error);
    ReplyJson(res, 200, {{"ok", true}});
  });
  control_->Get(R"(/state/([A-Za-z0-9_]+))", [this](const Request &req, Response &res) {
    const std::string name = req.matches[1];
    // Held until the reply is built, because Dump reads the collection in place.
    std::lock_guard lock(dataMutex_);
    if (!data_->HasCollection(name))
      return ReplyControlError(res, 404, "no collection " + name);
    res.status = 200;
    res.set_content(Dump(data_->Collection(name)), "application/json");
  });
  // Replaces a collection until the next reset: a test changes the catalogue (a version bump, a
  // wrong statement, an empty table) or a table's records this way.
  control_->Post(R"(/state/([A-Za-z0-9_]+))", [this](const Request &req, Response &res) {
    const std::string name = req.matches[1];
    // Parsed before the lock is taken, so a large body does not delay API requests; bad JSON fails
    // the array test. The records inside the array are not checked.
    TJSON body = TJSON::parse(req.body, nullptr, false);
    if (!body.is_array())
      return ReplyControlError(res, 400, "a collection is a JSON array");
    std::lock_guard lock(dataMutex_);
    // Replaces the collection in memory as a whole, without merging, so the next action sees
    // exactly the array that was sent.
    data_->Collection(name) = std::move(body);
    ReplyJson(res, 200, {{"ok", true}});
  });
  control_->Get("/requests", [this](const Request &, Response &res) {
    TJSON list = TJSON::array();
    {
      // Entries are copied under the lock and turned into text after it, so Record is held up
      // briefly. They come oldest first, at most 200 of them.
      std::lock_guard lock(logMutex_);
      for (const TJSON &entry : requests_)
        list.push_back(entry);
    }
    res.status = 200;
    res.set_content(Dump(list), "application/json");
  });
}

} // namespace webapi
