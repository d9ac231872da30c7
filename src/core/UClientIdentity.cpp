/*
 * Reads the client identity from its sealed file and writes the same layout. LoadFromFile goes
 * through existence, key, size, layout and code before it deciphers, then hands the JSON text to
 * LoadFromJson, which alone fills the fields and sets Assigned. Both clear the object first, so a
 * failed load also drops an identity loaded earlier. SealedFileContent and LoadFromFile share
 * macKey and codeOf, so a change to the code or the layout has to be made on both sides at once.
 */
#include "UClientIdentity.h"

#include "JsonFacade.h"
#include "TextFormat.h"
#include "UCiphers.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

#include <limits>

namespace {
// An identity file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxIdentityFileSize = 64 * 1024;
// A SHA-256 code is 32 bytes, written as two digits each.
constexpr qsizetype kMacHexDigits = 64;
constexpr qsizetype kKeyBytes = 16;

bool isDigits(QStringView text) {
  return TextFormat::digitsInRange(text, 0, std::numeric_limits<int>::max()).has_value();
}

bool isPositiveWholeNumber(const QString &text) {
  return isDigits(text) && text.toInt() > 0;
}

// A single leading minus is cut off before the digit check, so "-12" is tested as "12".
bool isWholeNumber(const QString &text) {
  return isDigits(text.startsWith(QLatin1Char('-')) ? QStringView(text).mid(1) : QStringView(text));
}

// Canonical Base64 of exactly kKeyBytes bytes: decoding and encoding again gives the same text,
// so no two texts name the same key and no stray character passes.
bool isKeyText(const QString &text) {
  // toLatin1 replaces characters outside Latin-1, so converting back and comparing exposes them
  // before decoding.
  const QByteArray latin = text.toLatin1();
  if (QString::fromLatin1(latin) != text)
    return false;
  const auto decoded =
      QByteArray::fromBase64Encoding(latin, QByteArray::AbortOnBase64DecodingErrors);
  // 16 bytes are 128 bits but take 22 Base64 digits, 132 bits, so the last digit has 4 spare bits.
  // Encoding again writes them as zero, and a text that had them set, or lacked its padding, no
  // longer matches.
  return decoded && decoded.decoded.size() == kKeyBytes && decoded.decoded.toBase64() == latin;
}

// Needed ahead of QByteArray::fromHex, which also takes upper case and skips characters that are
// not hexadecimal.
bool isLowerHex(const QByteArray &text) {
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
      return false;
  return true;
}

// The MAC key: the application key's bytes. Empty when the key text is not Base64.
QByteArray macKey(const QString &RC4Key) {
  const auto decoded =
      QByteArray::fromBase64Encoding(RC4Key.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  return decoded ? decoded.decoded : QByteArray();
}

QByteArray codeOf(const QByteArray &cipherLine, const QByteArray &key) {
  return QMessageAuthenticationCode::hash(cipherLine, key, QCryptographicHash::Sha256);
}

// Equal or not, in a time that depends on the length alone.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
  // Equal lengths also keep the loop below inside b.
  if (a.size() != b.size())
    return false;
  unsigned char diff = 0;
  // Differences are gathered with OR instead of returning at the first one: 0x41 against 0x43
  // leaves 0x02 set to the end.
  for (qsizetype i = 0; i < a.size(); ++i)
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

bool hasBlankAtAnEnd(const QString &text) {
  return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}
} // namespace

void PClientIdentity::Clear() {
  ID_CLIENT.clear();
  LIC_ID.clear();
  CLIENT_NAME.clear();
  KEY_IDENT.clear();
  F_KEY_IDENT.clear();
  KEY_SERVER_DAY.clear();
  PWD.clear();
  Assigned = false;
}

QByteArray PClientIdentity::SealedFileContent(const QString &JsonText, const QString &RC4Key) {
  const QByteArray key = macKey(RC4Key);
  QString cipher;
  // Empty text enciphers to empty text with rOk, and LoadFromFile refuses an empty first line, so
  // no such file is made.
  if (key.isEmpty() || RC4EncryptTextRC(JsonText, RC4Key, cipher) != rOk || cipher.isEmpty())
    return {};
  const QByteArray line = cipher.toLatin1();
  return line + '\n' + codeOf(line, key).toHex() + '\n';
}

bool PClientIdentity::LoadFromFile(const QString &FileName, const QString &RC4Key, QString *why) {
  Clear();
  const QString &name = FileName;
  auto fail = [&](const QString &text) {
    if (why)
      *why = text;
    return false;
  };
  if (!QFileInfo::exists(FileName))
    return fail(QStringLiteral("Не найден файл идентификации клиента: ") + name);
  if (RC4Key.isEmpty())
    return fail(QStringLiteral("Не задан ключ приложения (RC4_Key) в ini файле системы"));
  QFile file(FileName);
  // The size is checked before readAll, so an oversized file is never taken into memory.
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIdentityFileSize)
    return fail(QStringLiteral("Не удалось прочитать файл идентификации клиента: ") + name);
  const QByteArray bytes = file.readAll();
  // readAll reports no failure itself; what it returns may then be short.
  if (file.error() != QFileDevice::NoError)
    return fail(QStringLiteral("Не удалось прочитать файл идентификации клиента: ") + name);

