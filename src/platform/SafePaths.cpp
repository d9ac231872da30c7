#include "SafePaths.h"

#include <QDir>
#include <QStringList>

namespace SafePaths {

namespace {
std::optional<QString> refuse(QString *Why, const QString &reason) {
  if (Why)
    *Why = reason;
  return std::nullopt;
}

bool hasDriveLetter(const QString &path) {
  return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() &&
         path.at(0).unicode() < 0x80;
}
} // namespace

std::optional<QString> Under(const QString &Folder, const QString &Relative, QString *Why) {
  if (Folder.isEmpty())
    return refuse(Why, QStringLiteral("не задана папка"));
  QString rel = Relative;
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (rel.contains(QChar(0)))
    return refuse(Why, QStringLiteral("недопустимый символ в пути"));
  if (rel.startsWith(QLatin1Char('/')) || hasDriveLetter(rel))
    return refuse(Why, QStringLiteral("абсолютный путь"));
  const QStringList parts = rel.split(QLatin1Char('/'));
  for (const QString &part : parts)
    if (part == QLatin1String(".."))
      return refuse(Why, QStringLiteral("переход в родительскую папку (..)"));

  const QString base = QDir::cleanPath(QDir(Folder).absolutePath());
  const QString joined = QDir::cleanPath(rel.isEmpty() ? base : base + QLatin1Char('/') + rel);
  const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
  if (joined != base && !joined.startsWith(prefix))
    return refuse(Why, QStringLiteral("путь выходит за пределы папки"));
  return joined;
}

} // namespace SafePaths
