#pragma once
// The nullable values of the data model (VInteger, VDouble, VString, VDate, VDateTime), the
// operation result code and the enumerations and records every subsystem passes around.
//
// A nullable value is a VALUE with an ASSIGN flag that tells "never set" from 0, empty text or
// the null date. The records are not uniform on purpose: each operation has its own rule for
// the unset state (compare VInteger's == with VDouble's ==), and the callers rely on them.
// Variant results are QVariant; Null is a null QVariant (QVariant::isNull()).
//
// Conversions to the value's own type (int, double, QString, TDate) are implicit, as in the
// rest of the system; conversions to QString and QVariant of the number and date records are
// explicit (or ToString / VGetVar), so that overloads taking several of these types stay
// unambiguous.
//
// Every number and date text goes through TextFormat: decimal comma, whatever the process
// locale says. This unit builds on TextFormat and the JSON facade alone; TesvarUtil and
// UPermissions build on it, never the other way round.

#include "JsonFacadeFwd.h"
#include "TextFormat.h"

#include <QString>
#include <QVariant>

#include <compare>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>

class QObject;

// ---- result code and enumerations (their ordinals are stored and compared: keep the order) ----

enum TOperationResult : quint8 {
  rOk,          // done
  rCancel,      // cancelled by the user
  rNotCreate,   // not created
  rNotUpdate,   // not updated
  rNotFound,    // not found
  rError,       // failed
  rUndefine,    // not determined yet: the initial value of result fields
  rNoUpdates,   // nothing to update
  rUpdated,     // updated
  rNoAnswer,    // no (valid) answer from the server
  rServerError, // the server's answer is unusable
  rNoData,      // no data (no current row, closed dataset)
  rNo           // the answer is No
};

// How the estimate editor is opened.
enum TSmetaEditMode : quint8 { semReadOnly, semLimited, semEdit };

// Opening mode of the editing and picking windows.
enum TEdit_Mode : quint8 {
  emAdd,
  emAdd_Admin,
  emEdit,
  emEdit_Admin,
  emEdit_Modal,
  emEdit_Client,
  emGSel,
  emLSel,
  emNorm,
  emAdmEdit,
  emEditStr,
  emAddStr,
  emAddW,
  emRelW,
  emNew
};

// Pending cut or copy in the template library.
enum TActionMode : quint8 { amCut, amCopy };

// What a rights list guards. The system spells the third and fourth names with a Cyrillic
// capital Es after "pt"; C++ identifiers here are ASCII, so they are written with a Latin C.
// The ordinals, which are what is stored, are unchanged. The sixth name really begins "pf".
enum TPermissionsType : quint8 {
  ptCalc,
  ptSmeta,
  ptC_Folder,
  ptC_Object,
  ptFile,
  pfFTPFolder,
  ptNone
};

// Kind of knowledge-base content.
enum TKnowlBase_Type : quint8 { nb_ZARN, nb_ZARN_All, nb_Docs, nb_Comments };

// The callback of the windows: called after saving, with the saved item.
using wFCallBack = std::function<void(QObject *aObject)>;

// ---- errors raised by the values ----

// JSON text of another kind than the one asked for (VString::ToJSONArray / ToJSONObject).
class InvalidConversionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// VDouble division by a zero divisor.
class DivisionByZeroError : public std::domain_error {
public:
  using std::domain_error::domain_error;
};

namespace TesvarTypesDetail {
// Plain numbers that mix with the records in arithmetic and comparisons (not bool).
template <typename T>
concept Number = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;
// Serial of 01.01.1900, the value of a cleared date.
inline constexpr double ClearedDate = 2.0;
} // namespace TesvarTypesDetail

// ---- VInteger ----

struct VInteger {
  bool ASSIGN = false;
  qint32 VALUE = 0;

  VInteger() = default;
  VInteger(int AValue) { VSet(AValue); }
  // As VSet(QString): unset with 0 when the text is not a decimal integer.
  VInteger(const QString &AValue) { VSet(AValue); }

  void VSet(int AValue);
  void VSet(const QString &AValue);
  int VGet() const { return VALUE; }
  QVariant VGetVar() const;
  bool IsNull() const { return !ASSIGN; }
  bool NotNull() const { return ASSIGN; }
  QString ToString() const;
  QString ToStr2() const; // at least two digits: 7 -> "07"
  // ToString as the UTF-8 a JSON string is written from.
  std::string ToUtf8() const;
  void Clear();

  operator int() const { return ASSIGN ? VALUE : 0; }
  explicit operator QString() const { return ToString(); }
  explicit operator QVariant() const { return VGetVar(); }
};

