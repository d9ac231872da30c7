// labels: unit
// The ciphers and the scrambler. The known answers below were computed once by an independent
// model of the stored format; any change to them means stored rows, saved estimates and
// settings files of existing installations no longer read.
#include "UCiphers.h"

#include "PromptScript.h"
#include "TesvarUtil.h"
#include "TextCipher.h"
#include "ULogStrings.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <climits>

namespace {
// The cipher functions take their keys as Base64 text, so raw key bytes pass through here first.
QString b64(const QByteArray &bytes) {
  return QString::fromLatin1(bytes.toBase64());
}

// Keys of 16, 12 and 16 bytes. The two client key lengths let the row tests cover a key shorter
// than 128 bits and one that fills them.
const QString kCipherKey = b64("0123456789ABCDEF");
const QString kClientKey = b64("ABCDEFGHIJKL");
const QString kClientKey16 = b64("ClientKeyIdent16");

// The range U+0410 to U+044F holds 64 letters. Ё and ё lie outside it and are appended, which
// makes 66.
QString allCyrillicLetters() {
  QString letters;
  for (ushort c = 0x0410; c <= 0x044F; ++c)
    letters += QChar(c);
  return letters + QChar(0x0401) + QChar(0x0451); // Ё ё
}

// Fields are added until the text reaches 1000 bytes of UTF-8, not 1000 characters, as a Cyrillic
// letter takes two bytes. The length also makes it practically impossible for a wrongly deciphered
// text to look well formed by chance.
QString rowJson() {
  QString json = QStringLiteral("{\"ID\":\"104577\",\"NAME\":\"Здания жилые многоквартирные\"");
  for (int i = 0; json.toUtf8().size() < 1000; ++i)
    json += QStringLiteral(",\"P%1\":\"Значение %2,75\"").arg(i).arg(i * 37);
  return json + QLatin1Char('}');
}

// A log registered for the duration of one test, so the lines a cipher adds can be read.
struct ScopedLog {
  // The constructor empties the log, so line counts start from zero. The destructor unregisters
  // it, because the application would otherwise keep a pointer to a dead object.
  PLogStrings log{QStringLiteral("test"), QStringLiteral("test.log")};
  ScopedLog() {
    log.LOG.clear();
    SetAppLog(&log);
  }
  ~ScopedLog() { SetAppLog(nullptr); }
};

// The line must be a time stamp with milliseconds followed by the fixed message. The pattern is
// anchored at both ends, so a line that also carried data, a key or a row id would not match.
bool isRowCipherErrorLine(const QString &line) {
  static const QRegularExpression re(
      QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\] Ошибка шифрования$"));
  return re.match(line).hasMatch();
}
} // namespace

// Qt Test calls a slot named with the suffix _data first and then runs the slot of the same name
// once for each row. A failed QCOMPARE or QVERIFY leaves the slot at once, so clean-up that must
// happen belongs in destructors such as that of ScopedLog.
class tst_UCiphers : public QObject {
  Q_OBJECT

private slots:
  // ---- RC4 itself, seen through the text cipher: cipher bytes XOR the inner Base64 text ----

  void rc4MatchesRfc6229_data() {
    // The offset column is the position in the key stream at which the 16 expected bytes begin.
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("keystream");
    const QByteArray key40 = QByteArray::fromHex("0102030405");
    const QByteArray key128 = QByteArray::fromHex("0102030405060708090a0b0c0d0e0f10");
    QTest::newRow("40-bit key at 0")
        << key40 << 0 << QByteArray("b2396305f03dc027ccc3524a0a1118a8");
    QTest::newRow("40-bit key at 16")
        << key40 << 16 << QByteArray("6982944f18fc82d589c403a47a0d0919");
    QTest::newRow("128-bit key at 0")
        << key128 << 0 << QByteArray("9ac7cc9a609d1ef7b2932899cde41b97");
    QTest::newRow("128-bit key at 16")
        << key128 << 16 << QByteArray("5248c4959014126a6e8a84f11d1a9e1c");
    // Only the first 128 bits of a longer key are used.
    QTest::newRow("256-bit key cut to 128 bits")
        << key128 + QByteArray::fromHex("1112131415161718191a1b1c1d1e1f20") << 0
        << QByteArray("9ac7cc9a609d1ef7b2932899cde41b97");
  }
  // RC4 is a plain XOR with a key stream, so XOR of the cipher bytes with the known inner Base64
  // text gives the stream back. This lets the published stream values be checked without access to
  // the RC4 code.
  void rc4MatchesRfc6229() {
    QFETCH(QByteArray, key);
    QFETCH(int, offset);
    QFETCH(QByteArray, keystream);
    // 48 letters give 64 Base64 characters. That stays under the line length of 76 and covers the
    // highest position read, 16 + 15 = 31.
    const QString text(48, QLatin1Char('A'));
    const QByteArray inner = text.toUtf8().toBase64(); // 64 characters: no line break
    QString cipher;
    QCOMPARE(RC4EncryptTextRC(text, b64(key), cipher), rOk);
    const QByteArray bytes = QByteArray::fromBase64(cipher.toLatin1());
    // Equal sizes confirm that nothing was added around the inner text. The XOR below relies on
    // the two being aligned byte for byte.
    QCOMPARE(bytes.size(), inner.size());
    QByteArray stream(16, '\0');
    for (int i = 0; i < 16; ++i)
      stream[i] = static_cast<char>(bytes[offset + i] ^ inner[offset + i]);
    QCOMPARE(stream.toHex(), keystream);
  }

