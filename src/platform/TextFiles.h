#pragma once
// Text files of lines (settings files, the log), read whole and written whole. A write goes to a
// temporary file that then replaces the old one, so a crash never leaves half a file.

#include <QFileDevice>
#include <QStringList>

namespace TextFiles {
// How a file of lines was written, so that it is written back the same way. Settings files are
// shared with components of a Windows installation, which write Windows-1251 and CR LF.
struct TTextEncoding {
  bool Cp1251 = false;      // the bytes were not valid UTF-8: read as Windows-1251
  bool Bom = false;         // a UTF-8 byte-order mark stood at the start
  bool CrLf = false;        // the first line ended with CR LF
  bool FinalLineEnd = true; // the last line ended with a line end (or there was none)
};
// Lines end with LF or CR LF; a UTF-8 byte-order mark is dropped. A missing file gives no lines
// (and *exists false). Encoding says how the file was written (the defaults when it is missing).
QStringList LoadLines(const QString &FileName, TTextEncoding &Encoding, bool *exists = nullptr);
// The lines of a file's bytes, and how they were written.
QStringList DecodeLines(const QByteArray &Data, TTextEncoding &Encoding);
// The bytes of Lines in Encoding. A character Windows-1251 has no byte for becomes "?".
QByteArray EncodeLines(const QStringList &Lines, const TTextEncoding &Encoding);
// The mode a private file (settings, identity) gets when written: owner read and write for a
// new file; an existing file keeps its own mode without the group and other bits, so a
// stricter mode stays.
QFileDevice::Permissions PrivateMode(const QString &FileName);
// Writes Lines in Encoding through a temporary file that replaces the old one, with
// PrivateMode. False when the file could not be written; the old file then stays.
bool SavePrivateLines(const QString &FileName, const QStringList &Lines,
                      const TTextEncoding &Encoding);
// Every line ends with LF. False when the file could not be written; the old file then stays.
bool SaveLines(const QString &FileName, const QStringList &Lines);
// Appends the lines (each ended with LF, UTF-8) to the end of FileName, creating it when
// missing; no sync to disk. False when not every byte could be written.
bool AppendLines(const QString &FileName, const QStringList &Lines);
// Flushes what was written to FileName to the disk (fsync). False when it cannot be opened.
bool SyncFile(const QString &FileName);
} // namespace TextFiles
