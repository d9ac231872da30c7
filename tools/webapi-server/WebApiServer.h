#pragma once
// The server: the HTTPS side that answers the request protocol and serves component files, and
// the plain-HTTP control side on loopback that tests use to inject faults, move the clock, look
// at the state and reset it.

#include "WebApiData.h"
#include "WebApiFaults.h"

#include <atomic>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace httplib {
class Server;
class SSLServer;
struct Request;
struct Response;
} // namespace httplib

namespace webapi {

struct TServerOptions {
  std::filesystem::path dataFolder;
  int port = 0;                    // 0: any free loopback port
  int controlPort = 0;             // 0: any free loopback port
  std::filesystem::path caOut;     // where the generated CA certificate goes (PEM)
  std::filesystem::path certFile;  // a server certificate to use instead of generating one
  std::filesystem::path keyFile;   // its private key
  std::filesystem::path readyFile; // written once both ports listen
  int toleranceMinutes = 5;
  std::vector<TFault> faults;
  std::string now; // "yyyy-mm-dd hh:nn:ss": start with the clock set there
  bool quiet = false;
  // Tables whose records are replaced by that many synthetic ones after every load of the data
  // (at start-up and on /reset).
  std::vector<std::pair<std::string, long long>> generate;
};

class TWebApiServer {
public:
  explicit TWebApiServer(TServerOptions options);
  ~TWebApiServer();

  // Loads the data, prepares the certificate, binds both ports and writes the ready file.
  bool Start(std::string &error);
  // Serves until the process ends.
  void Run();

  int Port() const { return port_; }
  int ControlPort() const { return controlPort_; }

private:
  void HandleApi(const httplib::Request &req, httplib::Response &res, const std::string &script);
  void HandleDownload(const httplib::Request &req, httplib::Response &res);
  void SetUpControl();
  bool ApplyFaultBeforeAnswer(const TFault &fault, const httplib::Request &req,
                              httplib::Response &res);
  // Reads the data folder and applies the generated tables.
  bool LoadData(TServerData &data, std::string &error) const;
  std::time_t Now() const;
  bool SetClock(const std::string &text, std::string &error);
  void Record(const std::string &script, const std::string &action, const std::string &keyKind,
              const TJSON &request, const std::string &result);
  static void LogRefusal(const std::string &script, const std::string &action,
                         const std::string &keyKind, std::string_view expected);

  TServerOptions options_;
  std::mutex dataMutex_;
  std::unique_ptr<TServerData> data_;
  TFaultTable faults_;
  std::atomic<long long> clockOffset_{0};
  std::mutex logMutex_;
  std::deque<TJSON> requests_;
  std::unique_ptr<httplib::SSLServer> api_;
  std::unique_ptr<httplib::Server> control_;
  int port_ = 0;
  int controlPort_ = 0;
};

} // namespace webapi
