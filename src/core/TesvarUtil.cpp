#include "TesvarUtil.h"

#include "JsonFacade.h"
#include "MemTable.h"
#include "ULogStrings.h"
#include "UPermissions.h"
#include "UPrompts.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace {

// 01.01.1900: what the readers give for text that is no date.
constexpr TDate DefaultDate = TesvarTypesDetail::ClearedDate;

TDate dateOrDefault(int year, int month, int day) {
  TDate serial = DefaultDate;
  TextFormat::tryEncodeDate(year, month, day, &serial);
  return serial;
}

// Characters from..from+count-1 (1-based, as the texts of the system are described) as a
// strict integer.
int strictPart(const QString &text, qsizetype from, qsizetype count, bool *ok) {
  return TextFormat::toInt(QStringView(text).mid(from - 1, count), ok);
}

QString part(const QString &text, qsizetype from, qsizetype count) {
  return text.mid(from - 1, count);
}

// "dd.mm.yyyy" or "yyyy-mm-dd", optionally followed by " hh:nn" or " hh:nn:ss".
bool dateFromText(const QString &text, TDateTime *serial) {
  const QString s = text.trimmed();
  if (s.size() < 10)
    return false;
  TDate day = 0;
  if (!TextFormat::parseDateText(QStringView(s).left(10), &day) &&
      !TextFormat::parseIsoDateText(QStringView(s).left(10), &day))
    return false;
  const QStringView rest = QStringView(s).mid(10);
  if (!rest.isEmpty()) {
    if ((rest.size() != 6 && rest.size() != 9) || rest[0] != u' ' || rest[3] != u':' ||
        (rest.size() == 9 && rest[6] != u':'))
      return false;
    bool okH = false, okM = false, okS = true;
    const int h = TextFormat::toInt(rest.mid(1, 2), &okH);
    const int m = TextFormat::toInt(rest.mid(4, 2), &okM);
    const int sec = rest.size() == 9 ? TextFormat::toInt(rest.mid(7, 2), &okS) : 0;
    TDateTime time = 0;
    if (!okH || !okM || !okS || !TextFormat::tryEncodeTime(h, m, sec, 0, &time))
      return false;
    day = day < 0 ? day - time : day + time;
  }
  *serial = day;
  return true;
}

bool isPlainNumber(int typeId) {
  switch (typeId) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return true;
  default:
    return false;
  }
}

