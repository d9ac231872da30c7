/*
 * Reads columns of a query row or a stored record and converts them to one representation per
 * column kind. Value finds the column by name and calls the virtual FieldValue, which for SQL
 * fetches the raw value and hands it to ToKind. Missing columns, missing rows and values that fail
 * to convert all come out as an invalid QVariant.
 */
#include "DataSetRead.h"

#include "MemTable.h"

#include <QLocale>
#include <QSqlField>
#include <QSqlQuery>

QVariant IDataSetRead::Value(const QString &name) const {
  const int index = FindFieldIndex(name);
  return index < 0 ? QVariant() : FieldValue(index);
}

// Keeps the query's address, so the query must outlive the reader. The record taken here serves
// only for column names and types; values come from the query.
TSqlRowRead::TSqlRowRead(const QSqlQuery &query) : m_query(&query), m_record(query.record()) {}

// m_query stays null, which is how the other methods know to take values from the copied record.
TSqlRowRead::TSqlRowRead(const QSqlRecord &record) : m_record(record) {}

int TSqlRowRead::FindFieldIndex(const QString &name) const {
  return m_record.indexOf(name);
}

TFieldType TSqlRowRead::FieldKind(int index) const {
  return KindOfMetaType(m_record.field(index).metaType().id());
}

QVariant TSqlRowRead::FieldValue(int index) const {
  if (index < 0 || index >= m_record.count())
    return {};
  QVariant raw;
  // A query that is not on a row leaves raw invalid, and ToKind turns that into Null.
  if (m_query == nullptr)
    raw = m_record.value(index);
  else if (m_query->isActive() && m_query->isValid())
    raw = m_query->value(index);
  return ToKind(FieldKind(index), raw);
}

// A record counts as a row if it has at least one column, even when all its values are NULL.
bool TSqlRowRead::HasRow() const {
  return m_query == nullptr ? !m_record.isEmpty() : m_query->isActive() && m_query->isValid();
}

TFieldType TSqlRowRead::KindOfMetaType(int metaTypeId) {
  switch (metaTypeId) {
  case QMetaType::Int:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar:
    return TFieldType::Integer;
  // Unsigned 32-bit values need the wider kind: 3000000000 does not fit an int.
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
    return TFieldType::LargeInt;
  case QMetaType::Double:
  case QMetaType::Float:
    return TFieldType::Float;
  case QMetaType::QString:
  case QMetaType::QChar:
    return TFieldType::String;
  case QMetaType::QDate:
    return TFieldType::Date;
  case QMetaType::QDateTime:
  case QMetaType::QTime:
    return TFieldType::DateTime;
  case QMetaType::Bool:
    return TFieldType::Boolean;
  case QMetaType::QByteArray:
    return TFieldType::Blob;
  default:
    return TFieldType::Variant;
  }
}

// A typed NULL from the driver is a valid QVariant that reports isNull, so both tests are needed
// to reduce it to the invalid one.
QVariant TSqlRowRead::ToKind(TFieldType kind, const QVariant &driverValue) {
  if (!driverValue.isValid() || driverValue.isNull())
    return {};
  // Drivers that give decimals as text write them with a point, whatever the program's settings.
  if (kind == TFieldType::Float && driverValue.typeId() == QMetaType::QString) {
    // " 12.50 " is trimmed and gives 12.5; text that is not a number gives Null, not 0.
    bool ok = false;
    const double v = QLocale::c().toDouble(driverValue.toString().trimmed(), &ok);
    return ok ? QVariant(v) : QVariant();
  }
  // Convert signals a failed conversion by throwing EDataSetError. It becomes Null here, so one
  // bad value does not interrupt reading the row.
  try {
    return TMemTable::Convert(kind, driverValue);
  } catch (const EDataSetError &) {
    return {};
  }
}
