#include "UEstimateFile.h"

#include "TesvarUtil.h"
#include "TextCipher.h"
#include "UCiphers.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace EstimateFile {

namespace {

// The closed part's row id in the file: the file is one row of its own.
constexpr int kClosedRowID = 1;

// The Base64 alphabet with its padding, as a table: a file's lines are tens of megabytes.
struct TBase64Chars {
  bool In[256] = {};
  constexpr TBase64Chars() {
    for (int c = 'A'; c <= 'Z'; ++c)
      In[c] = true;
    for (int c = 'a'; c <= 'z'; ++c)
      In[c] = true;
    for (int c = '0'; c <= '9'; ++c)
      In[c] = true;
    In[int('+')] = In[int('/')] = In[int('=')] = true;
  }
};
constexpr TBase64Chars kBase64;

// Where the line from From ends (before its line break) and where the next one starts (the
// text's end when there is no break); false when the line is empty or holds a character outside
// the alphabet.
bool scanLine(const QByteArray &Text, qsizetype From, qsizetype &End, qsizetype &Next) {
  qsizetype end = Text.indexOf('\n', From);
  Next = end < 0 ? Text.size() : end + 1;
  if (end < 0)
    end = Text.size();
  const char *const data = Text.constData();
  if (end > From && data[end - 1] == '\r')
    --end;
  End = end;
  for (qsizetype i = From; i < end; ++i)
    if (!kBase64.In[static_cast<unsigned char>(data[i])])
      return false;
  return end > From;
}

} // namespace

QString DialogFilter() {
  return QStringLiteral("Смета в защищенном формате (*.spc);;Смета в открытом формате (*.spo)");
}

TSmetaLevel LevelForFileName(const QString &FileName) {
  return QFileInfo(FileName).suffix().compare(DefaultSuffix, Qt::CaseInsensitive) == 0 ? lvClose
                                                                                       : lvOpen;
}

bool Compose(const QString &OpenPart, const QString &ClosedPart, TSmetaLevel Level,
             const QString &AppKey, const QString &ClientKey, QByteArray &FileText) {
  QString line1;
  if (RC4EncryptTextRC(OpenPart, AppKey, line1) != rOk)
    return false;
  QByteArray line2;
  if (Level == lvClose) {
    if (RowEncryptRC(ClosedPart, ClientKey, kClosedRowID, line2, false) != rOk)
      return false;
  } else {
    // Enciphered into the bytes the line is: as a QString the tens of megabytes of the closed
    // part would be widened to UTF-16 only to be narrowed again.
    QByteArray key;
    if (!TextCipher::DecodeKey(AppKey, key) || !TextCipher::EncipherWithKey(ClosedPart, key, line2))
      return false;
  }
  // An empty part enciphers to an empty line, which no reader would take.
  if (line1.isEmpty() || line2.isEmpty())
    return false;
  FileText.clear();
  FileText.reserve(line1.size() + line2.size() + 4);
  FileText += line1.toLatin1();
  FileText += "\r\n";
  FileText += line2;
  FileText += "\r\n";
  return true;
}

bool SplitLines(QByteArray &FileText, QByteArray &Line1, QByteArray &Line2) {
  Line1.clear();
  Line2.clear();
  qsizetype end1 = 0, start2 = 0, end2 = 0, next = 0;
  if (!scanLine(FileText, 0, end1, start2) || start2 >= FileText.size() ||
      !scanLine(FileText, start2, end2, next))
    return false;
  for (qsizetype i = next; i < FileText.size(); ++i)
    if (FileText.at(i) != '\r' && FileText.at(i) != '\n')
      return false;
  Line1 = FileText.first(end1);
  // The second line keeps the text's buffer: moved to its front in place, never copied anew.
  FileText.truncate(end2);
  FileText.remove(0, start2);
  Line2 = std::move(FileText);
  FileText = QByteArray();
  return true;
}

bool DecipherOpen(const QByteArray &Line1, const QString &AppKey, QString &OpenPart) {
  return RC4DecryptTextRC(QString::fromLatin1(Line1), AppKey, OpenPart) == rOk;
}

bool DecipherClosed(QByteArray Line2, TSmetaLevel Level, const QString &AppKey,
                    const QString &ClientKey, QString &ClosedPart) {
  if (Level == lvClose)
    return RowDecryptRC(std::move(Line2), ClientKey, kClosedRowID, ClosedPart, false) == rOk;
  QByteArray key;
  if (!TextCipher::DecodeKey(AppKey, key) ||
      !TextCipher::DecipherWithKey(std::move(Line2), key, ClosedPart)) {
    ClosedPart.clear();
    return false;
  }
  return true;
}

bool WriteFile(const QString &FileName, const QByteArray &FileText) {
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly))
    return false;
  if (file.write(FileText) != FileText.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool ReadFile(const QString &FileName, QByteArray &FileText) {
  QFile file(FileName);
  if (!file.open(QIODevice::ReadOnly))
    return false;
  FileText = file.readAll();
  return file.error() == QFileDevice::NoError;
}

} // namespace EstimateFile
