#include "WebApiCipher.h"

#include "UCiphers.h"

namespace webapi {

bool Encipher(const std::string &text, const std::string &key, std::string &out) {
  QString result;
  if (RC4EncryptTextRC(QString::fromStdString(text), QString::fromStdString(key), result) != rOk)
    return false;
  out = result.toStdString();
  return true;
}

bool Decipher(const std::string &data, const std::string &key, std::string &out) {
  QString result;
  if (RC4DecryptTextRC(QString::fromStdString(data), QString::fromStdString(key), result) != rOk)
    return false;
  out = result.toStdString();
  return true;
}

} // namespace webapi
