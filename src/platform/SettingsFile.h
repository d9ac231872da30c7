#pragma once
// TSettingsFile: one settings file of "name=value" lines, kept in memory and written on request.
//
// Look-up rule: the key of a line is its text before the first "=" (the empty key when there is
// none); the first line whose key equals the name asked for exactly wins, and its value is
// everything after that first "=". Nothing is trimmed, so "Loc_Serv_IP  " (two trailing blanks)
// is another key than "Loc_Serv_IP".
//
// The file keeps the encoding and line ends it was read with (a Windows installation writes
// Windows-1251 and CR LF) and is written with owner-only access, since settings files hold
// credentials; a write replaces the file in one step.

#include "TextFiles.h"

#include <QString>
#include <QStringList>
#include <optional>

class TSettingsFile {
public:
  TSettingsFile() = default;

  // Reads FileName (kept for the saves). A missing file gives no lines; false then.
  bool Load(const QString &FileName);

  std::optional<QString> Find(const QString &Name) const { return FindValue(Lines, Name); }
  QString Value(const QString &Name) const { return Find(Name).value_or(QString()); }
  // Replaces the first matching line by Name + "=" + Value, or appends that line.
  void Set(const QString &Name, const QString &Value) { SetValue(Lines, Name, Value); }

  // Writes every line over the file.
  bool Save();
  // For a file other programs write while this one runs: re-reads the file and writes over it
  // only the keys whose values differ from what Load (or the last save) found, so a key another
  // program wrote meanwhile survives. The lines in memory become what was written.
  bool SaveChanges();

  const TextFiles::TTextEncoding &Encoding() const { return m_encoding; }

  static std::optional<QString> FindValue(const QStringList &Lines, const QString &Name);
  static void SetValue(QStringList &Lines, const QString &Name, const QString &Value);

  QString FileName;
  QStringList Lines;

private:
  QStringList m_saved; // the lines as the file held them when last read or written
  TextFiles::TTextEncoding m_encoding;
};