bool isCleanChar(QChar c) {
  const char16_t u = c.unicode();
  if ((u >= u'а' && u <= u'я') || u == u'ё' || (u >= u'А' && u <= u'Я') || u == u'Ё' || u == u' ')
    return true;
  if ((u >= u'0' && u <= u'9') || u == u',')
    return true;
  if ((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z'))
    return true;
  static constexpr char16_t Signs[] = u"+-*/%$@&\\|<>.=!?_~[]{}()\";:";
  for (const char16_t s : Signs)
    if (s != 0 && s == u)
      return true;
  return false;
}

QString escapeQuotes(QString text) {
  return text.replace(u'"', QStringLiteral("\\\""));
}

QString placeholder(int N) {
  return u'[' + QString::number(N) + u']';
}

} // namespace

// ---- dates and times ----

QString DateToDMY(TDate Date) {
  return TextFormat::dateText(Date);
}

TDate DMYToDate(const QString &Text) {
  const QString s = Text.isEmpty() ? QStringLiteral("01.01.1900") : Text;
  return dateOrDefault(SafeStrToInt(part(s, 7, 4)), SafeStrToInt(part(s, 4, 2)),
                       SafeStrToInt(part(s, 1, 2)));
}

QString DateToYMD(TDate Date) {
  return TextFormat::isoDateText(Date);
}

TDate UnixDateToDate(const QString &Text) {
  const QString s = Text.isEmpty() ? QStringLiteral("1900-01-01") : Text;
  TDate serial = 0;
  if (TextFormat::tryEncodeDate(SafeStrToInt(part(s, 1, 4)), SafeStrToInt(part(s, 6, 2)),
                                SafeStrToInt(part(s, 9, 2)), &serial))
    return serial;
  if (PLogStrings *log = AppLog()) {
    log->Add(QStringLiteral("Ошибка преобразования даты: UnixDateToDate (") + Text + u')');
    log->Save();
  }
  return DefaultDate;
}

QString DateTimeToYMDHMS(TDateTime DateTime) {
  return TextFormat::isoDateTimeText(DateTime);
}

TDateTime YMDHMSToDateTime(const QString &Text) {
  bool ok[6] = {};
  const int year = strictPart(Text, 1, 4, &ok[0]);
  const int month = strictPart(Text, 6, 2, &ok[1]);
  const int day = strictPart(Text, 9, 2, &ok[2]);
  const QString time = Text.mid(11);
  const int hour = strictPart(time, 1, 2, &ok[3]);
  const int minute = strictPart(time, 4, 2, &ok[4]);
  const int second = strictPart(time, 7, 2, &ok[5]);
  for (bool b : ok)
    if (!b)
      return DefaultDate;
  TDateTime serial = DefaultDate;
  if (!TextFormat::tryEncodeDateTime(year, month, day, hour, minute, second, 0, &serial))
    return DefaultDate;
  return serial;
}

VDate VDateYearStart(const VDate &Date) {
  int y = 0, m = 0, d = 0;
  // A value outside the calendar has no year; 1 January 1900 stands in, like the readers'
  // default date.
  if (!TextFormat::decodeDate(Date.VALUE, &y, &m, &d))
    y = 1900;
  return VDate(dateOrDefault(y, 1, 1));
}

QString VarToYMD(const QVariant &Value) {
  if (Value.isNull())
    return {};
  TDateTime serial = 0;
  const int type = Value.typeId();
  if (type == QMetaType::QDate) {
    if (!TextFormat::fromQDate(Value.toDate(), &serial))
      return {};
  } else if (type == QMetaType::QDateTime) {
    if (!TextFormat::fromQDateTime(Value.toDateTime(), &serial))
      return {};
  } else if (type == QMetaType::QString) {
    // Variant texts are read as the people's and the SQL date texts; nothing else.
    if (!dateFromText(Value.toString(), &serial))
      return {};
  } else if (isPlainNumber(type)) {
    serial = Value.toDouble();
  } else {
    // Booleans and everything else are no dates.
    return {};
  }
  return DateToYMD(serial);
}

int MonthsBetweenDates(TDate A, TDate B) {
  int ya = 0, ma = 0, da = 0, yb = 0, mb = 0, db = 0;
  if (!TextFormat::decodeDate(A, &ya, &ma, &da) || !TextFormat::decodeDate(B, &yb, &mb, &db))
    return 0;
  return std::abs((ya * 12 + ma) - (yb * 12 + mb));
}

QString NowStamp() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return TwoDigitText(d.day()) + TwoDigitText(d.month()) + TwoDigitText(d.year()) +
         TwoDigitText(t.hour()) + TwoDigitText(t.minute()) + TwoDigitText(t.second());
}

// ---- numbers ----

QString FloatToFixed(int Digits, double Value) {
  return TextFormat::fixedText(Value, Digits);
}

double RoundDigits(int Digits, double Value) {
  // NaN and the infinities have no fixed text to go through; they stay what they are.
  if (!std::isfinite(Value))
    return Value;
  return TextFormat::toDouble(FloatToFixed(Digits, Value));
}

int SafeStrToInt(const QString &Text) {
  return TextFormat::toInt(Text);
}

double SafeVarToFloat(const QVariant &Value) {
  if (Value.isNull())
    return 0.0;
  const int type = Value.typeId();
  TDateTime serial = 0;
  switch (type) {
  case QMetaType::QString:
    return TextFormat::toDouble(Value.toString());
  case QMetaType::QByteArray:
    return TextFormat::toDouble(QString::fromUtf8(Value.toByteArray()));
  case QMetaType::Bool:
    return Value.toBool() ? 1.0 : 0.0;
  case QMetaType::QDate:
    return TextFormat::fromQDate(Value.toDate(), &serial) ? serial : 0.0;
  case QMetaType::QDateTime:
    return TextFormat::fromQDateTime(Value.toDateTime(), &serial) ? serial : 0.0;
  default:
    if (isPlainNumber(type))
      return Value.toDouble();
    return 0.0;
  }
}

int MinInt(int A, int B) {
  return A < B ? A : B;
}