// a is set and a.VALUE > b.
bool operator>(const VInteger &a, int b);
// The values alone; the flags are not looked at.
bool operator<(const VInteger &A, const VInteger &B);
bool operator<(const VInteger &a, int b);
// a is set and a.VALUE = b.
bool operator==(const VInteger &a, int b);
// Both set and equal.
bool operator==(const VInteger &A, const VInteger &B);
// Both set and different: two unset records are neither equal nor unequal.
bool operator!=(const VInteger &A, const VInteger &B);
// As the record comparison with b taken as a set record.
bool operator!=(const VInteger &a, int b);

// ---- VDouble ----

struct VDouble {
  bool ASSIGN = false;
  double VALUE = 0.0;

  VDouble() = default;
  // Any plain number (long double is rounded to double): a set record.
  template <TesvarTypesDetail::Number T> VDouble(T AValue) { VSet(AValue); }

  void Init(const VDouble &AValue) { *this = AValue; }
  template <TesvarTypesDetail::Number T> void VSet(T AValue) {
    VALUE = static_cast<double>(AValue);
    ASSIGN = true;
  }
  // Strict decimal-comma text; unset with 0 when it does not convert.
  void VSet(const QString &AValue);
  double VGet() const { return VALUE; }
  double ToDouble() const { return VALUE; }
  QVariant VGetVar() const;
  QVariant VGetVarZeroAsNull() const;
  bool IsNull() const { return !ASSIGN; }
  bool NotNull() const { return ASSIGN; }

  // General text (15 significant digits); empty when unset.
  QString ToString() const;
  // ToString as the UTF-8 a JSON string is written from: the estimate stores every number as
  // such a string, and the way through a QString would double the cost of writing it.
  std::string ToUtf8() const;
  // Formatted by a float pattern such as ",0.00"; empty when unset.
  QString ToString(const QString &AFormat) const;
  // Fixed text with Digits decimals (as FloatToFixed); empty when unset.
  QString ToString(int Digits) const;
  QString ToMoney() const; // ",0.00"
  QString ToNZT() const;   // ",0.##"
  QString ToIndex() const; // ",0.000000"
  // Decimals shown by the general text; -1 for a whole number, 0 when unset.
  int GetDigits() const;

  // VALUE += AValue, even when unset; set exactly when the new VALUE is not 0.
  void Add(double AValue);
  void Clear();
  void ClearZero();

  operator double() const { return ASSIGN ? VALUE : 0.0; }
  explicit operator QString() const { return ToString(); }
  explicit operator QVariant() const { return VGetVar(); }
};

// Arithmetic on the values alone; the result is always set. A zero divisor throws
// DivisionByZeroError.
VDouble operator+(const VDouble &A, const VDouble &B);
VDouble operator-(const VDouble &A, const VDouble &B);
VDouble operator*(const VDouble &A, const VDouble &B);
VDouble operator/(const VDouble &A, const VDouble &B);
template <TesvarTypesDetail::Number T> VDouble operator+(const VDouble &A, T b) {
  return A + VDouble(b);
}
template <TesvarTypesDetail::Number T> VDouble operator+(T a, const VDouble &B) {
  return VDouble(a) + B;
}
template <TesvarTypesDetail::Number T> VDouble operator-(const VDouble &A, T b) {
  return A - VDouble(b);
}
template <TesvarTypesDetail::Number T> VDouble operator-(T a, const VDouble &B) {
  return VDouble(a) - B;
}
template <TesvarTypesDetail::Number T> VDouble operator*(const VDouble &A, T b) {
  return A * VDouble(b);
}
template <TesvarTypesDetail::Number T> VDouble operator*(T a, const VDouble &B) {
  return VDouble(a) * B;
}
template <TesvarTypesDetail::Number T> VDouble operator/(const VDouble &A, T b) {
  return A / VDouble(b);
}
template <TesvarTypesDetail::Number T> VDouble operator/(T a, const VDouble &B) {
  return VDouble(a) / B;
}

// Comparisons of the values alone; the flags are not looked at.
inline bool operator==(const VDouble &A, const VDouble &B) {
  return A.VALUE == B.VALUE;
}
inline std::partial_ordering operator<=>(const VDouble &A, const VDouble &B) {
  return A.VALUE <=> B.VALUE;
}
template <TesvarTypesDetail::Number T> bool operator==(const VDouble &A, T b) {
  return A.VALUE == static_cast<double>(b);
}
template <TesvarTypesDetail::Number T> std::partial_ordering operator<=>(const VDouble &A, T b) {
  return A.VALUE <=> static_cast<double>(b);
}

// ---- VString ----

struct VString {
  bool ASSIGN = false;
  QString VALUE;

  VString() = default;
  // Set, also for empty text.
  VString(const QString &AValue) { VSet(AValue); }
  VString(const char *AValue) { VSet(QString::fromUtf8(AValue)); }
  // Decimal text, set.
  VString(int AValue) { VSet(AValue); }
  // General number text, set.
  VString(double AValue) { VSet(AValue); }

