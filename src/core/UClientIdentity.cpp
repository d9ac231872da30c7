#include "UClientIdentity.h"

#include "JsonFacade.h"
#include "TextFormat.h"
#include "UCiphers.h"

#include <QFile>
#include <QFileInfo>

#include <limits>

namespace {
// An identity file is a few hundred bytes; anything far larger is not one.
constexpr qint64 kMaxIdentityFileSize = 64 * 1024;

bool isPositiveWholeNumber(const QString &text) {
  return TextFormat::digitsInRange(text, 1, std::numeric_limits<int>::max()).has_value();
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
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxIdentityFileSize)
    return fail(QStringLiteral("Не удалось прочитать файл идентификации клиента: ") + name);
  const QString cipherText = QString::fromLatin1(file.readAll()).trimmed();
  if (file.error() != QFileDevice::NoError)
    return fail(QStringLiteral("Не удалось прочитать файл идентификации клиента: ") + name);

  QString plain;
  if (cipherText.isEmpty() || RC4DecryptTextRC(cipherText, RC4Key, plain) != rOk)
    return fail(QStringLiteral("Не удалось расшифровать файл идентификации клиента: ") + name);
  QString reason;
  if (!LoadFromJson(plain, &reason))
    return fail(QStringLiteral("Неверный формат файла идентификации клиента: ") + name + " (" +
                reason + ")");
  return true;
}

bool PClientIdentity::LoadFromJson(const QString &JsonText, QString *why) {
  Clear();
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
    const auto it = doc.find(p.key);
    if (it == doc.end() || !it->is_string())
      return fail(QStringLiteral("нет поля ") + QLatin1String(p.key));
    *p.field = Json::ValueText(*it);
  }
  if (!isPositiveWholeNumber(ID_CLIENT))
    return fail(QStringLiteral("ID_CLIENT не является номером клиента"));
  if (PWD.isEmpty())
    return fail(QStringLiteral("пустой пароль администратора"));
  Assigned = true;
  return true;
}
