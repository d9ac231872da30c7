#pragma once
// The ciphers of what the system stores and sends, and the scrambler of the credentials in the
// system settings file.
//
// - Text cipher: RC4 under a Base64 key, Base64 out. Enciphers web requests and answers and the
//   open part of saved estimate files; the web API server applies the same layering.
// - Row cipher: the text cipher under a key built from the row id and the client key
//   identifier, then a rearrangement in blocks of four. Enciphers the JSON columns of the
//   local tables, user passwords and the closed part of estimates.
// - Settings scrambler: short texts to 140 hexadecimal digits and back.
// - FileMD5: the digest that downloads are checked against.
//
// Failures never become data in our own code: whatever stores, sends or keys anything on an
// enciphered or deciphered text uses the RC forms and treats rError as a failure. The text
// forms ("#E001 ..." / "#E002 ...") stay for the callers that show them.
//
// Keys are settings or data of the installation, never constants of the code. Nothing here
// logs a key or a plain text.

#include "Tesvar_Types.h"

#include <QByteArray>
#include <QString>

#include <memory>

inline const QString kRC4EncryptError = QStringLiteral("#E001 Ошибка шифрования данных");
inline const QString kRC4DecryptError = QStringLiteral("#E002 Ошибка расшифровывания данных");

// Text cipher. Key is the Base64 text of the key bytes, of which the first 16 are used (a
// shorter key whole); an empty or undecodable key is a failure. The RC forms give rOk with the
// result, or rError with an empty result. Empty text enciphers to empty text and back.
TOperationResult RC4EncryptTextRC(const QString &Text, const QString &Key, QString &Result);
TOperationResult RC4DecryptTextRC(const QString &Data, const QString &Key, QString &Result);
QString RC4EncryptText(const QString &Text, const QString &Key);
QString RC4DecryptText(const QString &Data, const QString &Key);

// Row cipher. ClientKey is the Base64 client key identifier (KEY_IDENT or F_KEY_IDENT).
// A cipher text whose length is not a multiple of 4 is logged as "Ошибка шифрования", shown
// in an error box when ShowError is set, and gives empty text (rError in the RC forms). Empty
// text gives empty text (rOk). A text of the right length that does not decipher gives
// kRC4DecryptError in the text forms; an enciphering failure is reported like a wrong length
// and gives empty text.
QString RowEncryptEx(const QString &Text, const QString &ClientKey, int RowID, bool ShowError);
QString RowEncrypt(const QString &Text, const QString &ClientKey, int RowID);
QString RowDecryptEx(const QString &Text, const QString &ClientKey, int RowID, bool ShowError);
QString RowDecrypt(const QString &Text, const QString &ClientKey, int RowID);
TOperationResult RowEncryptRC(const QString &Text, const QString &ClientKey, int RowID,
                              QString &Result, bool ShowError = true);
// The cipher text as the bytes it is (all ASCII), for binding as they are: an estimate's is tens
// of megabytes, and a QString of it is twice that and converted back for the database.
TOperationResult RowEncryptRC(const QString &Text, const QString &ClientKey, int RowID,
                              QByteArray &Result, bool ShowError = true);
TOperationResult RowDecryptRC(const QString &Text, const QString &ClientKey, int RowID,
                              QString &Result, bool ShowError = true);
// The cipher text as the bytes it is, its buffer taken over: an estimate file's closed part is
// tens of megabytes, and each copy of it costs as much as deciphering it.
TOperationResult RowDecryptRC(QByteArray Text, const QString &ClientKey, int RowID, QString &Result,
                              bool ShowError = true);

namespace TextCipher {
class TKeyedRun;
}

// The row cipher of many rows under one client key (a page of a replicated table): the client
// key is decoded once and one cipher context serves every row. Encipher gives exactly what
// RowEncryptRC gives and reports a failure the same way.
class TRowEncipherer {
public:
  explicit TRowEncipherer(const QString &ClientKey);
  ~TRowEncipherer();
  TRowEncipherer(const TRowEncipherer &) = delete;
  TRowEncipherer &operator=(const TRowEncipherer &) = delete;

  TOperationResult Encipher(const QString &Text, int RowID, QString &Result,
                            bool ShowError = true);
  TOperationResult Encipher(const QString &Text, int RowID, QByteArray &Result,
                            bool ShowError = true);

private:
  QByteArray FClient; // the decoded client key; empty when it does not decode
  std::unique_ptr<TextCipher::TKeyedRun> FRun;
};

enum class PermuteDirection { Encipher, Decipher };
// Rearranges Text in blocks of four characters; the second half of the row cipher.
QString PermuteBlocks(const QString &Text, PermuteDirection Direction, bool ShowError);

// Settings scrambler. Supported characters: ASCII and the Cyrillic letters (Ё and ё
// included); others do not come back. Texts of 70 characters or more are cut to 69. Two calls
// give different digits (random fill). UnscrambleText gives empty text and *ok = false for
// anything that is not a scrambler output of this variant's form.
inline constexpr int kScrambleSettingsVariant = 5;
QString ScrambleText(int Variant, const QString &Text);
QString UnscrambleText(int Variant, const QString &Data, bool *ok = nullptr);
QString UnscrambleTextSafe(int Variant, const QString &Data);

// 32 upper-case hexadecimal digits of the MD5 of the file's bytes. A file that cannot be read
// shows "Не найден файл: " + FileName in an error box and gives empty text. Compare digests
// from elsewhere without regard to case.
QString FileMD5(const QString &FileName);
