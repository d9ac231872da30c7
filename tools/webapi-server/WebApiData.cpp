/*
 * Loads the data folder into named JSON collections, checks them, and answers look-ups by id from
 * them. Load works on a local object and hands it over only when every check has passed, so later
 * code such as IssueIdentity can rely on well-formed organisation keys and identities.
 * IssueIdentity joins an organisation, one of its identities and that identity's administrator
 * into a sealed file. Look-ups return pointers into the collections, not copies.
 */
#include "WebApiData.h"

#include "WebApiCipher.h"
#include "WebApiLocDB.h"
#include "WebApiProtocol.h"

#include <QCryptographicHash>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace webapi {

namespace fs = std::filesystem;

namespace {

bool ReadJsonFile(const fs::path &file, TJSON &out, std::string &error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, a syntax error comes back as a discarded value, tested next.
  out = TJSON::parse(text.str(), nullptr, false);
  if (out.is_discarded()) {
    error = file.string() + " is not JSON";
    return false;
  }
  return true;
}

// Upper-case hexadecimal MD5 of the content, or an empty string when the file cannot be read. An
// empty file still has a 32-character digest, so the two cases stay distinct.
std::string FileMd5(const fs::path &file) {
  QFile f(QString::fromStdString(file.string()));
  if (!f.open(QIODevice::ReadOnly))
    return {};
  QCryptographicHash hash(QCryptographicHash::Md5);
  if (!hash.addData(&f))
    return {};
  return hash.result().toHex().toUpper().toStdString();
}

// Every key the server hands out (and the application key) is 16 bytes: the ciphers use 16 key
// bytes, and the client refuses an identity whose keys are not the canonical Base64 of 16.
constexpr std::size_t kKeyBytes = 16;

// 16 bytes encode to 24 characters ending in "==", and the last character before the padding
// carries only 2 data bits. Encoding the bytes again and comparing admits just one spelling of
// each key.
bool IsKeyText(const std::string &text) {
  std::string bytes;
  return Base64Decode(text, bytes) && bytes.size() == kKeyBytes && Base64Encode(bytes) == text;
}

// The identity file's code: HMAC-SHA256 of the cipher line under the application key's bytes,
// in lower-case hexadecimal.
bool IdentityCode(const std::string &cipherLine, const std::string &appKey, std::string &code) {
  std::string key;
  if (!Base64Decode(appKey, key) || key.empty())
    return false;
  code =
      QMessageAuthenticationCode::hash(QByteArray::fromStdString(cipherLine),
                                       QByteArray::fromStdString(key), QCryptographicHash::Sha256)
          .toHex()
          .toStdString();
  return true;
}

// Stops at the first problem and names it in error. A missing key field needs no check of its own:
// TextOf gives an empty text, which IsKeyText refuses.
bool CheckOrganisations(const TJSON &organisations, std::string &error) {
  for (const TJSON &org : organisations) {
    long long id = 0;
    if (!org.is_object() || !IntOf(org, "ID", id)) {
      error = "organisations.json: an organisation without a numeric ID";
      return false;
    }
    const std::string where = "organisations.json, ID " + std::to_string(id) + ": ";
    for (const char *key : {"KEY_IDENT", "F_KEY_IDENT", "KEY_SERVER_DAY"}) {
      if (!IsKeyText(TextOf(org, key))) {
        error = where + key + " is not the Base64 text of a 16-byte key";
        return false;
      }
    }
    const auto identities = org.find("IDENTITIES");
    if (identities == org.end() || !identities->is_array() || identities->empty()) {
      error = where + "IDENTITIES must list at least one identity";
      return false;
    }
    for (const TJSON &identity : *identities) {
      long long licId = 0;
      if (!identity.is_object() || !IntOf(identity, "LIC_ID", licId)) {
        error = where + "an identity without a numeric LIC_ID";
        return false;
      }
    }
  }
  return true;
}

// Components carry the MD5 of their file, as the update check compares it; it is taken from the
// file itself so that the data folder cannot disagree with what a download delivers.
bool PrepareComponents(TJSON &components, const fs::path &filesFolder, std::string &error) {
  for (TJSON &component : components) {
    long long appId = 0;
    if (!component.is_object() || !IntOf(component, "APP_ID", appId)) {
      error = "components.json: a component without a numeric APP_ID";
      return false;
    }
    const fs::path file = FileUnder(filesFolder, TextOf(component, "URL"));
    // A refused path and an unreadable file both end as an empty digest, and either one fails the
    // load.
    const std::string md5 = file.empty() ? std::string() : FileMd5(file);
    if (md5.empty()) {
      error = "components.json, APP_ID " + std::to_string(appId) + ": no file for its URL under " +
              filesFolder.string();
      return false;
    }
    // Replaces any CRC the JSON file gave, in memory only.
    component["CRC"] = md5;
  }
  return true;
}

bool WriteFileAtomically(const fs::path &file, const std::string &content, mode_t mode,
                         std::string &error) {
  // A stricter mode the file already has stays.
  struct stat existing {};
  if (::stat(file.c_str(), &existing) == 0)
    mode &= existing.st_mode & 0777;
  const fs::path temp = file.string() + ".tmp" + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) {
    error = "cannot create " + temp.string() + ": " + std::strerror(errno);
    return false;
  }
  // The mode given to open is reduced by the umask and ignored if the temporary file already
  // exists, so it is set explicitly.
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t written = 0;
  while (ok && written < content.size()) {
    // write may take only part of the data, so the loop goes on from the count written so far. An
    // interrupted call is repeated; a return of 0 counts as failure, which keeps the loop from
    // spinning.
    const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    ok = n > 0;
    if (ok)
      written += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file. Both calls stand before "&& ok" so that the descriptor is closed after a
  // failure too.
  ok = ::fsync(fd) == 0 && ok;
  ok = ::close(fd) == 0 && ok;
  if (ok)
    ok = ::rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) {
    error = "cannot write " + file.string() + ": " + std::strerror(errno);
    ::unlink(temp.c_str());
  }
  return ok;
}

} // namespace