  void VSet(const QString &AValue);
  void VSet(int AValue);
  void VSet(double AValue);
  QString VGet() const { return VALUE; }
  QString ToString() const { return VALUE; }
  QVariant VGetVar() const;
  bool IsNull() const { return !ASSIGN; }
  bool IsEmpty() const { return !ASSIGN || VALUE.isEmpty(); }
  void Clear();

  // VALUE parsed as JSON: a new empty array (object) when it is not JSON at all;
  // InvalidConversionError when it is JSON of another kind.
  TJSON ToJSONArray() const;
  TJSON ToJSONObject() const;
  // VALUE is a JSON array whose elements, walked from the first, reach one whose text is ID
  // before one whose text is not an integer.
  bool InArray(int ID) const;

  operator QString() const { return ASSIGN ? VALUE : QString(); }
  explicit operator QVariant() const { return VGetVar(); }
};

// Set when either is set; the texts of the set operands, a's first.
VString operator+(const VString &a, const VString &b);

// ---- VDate ----

struct VDate {
  bool ASSIGN = false;
  TDate VALUE = TesvarTypesDetail::ClearedDate;

  VDate() = default;
  // The serial including any time part, set.
  VDate(TDateTime AValue) { VSet(AValue); }

  void VSet(TDateTime AValue);
  // "dd.mm.yyyy" read by position (DMYToDate): text that is no such date gives 01.01.1900;
  // set in every case.
  void VSet(const QString &AValue);
  TDate VGet() const { return VALUE; }
  QVariant VGetVar() const;   // a double variant of the serial
  QString ToString() const;   // "dd.mm.yyyy"; empty when unset
  QString ToWinDate() const;  // "dd.mm.yyyy" whether set or not
  QString ToUnixDate() const; // "yyyy-mm-dd" whether set or not
  bool IsNull() const { return !ASSIGN; }
  // False when a bound is unset; else BDate <= VALUE <= EDate (own flag not looked at).
  bool Between(const VDate &BDate, const VDate &EDate) const;
  void Clear();

  operator TDate() const { return VALUE; }
  explicit operator QString() const { return ToString(); }
  explicit operator QVariant() const { return VGetVar(); }
};

// Comparisons of the serials alone; the flags are not looked at.
inline bool operator==(const VDate &A, const VDate &B) {
  return A.VALUE == B.VALUE;
}
inline std::partial_ordering operator<=>(const VDate &A, const VDate &B) {
  return A.VALUE <=> B.VALUE;
}
template <TesvarTypesDetail::Number T> bool operator==(const VDate &A, T b) {
  return A.VALUE == static_cast<double>(b);
}
template <TesvarTypesDetail::Number T> std::partial_ordering operator<=>(const VDate &A, T b) {
  return A.VALUE <=> static_cast<double>(b);
}

// ---- VDateTime ----

struct VDateTime {
  bool ASSIGN = false;
  TDateTime VALUE = TesvarTypesDetail::ClearedDate;

  VDateTime() = default;
  VDateTime(TDateTime AValue) { VSet(AValue); }

  void VSet(TDateTime AValue);
  // As VDate::VSet(QString): set in every case, 01.01.1900 for text that is no date.
  void VSet(const QString &AValue);
  TDateTime VGet() const { return VALUE; }
  TDateTime ToDate() const { return VALUE; } // keeps the time part
  QVariant VGetVar() const;                  // a QDateTime variant
  QString ToString() const;                  // "dd.mm.yyyy" whether set or not, no time
  bool IsNull() const { return !ASSIGN; }
  void Clear();
};

// ---- records ----

// A pair of permission lists and what they guard; the lists are JSON arrays of user ids.
struct TPermissionsRec {
  QString Edit;
  QString View;
  int Owner_ID = 0;
  QString ObjName;
  TPermissionsType PermissionsType = ptNone;
  TOperationResult Result = rUndefine;

  // Empties both lists for a new edit; the owner, the item and its kind stay.
  void Clear() {
    Edit.clear();
    View.clear();
    Result = rUndefine;
  }
};

// The organisation's details.
struct TClientInf {
  int ID = 0;
  QString Name, ShortName, Login, Passw, OblText;
  int OblID = 0;
  QString GosText;
  int GosID = 0;
  QString Addr, RS, Bank, UNN, OKPO, D_RukText;
  int D_RukID = 0;
  QString FIO_Ruk, FIO_RukR, Osn, Phone, Mail, WWW, Inf;
  int State = 0;
  int PL = 0;
  QString KEY_IDENT, F_KEY_IDENT;
  TOperationResult OpResult = rUndefine;
};
