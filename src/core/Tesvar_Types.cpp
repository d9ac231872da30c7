/*
 * Fills, reads out and combines the nullable records, with VALUE and ASSIGN as the state the
 * methods share. Each VSet writes both fields: the text setters of the number records take ASSIGN
 * from the parser's success, those of the string and date records set it regardless. VGetVar turns
 * an unset record into a null QVariant, while several comparisons and the arithmetic read VALUE
 * without the flag. A zero divisor and JSON of the wrong kind are reported by exceptions,
 * unreadable text is not.
 */
#include "Tesvar_Types.h"

#include "JsonFacade.h"

#include <QDateTime>

#include <cmath>

// ---- VInteger ----

void VInteger::VSet(int AValue) {
  VALUE = AValue;
  ASSIGN = true;
}

void VInteger::VSet(const QString &AValue) {
  bool ok = false;
  VALUE = TextFormat::toInt(AValue, &ok);
  ASSIGN = ok;
}

QVariant VInteger::VGetVar() const {
  return ASSIGN ? QVariant(VALUE) : QVariant();
}

QString VInteger::ToString() const {
  return ASSIGN ? QString::number(VALUE) : QString();
}

std::string VInteger::ToUtf8() const {
  return ASSIGN ? std::to_string(VALUE) : std::string();
}

QString VInteger::ToStr2() const {
  return ASSIGN ? TextFormat::paddedNumber(VALUE, 2) : QString();
}

void VInteger::Clear() {
  ASSIGN = false;
  // The number is reset along with the flag because operator< ignores ASSIGN; a leftover 7 would
  // still order the cleared record as 7.
  VALUE = 0;
}

bool operator>(const VInteger &a, int b) {
  // The flag matters here but not in operator<: a cleared record is not greater than -1, yet it is
  // less than 5.
  return a.ASSIGN && a.VALUE > b;
}
bool operator<(const VInteger &A, const VInteger &B) {
  return A.VALUE < B.VALUE;
}
bool operator<(const VInteger &a, int b) {
  return a.VALUE < b;
}
bool operator==(const VInteger &a, int b) {
  return a.ASSIGN && a.VALUE == b;
}
bool operator==(const VInteger &A, const VInteger &B) {
  return A.ASSIGN && B.ASSIGN && A.VALUE == B.VALUE;
}
bool operator!=(const VInteger &A, const VInteger &B) {
  return A.ASSIGN && B.ASSIGN && A.VALUE != B.VALUE;
}
bool operator!=(const VInteger &a, int b) {
  return a.ASSIGN && a.VALUE != b;
}

// ---- VDouble ----

void VDouble::VSet(const QString &AValue) {
  bool ok = false;
  VALUE = TextFormat::toDouble(AValue, &ok);
  ASSIGN = ok;
}

QVariant VDouble::VGetVar() const {
  return ASSIGN ? QVariant(VALUE) : QVariant();
}

QVariant VDouble::VGetVarZeroAsNull() const {
  // An unset record and a set zero both become null, so the reader of the variant cannot tell them
  // apart.
  return ASSIGN && VALUE != 0.0 ? QVariant(VALUE) : QVariant();
}

QString VDouble::ToString() const {
  return ASSIGN ? TextFormat::generalText(VALUE) : QString();
}

std::string VDouble::ToUtf8() const {
  return ASSIGN ? TextFormat::generalTextUtf8(VALUE) : std::string();
}

QString VDouble::ToString(const QString &AFormat) const {
  return ASSIGN ? TextFormat::formatFloat(AFormat, VALUE) : QString();
}

QString VDouble::ToString(int Digits) const {
  return ASSIGN ? TextFormat::fixedText(VALUE, Digits) : QString();
}

QString VDouble::ToMoney() const {
  return ToString(QStringLiteral(",0.00"));
}
QString VDouble::ToNZT() const {
  return ToString(QStringLiteral(",0.##"));
}
QString VDouble::ToIndex() const {
  return ToString(QStringLiteral(",0.000000"));
}

int VDouble::GetDigits() const {
  if (!ASSIGN)
    return 0;
  const QString general = TextFormat::generalText(VALUE);
  // The decimal text of the integer part. A negative value between -1 and 0 keeps its minus
  // sign here ("-0"), so that -0,5 counts one decimal like 0,5 does and not two.
  const double whole = std::trunc(VALUE);
  QString integer = TextFormat::fixedText(whole, 0);
  if (VALUE < 0 && whole == 0.0)
    integer.prepend(u'-');
  // The last 1 stands for the decimal separator: 12,34 gives 5 - 2 - 1 = 2. A whole 12 has no
  // separator, so 2 - 2 - 1 = -1.
  return int(general.size() - integer.size() - 1);
}

void VDouble::Add(double AValue) {
  VALUE += AValue;
  // The test is exact: adding 5 and then -5 leaves the record unset, but a tiny rounding remainder
  // keeps it set.
  ASSIGN = VALUE != 0.0;
}

void VDouble::Clear() {
  ASSIGN = false;
  VALUE = 0.0;
}

void VDouble::ClearZero() {
  // Only the flag needs changing, as VALUE is already zero; a nonzero record keeps its flag as it
  // was.
  if (VALUE == 0.0)
    ASSIGN = false;
}

namespace {
VDouble setDouble(double v) {
  VDouble r;
  r.VSet(v);
  return r;
}
} // namespace

