#pragma once
// One way to read the current row of a dataset, whether it is a query result or one of our
// in-memory tables, so that the tolerant field readers work on both alike.

#include <QSqlRecord>
#include <QString>
#include <QVariant>

class QSqlQuery;

// The kinds of column a dataset can hold. Values are carried in one representation per kind,
// the same for every dataset:
//   Integer   int            LargeInt  qlonglong     Float    double
//   String    QString        Memo      QString (long text; behaves as String)
//   Date      double         DateTime  double        (day serials counted from 30.12.1899;
//                                                     Date has no fraction)
//   Boolean   bool           Blob      QByteArray    Variant  any QVariant, kept as given
// NULL is an invalid QVariant.
enum class TFieldType {
  Integer,
  LargeInt,
  Float,
  String,
  Memo,
  Date,
  DateTime,
  Boolean,
  Blob,
  Variant
};

class IDataSetRead {
public:
  virtual ~IDataSetRead() = default;

  // Position of the column among the dataset's field definitions, found by name without regard
  // to case; -1 when there is no such column.
  virtual int FindFieldIndex(const QString &name) const = 0;
  virtual TFieldType FieldKind(int index) const = 0;
  // Value of the column in the current row, in the representation above. Null when the column
  // is NULL, when there is no current row and when index is out of range.
  virtual QVariant FieldValue(int index) const = 0;
  // True when there is a row to read: the cursor is on a row (or, for a table, a row is being
  // edited or inserted).
  virtual bool HasRow() const = 0;

  bool HasField(const QString &name) const { return FindFieldIndex(name) >= 0; }
  // Null also for an absent column; ask HasField first where the difference matters.
  QVariant Value(const QString &name) const;
  bool IsNull(const QString &name) const { return !Value(name).isValid(); }
};

// The current row of a query, read at the moment of each call (so one reader can follow the
// query through its rows), or a record taken from a query. The columns are those of the
// query's result when the reader was made: make a new reader after running another statement.
class TSqlRowRead final : public IDataSetRead {
public:
  explicit TSqlRowRead(const QSqlQuery &query);
  explicit TSqlRowRead(const QSqlRecord &record);

  int FindFieldIndex(const QString &name) const override;
  TFieldType FieldKind(int index) const override;
  QVariant FieldValue(int index) const override;
  bool HasRow() const override;

  // The kind our datasets use for a column of this Qt type, and a value of the driver turned
  // into that kind's representation (Null when it does not convert).
  static TFieldType KindOfMetaType(int metaTypeId);
  static QVariant ToKind(TFieldType kind, const QVariant &driverValue);

private:
  const QSqlQuery *m_query = nullptr;
  QSqlRecord m_record;
};
