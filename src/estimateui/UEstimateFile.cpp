#include "UEstimateFile.h"

#include "TesvarUtil.h"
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

// The line from From up to its line break; Next is where the following line starts (the text's
// end when there is no break).
bool takeLine(const QByteArray &Text, qsizetype From, QString &Line, qsizetype &Next) {
  qsizetype end = Text.indexOf('\n', From);
  Next = end < 0 ? Text.size() : end + 1;
  if (end < 0)
    end = Text.size();
  qsizetype last = end;
  const char *const data = Text.constData();
  if (last > From && data[last - 1] == '\r')
    --last;
  for (qsizetype i = From; i < last; ++i)
    if (!kBase64.In[static_cast<unsigned char>(data[i])])
      return false;
  Line = QString::fromLatin1(data + From, last - From);
  return !Line.isEmpty();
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
    QString text;
    if (RC4EncryptTextRC(ClosedPart, AppKey, text) != rOk)
      return false;
    line2 = text.toLatin1();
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

bool SplitLines(const QByteArray &FileText, QString &Line1, QString &Line2) {
  Line1.clear();
  Line2.clear();
  qsizetype next = 0;
  if (!takeLine(FileText, 0, Line1, next) || next >= FileText.size() ||
      !takeLine(FileText, next, Line2, next)) {
    Line1.clear();
    Line2.clear();
    return false;
  }
  for (qsizetype i = next; i < FileText.size(); ++i)
    if (FileText.at(i) != '\r' && FileText.at(i) != '\n') {
      Line1.clear();
      Line2.clear();
      return false;
    }
  return true;
}

bool DecipherOpen(const QString &Line1, const QString &AppKey, QString &OpenPart) {
  return RC4DecryptTextRC(Line1, AppKey, OpenPart) == rOk;
}

bool DecipherClosed(const QString &Line2, TSmetaLevel Level, const QString &AppKey,
                    const QString &ClientKey, QString &ClosedPart) {
  if (Level == lvClose)
    return RowDecryptRC(Line2, ClientKey, kClosedRowID, ClosedPart, false) == rOk;
  return RC4DecryptTextRC(Line2, AppKey, ClosedPart) == rOk;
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
