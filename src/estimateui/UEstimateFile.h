#pragma once
// The estimate file: the two parts of an estimate (TPSmeta::GetSmetaString) each enciphered on a
// line of its own, so that an estimate can go from one installation to another.
//
//   line 1: the open part, text cipher under the application key, whatever the level;
//   line 2: the closed part, at lvOpen the same, at lvClose the row cipher under the writing
//           organisation's client key identifier with row id 1 (readable only there).
//
// Both lines are Base64 and end with CR LF. A reader takes the level of line 2 from the open
// part, never from the file's name, so a renamed file stays readable.

#include "TesvarUtil.h"

#include <QByteArray>
#include <QString>

namespace EstimateFile {

// The file dialogs' types and the default extension.
QString DialogFilter();
inline constexpr QStringView DefaultSuffix = u"spc";

// The level a file name asks for: the protected form for the extension "spc" in any letter
// case, the open form for anything else. A name whose case differs from what the dialog
// offered must not write a file that other installations can read when protection was meant.
TSmetaLevel LevelForFileName(const QString &FileName);

// The file's text from the two parts: false when a part does not encipher (a missing key).
bool Compose(const QString &OpenPart, const QString &ClosedPart, TSmetaLevel Level,
             const QString &AppKey, const QString &ClientKey, QByteArray &FileText);

// The two lines of a file's text, taken out of it (the text is left empty): an estimate's
// closed part is tens of megabytes, and every copy costs as much as reading it. Lines end with
// CR LF or LF; anything after the second line but line breaks makes the text no estimate file,
// as do a missing line or a character outside the Base64 alphabet.
bool SplitLines(QByteArray &FileText, QByteArray &Line1, QByteArray &Line2);

// Line 1 deciphered; false when it does not decipher under the application key.
bool DecipherOpen(const QByteArray &Line1, const QString &AppKey, QString &OpenPart);
// Line 2 deciphered by the level the open part gave, its buffer taken over; false when it does
// not decipher.
bool DecipherClosed(QByteArray Line2, TSmetaLevel Level, const QString &AppKey,
                    const QString &ClientKey, QString &ClosedPart);

// The whole file written through a temporary file that replaces it only when complete; false
// (the old file untouched) on any failure.
bool WriteFile(const QString &FileName, const QByteArray &FileText);
// The file's bytes; false when it cannot be read.
bool ReadFile(const QString &FileName, QByteArray &FileText);

} // namespace EstimateFile