  // Exactly "cipher LF code LF".
  const QList<QByteArray> lines = bytes.split('\n');
  // A final LF makes split give an empty third part; without it there are two parts, with a
  // further line four. The count is tested first because the later terms index the list. A CR
  // before the last LF makes the code 65 characters and is refused.
  const bool laidOut = lines.size() == 3 && lines[2].isEmpty() && !lines[0].isEmpty() &&
                       lines[1].size() == kMacHexDigits && isLowerHex(lines[1]);
  if (!laidOut)
    return fail(QStringLiteral("Не удалось расшифровать файл идентификации клиента: ") + name +
                QStringLiteral(" (не файл идентификации)"));
  const QByteArray key = macKey(RC4Key);
  if (key.isEmpty())
    return fail(QStringLiteral("Не удалось расшифровать файл идентификации клиента: ") + name +
                QStringLiteral(" (ключ приложения не в Base64)"));
  if (!sameBytes(codeOf(lines[0], key), QByteArray::fromHex(lines[1])))
    return fail(QStringLiteral("Файл идентификации клиента изменён или выдан под другой ключ "
                               "приложения: ") +
                name);

  QString plain;
  if (RC4DecryptTextRC(QString::fromLatin1(lines[0]), RC4Key, plain) != rOk)
    return fail(QStringLiteral("Не удалось расшифровать файл идентификации клиента: ") + name);
  QString reason;
  if (!LoadFromJson(plain, &reason))
    return fail(QStringLiteral("Неверный формат файла идентификации клиента: ") + name + " (" +
                reason + ")");
  return true;
}

bool PClientIdentity::LoadFromJson(const QString &JsonText, QString *why) {
  Clear();
  // The pairs are stored before their values are checked, so a failure here has to clear them
  // again.
  auto fail = [&](const QString &text) {
    Clear();
    if (why)
      *why = text;
    return false;
  };
  TJSON doc;
  if (!Json::Parse(JsonText, doc) || !doc.is_object())
    return fail(QStringLiteral("не объект JSON"));

  struct Pair {
    const char *key;
    QString *field;
  };
  const Pair pairs[] = {{"ID_CLIENT", &ID_CLIENT},
                        {"LIC_ID", &LIC_ID},
                        {"CLIENT_NAME", &CLIENT_NAME},
                        {"KEY_IDENT", &KEY_IDENT},
                        {"F_KEY_IDENT", &F_KEY_IDENT},
                        {"KEY_SERVER_DAY", &KEY_SERVER_DAY},
                        {"PWD", &PWD}};
  for (const Pair &p : pairs) {
    // A JSON number is refused too: ID_CLIENT must be "7", not 7.
    const auto it = doc.find(p.key);
    if (it == doc.end() || !it->is_string())
      return fail(QStringLiteral("нет поля ") + QLatin1String(p.key));
    *p.field = Json::ValueText(*it);
  }
  if (!isPositiveWholeNumber(ID_CLIENT))
    return fail(QStringLiteral("ID_CLIENT не является номером клиента"));
  if (!isWholeNumber(LIC_ID))
    return fail(QStringLiteral("LIC_ID не является целым числом"));
  const Pair keys[] = {{"KEY_IDENT", &KEY_IDENT},
                       {"F_KEY_IDENT", &F_KEY_IDENT},
                       {"KEY_SERVER_DAY", &KEY_SERVER_DAY}};
  for (const Pair &p : keys)
    if (!isKeyText(*p.field))
      return fail(QLatin1String(p.key) + QStringLiteral(" не является ключом из 16 байт в Base64"));
  if (PWD.isEmpty())
    return fail(QStringLiteral("пустой пароль администратора"));
  if (hasBlankAtAnEnd(PWD))
    return fail(QStringLiteral("пароль администратора начинается или кончается пробелом"));
  // Set last, so IsAssigned is true only after each check has passed.
  Assigned = true;
  return true;
}