bool IsCalculatedStatus(int Status) {
  return Status >= 0 && (Status % 1000) % 100 >= 50;
}

QString TwoDigitText(int N) {
  return TextFormat::formatFloat(u"00", N);
}

// ---- texts, placeholders and privileges ----

QString SafeFileName(const QString &Text) {
  QString r = Text;
  for (QChar &c : r) {
    switch (c.unicode()) {
    case u'"':
    case u'%':
    case u'*':
    case u'+':
    case u'/':
    case u':':
    case u'<':
    case u'>':
    case u'?':
    case u'\\':
    case u'|':
      c = u'_';
      break;
    default:
      break;
    }
  }
  return r;
}

QString CleanText(const QString &Text) {
  QString result;
  result.reserve(Text.size());
  for (const QChar c : Text)
    if (isCleanChar(c))
      result.append(c);
  if (result.size() < Text.size()) {
    TPromptRequest request;
    request.Kind = QStringLiteral("message");
    request.MsgType = mInfo;
    request.Buttons = {bOk};
    request.Text = QStringLiteral("Из текста удалены недопустимые символы:") + u'\r' +
                   QStringLiteral("  ") + Text + QStringLiteral(" -> ") + u'\r' +
                   QStringLiteral("  ") + result;
    Prompts::Ask(request);
  }
  return result;
}

QString CleanTextForJson(const QString &Text) {
  return escapeQuotes(CleanText(Text));
}

QString ReplacePlaceholder(int N, const QString &Text, const QString &Value) {
  QString r = Text;
  return r.replace(placeholder(N), escapeQuotes(Value), Qt::CaseInsensitive);
}

QString ReplacePlaceholderInt(int N, const QString &Text, int Value) {
  QString r = Text;
  return r.replace(placeholder(N), QString::number(Value));
}

QString ReplaceEscaped(const QString &Text, const QString &Pattern, const QString &Value) {
  if (Pattern.isEmpty())
    return Text;
  QString escaped = Value;
  escaped.replace(u'\\', QStringLiteral("\\\\"));
  QString r = Text;
  return r.replace(Pattern, escapeQuotes(escaped), Qt::CaseInsensitive);
}

// The system says nothing about letter case here, unlike for its siblings; placeholders are
// matched as written.
QString ReplaceInt(const QString &Text, const QString &Pattern, int Value) {
  if (Pattern.isEmpty())
    return Text;
  QString r = Text;
  return r.replace(Pattern, QString::number(Value), Qt::CaseSensitive);
}

void ReplaceInPlace(QString &Text, const QString &Pattern, const QString &Value) {
  if (!Pattern.isEmpty())
    Text.replace(Pattern, Value, Qt::CaseInsensitive);
}

void JsonSetPair(TJSON &Obj, const QString &Key, const QString &Value) {
  try {
    // A default-made TJSON is null; it stands for a new, empty object.
    if (Obj.is_null())
      Obj = TJSON::object();
    if (!Obj.is_object())
      return;
    const std::string key = Json::Key(Key);
    Obj.erase(key);
    Obj[key] = Value.toStdString();
  } catch (const std::exception &) {
    // The pair is not written; the system ignores the error here.
  }
}

bool PermStrHasId(int ID, const QString &Text) {
  return Text.contains(placeholder(ID));
}

bool UserHasPerm(int PermID, const TUser &AUser) {
  return PermStrHasId(PermID, AUser.PERM_Str);
}

void DeleteListedFiles(const QString &Text) {
  TJSON list;
  if (!Json::Parse(Text, list) || !list.is_array())
    return;
  for (const TJSON &element : list) {
    if (!element.is_object())
      continue;
    const auto it = element.find("FILENAME");
    if (it == element.end())
      continue;
    const QString name = Json::ValueText(*it);
    if (!name.isEmpty())
      QFile::remove(name);
  }
}

// ---- identifiers and look-ups ----

