#pragma once
// Text files of lines (settings files, the log): UTF-8, read whole and written whole. A write
// goes to a temporary file that then replaces the old one, so a crash never leaves half a file.

#include <QStringList>

namespace TextFiles {
// Lines end with LF or CR LF; a UTF-8 byte-order mark is dropped. A missing file gives no lines
// (and *exists false).
QStringList LoadLines(const QString &FileName, bool *exists = nullptr);
// Every line ends with LF. False when the file could not be written; the old file then stays.
bool SaveLines(const QString &FileName, const QStringList &Lines);
} // namespace TextFiles

namespace TextFiles {
// Appends the lines (each ended with LF, UTF-8) to the end of FileName, creating it when
// missing; no sync to disk. False when not every byte could be written.
bool AppendLines(const QString &FileName, const QStringList &Lines);
// Flushes what was written to FileName to the disk (fsync). False when it cannot be opened.
bool SyncFile(const QString &FileName);
} // namespace TextFiles
