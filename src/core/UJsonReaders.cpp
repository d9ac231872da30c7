#include "UJsonReaders.h"

#include "JsonFacade.h"
#include "MemTable.h"
#include "TesvarUtil.h"
#include "UCiphers.h"
#include "ULogStrings.h"

#include <utility>

namespace {

constexpr TDate kDate1900 = 2.0;          // 01.01.1900
constexpr TDateTime kUnixEpoch = 25569.0; // 01.01.1970

TServerDayKeyProvider &ServerDayKeyProvider() {
  static TServerDayKeyProvider provider;
  return provider;
}

// The value text of a scalar pair; false for a missing key and for a value that has none (null,
// an array, an object).
bool PairText(const TJSON &obj, QAnyStringView key, QString *text) {
  const TJSON *value = Json::Member(obj, key);
  if (value == nullptr || value->is_null() || value->is_structured())
    return false;
  *text = Json::ValueText(*value);
  return true;
}

// The stored form of nearly every number is a JSON string of plain digits ("1234,56"), and of
// an unset one the empty string: both are read straight from the UTF-8. Anything else (other
// forms, JSON numbers) goes the general way.
enum class TQuick { Number, NoNumber, Unknown };

template <typename T, bool (*ReadPlain)(std::string_view, T *)>
TQuick PairPlain(const TJSON *value, T *number) {
  if (value == nullptr || !value->is_string())
    return TQuick::Unknown;
  const std::string &text = value->get_ref<const std::string &>();
  if (text.empty())
    return TQuick::NoNumber;
  return ReadPlain(text, number) ? TQuick::Number : TQuick::Unknown;
}
constexpr auto PairPlainNumber = PairPlain<double, TextFormat::readPlainNumber>;
constexpr auto PairPlainInt = PairPlain<int, TextFormat::readPlainInt>;

bool TextToInt(const QString &text, int *value) {
  bool ok = false;
  const int v = TextFormat::toInt(text, &ok);
  if (ok)
    *value = v;
  return ok;
}

bool TextToFloat(const QString &text, double *value) {
  bool ok = false;
  const double v = TextFormat::toDouble(text, &ok);
  if (ok)
    *value = v;
  return ok;
}

// The number rule: as the text is, then with every "." taken as ",".
bool NumberByRule(const QString &text, double *value) {
  if (TextToFloat(text, value))
    return true;
  QString commas = text;
  commas.replace(QLatin1Char('.'), QLatin1Char(','));
  return TextToFloat(commas, value);
}

// A number of the pair: the quick reading of the stored forms, else the value text read by
// the slow rule. False when there is none.
template <class T, class Quick, class Slow>
bool PairNumber(const TJSON &obj, QAnyStringView key, T *value, Quick quick, Slow slow) {
  switch (quick(Json::Member(obj, key), value)) {
  case TQuick::Number:
    return true;
  case TQuick::NoNumber:
    return false;
  case TQuick::Unknown:
    break;
  }
  QString text;
  return PairText(obj, key, &text) && slow(text, value);
}

// The date rule: by position as year-month-day, by position as day.month.year, then the short
// date form as the platform's conversion reads it ("5.3.2021", " 5.3.21 "); the year-less
// "5.3" is not taken (a stored value never means "this year").
bool DateByRule(const QString &text, TDate *serial) {
  using namespace TextFormat;
  return readDateAt(text, DatePositions::YearMonthDay, serial) ||
         readDateAt(text, DatePositions::DayMonthYear, serial) ||
         readDateText(text, DateTextForm::ShortDate, serial);
}

bool PairDate(const TJSON &obj, QAnyStringView key, TDate *serial) {
  // An unset date is stored as the empty string, which no rule reads.
  if (const TJSON *value = Json::Member(obj, key);
      value != nullptr && value->is_string() && value->get_ref<const std::string &>().empty())
    return false;
  QString text;
  return PairText(obj, key, &text) && DateByRule(text, serial);
}

void LogDecipherFailure(QAnyStringView key, qsizetype length) {
  // Neither the enciphered text nor the key reaches the log: the pair's name and the length.
  PLogStrings *log = AppLog();
  if (log == nullptr)
    return;
  log->Addt(QStringLiteral("Ошибка расшифровки ключа %1: текст длиной %2 не расшифрован")
                .arg(key.toString())
                .arg(length));
  log->Save();
}

} // namespace

