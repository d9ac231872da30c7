#pragma once
// The tolerant readers everything stored or exchanged is read through: the server's answers and
// the JSON columns of the local tables (objects whose values arrive as text), and rows of the
// local tables (datasets whose columns may be absent).
//
// No reader fails towards its caller. A missing key, an unusable value or any error gives the
// reader's fixed default: an unset record (with the values Clear gives), a Null QVariant, or
// the fixed value named below. Keys are matched exactly.
//
// The value text of a pair is the characters of a JSON string, the literal of a JSON number and
// "true" / "false". A pair whose value is null, an array or an object has no value text: the
// scalar readers treat it as a missing key. A JSON value that is not an object holds no keys:
// the scalar readers give their default; the array and object readers give unset.
//
// Numbers are read as the program reads them: decimal comma, no thousands separators
// (TextFormat::toDouble); integers as signed 32-bit decimal text. The readers that retry with
// another separator say so.
//
// Date rule (JsonToVDate, JsonToVariantDate, JsonToDate), in this order on the value text:
//   1. by position, year-month-day: characters 1-4 year, 6-7 month, 9-10 day; a part that is
//      empty or not a number counts as 0 ("2021-03-05 10:00:00" gives 05.03.2021);
//   2. by position, day.month.year: characters 1-2, 4-5, 7-10, each a number;
//   3. the program's short date form, "d.m.y", as the platform's conversion reads it;
// each giving a valid date or passing to the next; none fits: the reader's default.

#include "DataSetRead.h"
#include "JsonFacadeFwd.h"
#include "Tesvar_Types.h"
#include "TextFormat.h"

#include <QAnyStringView>
#include <QString>
#include <QVariant>

#include <functional>

// ---- into nullable records (failure: unset) ----

// The value text; empty text also gives unset.
void JsonToVString(const TJSON &obj, QAnyStringView key, VString &Value);
// The value, which must be a JSON array, as compact JSON text (set). A missing key gives a set
// "[]"; a value of another kind, or obj not being an object, gives unset.
void JsonArrayToVString(const TJSON &obj, QAnyStringView key, VString &Value);
// The same for a JSON object; a missing key gives a set "{}".
void JsonObjectToVString(const TJSON &obj, QAnyStringView key, VString &Value);
// JsonToVString, then the text deciphered (RC4DecryptTextRC) under the server day key. A text
// that does not decipher, or any error on the way, leaves Value unset and logs
// "Ошибка расшифровки ключа " + key with the length of the enciphered text (never the text or
// the key), then saves the log.
void JsonToVStringDecrypted(const TJSON &obj, QAnyStringView key, VString &Value);
void JsonToVInteger(const TJSON &obj, QAnyStringView key, VInteger &Value);
// The value text with the decimal comma; failing that, with every "." taken as ",".
void JsonToVDouble(const TJSON &obj, QAnyStringView key, VDouble &Value);
// As JsonToVDouble; a result of exactly 0 gives unset.
void JsonToVDoubleNZ(const TJSON &obj, QAnyStringView key, VDouble &Value);
// The date rule; none fits gives unset (VALUE 01.01.1900).
void JsonToVDate(const TJSON &obj, QAnyStringView key, VDate &Value);

// ---- into QVariants for dataset fields (failure: Null) ----

// One attempt with the decimal comma: "1.5" gives Null. A double variant.
void JsonToVariantFloat(const TJSON &obj, QAnyStringView key, QVariant &Value);
// A text variant; empty text gives Null.
void JsonToVariantStr(const TJSON &obj, QAnyStringView key, QVariant &Value);
// An int variant.
void JsonToVariantInt(const TJSON &obj, QAnyStringView key, QVariant &Value);
// The date rule; a QDateTime variant (local wall-clock time, midnight).
void JsonToVariantDate(const TJSON &obj, QAnyStringView key, QVariant &Value);

// ---- with fixed defaults ----

QString JsonToText(const TJSON &obj, QAnyStringView key); // "" on failure
int JsonToInt(const TJSON &obj, QAnyStringView key);      // -1; "7.0" is not an integer
// Every "." taken as "," and converted; failing that every "," of that text taken as "." and
// converted again. -1 on failure.
double JsonToFloat(const TJSON &obj, QAnyStringView key);
double JsonToFloatDef2(const TJSON &obj, QAnyStringView key); // as JsonToFloat; 2 on failure
// The value text as an integer, true when not 0; false otherwise (also for true and false).
bool JsonToBool(const TJSON &obj, QAnyStringView key);
TDate JsonToDate(const TJSON &obj, QAnyStringView key); // the date rule; 01.01.1900
// UnixDateToDate of the value text (which logs its own conversion error); 01.01.1900 when the
// key is missing.
TDate JsonToDateYMD(const TJSON &obj, QAnyStringView key);
// The value text as a whole number of seconds since 01.01.1970 00:00:00, no time-zone shift;
// 0 (30.12.1899) on failure.
TDateTime JsonUnixToDateTime(const TJSON &obj, QAnyStringView key);

// ---- dataset readers ----
// The column is looked up by name without regard to case. An absent column or an error gives
// unset; a NULL column (also: no current row) gives the set default named.

void FieldToVString(const IDataSetRead &DataSet, const QString &FieldName, VString &Value);   // ""
void FieldToVInteger(const IDataSetRead &DataSet, const QString &FieldName, VInteger &Value); // 0
void FieldToVDouble(const IDataSetRead &DataSet, const QString &FieldName, VDouble &Value);   // 0
// Date and time as a day serial; NULL gives the serial 0 (30.12.1899).
void FieldToVDate(const IDataSetRead &DataSet, const QString &FieldName, VDate &Value);

// ---- the server day key ----
// JsonToVStringDecrypted deciphers under KEY_SERVER_DAY of the active client identity, which
// the options object holds. It registers how to reach that key here; without a provider the
// key is empty and every text counts as one that does not decipher.
using TServerDayKeyProvider = std::function<QString()>;
void SetServerDayKeyProvider(TServerDayKeyProvider provider);