VDouble operator+(const VDouble &A, const VDouble &B) {
  // Two cleared operands give a set 0, not an unset result.
  return setDouble(A.VALUE + B.VALUE);
}
VDouble operator-(const VDouble &A, const VDouble &B) {
  return setDouble(A.VALUE - B.VALUE);
}
VDouble operator*(const VDouble &A, const VDouble &B) {
  return setDouble(A.VALUE * B.VALUE);
}
VDouble operator/(const VDouble &A, const VDouble &B) {
  // Checked before dividing, since floating point division would give infinity or NaN instead of
  // an error. A cleared divisor holds 0 and throws too.
  if (B.VALUE == 0.0)
    throw DivisionByZeroError("Floating point division by zero");
  return setDouble(A.VALUE / B.VALUE);
}

// ---- VString ----

void VString::VSet(const QString &AValue) {
  VALUE = AValue;
  ASSIGN = true;
}

void VString::VSet(int AValue) {
  VSet(QString::number(AValue));
}

void VString::VSet(double AValue) {
  VSet(TextFormat::generalText(AValue));
}

QVariant VString::VGetVar() const {
  return ASSIGN ? QVariant(VALUE) : QVariant();
}

void VString::Clear() {
  ASSIGN = false;
  VALUE.clear();
}

namespace {
// Text that is not JSON gives an empty container of the wanted kind; JSON of another kind is
// the caller's error.
TJSON parseAs(const QString &text, bool wantArray) {
  TJSON parsed;
  if (!Json::Parse(text, parsed))
    return wantArray ? TJSON::array() : TJSON::object();
  // With an array wanted, [1,2] passes and {"a":1} throws.
  if (wantArray ? !parsed.is_array() : !parsed.is_object())
    throw InvalidConversionError(wantArray ? "Invalid class typecast: JSON text is not an array"
                                           : "Invalid class typecast: JSON text is not an object");
  return parsed;
}
} // namespace

TJSON VString::ToJSONArray() const {
  return parseAs(VALUE, true);
}

TJSON VString::ToJSONObject() const {
  return parseAs(VALUE, false);
}

bool VString::InArray(int ID) const {
  TJSON parsed;
  if (!Json::Parse(VALUE, parsed) || !parsed.is_array())
    return false;
  for (const TJSON &element : parsed) {
    bool ok = false;
    const int v = TextFormat::toInt(Json::ValueText(element), &ok);
    // An element that is no integer ends the search: in [1,"x",3] the ID 1 is found, but 3 is not.
    if (!ok)
      return false;
    if (v == ID)
      return true;
  }
  return false;
}

VString operator+(const VString &a, const VString &b) {
  VString r;
  // Returns the default, unset record; a set empty text plus an unset one gives a set empty text
  // instead.
  if (!a.ASSIGN && !b.ASSIGN)
    return r;
  QString text;
  if (a.ASSIGN)
    text += a.VALUE;
  if (b.ASSIGN)
    text += b.VALUE;
  r.VSet(text);
  return r;
}

// ---- VDate ----

namespace {
// The people's date text by position; 01.01.1900 when it is no date.
TDate dateOfText(const QString &text) {
  // The fallback is stored before the read, whose return value is not used, so it relies on a
  // failed read leaving serial alone.
  TDate serial = TesvarTypesDetail::ClearedDate;
  TextFormat::readDateAt(text, TextFormat::DatePositions::DayMonthYear, &serial);
  return serial;
}
} // namespace

void VDate::VSet(TDateTime AValue) {
  VALUE = AValue;
  ASSIGN = true;
}

void VDate::VSet(const QString &AValue) {
  VALUE = dateOfText(AValue);
  // IsNull cannot reveal unreadable text; it looks the same as a real 01.01.1900.
  ASSIGN = true;
}

QVariant VDate::VGetVar() const {
  return ASSIGN ? QVariant(VALUE) : QVariant();
}

QString VDate::ToString() const {
  return ASSIGN ? TextFormat::dateText(VALUE) : QString();
}

QString VDate::ToWinDate() const {
  return TextFormat::dateText(VALUE);
}

QString VDate::ToUnixDate() const {
  return TextFormat::isoDateText(VALUE);
}

bool VDate::Between(const VDate &BDate, const VDate &EDate) const {
  if (!BDate.ASSIGN || !EDate.ASSIGN)
    return false;
  // Both ends count, and so does a time part: with an end of 101, the serial 101 is inside and
  // 101.5 is outside.
  return BDate.VALUE <= VALUE && VALUE <= EDate.VALUE;
}

void VDate::Clear() {
  ASSIGN = false;
  VALUE = TesvarTypesDetail::ClearedDate;
}

// ---- VDateTime ----

void VDateTime::VSet(TDateTime AValue) {
  VALUE = AValue;
  ASSIGN = true;
}

void VDateTime::VSet(const QString &AValue) {
  VALUE = dateOfText(AValue);
  ASSIGN = true;
}

QVariant VDateTime::VGetVar() const {
  return ASSIGN ? QVariant(TextFormat::toQDateTime(VALUE)) : QVariant();
}

QString VDateTime::ToString() const {
  // Unlike VDate::ToString, a cleared record gives 01.01.1900 here, so test IsNull first where a
  // blank is wanted.
  return TextFormat::dateText(VALUE);
}

void VDateTime::Clear() {
  ASSIGN = false;
  VALUE = TesvarTypesDetail::ClearedDate;
}
