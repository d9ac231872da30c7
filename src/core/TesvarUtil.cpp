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
#include <iterator>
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

// The text as it stands inside a JSON string, escaped by the JSON facade: backslashes, quotes
// and control characters, everything JSON requires; the quotes around it are left out.
QString jsonStringContent(const QString &text) {
  const QString quoted = Json::Dump(Json::Str(text));
  return quoted.mid(1, quoted.size() - 2);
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
  TDate serial = DefaultDate;
  TextFormat::readDateAt(Text, TextFormat::DatePositions::DayMonthYear, &serial);
  return serial;
}

QString DateToYMD(TDate Date) {
  return TextFormat::isoDateText(Date);
}

TDate UnixDateToDate(const QString &Text) {
  // Empty text stands for 1900-01-01, which is the default and no error.
  if (Text.isEmpty())
    return DefaultDate;
  TDate serial = 0;
  if (TextFormat::readDateAt(Text, TextFormat::DatePositions::YearMonthDay, &serial))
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
  TDateTime serial = DefaultDate;
  TextFormat::readDateTimeAt(Text, TextFormat::DatePositions::YearMonthDay, &serial);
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
    if (!TextFormat::readDateText(Value.toString(), TextFormat::DateTextForm::Stored, &serial))
      return {};
  } else if (TextFormat::isNumberType(type)) {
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

namespace {

// The rounding rule itself: the fixed text read back.
double roundByText(int Digits, double Value) {
  return TextFormat::toDouble(FloatToFixed(Digits, Value));
}

constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};

} // namespace

double RoundDigits(int Digits, double Value) {
  // NaN and the infinities have no fixed text to go through; they stay what they are.
  if (!std::isfinite(Value))
    return Value;
  // The same rule without the text, where the text cannot decide otherwise. Value x 10^Digits
  // is off the exact scaled value by at most one rounding (2^-53 relative) and the 16-digit
  // text by at most 5E-16 relative: away from a half they round to the same whole number, and
  // that number over 10^Digits, both exact below 2^53, is the double the text reads back as.
  // Below 1E15 the 16 digits reach past the last kept decimal, so the text rounds at it too.
  if (Digits >= 0 && Digits < int(std::size(kPowersOfTen))) {
    const double scale = kPowersOfTen[Digits];
    const double scaled = Value * scale;
    const double magnitude = std::fabs(scaled);
    if (magnitude < 1e15) {
      const double whole = std::floor(magnitude);
      const double fromHalf = std::fabs(magnitude - whole - 0.5);
      if (fromHalf > (magnitude + 1) * 4e-15) {
        const double rounded = magnitude - whole > 0.5 ? whole + 1 : whole;
        // A value rounded to nothing is a plain 0, as its text "0,00" reads back.
        return rounded == 0 ? 0.0 : std::copysign(rounded / scale, Value);
      }
    }
  }
  return roundByText(Digits, Value);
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
    if (TextFormat::isNumberType(type))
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
    Prompts::Ask(Prompts::MessageRequest(
        mInfo, {bOk},
        QStringLiteral("Из текста удалены недопустимые символы:") + u'\r' + QStringLiteral("  ") +
            Text + QStringLiteral(" -> ") + u'\r' + QStringLiteral("  ") + result));
  }
  return result;
}

QString CleanTextForJson(const QString &Text) {
  return jsonStringContent(CleanText(Text));
}

QString ReplacePlaceholder(int N, const QString &Text, const QString &Value) {
  QString r = Text;
  return r.replace(placeholder(N), jsonStringContent(Value), Qt::CaseInsensitive);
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