std::string TextOf(const TJSON &object, const char *key) {
  if (!object.is_object())
    return {};
  const auto it = object.find(key);
  if (it == object.end())
    return {};
  if (it->is_string())
    return it->get<std::string>();
  // A number is returned as its JSON literal, so the pair 7 and the pair "7" read alike. Booleans,
  // null, arrays and objects give an empty text.
  if (it->is_number())
    return it->dump();
  return {};
}

// Accepts both 42 and "42", because TextOf reduces them to the same text first.
bool IntOf(const TJSON &object, const char *key, long long &value) {
  return ParseInteger(TextOf(object, key), value);
}

bool TServerData::Load(const fs::path &folder, TServerData &out, std::string &error) {
  TServerData data;
  TJSON config;
  if (!ReadJsonFile(folder / "config.json", config, error))
    return false;
  data.appKey_ = TextOf(config, "RC4_Key");
  if (!IsKeyText(data.appKey_)) {
    error = "config.json: RC4_Key is not the Base64 text of a 16-byte key";
    return false;
  }
  data.filesFolder_ = folder / "files";

  std::error_code ec;
  for (const auto &entry : fs::directory_iterator(folder, ec)) {
    const fs::path &file = entry.path();
    // Subfolders are not entered, so JSON files inside files/ do not become collections.
    if (!entry.is_regular_file() || file.extension() != ".json" || file.filename() == "config.json")
      continue;
    TJSON collection;
    if (!ReadJsonFile(file, collection, error))
      return false;
    if (!collection.is_array()) {
      error = file.string() + " must hold a JSON array";
      return false;
    }
    // The stem is the collection's name: users.json becomes "users".
    data.collections_[file.stem().string()] = std::move(collection);
  }
  if (ec) {
    error = "cannot list " + folder.string() + ": " + ec.message();
    return false;
  }
  // This test has to precede the Collection call below, which would create an empty
  // "organisations" and hide the missing file.
  if (!data.HasCollection("organisations")) {
    error = "organisations.json is missing in " + folder.string();
    return false;
  }
  // A folder without components.json passes: Collection supplies an empty array and there is
  // nothing to check.
  if (!CheckOrganisations(data.Collection("organisations"), error) ||
      !PrepareComponents(data.Collection("components"), data.filesFolder_, error) ||
      !CheckLocData(data, error))
    return false;
  out = std::move(data);
  return true;
}