  // ---- known answers ----

  void textCipherKnownAnswers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cipher");
    // An empty text stays empty, with no Base64 and no key involved.
    QTest::newRow("empty") << QString() << QString();
    // "A" becomes the inner Base64 text "QQ==", four bytes. Those are enciphered and encoded once
    // more, which gives the eight characters of the result.
    QTest::newRow("one letter") << QStringLiteral("A") << QStringLiteral("vyK/vw==");
    QTest::newRow("cyrillic") << QStringLiteral("Привет, мир!")
                              << QStringLiteral("3jmt0DZxkdWRaUvIVIaggbIx0DHnhONvCpqWQQ==");
    QTest::newRow("json") << QStringLiteral("{\"NAME\":\"Ёлка\",\"ID\":\"7\"}")
                          << QStringLiteral(
                                 "iwrIzQBq46foT2jwEKuvk4tL11ahhuEydoCdYyaT/OsHPwPlNe+4CQ==");
    // Inner Base64 of exactly 76 characters: no line break after the last line.
    QTest::newRow("one full line") << QString(57, QLatin1Char('A'))
                                   << QStringLiteral("vybEwABqlKPwcEHbcbehgK8n0iLAn+YZa5aRayWF8"
                                                     "58fACbOAuvDdimeGYC8wsTnrtiudian9ClBYnuMkb"
                                                     "mBtiu+05juMvCO5h/pjQ==");
    // 77 and more: CR LF after the 76th character.
    QTest::newRow("line break") << QString(58, QLatin1Char('A'))
                                << QStringLiteral("vybEwABqlKPwcEHbcbehgK8n0iLAn+YZa5aRayWF858f"
                                                  "ACbOAuvDdimeGYC8wsTnrtiudian9ClBYnuMkbmBtiu+"
                                                  "05juMvCO5h/pjahZlwZx1Q==");
    // Each letter takes two bytes of UTF-8. The 200 bytes give 268 Base64 characters, with CR LF
    // after characters 76, 152 and 228.
    QTest::newRow("three lines")
        << QString(100, QChar(0x0401))
        << QStringLiteral(
               "3jrK0zZbkaORbE/IR4akgM473DH2ruMZCoqfeBO09p9+HCjdNNrGdkiCF5OK88Hnz8SgZRCW8Skg"
               "fnWfp4iEtkqi3YvYA/WOhwPnnqhZoTMPqsR7H5u1TB2ToLzZbukQC2+w/owN/pn/HZKBABtoTUD8"
               "ISpsOSep929U5dFrEMfBl45jAqW501Rgfe5z+OMSdkc47agFRpT3VMmb+A1WAMxveGIxvChHdjzy"
               "YgTJrXKem2NZzL2xjaZw72PtB2PADpihskPGPcmL6KVTu8dRMhSmNOxVuL45RHusbwe1fOE7bRHp"
               "zkHNLf84yVyR+d+jRYXXPuKRcvdfkm8a255XuzRwmfEZT2hdiv5twhCnUz/nAg==");
  }
  // Both directions are compared with the stored text. A round trip alone would not notice a
  // change of format made in both functions at once.
  void textCipherKnownAnswers() {
    QFETCH(QString, text);
    QFETCH(QString, cipher);
    QCOMPARE(RC4EncryptText(text, kCipherKey), cipher);
    QCOMPARE(RC4DecryptText(cipher, kCipherKey), text);
  }

  // A row is enciphered as text and its Base64 result is then permuted in blocks of four. The 10
  // bytes of the JSON give 16 inner characters and 24 outer ones ending in "==". The permutation
  // brings the last block to the front and its last two characters to the start, which is why each
  // result begins with "==".
  void rowCipherKnownAnswers_data() {
    QTest::addColumn<QString>("clientKey");
    QTest::addColumn<int>("rowId");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cipher");
    const QString json = QStringLiteral("{\"A\":\"Б\"}");
    // One row per shape of the row-id code: one digit, two, three, four, more.
    QTest::newRow("id 1") << kClientKey << 1 << json << QStringLiteral("==aQilatMqdRdsNFRyTV4cLC");
    QTest::newRow("id 7") << kClientKey << 7 << json << QStringLiteral("==MgzadHuw6vOaoWKloLvD0f");
    QTest::newRow("id 42") << kClientKey << 42 << json
                           << QStringLiteral("==kAuBdL+5uZ1X/0CotaKguB");
    QTest::newRow("id 305") << kClientKey << 305 << json
                            << QStringLiteral("==FA0llPVtqKqvTL6G/ccuua");
    QTest::newRow("id 2024") << kClientKey << 2024 << json
                             << QStringLiteral("==vwuZ3tkfTXfK1TPpHdx9IS");
    QTest::newRow("id 123456789") << kClientKey << 123456789 << json
                                  << QStringLiteral("==iQcAYgnhT/sdeFJR7ekIxW");
    QTest::newRow("16-byte key, id 5") << kClientKey16 << 5 << QStringLiteral("{\"ID\":\"5\"}")
                                       << QStringLiteral("==eQbLLGfYhE10ZvRAZb0SD5");
    QTest::newRow("16-byte key, id 50") << kClientKey16 << 50 << QStringLiteral("{\"ID\":\"5\"}")
                                        << QStringLiteral("==qQ9uh+cvkXcpmCqW45WK1f");
    QTest::newRow("empty") << kClientKey << 1 << QString() << QString();
  }
  // The PromptScript is given no expected message, so done() at the end checks that no dialog came
  // up.
  void rowCipherKnownAnswers() {
    QFETCH(QString, clientKey);
    QFETCH(int, rowId);
    QFETCH(QString, text);
    QFETCH(QString, cipher);
    PromptScript prompts;
    QCOMPARE(RowEncrypt(text, clientKey, rowId), cipher);
    QCOMPARE(RowDecrypt(cipher, clientKey, rowId), text);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A page's rows on one encipherer, one after another: each row comes out as the single call
  // makes it, whatever row came before (another id, another length, an empty text).
  void rowEncipherer_data() {
    QTest::addColumn<QString>("clientKey");
    QTest::newRow("long key") << kClientKey;
    QTest::newRow("16-byte key") << kClientKey16;
  }
  // One encipherer serves all ids and texts in turn, and each result is compared with that of a
  // fresh RowEncrypt. State left over from an earlier row would show as a difference.
  void rowEncipherer() {
    QFETCH(QString, clientKey);
    PromptScript prompts;
    TRowEncipherer rows(clientKey);
    const QStringList texts = {QStringLiteral("{\"A\":\"Б\"}"), QString(), allCyrillicLetters(),
                               QStringLiteral("{\"NAME\":\"%1\"}").arg(QString(300, u'ж'))};
    // The ids run through the different digit counts and also include zero and a negative value.
    for (const int id : {1, 7, 42, 305, 2024, 123456789, 0, -5}) {
      for (const QString &text : texts) {
        // The output starts with a stale value, so the empty text proves that the result is
        // written and not merely left untouched.
        QString cipher = QStringLiteral("stale");
        QCOMPARE(rows.Encipher(text, id, cipher, false), rOk);
        QCOMPARE(cipher, RowEncrypt(text, clientKey, id));
        QCOMPARE(RowDecrypt(cipher, clientKey, id), text);
      }
    }
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }
  // The constructor accepts an unusable key without complaint, and the failure appears when a row
  // is enciphered. The output is then cleared and one line goes to the log. No dialog is shown, as
  // the last argument is false.
  void rowEnciphererUnusableKey() {
    ScopedLog scoped;
    PromptScript prompts;
    TRowEncipherer rows(QStringLiteral("!!!!"));
    QString cipher = QStringLiteral("stale");
    QCOMPARE(rows.Encipher(QStringLiteral("{}"), 1, cipher, false), rError);
    QCOMPARE(cipher, QString());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(scoped.log.LOG.size(), 1);
    QVERIFY2(isRowCipherErrorLine(scoped.log.LOG[0]), qPrintable(scoped.log.LOG[0]));
  }

  // Blocks of four characters swap places from the outside in: first with last, second with last
  // but one. With an even number of blocks each is reordered as 4, 3, 1, 2, so EFGH becomes HGEF.
  // With an odd number the order is 3, 1, 4, 2, so ABCD becomes CADB. The middle block of three or
  // five is left as it is, but a block that stands alone is reordered.
  void permuteBlocksKnownAnswers_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("permuted");
    QTest::newRow("no block") << QString() << QString();
    QTest::newRow("one block, in place") << QStringLiteral("ABCD") << QStringLiteral("CADB");
    QTest::newRow("two blocks") << QStringLiteral("ABCDEFGH") << QStringLiteral("HGEFDCAB");
    QTest::newRow("three blocks") << QStringLiteral("ABCDEFGHIJKL")
                                  << QStringLiteral("KILJEFGHCADB");
    // 1 and 5, 2 and 4 exchange places, each rearranged; 3 keeps its place and order.
    QTest::newRow("five blocks") << QStringLiteral("ABCDEFGHIJKLMNOPQRST")
                                 << QStringLiteral("SQTROMPNIJKLGEHFCADB");
    QTest::newRow("six blocks") << QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWX")
                                << QStringLiteral("XWUVTSQRPOMNLKIJHGEFDCAB");
  }
  // The reordering is not its own inverse: CADB put through 3, 1, 4, 2 again gives DCBA. The
  // direction argument therefore matters.
  void permuteBlocksKnownAnswers() {
    QFETCH(QString, plain);
    QFETCH(QString, permuted);
    QCOMPARE(PermuteBlocks(plain, PermuteDirection::Encipher, true), permuted);
    QCOMPARE(PermuteBlocks(permuted, PermuteDirection::Decipher, true), plain);
  }

  // ---- round trips ----

  void roundTrips_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("ascii") << QStringLiteral("Hello, world! 0123456789 ~`!@#$%^&*()_+-=[]{};'");
    QTest::newRow("all cyrillic letters") << allCyrillicLetters();
    QTest::newRow("yo") << QStringLiteral("ёЁ ёжик Ёлка");
    QTest::newRow("1 KB json") << rowJson();
    // Roughly 100 KB, so the inner text breaks into many lines.
    QTest::newRow("long") << rowJson().repeated(100);
    QTest::newRow("line breaks and tabs") << QStringLiteral("a\r\nб\n\tв\r");
    // The drawing symbol is a surrogate pair in a QString and four bytes in UTF-8.
    QTest::newRow("outside the BMP") << QStringLiteral("смета 📐 ✓");
    // A UTF-8 decoder that strips a byte order mark would lose the first character here.
    QTest::newRow("leading BOM") << QString(QChar(0xFEFF)) + QStringLiteral("текст");
    // The text must be handled by its length. Treating it as a C string would cut it after the
    // first letter.
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("б");
  }
  void roundTrips() {
    QFETCH(QString, text);
    PromptScript prompts;
    QString cipher, plain;
    QCOMPARE(RC4EncryptTextRC(text, kCipherKey, cipher), rOk);
    QCOMPARE(RC4DecryptTextRC(cipher, kCipherKey, plain), rOk);
    QCOMPARE(plain, text);
    // The ids go from one digit up to the largest int, so each digit count that has its own known
    // answer except three and four is met again with every text.
    for (int rowId : {1, 9, 10, 99999, 104577, INT_MAX}) {
      QCOMPARE(RowEncryptRC(text, kClientKey, rowId, cipher), rOk);
      // The permutation works on whole blocks of four, so any other length could not be
      // deciphered.
      QCOMPARE(cipher.size() % 4, 0);
      QCOMPARE(RowDecryptRC(cipher, kClientKey, rowId, plain), rOk);
      QCOMPARE(plain, text);
      // The second client key goes through the functions that return the text directly, which
      // covers both forms of the interface.
      QCOMPARE(RowDecrypt(RowEncrypt(text, kClientKey16, rowId), kClientKey16, rowId), text);
    }
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A page of rows is opened with one schedule of the day key: each text starts the key's
  // stream afresh, whatever the thread's context did in between.
  void keyScheduleDeciphersEachTextAfresh() {
    QByteArray key;
    // DecodeKey turns the Base64 key into the raw bytes that TKeySchedule is built from.
    QVERIFY(TextCipher::DecodeKey(kCipherKey, key));
    const TextCipher::TKeySchedule schedule(key);
    const QStringList texts = {QStringLiteral("A"), rowJson(), QString(100, QChar(0x0401)),
                               QString()};
    // The second round repeats the texts on the same schedule. If a text used up part of the key
    // stream, whatever came after it would decipher to garbage.
    for (int round = 0; round < 2; ++round) {
      for (const QString &text : texts) {
        QString plain;
        QVERIFY(schedule.Decipher(RC4EncryptText(text, kCipherKey).toLatin1(), plain));
        QCOMPARE(plain, text);
        // The thread's context keyed with another key between two texts of the schedule.
        QCOMPARE(RowDecrypt(RowEncrypt(text, kClientKey, 9), kClientKey, 9), text);
      }
    }
    QString plain;
    // The failure cases are a text made with another key, data that is not Base64, and a schedule
    // built from an empty key. The last one is constructed without an error and refuses when used.
    QVERIFY(!schedule.Decipher(RC4EncryptText(rowJson(), kClientKey).toLatin1(), plain));
    QVERIFY(!schedule.Decipher("not base64!", plain));
    QVERIFY(!TextCipher::TKeySchedule(QByteArray()).Decipher(
        RC4EncryptText(QStringLiteral("A"), kCipherKey).toLatin1(), plain));
  }

  void everyLengthRoundTrips() {
    // Every remainder of the Base64 groups and every place of the line breaks.
    QString text;
    // The text grows at the end of each pass, so it has exactly "length" characters when it is
    // tested. At 240 characters it has 320 bytes of UTF-8, which is 428 Base64 characters and five
    // line breaks.
    for (int length = 0; length <= 240; ++length) {
      QString cipher, plain;
      QCOMPARE(RC4EncryptTextRC(text, kCipherKey, cipher), rOk);
      QCOMPARE(RC4DecryptTextRC(cipher, kCipherKey, plain), rOk);
      QCOMPARE(plain, text);
      // The row id follows the length from 1 to 241, so ids of one, two and three digits are
      // covered on the way.
      QCOMPARE(RowDecrypt(RowEncrypt(text, kClientKey, length + 1), kClientKey, length + 1), text);
      // Every third character is a two-byte ё and the others are one-byte Latin letters. The byte
      // count therefore moves differently from the character count.
      text += length % 3 == 0 ? QChar(0x0451) : QChar(QLatin1Char('a' + length % 26));
    }
  }

  // ---- failures ----

  void wrongKeyOrRowDoesNotDecipher() {
    // The script expects nothing, so a message shown by any of the failures below would be
    // reported at the end.
    PromptScript prompts;
    const QString text = rowJson();
    const QString data = RC4EncryptText(text, kCipherKey);
    QString plain = QStringLiteral("stale");
    // The key differs from the right one in its last byte alone. The RC form returns rError and
    // clears the output, while the form that returns a text gives kRC4DecryptError.
    QCOMPARE(RC4DecryptTextRC(data, b64("0123456789ABCDEG"), plain), rError);
    QCOMPARE(plain, QString());
    QCOMPARE(RC4DecryptText(data, kClientKey), kRC4DecryptError);

    const QString row = RowEncrypt(text, kClientKey, 42);
    // The row id takes part in the key, so a row copied to another id cannot be read, even the
    // neighbouring one.
    QCOMPARE(RowDecryptRC(row, kClientKey, 43, plain), rError);
    QCOMPARE(plain, QString());
    QCOMPARE(RowDecrypt(row, kClientKey, 7), kRC4DecryptError);
    QCOMPARE(RowDecrypt(row, kClientKey16, 42), kRC4DecryptError);
    // A deciphering failure of a text of the right length shows nothing.
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  void unusableKeysAndData_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("data");
    QTest::newRow("empty key") << QString() << QStringLiteral("vyK/vw==");
    QTest::newRow("key not base64") << QStringLiteral("!!!!") << QStringLiteral("vyK/vw==");
    // A single Base64 character carries six bits, which is less than one byte, so the key decodes
    // to nothing.
    QTest::newRow("key of no bytes") << QStringLiteral("Q") << QStringLiteral("vyK/vw==");
    QTest::newRow("key not latin") << QStringLiteral("КЛЮЧ") << QStringLiteral("vyK/vw==");
    QTest::newRow("data not base64") << kCipherKey << QStringLiteral("not base64!");
    // Six characters are not whole groups of four. The missing padding is not filled in.
    QTest::newRow("data unpadded") << kCipherKey << QStringLiteral("vyK/vw");
    QTest::newRow("data misplaced padding") << kCipherKey << QStringLiteral("vy=K/vw=");
    QTest::newRow("data padded inside the group") << kCipherKey << QStringLiteral("vyK/vw=A");
    QTest::newRow("data of three paddings") << kCipherKey << QStringLiteral("vyK/v===");
    QTest::newRow("data of padding only") << kCipherKey << QStringLiteral("====");
    QTest::newRow("data padded in the first group") << kCipherKey << QStringLiteral("vw==vyK/");
    QTest::newRow("data with a blank") << kCipherKey << QStringLiteral("vyK/ vw=");
    QTest::newRow("data with a line break") << kCipherKey << QStringLiteral("vyK/\nvw=");
    QTest::newRow("data in the URL alphabet") << kCipherKey << QStringLiteral("vy-_vw==");
    // Four characters are a valid length, so this row can be refused for its alphabet alone.
    QTest::newRow("data not latin") << kCipherKey << QStringLiteral("ЖЖЖЖ");
    // The cipher text of "A" in a wrapping a lenient decoder would pass over.
    QTest::newRow("data with blanks after it") << kCipherKey << QStringLiteral("vyK/vw==    ");
    QTest::newRow("data with blanks before it") << kCipherKey << QStringLiteral("    vyK/vw==");
    QTest::newRow("data with line breaks after it")
        << kCipherKey << QStringLiteral("vyK/vw==\r\n\r\n");
    QTest::newRow("data padded in an earlier group") << kCipherKey << QStringLiteral("vyK=vw==");
    QTest::newRow("data in the URL alphabet") << kCipherKey << QStringLiteral("vyK_vw==");
    // A failure text that was stored in place of a cipher text must itself fail to decipher, not
    // turn into some content.
    QTest::newRow("data with the failure text") << kCipherKey << kRC4EncryptError;
  }
  void unusableKeysAndData() {
    QFETCH(QString, key);
    QFETCH(QString, data);
    // The stale value shows that a failed call clears its output instead of leaving the previous
    // text in place.
    QString result = QStringLiteral("stale");
    QCOMPARE(RC4DecryptTextRC(data, key, result), rError);
    QCOMPARE(result, QString());
    QCOMPARE(RC4DecryptText(data, key), kRC4DecryptError);
    // Rows with this data have an unusable key, so enciphering must fail with it as well. In the
    // other rows the key is good and just the data is bad.
    if (data == QStringLiteral("vyK/vw==")) { // the key is the unusable part
      result = QStringLiteral("stale");
      QCOMPARE(RC4EncryptTextRC(QStringLiteral("x"), key, result), rError);
      QCOMPARE(result, QString());
      QCOMPARE(RC4EncryptText(QStringLiteral("x"), key), kRC4EncryptError);
    }
  }

  // A row whose length is not a multiple of four is refused by the permutation, before any key is
  // used. The outcome differs from a wrong key: an empty text and the general cipher message, not
  // kRC4DecryptError.
  void rowCipherWrongLength() {
    ScopedLog scoped;
    {
      // The inner scope ends this script before the next one is created, so each part checks its
      // own messages.
      PromptScript prompts;
      prompts.expectButton(QStringLiteral("Ошибка шифрования"), bClose);
      QCOMPARE(RowDecrypt(QStringLiteral("abcde"), kClientKey, 1), QString());
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
      QCOMPARE(prompts.seen().size(), 1);
      QCOMPARE(prompts.seen()[0].MsgType, static_cast<int>(mError));
      QCOMPARE(prompts.seen()[0].Text, QStringLiteral("Ошибка шифрования"));
    }
    {
      PromptScript prompts; // ShowError False: logged, not shown
      QString result = QStringLiteral("stale");
      QCOMPARE(RowDecryptRC(QStringLiteral("abcdefg"), kClientKey, 1, result, false), rError);
      QCOMPARE(result, QString());
      QCOMPARE(RowDecryptEx(QStringLiteral("abc"), kClientKey, 1, false), QString());
      // PermuteBlocks refuses nine characters by itself, with the same empty result and log line
      // as the row functions.
      QCOMPARE(PermuteBlocks(QStringLiteral("abcdefghi"), PermuteDirection::Decipher, false),
               QString());
      QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    }
    // One line from the call that showed a message and one from each of the three silent calls.
    QCOMPARE(scoped.log.LOG.size(), 4);
    for (const QString &line : scoped.log.LOG)
      QVERIFY2(isRowCipherErrorLine(line), qPrintable(line));
  }

  // An empty row counts as success and not as a wrong length. It gives an empty text with rOk and
  // leaves neither a message nor a log line.
  void rowDecryptOfEmptyTextIsSilent() {
    ScopedLog scoped;
    PromptScript prompts;
    QString result = QStringLiteral("stale");
    QCOMPARE(RowDecrypt(QString(), kClientKey, 5), QString());
    QCOMPARE(RowDecryptRC(QString(), kClientKey, 5, result), rOk);
    QCOMPARE(result, QString());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QVERIFY(scoped.log.LOG.isEmpty());
  }

  void rowEncryptWithUnusableKeyReportsAndGivesNothing() {
    ScopedLog scoped;
    PromptScript prompts;
    // The script answers one message with bClose. That message belongs to RowEncrypt, which has no
    // ShowError argument here; the RC call below passes false and is just logged.
    prompts.expectButton(QStringLiteral("Ошибка шифрования"), bClose);
    QCOMPARE(RowEncrypt(QStringLiteral("{\"A\":\"1\"}"), QString(), 5), QString());
    QString result = QStringLiteral("stale");
    QCOMPARE(RowEncryptRC(QStringLiteral("{}"), QStringLiteral("%%%"), 5, result, false), rError);
    QCOMPARE(result, QString());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(scoped.log.LOG.size(), 2);
    // A right-length text under an unusable key is a deciphering failure, shown as such.
    QCOMPARE(RowDecryptEx(QStringLiteral("vyK/vw=="), QString(), 5, true), kRC4DecryptError);
  }

  // ---- settings scrambler ----

  void scramblerKnownAnswers() {
    // The stored form is 140 hexadecimal digits, that is 70 bytes: up to 69 characters of text,
    // one end mark, and random fill for the rest.
    const QString stored = QStringLiteral(
        "1DE11BD301977FB409887BF0C812981DF00B6FA1038A82562E3CBEAF19AEB58A9EDF263894BF180CB88A1A6A"
        "645A59184E50E0EA7F362968899B24424E5A52DCD733E4E13869");
    bool ok = false;
    QCOMPARE(UnscrambleText(kScrambleSettingsVariant, stored, &ok), QStringLiteral("Пароль ёЁ 1"));
    QVERIFY(ok);
    // Hexadecimal digits are read in either case, although ScrambleText writes capitals.
    QCOMPARE(UnscrambleText(kScrambleSettingsVariant, stored.toLower()),
             QStringLiteral("Пароль ёЁ 1"));
    // The text and its end mark lie at the end of the digits; the random fill before them.
    QCOMPARE(ScrambleText(kScrambleSettingsVariant, QStringLiteral("root")).right(10),
             QStringLiteral("C27C6089D4"));
    // Another variant reads other bytes of the table.
    QVERIFY(UnscrambleText(4, stored) != QStringLiteral("Пароль ёЁ 1"));
  }

  // The result has 140 capital digits whatever the length of the text, so its size does not reveal
  // how long the text is.
  void scramblerFormAndRandomFill() {
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{140}$"));
    for (int length = 0; length <= 69; ++length) {
      const QString text = allCyrillicLetters().left(length);
      const QString a = ScrambleText(kScrambleSettingsVariant, text);
      QVERIFY2(form.match(a).hasMatch(), qPrintable(a));
      QCOMPARE(UnscrambleText(kScrambleSettingsVariant, a), text);
      // A text of n characters leaves 69 - n random ones. With nine or more, two equal results are
      // practically impossible. At 69 there is no fill left, so the comparison would be bound to
      // fail.
      if (length <= 60) { // at least nine random characters
        const QString b = ScrambleText(kScrambleSettingsVariant, text);
        QVERIFY(a != b);
        QCOMPARE(UnscrambleText(kScrambleSettingsVariant, b), text);
      }
    }
  }

  void scramblerKeepsEveryLetterAtEveryPosition() {
    // Each of the 66 Cyrillic letters and the ASCII characters pass through each of the 69
    // text positions; ё was the letter whose shifted value left the byte.
    const QString letters = allCyrillicLetters() + QStringLiteral("abc");
    QString ascii;
    // 0x18 is left out because it is the end mark and cannot be part of a text. The remaining 126
    // characters need more than one set of 69, and the three overlapping slices below cover them
    // all.
    for (ushort c = 1; c < 128; ++c)
      if (c != 0x18)
        ascii += QChar(c);
    for (const QString &set : {letters, ascii.left(69), ascii.mid(50, 69), ascii.right(69)}) {
      // Each shift rotates the set by one place. After 69 shifts every character has stood at
      // every position.
      for (int shift = 0; shift < set.size(); ++shift) {
        const QString text = set.mid(shift) + set.left(shift);
        QCOMPARE(
            UnscrambleText(kScrambleSettingsVariant, ScrambleText(kScrambleSettingsVariant, text)),
            text);
      }
    }
  }

  void scramblerCutsLongTexts() {
    // Six characters more than fit. They are dropped from the end without an error.
    const QString text = QString(75, QChar(0x0436));
    QCOMPARE(UnscrambleText(kScrambleSettingsVariant, ScrambleText(kScrambleSettingsVariant, text)),
             text.left(69));
  }

  void unscrambleRejectsMalformedData_data() {
    QTest::addColumn<QString>("data");
    // A text of 69 characters leaves no room for fill, so the end mark falls on the first byte.
    const QString good = ScrambleText(kScrambleSettingsVariant, QString(69, QLatin1Char('A')));
    // The first pair holds the end mark (0x18 shifted by 1); turning it into an 'A' leaves a
    // well-formed text without an end mark.
    const int first = good.left(2).toInt(nullptr, 16) ^ (0x19 ^ 0x42);
    // The table byte need not be known: (t ^ 0x19) ^ (0x19 ^ 0x42) = t ^ 0x42, and 0x42 is 'A'
    // shifted by 1. Padding to two digits keeps the length at 140, so the missing mark is the sole
    // reason for refusal.
    const QString noMark =
        QStringLiteral("%1").arg(first, 2, 16, QLatin1Char('0')).toUpper() + good.mid(2);
    QTest::newRow("empty") << QString();
    QTest::newRow("139 digits") << good.left(139);
    QTest::newRow("141 digits") << good + QLatin1Char('0');
    QTest::newRow("not hex") << QStringLiteral("G") + good.mid(1);
    // The blank replaces a digit and is not inserted, so the length stays right and the character
    // itself must be refused.
    QTest::newRow("blank inside") << good.left(70) + QLatin1Char(' ') + good.mid(71);
    QTest::newRow("no end mark") << noMark;
  }
  void unscrambleRejectsMalformedData() {
    QFETCH(QString, data);
    // The flag starts as true, so the check below proves that a failure sets it to false.
    bool ok = true;
    QCOMPARE(UnscrambleText(kScrambleSettingsVariant, data, &ok), QString());
    QVERIFY(!ok);
    QCOMPARE(UnscrambleTextSafe(kScrambleSettingsVariant, data), QString());
  }

  // ---- FileMD5 ----

  void fileMD5_data() {
    // The digests are the standard MD5 values for these inputs, written with capital letters as
    // FileMD5 returns them.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("D41D8CD98F00B204E9800998ECF8427E");
    QTest::newRow("abc") << QByteArray("abc") << QStringLiteral("900150983CD24FB0D6963F7D28E17F72");
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QStringLiteral("7707D6AE4E027C70EEA2A935C2296F21");
  }
  void fileMD5() {
    QFETCH(QByteArray, content);
    QFETCH(QString, digest);
    QTemporaryDir dir;
    // The Cyrillic name checks that the path is not squeezed through an 8-bit encoding on the way
    // to the file.
    const QString name = dir.filePath(QStringLiteral("файл.bin"));
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    // QFile buffers its writes. Without the close, FileMD5 could read a file that is still
    // incomplete.
    f.close();
    QCOMPARE(FileMD5(name), digest);
  }

  void fileMD5OfMissingFile() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("нет.zip"));
    PromptScript prompts;
    // Two messages are expected in the order of the calls below. Each names the path it was given,
    // and the folder is reported with the same words as the missing file.
    prompts.expectButton(QStringLiteral("Не найден файл: ") + missing, bOk);
    prompts.expectButton(QStringLiteral("Не найден файл: ") + dir.path(), bOk);
    QCOMPARE(FileMD5(missing), QString());
    QCOMPARE(FileMD5(dir.path()), QString()); // a folder is no file
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(prompts.seen()[0].MsgType, static_cast<int>(mError));
    QCOMPARE(prompts.seen()[0].Buttons, QList<int>{bOk});
  }

  // ---- bad input of every kind ----

  void fuzzDecipherFunctions() {
    ScopedLog scoped;
    PromptScript prompts; // nothing may be shown: every call passes ShowError False
    // A fixed seed makes each run use the same data, so a failure can be repeated.
    QRandomGenerator rng(20240611);
    // The 64 Base64 digits come first, followed by padding, CR and LF. The order matters further
    // down, where bounded(64) picks from the digits alone.
    static const QByteArray alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n";
    const QString json = rowJson();
    const QString text = RC4EncryptText(json, kCipherKey);
    const QString row = RowEncrypt(json, kClientKey, 104577);
    QString result;

    // Random texts: mostly Base64 characters, some of anything.
    for (int n = 0; n < 2000; ++n) {
      // The upper bound is exclusive, so lengths run from 0 to 199.
      const int length = rng.bounded(0, 200);
      QString data;
      for (int i = 0; i < length; ++i)
        data += rng.bounded(10) == 0 ? QChar(static_cast<ushort>(rng.bounded(1, 0x500)))
                                     : QChar(alphabet[rng.bounded(alphabet.size())]);
      const TOperationResult r1 = RC4DecryptTextRC(data, kCipherKey, result);
      const TOperationResult r2 = RowDecryptRC(data, kClientKey, n + 1, result, false);
      PermuteBlocks(data, PermuteDirection::Decipher, false);
      UnscrambleText(kScrambleSettingsVariant, data);
      // A very short text can decipher by chance, and an empty one does so by rule. The outcome is
      // therefore checked from 16 characters up; below that the calls must merely return.
      if (length >= 16) {
        QVERIFY2(r1 == rError, qPrintable(data));
        QVERIFY2(r2 == rError, qPrintable(data));
      }
    }
    // Random hexadecimal digits of the scrambler's length.
    for (int n = 0; n < 500; ++n) {
      QString data;
      for (int i = 0; i < 140; ++i)
        data += QLatin1Char("0123456789ABCDEF"[rng.bounded(16)]);
      bool ok = false;
      const QString plain = UnscrambleText(kScrambleSettingsVariant, data, &ok);
      // Random digits may happen to contain an end mark, so success is allowed. A failure must
      // come with an empty text, and no result may exceed 69 characters.
      QVERIFY(plain.size() <= 69 && (ok || plain.isEmpty()));
    }
    // Every truncation of a stored text: never garbage. A cut text cipher may at most give
    // back a beginning of the text; a cut row never deciphers.
    for (qsizetype length = 0; length < text.size(); ++length) {
      // Each cipher byte depends on its own place in the key stream, so a cut leaves the start of
      // the inner Base64 text readable. If it ends on a group boundary, it deciphers to a
      // beginning of the JSON.
      if (RC4DecryptTextRC(text.left(length), kCipherKey, result) == rOk)
        QVERIFY2(json.startsWith(result), qPrintable(text.left(length)));
    }
    // The loop starts at 1 because an empty row is a success. A cut row fails since the blocks are
    // exchanged from both ends: losing the tail changes which blocks are paired.
    for (qsizetype length = 1; length < row.size(); ++length)
      QVERIFY2(RowDecryptRC(row.left(length), kClientKey, 104577, result, false) == rError,
               qPrintable(row.left(length)));
    // Single changed characters: no crash (without a digest some cannot be told).
    for (int n = 0; n < 500; ++n) {
      // Working on copies keeps the changes single. Altering text and row themselves would add up
      // the damage over the 500 passes.
      QString t = text, r = row;
      t[rng.bounded(t.size())] = QLatin1Char(alphabet[rng.bounded(64)]);
      r[rng.bounded(r.size())] = QLatin1Char(alphabet[rng.bounded(64)]);
      // The results are ignored on purpose. A changed character may still give well-formed Base64
      // and so another text with rOk.
      RC4DecryptTextRC(t, kCipherKey, result);
      RowDecryptRC(r, kClientKey, 104577, result, false);
    }

    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // The log learnt nothing but the fact of wrong lengths.
    for (const QString &line : scoped.log.LOG)
      QVERIFY2(isRowCipherErrorLine(line), qPrintable(line));
  }
};

// The moc output is included after the class because its Q_OBJECT stands in this .cpp.
TESVAR_TEST_MAIN(tst_UCiphers)
#include "tst_UCiphers.moc"
