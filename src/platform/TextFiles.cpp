/*
 * Turns the bytes of a file into lines while noting their form, and turns lines back into bytes
 * for a replacing or an appending write. LoadLines passes the bytes to DecodeLines, which fills a
 * TTextEncoding; handing the same value to SavePrivateLines lets EncodeLines restore the code
 * page, mark and line ends. SaveLines and AppendLines use the default form instead. No state is
 * kept between calls, so the caller carries the encoding from load to save.
 */
#include "TextFiles.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <array>
#include <optional>
#include <unistd.h>

namespace TextFiles {

namespace {
// Windows-1251 from 0x80 on. 0x98 has no character in the code page; it maps to U+0098 so that
// every byte reads back as itself.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

QString fromCp1251(const QByteArray &data) {
  QString text;
  text.reserve(data.size());
  for (char c : data) {
    // Where char is signed, a byte such as 0xC0 would be negative without the cast and take the
    // ASCII branch.
    const auto b = static_cast<unsigned char>(c);
    text += b < 0x80 ? QChar(b) : QChar(kCp1251High[b - 0x80]);
  }
  return text;
}

// The reverse search of the table: U+0410 is found at index 64 and gives byte 0x80 + 64 = 0xC0. A
// character outside the basic plane is two QChars and so becomes two question marks.
QByteArray toCp1251(const QString &text) {
  QByteArray data;
  data.reserve(text.size());
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    if (u < 0x80) {
      data += static_cast<char>(u);
      continue;
    }
    char byte = '?';
    for (std::size_t i = 0; i < kCp1251High.size(); ++i)
      if (kCp1251High[i] == u) {
        byte = static_cast<char>(0x80 + i);
        break;
      }
    data += byte;
  }
  return data;
}

QString decodeUtf8(const QByteArray &data, bool *ok) {
  // Stateless makes a sequence cut off at the end of the data an error instead of a wait for more
  // bytes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString is what runs the decoder, so its error state can be asked for only
  // afterwards.
  QString text = decoder.decode(data);
  *ok = !decoder.hasError();
  return text;
}
} // namespace

QStringList LoadLines(const QString &FileName, TTextEncoding &Encoding, bool *exists) {
  Encoding = TTextEncoding();
  QFile file(FileName);
  const bool there = !FileName.isEmpty() && file.exists();
  if (exists)
    *exists = there;
  // A file that is there but cannot be opened also gives no lines, with *exists left true.
  if (!there || !file.open(QIODevice::ReadOnly))
    return {};
  return DecodeLines(file.readAll(), Encoding);
}

QStringList DecodeLines(const QByteArray &Data, TTextEncoding &Encoding) {
  Encoding = TTextEncoding();
  const bool bom = Data.startsWith("\xEF\xBB\xBF");
  bool utf8 = false;
  // UTF-8 is tried first because the Windows-1251 table takes any bytes; plain ASCII therefore
  // counts as UTF-8.
  QString text = decodeUtf8(bom ? Data.mid(3) : Data, &utf8);
  if (utf8) {
    Encoding.Bom = bom;
  } else {
    // Every byte reads as one character and writes back as the same byte, the mark's too.
    Encoding.Cp1251 = true;
    text = fromCp1251(Data);
  }
  const qsizetype firstEnd = text.indexOf(QLatin1Char('\n'));
  // The first line end speaks for the whole file, so mixed ends are written back alike. A line
  // feed at position 0 has no character before it to look at.
  Encoding.CrLf = firstEnd > 0 && text[firstEnd - 1] == QLatin1Char('\r');
  Encoding.FinalLineEnd = text.isEmpty() || text.endsWith(QLatin1Char('\n'));
  // "a\r\nb\r\n" splits into "a\r", "b\r" and an empty rest; the rest is dropped and the returns
  // are cut. Just one empty part goes, so a blank last line survives, and an empty text gives no
  // lines.
  QStringList lines = text.split(QLatin1Char('\n'));
  if (!lines.isEmpty() && lines.last().isEmpty())
    lines.removeLast();
  for (QString &line : lines)
    if (line.endsWith(QLatin1Char('\r')))
      line.chop(1);
  return lines;
}

QByteArray EncodeLines(const QStringList &Lines, const TTextEncoding &Encoding) {
  const QString end = Encoding.CrLf ? QStringLiteral("\r\n") : QStringLiteral("\n");
  QString text = Lines.join(end);
  if (Encoding.FinalLineEnd && !Lines.isEmpty())
    text += end;
  // Returns before the mark is considered: DecodeLines leaves Bom false for such a file, its mark
  // bytes being part of the text.
  if (Encoding.Cp1251)
    return toCp1251(text);
  QByteArray data = Encoding.Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
  return data + text.toUtf8();
}

// For example, 0644 becomes 0600, while 0400 stays 0400.
QFileDevice::Permissions PrivateMode(const QString &FileName) {
  const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  if (!QFile::exists(FileName))
    return owner;
  // ReadUser and friends are the same bits seen as the current user: keep them in step.
  const QFileDevice::Permissions kept = QFile::permissions(FileName) & owner;
  QFileDevice::Permissions mode = kept;
  if (kept & QFileDevice::ReadOwner)
    mode |= QFileDevice::ReadUser;
  if (kept & QFileDevice::WriteOwner)
    mode |= QFileDevice::WriteUser;
  return mode;
}

namespace {
// Data into FileName through a temporary file that then replaces it; with a mode, the temporary
// file takes it before any byte is in it, so no one else can open it in between (the rename
// keeps it).
bool replaceFile(const QString &FileName, const QByteArray &data,
                 std::optional<QFileDevice::Permissions> mode) {
  if (FileName.isEmpty())
    return false;
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  // A short write counts as a failure, so a full disk cannot put a truncated file in place of the
  // old one.
  if ((mode && !file.setPermissions(*mode)) || file.write(data) != data.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
} // namespace

bool SavePrivateLines(const QString &FileName, const QStringList &Lines,
                      const TTextEncoding &Encoding) {
  // The mode is read from the old file before the replacement takes its name.
  return replaceFile(FileName, EncodeLines(Lines, Encoding), PrivateMode(FileName));
}

bool SaveLines(const QString &FileName, const QStringList &Lines) {
  return replaceFile(FileName, EncodeLines(Lines, TTextEncoding()), std::nullopt);
}

// Appending and syncing (the log writes its files this way).

bool AppendLines(const QString &FileName, const QStringList &Lines) {
  if (FileName.isEmpty())
    return false;
  QFile file(FileName);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
    return false;
  // The existing end of the file is not looked at: the first new line starts right after its last
  // byte. With no lines the file is still created.
  const QByteArray data = EncodeLines(Lines, TTextEncoding());
  const bool written = file.write(data) == data.size();
  // flush hands Qt's buffer to the system, and a write error may show only here; it runs even
  // after a short write.
  return file.flush() && written;
}

bool SyncFile(const QString &FileName) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  // fsync works on the file, not on what this descriptor wrote, so a fresh one reaches earlier
  // appends; bytes still in another QFile's buffer are not covered.
  return ::fsync(file.handle()) == 0;
}

} // namespace TextFiles
