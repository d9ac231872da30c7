#pragma once
// The server's data: the folder of JSON files it starts from and the state it keeps in memory
// while it runs. config.json holds the installation's application key; every other *.json file
// is a collection (a JSON array) named after the file, so a later action that needs a new
// collection only adds its file. files/ holds the component files that downloads serve.

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>

namespace webapi {

using TJSON = nlohmann::ordered_json;

// The value text of a pair: a string's characters, a number's literal, empty otherwise.
std::string TextOf(const TJSON &object, const char *key);
// The pair's value text read as a decimal integer.
bool IntOf(const TJSON &object, const char *key, long long &value);

class TServerData {
public:
  // Reads the folder. False, with the reason, when a file is missing, is not JSON of the
  // expected kind, or names a component file that is not there.
  static bool Load(const std::filesystem::path &folder, TServerData &out, std::string &error);

  const std::string &AppKey() const { return appKey_; }
  const std::filesystem::path &FilesFolder() const { return filesFolder_; }

  // The collection of that name; an empty array when the folder had no such file.
  TJSON &Collection(const std::string &name);
  bool HasCollection(const std::string &name) const { return collections_.count(name) > 0; }

  // Look-ups by the decimal id in the named pair; nullptr when absent.
  TJSON *FindById(const std::string &collection, const char *idKey, long long id);
  TJSON *Organisation(long long clientId) { return FindById("organisations", "ID", clientId); }
  TJSON *User(long long userId) { return FindById("users", "ID", userId); }
  static const TJSON *Identity(const TJSON &organisation, long long licId);

private:
  std::string appKey_;
  std::filesystem::path filesFolder_;
  std::map<std::string, TJSON> collections_;
};

// The file a download path names inside the files folder; empty when the path would leave it.
std::filesystem::path FileUnder(const std::filesystem::path &filesFolder,
                                const std::string &downloadPath);

// Writes the client identity file of one identity of an organisation: the JSON object of its
// keys and its administrator's password, enciphered under the application key, on the first
// line; the HMAC-SHA256 of that line under the application key's bytes, in lower-case
// hexadecimal, on the second; each line ends in LF (the layout the client's PClientIdentity
// reads). Mode 0600 (a stricter mode of an existing file stays), replacing the file in one
// step. licId 0 takes the organisation's first identity.
bool IssueIdentity(TServerData &data, long long clientId, long long licId,
                   const std::filesystem::path &file, std::string &error);

} // namespace webapi
