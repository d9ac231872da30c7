#pragma once
// TMemTable: the in-memory dataset that lists, grids and trees are built on. Named, typed,
// nullable columns found by name without regard to case; a current row; append, insert, edit,
// post, cancel and delete; locate and sort; "controls disabled" while a loader fills it.
//
// Views never look at the table directly: TMemTableModel and TMemTreeModel (MemTableModels.h)
// follow it through the signals below.

#include "DataSetRead.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <vector>

// Raised on misuse (an unknown column, a write outside edit or insert, a change to a closed
// table) and on values that do not convert to the column's type.
class EDataSetError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

struct TFieldDef {
  QString Name;
  TFieldType DataType = TFieldType::String;
  int Size = 0;    // declared length of a text column; kept with the layout, not enforced
  QString Caption; // column header in views; the name when empty
  bool ReadOnly = false;
};

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// A stable handle on a row that survives inserts, deletes and sorts; 0 is no row.
using TBookmark = quint64;

class TMemTable;

// A small handle on one column of a table: reads the current row (or the pending row while the
// table is in edit or insert state) and writes the pending row. Cheap to copy; valid as long as
// the table and its layout are.
class TField {
public:
  TField() = default;
  TField(TMemTable *table, int index) : m_table(table), m_index(index) {}

  bool IsValid() const { return m_table != nullptr && m_index >= 0; }
  int Index() const { return m_index; }
  QString FieldName() const;
  TFieldType DataType() const;

  bool IsNull() const { return !Value().isValid(); }
  QVariant Value() const;
  // Conversions of the value; NULL gives "", 0, 0.0, false and the serial 0. A text that does
  // not read as the asked kind raises EDataSetError.
  QString AsString() const;
  int AsInteger() const;
  qint64 AsLargeInt() const;
  double AsFloat() const;
  bool AsBoolean() const;
  double AsDateTime() const; // day serial

  // Writes; the table must be in edit or insert state. A value is converted to the column's
  // type (an empty text gives NULL in every column that is not text); one that does not convert
  // raises EDataSetError and leaves the column as it was.
  void SetValue(const QVariant &value) const;
  void SetAsString(const QString &value) const { SetValue(value); }
  void SetAsInteger(int value) const { SetValue(value); }
  void SetAsLargeInt(qint64 value) const { SetValue(value); }
  void SetAsFloat(double value) const { SetValue(value); }
  void SetAsBoolean(bool value) const { SetValue(value); }
  void SetAsDateTime(double serial) const;
  void Clear() const { SetValue(QVariant()); }

private:
  TMemTable *m_table = nullptr;
  int m_index = -1;
};

class TMemTable : public QObject, public IDataSetRead {
  Q_OBJECT
public:
  enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
  Q_DECLARE_FLAGS(LocateOptions, LocateOption)

  explicit TMemTable(QObject *parent = nullptr);
  ~TMemTable() override;

  // ---- layout (changed only while the table is closed)
  TField AddField(const QString &name, TFieldType type, int size = 0,
                  const QString &caption = QString());
  void ClearFields();
  // This table closes and takes the other's layout (names, types, sizes, captions, read-only
  // marks), without its rows. Open it afterwards.
  void CopyStructure(const TMemTable &source);
  int FieldCount() const { return int(m_fields.size()); }
  const TFieldDef &FieldDef(int index) const { return m_fields.at(index); }
  // Captions and read-only marks only concern views; they may change while the table is open.
  void SetFieldCaption(const QString &name, const QString &caption);
  void SetFieldReadOnly(const QString &name, bool readOnly);

  // ---- fields
  TField FieldByName(const QString &name); // raises EDataSetError when absent
  TField FindField(const QString &name);   // an invalid TField when absent
  TField Field(int index);

  // ---- IDataSetRead (the current or pending row)
  int FindFieldIndex(const QString &name) const override;
  TFieldType FieldKind(int index) const override;
  QVariant FieldValue(int index) const override;
  bool HasRow() const override;

