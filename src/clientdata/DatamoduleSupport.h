#pragma once
// What the data module's source files share: its report lines, the run of a bound statement,
// the reads of a row's key columns, and the field lists that carry a record into a row's TEXT
// and into a memory table and back.

#include "DataSetRead.h"
#include "Datamodule.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "TextFormat.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"

#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <type_traits>
#include <variant>
#include <vector>

namespace DatamoduleSupport {

inline void debugLine(const QString &text) {
  if (IDTAReporter *r = DTAReporter())
    r->DebugLine(text);
}

inline void logLine(const QString &text) {
  if (PLogStrings *log = AppLog())
    log->Addt(text);
}

inline int intColumn(const IDataSetRead &row, const char *name) {
  return row.Value(QLatin1String(name)).toInt();
}

// The statement prepared, its values bound in order, and run; it reports nothing itself, the
// caller says what a failure means.
inline bool runBound(QSqlQuery &q, const QString &sql, const QVariantList &params) {
  if (!q.prepare(sql))
    return false;
  for (const QVariant &v : params)
    q.addBindValue(v);
  return q.exec();
}

// How a record's field is kept beyond what its type says (a text as text, a whole number as
// decimal text and an integer column, a number as the program's general number text with the
// decimal comma and a float column).
enum class TFieldForm {
  Plain,
  Date,    // yyyy-mm-dd; a date column
  Fixed1,  // fixed-point text with one decimal
  IntText, // a whole number whose column is a string
};

// Where a field goes: into and out of a row's TEXT, into and out of a memory table's column.
// An optional column is written only when the caller asks for the optional columns.
enum TUse : quint8 {
  kTextRead = 1,
  kTextWrite = 2,
  kColumnRead = 4,
  kColumnWrite = 8,
  kOptional = 16,
  kText = kTextRead | kTextWrite,
  kColumn = kColumnRead | kColumnWrite,
  kAll = kText | kColumn,
};

// One field of a record; a record's list of them gives its TEXT keys in writing order.
template <typename Rec> struct TRecField {
  using TMember =
      std::variant<int Rec::*, qint16 Rec::*, quint8 Rec::*, QString Rec::*, double Rec::*>;
  const char *name;
  TMember member;
  TFieldForm form = TFieldForm::Plain;
  quint8 use = kAll;
};
template <typename Rec> using TFields = std::vector<TRecField<Rec>>;

// The fields written into a new JSON object, in the list's order.
template <typename Rec> TJSON FieldsToJson(const Rec &rec, const TFields<Rec> &fields) {
  TJSON obj = TJSON::object();
  for (const TRecField<Rec> &f : fields) {
    if (!(f.use & kTextWrite))
      continue;
    std::visit(
        [&](auto member) {
          const auto &v = rec.*member;
          using T = std::decay_t<decltype(v)>;
          QString text;
          if constexpr (std::is_same_v<T, QString>)
            text = v;
          else if constexpr (std::is_floating_point_v<T>)
            text = f.form == TFieldForm::Date     ? DateToYMD(v)
                   : f.form == TFieldForm::Fixed1 ? FloatToFixed(1, v)
                                                  : TextFormat::generalText(v);
          else
            text = QString::number(v);
          Json::SetPair(obj, QLatin1String(f.name), text);
        },
        f.member);
  }
  return obj;
}

// The fields read from a JSON object; a missing key reads as empty or 0, a text that is no whole
// number as 0.
template <typename Rec> void JsonToFields(const TJSON &obj, Rec &rec, const TFields<Rec> &fields) {
  for (const TRecField<Rec> &f : fields) {
    if (!(f.use & kTextRead))
      continue;
    const QString key = QLatin1String(f.name);
    std::visit(
        [&](auto member) {
          auto &v = rec.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>)
            v = JsonToText(obj, key);
          else if constexpr (std::is_floating_point_v<T>)
            v = f.form == TFieldForm::Date    ? UnixDateToDate(JsonToText(obj, key))
                : !Json::MemberText(obj, key) ? 0.0
                                              : JsonToFloat(obj, key);
          else
            v = T(SafeStrToInt(JsonToText(obj, key)));
        },
        f.member);
  }
}

// The fields into the current row of a memory table (inside the caller's edit).
template <typename Rec>
void FieldsToRow(const Rec &rec, const TFields<Rec> &fields, TMemTable &t, bool withOptional) {
  for (const TRecField<Rec> &f : fields) {
    if (!(f.use & kColumnWrite) || ((f.use & kOptional) && !withOptional))
      continue;
    const ::TField column = t.FieldByName(QLatin1String(f.name));
    std::visit(
        [&](auto member) {
          const auto &v = rec.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>)
            column.SetAsString(v);
          else if constexpr (std::is_floating_point_v<T>) {
            if (f.form == TFieldForm::Date)
              column.SetAsDateTime(v);
            else
              column.SetAsFloat(v);
          } else if (f.form == TFieldForm::IntText)
            column.SetAsString(QString::number(v));
          else
            column.SetAsInteger(int(v));
        },
        f.member);
  }
}

// The fields from the current row of a memory table.
template <typename Rec> void RowToFields(TMemTable &t, Rec &rec, const TFields<Rec> &fields) {
  for (const TRecField<Rec> &f : fields) {
    if (!(f.use & kColumnRead))
      continue;
    const ::TField column = t.FieldByName(QLatin1String(f.name));
    std::visit(
        [&](auto member) {
          auto &v = rec.*member;
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, QString>)
            v = column.AsString();
          else if constexpr (std::is_floating_point_v<T>)
            v = f.form == TFieldForm::Date ? column.AsDateTime() : column.AsFloat();
          else if (f.form == TFieldForm::IntText)
            v = T(SafeStrToInt(column.AsString()));
          else
            v = T(column.AsInteger());
        },
        f.member);
  }
}

} // namespace DatamoduleSupport