void SetServerDayKeyProvider(TServerDayKeyProvider provider) {
  ServerDayKeyProvider() = std::move(provider);
}

// ---- into nullable records ----

void JsonToVString(const TJSON &obj, QAnyStringView key, VString &Value) {
  QString text;
  if (PairText(obj, key, &text) && !text.isEmpty())
    Value.VSet(text);
  else
    Value.Clear();
}

namespace {
void StructuredToVString(const TJSON &obj, QAnyStringView key, VString &Value, bool array) {
  if (!obj.is_object()) {
    Value.Clear();
    return;
  }
  const TJSON *value = Json::Member(obj, key);
  if (value == nullptr)
    Value.VSet(array ? QStringLiteral("[]") : QStringLiteral("{}"));
  else if (array ? value->is_array() : value->is_object())
    Value.VSet(Json::Dump(*value));
  else
    Value.Clear();
}
} // namespace

void JsonArrayToVString(const TJSON &obj, QAnyStringView key, VString &Value) {
  StructuredToVString(obj, key, Value, true);
}

void JsonObjectToVString(const TJSON &obj, QAnyStringView key, VString &Value) {
  StructuredToVString(obj, key, Value, false);
}

void JsonToVStringDecrypted(const TJSON &obj, QAnyStringView key, VString &Value) {
  JsonToVString(obj, key, Value);
  if (Value.IsNull())
    return;
  const qsizetype length = Value.VALUE.size();
  try {
    const TServerDayKeyProvider &provider = ServerDayKeyProvider();
    const QString dayKey = provider ? provider() : QString();
    QString plain;
    // A text that does not decipher never becomes the value: the error text of the text form
    // would be taken for data by whoever stores or shows it.
    if (RC4DecryptTextRC(Value.VALUE, dayKey, plain) == rOk) {
      Value.VSet(plain);
      return;
    }
  } catch (...) {
    // Whatever failed on the way, the value is not the text.
  }
  Value.Clear();
  LogDecipherFailure(key, length);
}

void JsonToVInteger(const TJSON &obj, QAnyStringView key, VInteger &Value) {
  int v = 0;
  if (PairNumber(obj, key, &v, PairPlainInt, TextToInt))
    Value.VSet(v);
  else
    Value.Clear();
}

void JsonToVDouble(const TJSON &obj, QAnyStringView key, VDouble &Value) {
  double v = 0;
  if (PairNumber(obj, key, &v, PairPlainNumber, NumberByRule))
    Value.VSet(v);
  else
    Value.Clear();
}

void JsonToVDoubleNZ(const TJSON &obj, QAnyStringView key, VDouble &Value) {
  JsonToVDouble(obj, key, Value);
  if (Value.NotNull() && Value.VALUE == 0.0)
    Value.Clear();
}

void JsonToVDate(const TJSON &obj, QAnyStringView key, VDate &Value) {
  TDate serial = 0;
  if (PairDate(obj, key, &serial))
    Value.VSet(serial);
  else
    Value.Clear();
}

// ---- into QVariants ----

void JsonToVariantFloat(const TJSON &obj, QAnyStringView key, QVariant &Value) {
  QString text;
  double v = 0;
  Value = PairText(obj, key, &text) && TextToFloat(text, &v) ? QVariant(v) : QVariant();
}

void JsonToVariantStr(const TJSON &obj, QAnyStringView key, QVariant &Value) {
  QString text;
  Value = PairText(obj, key, &text) && !text.isEmpty() ? QVariant(text) : QVariant();
}

void JsonToVariantInt(const TJSON &obj, QAnyStringView key, QVariant &Value) {
  QString text;
  int v = 0;
  Value = PairText(obj, key, &text) && TextToInt(text, &v) ? QVariant(v) : QVariant();
}

void JsonToVariantDate(const TJSON &obj, QAnyStringView key, QVariant &Value) {
  TDate serial = 0;
  Value = PairDate(obj, key, &serial) ? QVariant(TextFormat::toQDateTime(serial)) : QVariant();
}