  // ---- open, close, empty
  void Open();
  void Close(); // drops every row
  bool Active() const { return m_state != TDataSetState::Inactive; }
  void EmptyTable();
  TDataSetState State() const { return m_state; }
  // Read-only for views: their cells do not edit. Code changes the table as ever (loaders fill
  // tables that the user only looks at).
  bool ReadOnly() const { return m_readOnly; }
  void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }

  // ---- cursor (leaving a row in edit or insert state posts it first)
  void First();
  void Next();
  void Prior();
  void Last();
  bool Eof() const { return m_eof; }
  bool Bof() const { return m_bof; }
  int RecordCount() const { return int(m_rows.size()); } // posted rows
  bool IsEmpty() const { return m_rows.empty(); }
  int RecNo() const { return m_row + 1; } // 1-based; 0 when there is no row
  bool SetRecNo(int recNo) { return SetRow(recNo - 1); }
  int Row() const { return m_row; } // 0-based; -1 when there is no row
  bool SetRow(int row);             // false, cursor unmoved, for a row that is not there

  TBookmark GetBookmark() const;
  bool BookmarkValid(TBookmark bookmark) const { return RowOfBookmark(bookmark) >= 0; }
  bool GotoBookmark(TBookmark bookmark); // false, cursor unmoved, when the row is gone

  // ---- locate: the first row whose columns equal the values (each value converted to its
  // column's type; a NULL value finds NULL). Locate moves the cursor there and gives true; when
  // no row matches it gives false and the cursor stays.
  bool Locate(const QString &field, const QVariant &value, LocateOptions options = {});
  bool Locate(const QStringList &fields, const QVariantList &values, LocateOptions options = {});
  int FindRow(const QStringList &fields, const QVariantList &values,
              LocateOptions options = {}) const; // 0-based, -1

  // Stable sort of the rows by the columns, NULL first in ascending order; text compared
  // without regard to case. The cursor stays on its row. Rows appended later are not sorted.
  void Sort(const QStringList &fields, Qt::SortOrder order = Qt::AscendingOrder);

  // ---- changes
  void Append(); // pending row to go after the last
  void Insert(); // pending row to go before the current one
  void Edit();   // on an empty table, as Insert
  void Post();
  void Cancel();
  void Delete(); // the current row; in insert state, as Cancel

  // ---- any row, without moving the cursor (what views read)
  const QVariant &CellValue(int row, int column) const { return m_rows.at(row).Values.at(column); }
  // The values of a posted row. A copy shares them and keeps them as they are when the row is
  // later changed or dropped (models compare a refill with the rows before it this way).
  const QList<QVariant> &RowValues(int row) const { return m_rows.at(row).Values; }
  // Sets one cell of a posted row and reports it as changed; posts a pending row first.
  void SetCellValue(int row, int column, const QVariant &value);
  TBookmark RowBookmark(int row) const { return m_rows.at(row).Id; }
  int RowOfBookmark(TBookmark bookmark) const;

  // ---- views
  // Counted: while the count is above zero, views hear of nothing; the first change in that time
  // starts one reset of every model, which ends when the count returns to zero.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return m_disableCount > 0; }
  // Of the rows after a reset, how many at the start and how many at the end are rows of before
  // that nothing changed, in their order: a refill that rewrote only some rows in the middle
  // tells models which rows to look at (0 and 0 for a reset of everything). Read when the
  // reset is done.
  int ResetKeptHead() const { return m_keptHead; }
  int ResetKeptTail() const { return m_keptTail; }

  // The value in a column's representation (see TFieldType); raises EDataSetError when it does
  // not convert. Null stays Null.
  static QVariant Convert(TFieldType type, const QVariant &value);
  // The text of a value as AsString gives it.
  static QString ValueText(TFieldType type, const QVariant &value);
  // Wall-clock date and time and the day serial (no time zone is applied either way).
  static double DateTimeToSerial(const QDateTime &dateTime);
  static double DateToSerial(const QDate &date);
  static QDateTime SerialToDateTime(double serial);

signals:
  // For models. Each "about to" signal comes before the table changes, its pair after.
  void rowAboutToBeInserted(int row);
  void rowInserted(int row);
  void rowAboutToBeRemoved(int row);
  void rowRemoved(int row);
  void rowChanged(int row);
  void aboutToReset();
  void resetDone();
  void aboutToRelayout(); // rows reordered (sort), none added or removed
  void relayoutDone();
  void fieldHeaderChanged(int column);
  // The cursor moved to another row (or the table was refilled); -1 for no row. Not sent while
  // controls are disabled; sent once when they are enabled again.
  void currentRowChanged(int row);

private:
  friend class TField;
  struct TRow {
    TBookmark Id = 0;
    QList<QVariant> Values;
  };

  int ColumnOf(const QString &name) const;
  void CheckActive() const;
  void CheckBrowseMode();
  bool BeginChange(int first, int after);
  void BeginReset();
  void EndReset();
  void SetCursor(int row, bool bof, bool eof);
  void NotifyCurrent();
  void WriteBuffer(int column, const QVariant &value);
  void StartInsert(int position);
  bool RowMatches(int row, const QList<int> &columns, const QVariantList &values,
                  LocateOptions options) const;

  std::vector<TFieldDef> m_fields;
  QHash<QString, int> m_columnByName; // case-folded name
  std::vector<TRow> m_rows;
  TDataSetState m_state = TDataSetState::Inactive;
  bool m_readOnly = false;
  int m_row = -1;
  bool m_bof = true;
  bool m_eof = true;
  QList<QVariant> m_buffer;   // pending row in edit or insert state
  int m_insertAt = -1;        // where the pending row goes in insert state
  int m_rowBeforeInsert = -1; // where the cursor returns when the insert is cancelled
  TBookmark m_nextId = 1;
  int m_disableCount = 0;
  bool m_resetPending = false; // a reset began while controls were disabled
  int m_keptHead = 0;          // rows at the start and at the end the reset left as they were
  int m_keptTail = 0;
  int m_notifiedRow = -1;      // the row last announced by currentRowChanged
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TMemTable::LocateOptions)

// Disables a table's controls for the life of a scope, so that an exception cannot leave them
// disabled.
class TControlsDisabled {
public:
  explicit TControlsDisabled(TMemTable &table) : m_table(table) { m_table.DisableControls(); }
  ~TControlsDisabled() { m_table.EnableControls(); }
  TControlsDisabled(const TControlsDisabled &) = delete;
  TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
  TMemTable &m_table;
};