int NewNumericID() {
  static std::mutex guard;
  static qint64 lastIssued = std::numeric_limits<qint64>::min();

  const QDateTime now = QDateTime::currentDateTime();
  const qint64 days = QDate(2014, 1, 1).daysTo(now.date());
  const int second = now.time().msecsSinceStartOfDay() / 1000;
  // The day count and the five-digit second read as one number, exactly as the text would be.
  bool ok = false;
  qint64 id = (QString::number(days) + TextFormat::paddedNumber(second, 5)).toLongLong(&ok);

  std::lock_guard<std::mutex> lock(guard);
  // Two calls within one second must not give the same key: objects added or pasted one after
  // another are told apart by it.
  if (ok && id <= lastIssued)
    id = lastIssued + 1;
  if (!ok || id > std::numeric_limits<int>::max() || id < std::numeric_limits<int>::min())
    throw std::range_error("NewNumericID: the id does not fit a 32-bit integer");
  lastIssued = id;
  return static_cast<int>(id);
}

// The rows are read in place rather than by walking the cursor and finding the old row again by
// its "ID": the cursor cannot end up elsewhere (repeated or empty ids), a pending edit is not
// posted behind the caller's back, and the views see nothing, so they need not be disabled.
int GetNextPL(TMemTable &DataSet) {
  if (DataSet.IsEmpty())
    return 1;
  const int column = DataSet.FieldByName(QStringLiteral("PL")).Index();
  int largest = -1;
  for (int row = 0; row < DataSet.RecordCount(); ++row) {
    const QVariant value = DataSet.CellValue(row, column);
    const int pl = value.isNull() ? 0 : value.toInt();
    if (pl > largest)
      largest = pl;
  }
  return largest + 1;
}

QString IPAddrToHostName(const QString &IPAddr) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  const QByteArray text = IPAddr.toLatin1();
  if (inet_pton(AF_INET, text.constData(), &address.sin_addr) != 1)
    return {};
  char host[NI_MAXHOST] = {};
  if (getnameinfo(reinterpret_cast<const sockaddr *>(&address), sizeof address, host, sizeof host,
                  nullptr, 0, NI_NAMEREQD) != 0)
    return {};
  return QString::fromLatin1(host).toUpper();
}

// ---- records ----

void TForCalc::Clear() {
  VALUE.Clear();
  NZT.Clear();
  RAZ.Clear();
  KRAZ.Clear();
  NORMPRICE.Clear();
  NORMPRICESSR.Clear();
  NORMPRICESSRIND.Clear();
  NORMPRICESSROBL.Clear();
  NORMPRICESSROBLIND.Clear();
  SSRINDFORMULA.Clear();
  PRICESSRUSED.Clear();
  PARTNOSSR.Clear();
  NZTTOTAL.Clear();
  COSTTOTAL.Clear();
  TOTALPRICE.Clear();
  TOTAX.Clear();
  TAXSUM.Clear();
  TAXPRICE.Clear();
  FORMULA.Clear();
}

void ClearObjectSummary(TObjectSummary &S) {
  S = TObjectSummary();
}

void TLoc_ConstrObjects_Rec::GetPermiss(int UserID) {
  // Both lists are read before any flag changes, so a list that raises leaves them as they were.
  const bool view = JsonArrayHasId(UserID, PERMISS_VIEW);
  const bool edit = JsonArrayHasId(UserID, PERMISS_EDIT);
  canView = view;
  canEdit = edit;
  isOwner = UserID == USER_ID;
}

void TUser::Clear() {
  ID = -1;
  ID_CLIENT = 0;
  FIO.clear();
  GROUP_ID = 0;
  GROUP_NAME = QStringLiteral(" - группа не выбрана -");
  DOLJN_ID = 0;
  DOLJN_NAME = QStringLiteral(" - должность не выбрана -");
  PWD.clear();
  PHONE.clear();
  FAX.clear();
  MAIL.clear();
  PERM_Str.clear();
  LEVEL = 1;
  Activ = 0;
  PL = 0;
  UPD_USER = 0;
  UPD_DATE = TextFormat::now();
}

TDirectory_Rec TDirectory_Rec::New(int Dir_ID) {
  TDirectory_Rec r;
  r.Dir_ID = Dir_ID;
  // The default validity period of a new directory row.
  r.Date_B = dateOrDefault(2014, 7, 1);
  r.Date_E = dateOrDefault(2100, 1, 1);
  r.Upd_Date = TextFormat::today();
  r.OpResult = rUndefine;
  return r;
}

void TNam_Zatr::Clear() {
  const TDate today = TextFormat::today();
  *this = TNam_Zatr();
  Date_B = today;
  Date_E = today;
  Upd_Date = today;
}
