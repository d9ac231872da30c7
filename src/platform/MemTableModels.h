#pragma once
// Qt item models over a TMemTable: a flat one for grids and a tree one for tree lists. Both
// show every field of the table as a column (views hide and order them) and follow the table
// through its signals; while its controls are disabled they hold still and reset once at the end.
//
// Roles: DisplayRole gives the text of the value (as TField::AsString; nothing for a Boolean,
// which shows as a check box through CheckStateRole, and for a Blob), or the text of a number by
// the column's display format where one is set; EditRole gives the typed
// value for editors (QDate and QDateTime for date columns); ValueRole the stored value (dates as
// day serials), for sorting and filtering proxies.

#include "MemTable.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class QItemSelectionModel;

class TMemTableModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum Roles { ValueRole = Qt::UserRole + 1 };

  explicit TMemTableModel(TMemTable *table, QObject *parent = nullptr);

  TMemTable *Table() const { return m_table; }
  // Row r of the model is row r of the table.
  QModelIndex IndexOfTableRow(int row, int column = 0) const { return index(row, column); }
  int TableRowOf(const QModelIndex &index) const { return index.isValid() ? index.row() : -1; }
  // Keeps the current index of a view on this model and the table's current row in step, both
  // ways (the grid's focused row is the table's current row). The binding lasts as long as the
  // selection model.
  void BindCurrentRow(QItemSelectionModel *selection);
  // The column shows its values by a number pattern of TextFormat (",0.00"); a value that is no
  // number shows nothing. An empty pattern gives back the value's own text. Views see it from
  // their next paint.
  void SetDisplayFormat(int column, const QString &pattern);

  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

private:
  std::vector<QString> m_displayFormats; // by column
  void OnAboutToRelayout();
  void OnRelayoutDone();

  QPointer<TMemTable> m_table;
  QModelIndexList m_layoutSaved;
  std::vector<TBookmark> m_layoutSavedRows;
};

// Rows form a tree by a key column and a parent column: a row hangs under the first row whose
// key equals its parent value; a parent value equal to the root value (-1 unless set), NULL or
// found in no row puts the row at the top level. Rows whose parents form a loop are cut at the
// earliest row of the loop, which goes to the top level. Children keep the table's row order.
//
// A refill of the table (everything it does between DisableControls and EnableControls, as a
// loader reopening and filling it) resets the model, unless SetRefillByKey(true): then the refill
// is applied as a difference by key, so that views keep their expanded rows, scroll position and
// current row. A row continues the row of the same key (the n-th row of a repeated key the n-th
// one); a row with no key continues the row with no key at the same place among the keyless
// children of the same parent. Rows left without a continuation are removed, new ones inserted
// at their place, rows under another parent moved, changed values reported by dataChanged, and
// siblings take the table's order. Until the table says the refill is done the model shows the
// rows as they were before it. A refill that changes the table's columns still resets. Rows the
// refill did not reach at the table's start and end (TMemTable::ResetKeptHead and Tail) are not
// read again where they cannot change the tree, so rewriting a few rows costs those rows.
class TMemTreeModel : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Roles { ValueRole = Qt::UserRole + 1 };

  TMemTreeModel(TMemTable *table, const QString &keyField, const QString &parentField,
                QObject *parent = nullptr);
  ~TMemTreeModel() override;

  TMemTable *Table() const { return m_table; }
  QString KeyField() const { return m_keyField; }
  QString ParentField() const { return m_parentField; }
  QVariant RootValue() const { return m_rootValue; }
  void SetKeyFields(const QString &keyField, const QString &parentField);
  void SetRootValue(const QVariant &rootValue);
  // Off by default. Takes effect from the next refill.
  void SetRefillByKey(bool byKey) { m_refillByKey = byKey; }
  bool RefillByKey() const { return m_refillByKey; }

  // The node of the (first) row with this key; invalid when there is none.
  QModelIndex FindKey(const QVariant &key, int column = 0) const;
  QModelIndex IndexOfTableRow(int row, int column = 0) const;
  int TableRowOf(const QModelIndex &index) const;
  // As TMemTableModel::BindCurrentRow; the view opens the parents of a row made current.
  void BindCurrentRow(QItemSelectionModel *selection);
  // As TMemTableModel::SetDisplayFormat.
  void SetDisplayFormat(int column, const QString &pattern);

  QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex &child) const override;
  int rowCount(const QModelIndex &parent = QModelIndex()) const override;
  int columnCount(const QModelIndex &parent = QModelIndex()) const override;
  QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
  struct TNode;

  using TNodes = std::vector<std::unique_ptr<TNode>>;

  void Rebuild();
  void ResetNow();
  void ReadKeys(TNode *node) const;
  TNode *ResolveParent(TNode *node, const QHash<QString, TNode *> &byKey) const;
  bool BreakCycles(const std::vector<TNode *> &nodes, TNode *TNode::*link) const;
  static bool IsAncestorOrSelf(const TNode *ancestor, const TNode *node);
  QModelIndex IndexOf(const TNode *node, int column = 0) const;
  TNode *NodeOf(const QModelIndex &index) const;
  static int InsertPosition(const TNode *parent, int tableRow);
  static void Renumber(TNode *parent, int from);
  bool MoveNode(TNode *node, TNode *newParent);
  bool MoveNodeTo(TNode *node, TNode *newParent, int to);
  QVariant OldCellData(int row, int column, int role) const;
  bool SameLayout() const;
  bool RefillIsLocal(int head, int tail) const;
  void ApplyRefill();
  bool ApplyRefillSteps(const std::vector<TNode *> &rep);

  void OnAboutToReset();
  void OnResetDone();
  void OnRowInserted(int row);
  void OnRowAboutToBeRemoved(int row);
  void OnRowRemoved(int row);
  void OnRowChanged(int row);
  void OnAboutToRelayout();
  void OnRelayoutDone();

  QPointer<TMemTable> m_table;
  QString m_keyField;
  QString m_parentField;
  QVariant m_rootValue;
  int m_keyColumn = -1;
  int m_parentColumn = -1;
  QString m_rootKey;
  bool m_hasRootKey = false;

  std::unique_ptr<TNode> m_root;
  std::vector<std::unique_ptr<TNode>> m_nodes; // in table row order
  QHash<QString, TNode *> m_byKey;             // first row of each key
  QHash<QString, int> m_keyCount;
  bool m_hasDuplicates = false;
  bool m_hasCycles = false;
  bool m_resetOnRemoved = false;
  bool m_resetOnRelayout = false;
  QModelIndexList m_layoutSaved;

  // A refill by key: Pending from the table's "about to reset" to its "reset done", while the
  // model shows the rows of before from the copy below; Applying while the difference is told.
  enum class TRefill { None, Pending, Applying };
  bool m_refillByKey = false;
  TRefill m_refill = TRefill::None;
  std::vector<QList<QVariant>> m_oldRows; // by table row before the refill
  std::vector<TFieldDef> m_oldFields;
  std::vector<QString> m_displayFormats; // by column
};
