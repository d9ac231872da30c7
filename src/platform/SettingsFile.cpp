#include "SettingsFile.h"

#include <QFile>
#include <QSet>

namespace {
// The key of a line; nullopt for a line without "=", whose empty key no name asks for by set.
std::optional<QStringView> keyOf(const QString &line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  if (eq < 0)
    return std::nullopt;
  return QStringView(line).left(eq);
}

qsizetype findLine(const QStringList &Lines, const QString &Name) {
  for (qsizetype i = 0; i < Lines.size(); ++i) {
    const auto key = keyOf(Lines[i]);
    if (key ? *key == Name : Name.isEmpty())
      return i;
  }
  return -1;
}

// The keys of the lines that carry one, each once, in the order of their first line.
QStringList keysOf(const QStringList &Lines) {
  QStringList keys;
  QSet<QString> seen;
  for (const QString &line : Lines)
    if (const auto key = keyOf(line)) {
      const QString k = key->toString();
      if (!seen.contains(k)) {
        seen.insert(k);
        keys.append(k);
      }
    }
  return keys;
}
} // namespace

std::optional<QString> TSettingsFile::FindValue(const QStringList &Lines, const QString &Name) {
  const qsizetype i = findLine(Lines, Name);
  if (i < 0)
    return std::nullopt;
  const QString &line = Lines[i];
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.mid(eq + 1);
}

void TSettingsFile::SetValue(QStringList &Lines, const QString &Name, const QString &Value) {
  const QString line = Name + QLatin1Char('=') + Value;
  const qsizetype i = findLine(Lines, Name);
  if (i < 0)
    Lines.append(line);
  else
    Lines[i] = line;
}

bool TSettingsFile::Load(const QString &AFileName) {
  FileName = AFileName;
  bool exists = false;
  Lines = TextFiles::LoadLines(FileName, m_encoding, &exists);
  m_saved = Lines;
  return exists;
}

bool TSettingsFile::Save() {
  if (!TextFiles::SavePrivateLines(FileName, Lines, m_encoding))
    return false;
  m_saved = Lines;
  return true;
}

bool TSettingsFile::SaveChanges() {
  // Without the file there is nothing of another program's to keep, and writing only the
  // changes would drop this program's unchanged settings.
  if (FileName.isEmpty() || !QFile::exists(FileName))
    return Save();

  TextFiles::TTextEncoding encoding;
  bool exists = false;
  QStringList merged = TextFiles::LoadLines(FileName, encoding, &exists);
  if (!exists)
    return Save();

  QStringList keys = keysOf(Lines);
  for (const QString &k : keysOf(m_saved))
    if (!keys.contains(k))
      keys.append(k);
  for (const QString &k : keys) {
    const auto now = FindValue(Lines, k);
    if (now == FindValue(m_saved, k))
      continue;
    if (now) {
      SetValue(merged, k, *now);
    } else {
      const qsizetype i = findLine(merged, k);
      if (i >= 0)
        merged.removeAt(i);
    }
  }
  if (!TextFiles::SavePrivateLines(FileName, merged, encoding))
    return false;
  m_encoding = encoding;
  Lines = merged;
  m_saved = merged;
  return true;
}