// ---- with fixed defaults ----

QString JsonToText(const TJSON &obj, QAnyStringView key) {
  QString text;
  return PairText(obj, key, &text) ? text : QString();
}

int JsonToInt(const TJSON &obj, QAnyStringView key) {
  int v = 0;
  return PairNumber(obj, key, &v, PairPlainInt, TextToInt) ? v : -1;
}

namespace {
double FloatOr(const TJSON &obj, QAnyStringView key, double fallback) {
  QString text;
  if (!PairText(obj, key, &text))
    return fallback;
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  double v = 0;
  if (TextToFloat(text, &v))
    return v;
  // The second attempt reads every separator as a point; under the program's decimal comma it
  // cannot succeed where the first failed, but it is the documented order of attempts.
  text.replace(QLatin1Char(','), QLatin1Char('.'));
  return TextToFloat(text, &v) ? v : fallback;
}
} // namespace

double JsonToFloat(const TJSON &obj, QAnyStringView key) {
  return FloatOr(obj, key, -1.0);
}

double JsonToFloatDef2(const TJSON &obj, QAnyStringView key) {
  return FloatOr(obj, key, 2.0);
}

bool JsonToBool(const TJSON &obj, QAnyStringView key) {
  int v = 0;
  return PairNumber(obj, key, &v, PairPlainInt, TextToInt) && v != 0;
}

TDate JsonToDate(const TJSON &obj, QAnyStringView key) {
  TDate serial = kDate1900;
  return PairDate(obj, key, &serial) ? serial : kDate1900;
}

TDate JsonToDateYMD(const TJSON &obj, QAnyStringView key) {
  QString text;
  if (!PairText(obj, key, &text))
    return kDate1900;
  return UnixDateToDate(text);
}

TDateTime JsonUnixToDateTime(const TJSON &obj, QAnyStringView key) {
  QString text;
  int seconds = 0;
  if (!PairText(obj, key, &text) || !TextToInt(text, &seconds))
    return 0.0;
  return kUnixEpoch + double(seconds) / 86400.0;
}

// ---- dataset readers ----

namespace {
// The column of the current row in the kind asked for. An absent column, a value that does not
// convert (blank text included, which the table would store as NULL) or any exception gives
// unset; NULL gives the set default.
template <typename Record, typename Default, typename Get>
void ReadField(const IDataSetRead &DataSet, const QString &FieldName, Record &Value,
               TFieldType asKind, const Default &nullValue, Get get) {
  try {
    const int index = DataSet.FindFieldIndex(FieldName);
    if (index < 0) {
      Value.Clear();
      return;
    }
    const QVariant v = DataSet.FieldValue(index);
    if (!v.isValid() || v.isNull()) {
      Value.VSet(nullValue);
      return;
    }
    const QVariant converted = asKind == TFieldType::String
                                   ? QVariant(TMemTable::ValueText(DataSet.FieldKind(index), v))
                                   : TMemTable::Convert(asKind, v);
    if (!converted.isValid() || converted.isNull())
      Value.Clear();
    else
      Value.VSet(get(converted));
  } catch (...) {
    Value.Clear();
  }
}
} // namespace

void FieldToVString(const IDataSetRead &DataSet, const QString &FieldName, VString &Value) {
  ReadField(DataSet, FieldName, Value, TFieldType::String, QString(),
            [](const QVariant &v) { return v.toString(); });
}

void FieldToVInteger(const IDataSetRead &DataSet, const QString &FieldName, VInteger &Value) {
  ReadField(DataSet, FieldName, Value, TFieldType::Integer, 0,
            [](const QVariant &v) { return v.toInt(); });
}

void FieldToVDouble(const IDataSetRead &DataSet, const QString &FieldName, VDouble &Value) {
  ReadField(DataSet, FieldName, Value, TFieldType::Float, 0.0,
            [](const QVariant &v) { return v.toDouble(); });
}

void FieldToVDate(const IDataSetRead &DataSet, const QString &FieldName, VDate &Value) {
  ReadField(DataSet, FieldName, Value, TFieldType::DateTime, TDateTime(0.0),
            [](const QVariant &v) { return TDateTime(v.toDouble()); });
}
