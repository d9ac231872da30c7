/*
 * Turns a relative name into a path below a given folder, first by checks on the text alone, then
 * by a walk over the disk. Under works on strings and follows no links; PrepareFileUnder starts
 * from its result and goes down one folder at a time, each step building on the resolved path of
 * the one before. A refusal comes back as nullopt, and nothing is kept between calls.
 */
#include "SafePaths.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>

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

// The path with every link followed; empty when it does not exist.
QString resolved(const QString &path) {
  char buffer[PATH_MAX];
  // A loop of links or a folder closed to the process also ends as the empty text, which the
  // callers refuse.
  if (!::realpath(QFile::encodeName(path).constData(), buffer))
    return QString();
  return QFile::decodeName(buffer);
}

bool inside(const QString &path, const QString &root) {
  if (path == root)
    return true;
  // The added separator keeps "/data/ab" from counting as inside "/data/a"; a root of "/" already
  // has it.
  return path.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/'));
}
} // namespace

std::optional<QString> Under(const QString &Folder, const QString &Relative, QString *Why) {
  if (Folder.isEmpty())
    return refuse(Why, QStringLiteral("не задана папка"));
  QString rel = Relative;
  // Done first, so that "..\x" and "\x" meet the checks below in the one form they look for.
  rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // System calls end a name at a zero character, so the path opened would be shorter than the one
  // checked.
  if (rel.contains(QChar(0)))
    return refuse(Why, QStringLiteral("недопустимый символ в пути"));
  if (rel.startsWith(QLatin1Char('/')) || hasDriveLetter(rel))
    return refuse(Why, QStringLiteral("абсолютный путь"));
  // Whole parts are compared: "a..b" passes, while "a/../b" is refused although it would stay
  // inside.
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

std::optional<QString> PrepareFileUnder(const QString &Root, const QString &Relative, QString *Why,
                                        bool *Created) {
  if (Created)
    *Created = false;
  const auto joined = Under(Root, Relative, Why);
  if (!joined)
    return std::nullopt;
  const QString base = QDir::cleanPath(QDir(Root).absolutePath());
  const QString rel = QDir(base).relativeFilePath(*joined);
  QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  parts.removeAll(QStringLiteral("."));
  if (*joined == base || parts.isEmpty())
    return refuse(Why, QStringLiteral("не задано имя файла"));
  const QString name = parts.takeLast();

  const QString root = resolved(base);
  if (root.isEmpty())
    return refuse(Why, QStringLiteral("нет папки ") + base);
  QString folder = root;
  for (const QString &part : parts) {
    const QString next = folder + QLatin1Char('/') + part;
    const QByteArray nextName = QFile::encodeName(next);
    struct stat st;
    // lstat looks at the link itself, so a link to nowhere counts as present and is refused once
    // it fails to resolve.
    if (::lstat(nextName.constData(), &st) != 0) {
      // mkdir does not follow a link in the name's place: one planted meanwhile makes it fail.
      if (errno != ENOENT || (::mkdir(nextName.constData(), 0777) != 0 && errno != EEXIST))
        return refuse(Why, QStringLiteral("не удалось создать папку ") + next);
      if (Created)
        *Created = true;
    }
    const QString real = resolved(next);
    if (real.isEmpty() || ::stat(QFile::encodeName(real).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
      return refuse(Why, next + QStringLiteral(" не является папкой"));
    if (!inside(real, root))
      return refuse(Why, QStringLiteral("папка ") + next + QStringLiteral(" ведет в ") + real +
                             QStringLiteral(", за пределы папки ") + root);
    // The next level hangs on the resolved path: with "a" linked to "x" under the root, "a/b" goes
    // on as "x/b".
    folder = real;
  }

  const QString file = folder + QLatin1Char('/') + name;
  struct stat st;
  if (::lstat(QFile::encodeName(file).constData(), &st) == 0) {
    // Unlike a folder on the way, the file may not be a link even to a place inside.
    if (S_ISLNK(st.st_mode))
      return refuse(Why, QStringLiteral("файл ") + file + QStringLiteral(" является ссылкой"));
    if (S_ISDIR(st.st_mode))
      return refuse(Why, QStringLiteral("на месте файла ") + file + QStringLiteral(" папка"));
  }
  return file;
}

} // namespace SafePaths
