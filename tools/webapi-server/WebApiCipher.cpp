/*
 * Converts between std::string and QString around TextCipher, in both directions. The output
 * argument is assigned only on success, so a failed call leaves the caller's string as it was.
 */
#include "WebApiCipher.h"

#include "TextCipher.h"

namespace webapi {

bool Encipher(const std::string &text, const std::string &key, std::string &out) {
  QString result;
  if (!TextCipher::Encipher(QString::fromStdString(text), QString::fromStdString(key), result))
    return false;
  out = result.toStdString();
  return true;
}

bool Decipher(const std::string &data, const std::string &key, std::string &out) {
  QString result;
  if (!TextCipher::Decipher(QString::fromStdString(data), QString::fromStdString(key), result))
    return false;
  out = result.toStdString();
  return true;
}

} // namespace webapi