TJSON &TServerData::Collection(const std::string &name) {
  auto it = collections_.find(name);
  // Asking for an unknown name adds it, so HasCollection is true for it from then on. References
  // to other collections stay valid, as std::map does not move its elements.
  if (it == collections_.end())
    it = collections_.emplace(name, TJSON::array()).first;
  return it->second;
}

// Searches linearly; with duplicate ids the first item wins, and items without a readable id are
// skipped. The pointer goes into the array, so adding or removing items there can invalidate it.
TJSON *TServerData::FindById(const std::string &collection, const char *idKey, long long id) {
  for (TJSON &item : Collection(collection)) {
    long long value = 0;
    if (IntOf(item, idKey, value) && value == id)
      return &item;
  }
  return nullptr;
}

const TJSON *TServerData::Identity(const TJSON &organisation, long long licId) {
  const auto identities = organisation.find("IDENTITIES");
  if (identities == organisation.end() || !identities->is_array())
    return nullptr;
  for (const TJSON &identity : *identities) {
    long long value = 0;
    // licId 0 matches the first identity whose LIC_ID is readable.
    if (IntOf(identity, "LIC_ID", value) && (licId == 0 || value == licId))
      return &identity;
  }
  return nullptr;
}

fs::path FileUnder(const fs::path &filesFolder, const std::string &downloadPath) {
  // Download paths are the server's own names ("/Bin/Tesvar.exe"); anything that could step
  // outside the files folder is refused rather than resolved.
  if (downloadPath.empty() || downloadPath.find('\\') != std::string::npos ||
      downloadPath.find('\0') != std::string::npos)
    return {};
  // Dropping the root matters: joining an absolute path with "/" would discard filesFolder.
  // "/Bin/Tesvar.exe" becomes Bin/Tesvar.exe below the folder, while "/" alone leaves nothing and
  // is refused.
  const fs::path relative = fs::path(downloadPath).relative_path();
  if (relative.empty())
    return {};
  // Whole parts are compared, so a name like "a..b" is still accepted.
  for (const fs::path &part : relative) {
    if (part == ".." || part == ".")
      return {};
  }
  return filesFolder / relative;
}

bool IssueIdentity(TServerData &data, long long clientId, long long licId, const fs::path &file,
                   std::string &error) {
  const TJSON *org = data.Organisation(clientId);
  if (!org) {
    error = "no organisation with ID " + std::to_string(clientId);
    return false;
  }
  const TJSON *identity = TServerData::Identity(*org, licId);
  if (!identity) {
    error =
        "organisation " + std::to_string(clientId) + " has no identity " + std::to_string(licId);
    return false;
  }
  long long adminId = 0;
  const TJSON *admin = IntOf(*identity, "ADMIN_ID", adminId) ? data.User(adminId) : nullptr;
  std::string password;
  // PWD is stored enciphered under the organisation's key. It is opened here because the identity
  // file carries the password under the application key instead.
  if (!admin || !Decipher(TextOf(*admin, "PWD"), TextOf(*org, "F_KEY_IDENT"), password)) {
    error = "the identity's administrator (ADMIN_ID) is not a user whose PWD deciphers under "
            "the organisation's F_KEY_IDENT";
    return false;
  }
  TJSON content = TJSON::object();
  content["ID_CLIENT"] = std::to_string(clientId);
  // Taken from the identity found, not from the argument, which may be 0.
  content["LIC_ID"] = TextOf(*identity, "LIC_ID");
  content["CLIENT_NAME"] = TextOf(*org, "Name");
  content["KEY_IDENT"] = TextOf(*org, "KEY_IDENT");
  content["F_KEY_IDENT"] = TextOf(*org, "F_KEY_IDENT");
  content["KEY_SERVER_DAY"] = TextOf(*org, "KEY_SERVER_DAY");
  content["PWD"] = password;
  std::string sealed, code;
  // The code is computed over the sealed line without its LF, so a reader must strip the line end
  // before checking it.
  if (!Encipher(content.dump(), data.AppKey(), sealed) || sealed.empty() ||
      !IdentityCode(sealed, data.AppKey(), code)) {
    error = "the identity could not be sealed under the application key";
    return false;
  }
  return WriteFileAtomically(file, sealed + "\n" + code + "\n", 0600, error);
}

} // namespace webapi
