#include "MemTableModels.h"

#include "TextFormat.h"

#include <QItemSelectionModel>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

bool ValidCell(const TMemTable *table, int row, int column) {
  return table != nullptr && row >= 0 && row < table->RecordCount() && column >= 0 &&
         column < table->FieldCount();
}

bool IsNumeric(TFieldType type) {
  return type == TFieldType::Integer || type == TFieldType::LargeInt || type == TFieldType::Float;
}

QVariant ValueData(TFieldType type, const QVariant &value, int role) {
  switch (role) {
  case Qt::DisplayRole:
    if (type == TFieldType::Boolean || type == TFieldType::Blob)
      return {};
    return TMemTable::ValueText(type, value);
  case Qt::EditRole:
    if (!value.isValid())
      return {};
    if (type == TFieldType::Date)
      return TMemTable::SerialToDateTime(value.toDouble()).date();
    if (type == TFieldType::DateTime)
      return TMemTable::SerialToDateTime(value.toDouble());
    return value;
  case Qt::CheckStateRole:
    if (type != TFieldType::Boolean)
      return {};
    return value.toBool() ? Qt::Checked : Qt::Unchecked;
  case Qt::TextAlignmentRole:
    if (IsNumeric(type))
      return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
    return {};
  case TMemTableModel::ValueRole:
    return value;
  default:
    return {};
  }
}

QVariant CellData(const TMemTable *table, int row, int column, int role) {
  if (!ValidCell(table, row, column))
    return {};
  return ValueData(table->FieldDef(column).DataType, table->CellValue(row, column), role);
}

// The display format of a column; null when it has none.
const QString *DisplayFormat(const std::vector<QString> &formats, int column) {
  if (column < 0 || size_t(column) >= formats.size() || formats[size_t(column)].isEmpty())
    return nullptr;
  return &formats[size_t(column)];
}

void SetFormat(std::vector<QString> &formats, int column, const QString &pattern) {
  if (column < 0)
    return;
  if (size_t(column) >= formats.size())
    formats.resize(size_t(column) + 1);
  formats[size_t(column)] = pattern;
}

QVariant FormattedText(const QString &pattern, const QVariant &value) {
  bool ok = false;
  const double number = value.toDouble(&ok);
  return value.isNull() || !ok ? QVariant() : QVariant(TextFormat::formatFloat(pattern, number));
}

Qt::ItemFlags CellFlags(const TMemTable *table, int column) {
  Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
  if (table == nullptr || column < 0 || column >= table->FieldCount())
    return flags;
  const TFieldDef &def = table->FieldDef(column);
  if (table->ReadOnly() || def.ReadOnly || def.DataType == TFieldType::Blob)
    return flags;
  return flags |
         (def.DataType == TFieldType::Boolean ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

bool SetCell(TMemTable *table, int row, int column, const QVariant &value, int role) {
  if (!ValidCell(table, row, column) ||
      !CellFlags(table, column).testAnyFlags(Qt::ItemIsEditable | Qt::ItemIsUserCheckable))
    return false;
  QVariant stored = value;
  if (role == Qt::CheckStateRole) {
    if (table->FieldDef(column).DataType != TFieldType::Boolean)
      return false;
    stored = value.toInt() == Qt::Checked;
  } else if (role != Qt::EditRole) {
    return false;
  }
  try {
    table->SetCellValue(row, column, stored);
  } catch (const EDataSetError &) {
    return false;
  }
  return true;
}

QVariant HeaderData(const TMemTable *table, int section, Qt::Orientation orientation, int role) {
  if (role != Qt::DisplayRole || table == nullptr)
    return {};
  if (orientation == Qt::Vertical)
    return section + 1;
  if (section < 0 || section >= table->FieldCount())
    return {};
  const TFieldDef &def = table->FieldDef(section);
  return def.Caption.isEmpty() ? def.Name : def.Caption;
}

// The table's current row and a view's current index follow each other. While the table is in
// the middle of a change the view's own moves (Qt moves the current index off a removed row)
// are not passed back: the table places its cursor itself and then says where.
void BindCurrent(TMemTable *table, QAbstractItemModel *model, QItemSelectionModel *selection,
                 std::function<QModelIndex(int)> toIndex,
                 std::function<int(const QModelIndex &)> toRow) {
  if (table == nullptr || selection == nullptr)
    return;
  Q_ASSERT(selection->model() == model);
  Q_UNUSED(model);
  auto busy = std::make_shared<int>(0);
  auto syncing = std::make_shared<bool>(false);
  const auto enter = [busy] { ++*busy; };
  const auto leave = [busy] { *busy = std::max(0, *busy - 1); };
  QObject::connect(table, &TMemTable::rowAboutToBeInserted, selection, enter);
  QObject::connect(table, &TMemTable::rowInserted, selection, leave);
  QObject::connect(table, &TMemTable::rowAboutToBeRemoved, selection, enter);
  QObject::connect(table, &TMemTable::rowRemoved, selection, leave);
  QObject::connect(table, &TMemTable::aboutToReset, selection, enter);
  QObject::connect(table, &TMemTable::resetDone, selection, leave);
  QObject::connect(table, &TMemTable::aboutToRelayout, selection, enter);
  QObject::connect(table, &TMemTable::relayoutDone, selection, leave);

  const auto show = [selection, syncing, toIndex, toRow](int row) {
    if (row < 0)
      return;
    const QModelIndex current = selection->currentIndex();
    if (current.isValid() && toRow(current) == row)
      return;
    QModelIndex target = toIndex(row);
    if (!target.isValid())
      return;
    if (current.isValid())
      target = target.siblingAtColumn(current.column());
    *syncing = true;
    selection->setCurrentIndex(target,
                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    *syncing = false;
  };
  QObject::connect(table, &TMemTable::currentRowChanged, selection, show);
  QObject::connect(selection, &QItemSelectionModel::currentChanged, table,
                   [table, busy, syncing, toRow](const QModelIndex &current) {
                     if (*busy > 0 || *syncing || !current.isValid() || !table->Active() ||
                         table->ControlsDisabled())
                       return;
                     const int row = toRow(current);
                     if (row >= 0 && row != table->Row())
                       table->SetRow(row);
                   });
  show(table->Row());
}

} // namespace

// ================================================================ TMemTableModel

TMemTableModel::TMemTableModel(TMemTable *table, QObject *parent)
    : QAbstractTableModel(parent), m_table(table) {
  if (table == nullptr)
    return;
  connect(table, &TMemTable::rowAboutToBeInserted, this,
          [this](int row) { beginInsertRows(QModelIndex(), row, row); });
  connect(table, &TMemTable::rowInserted, this, [this] { endInsertRows(); });
  connect(table, &TMemTable::rowAboutToBeRemoved, this,
          [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
  connect(table, &TMemTable::rowRemoved, this, [this] { endRemoveRows(); });
  connect(table, &TMemTable::rowChanged, this, [this](int row) {
    const int columns = columnCount();
    if (columns > 0)
      emit dataChanged(index(row, 0), index(row, columns - 1));
  });
  connect(table, &TMemTable::aboutToReset, this, [this] { beginResetModel(); });
  connect(table, &TMemTable::resetDone, this, [this] { endResetModel(); });
  connect(table, &TMemTable::aboutToRelayout, this, &TMemTableModel::OnAboutToRelayout);
  connect(table, &TMemTable::relayoutDone, this, &TMemTableModel::OnRelayoutDone);
  connect(table, &TMemTable::fieldHeaderChanged, this,
          [this](int column) { emit headerDataChanged(Qt::Horizontal, column, column); });
}

void TMemTableModel::BindCurrentRow(QItemSelectionModel *selection) {
  BindCurrent(
      m_table, this, selection, [this](int row) { return IndexOfTableRow(row); },
      [this](const QModelIndex &index) { return TableRowOf(index); });
}

int TMemTableModel::rowCount(const QModelIndex &parent) const {
  return parent.isValid() || m_table == nullptr ? 0 : m_table->RecordCount();
}

int TMemTableModel::columnCount(const QModelIndex &parent) const {
  return parent.isValid() || m_table == nullptr ? 0 : m_table->FieldCount();
}

void TMemTableModel::SetDisplayFormat(int column, const QString &pattern) {
  SetFormat(m_displayFormats, column, pattern);
}

QVariant TMemTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  if (role == Qt::DisplayRole)
    if (const QString *pattern = DisplayFormat(m_displayFormats, index.column()))
      return FormattedText(*pattern, CellData(m_table, index.row(), index.column(), ValueRole));
  return CellData(m_table, index.row(), index.column(), role);
}

bool TMemTableModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  return index.isValid() && SetCell(m_table, index.row(), index.column(), value, role);
}

QVariant TMemTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return HeaderData(m_table, section, orientation, role);
}

Qt::ItemFlags TMemTableModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return CellFlags(m_table, index.column()) | Qt::ItemNeverHasChildren;
}

void TMemTableModel::sort(int column, Qt::SortOrder order) {
  if (m_table == nullptr || !m_table->Active() || column < 0 || column >= m_table->FieldCount())
    return;
  m_table->Sort({m_table->FieldDef(column).Name}, order);
}

void TMemTableModel::OnAboutToRelayout() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  m_layoutSaved = persistentIndexList();
  m_layoutSavedRows.clear();
  for (const QModelIndex &index : std::as_const(m_layoutSaved))
    m_layoutSavedRows.push_back(m_table->RowBookmark(index.row()));
}

void TMemTableModel::OnRelayoutDone() {
  QHash<TBookmark, int> rowOf;
  for (int row = 0; row < m_table->RecordCount(); ++row)
    rowOf.insert(m_table->RowBookmark(row), row);
  QModelIndexList moved;
  for (qsizetype i = 0; i < m_layoutSaved.size(); ++i)
    moved.append(index(rowOf.value(m_layoutSavedRows[size_t(i)], -1), m_layoutSaved[i].column()));
  changePersistentIndexList(m_layoutSaved, moved);
  m_layoutSaved.clear();
  m_layoutSavedRows.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ================================================================ TMemTreeModel

struct TMemTreeModel::TNode {
  TBookmark Id = 0;
  int TableRow = -1;
  TNode *Parent = nullptr;
  std::vector<TNode *> Children; // in table row order
  int Pos = 0;                   // place among the parent's children
  QString Key;
  QString ParentKey;
  bool HasKey = false;
  bool HasParentKey = false;
  int Mark = 0;
  // While a refill by key is applied:
  TNode *Target = nullptr;       // the parent after the refill
  int OldRow = -1;               // the table row before the refill; -1 for a new node
  bool Gone = false;             // not continued: shows its old values until it is removed
  std::vector<TNode *> Incoming; // new nodes to insert under this one
};

namespace {

// Keys are compared by their text, so that an integer key and a parent value held as a float or
// as a text still meet; 5, 5.0 and "5" are the same key.
bool KeyText(const QVariant &value, QString &out) {
  if (!value.isValid() || value.isNull())
    return false;
  switch (value.typeId()) {
  case QMetaType::Double:
  case QMetaType::Float: {
    const double d = value.toDouble();
    if (std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e15)
      out = QString::number(qlonglong(d));
    else
      out = QString::number(d, 'g', 17);
    return true;
  }
  case QMetaType::Bool:
    out = value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return true;
  default:
    out = value.toString();
    return true;
  }
}

// Whether a row's values stayed as they were. The table stores each column's value in one
// representation (or NULL), so values of different kinds differ; the common kinds are compared
// directly, as a refill compares every cell of the tree.
bool SameValue(const QVariant &a, const QVariant &b) {
  const QMetaType type = a.metaType();
  if (type != b.metaType())
    return false;
  switch (type.id()) {
  case QMetaType::UnknownType:
    return true;
  case QMetaType::QString:
    return *static_cast<const QString *>(a.constData()) ==
           *static_cast<const QString *>(b.constData());
  case QMetaType::Double:
    return *static_cast<const double *>(a.constData()) ==
           *static_cast<const double *>(b.constData());
  case QMetaType::Int:
    return *static_cast<const int *>(a.constData()) == *static_cast<const int *>(b.constData());
  case QMetaType::LongLong:
    return *static_cast<const qlonglong *>(a.constData()) ==
           *static_cast<const qlonglong *>(b.constData());
  case QMetaType::Bool:
    return *static_cast<const bool *>(a.constData()) == *static_cast<const bool *>(b.constData());
  default:
    return a == b;
  }
}

bool SameValues(const QList<QVariant> &a, const QList<QVariant> &b) {
  if (a.size() != b.size())
    return false;
  if (a.constData() == b.constData())
    return true;
  for (qsizetype i = 0; i < a.size(); ++i)
    if (!SameValue(a[i], b[i]))
      return false;
  return true;
}

} // namespace

TMemTreeModel::TMemTreeModel(TMemTable *table, const QString &keyField, const QString &parentField,
                             QObject *parent)
    : QAbstractItemModel(parent), m_table(table), m_keyField(keyField), m_parentField(parentField),
      m_rootValue(-1), m_root(std::make_unique<TNode>()) {
  if (table != nullptr) {
    connect(table, &TMemTable::aboutToReset, this, &TMemTreeModel::OnAboutToReset);
    connect(table, &TMemTable::resetDone, this, &TMemTreeModel::OnResetDone);
    connect(table, &TMemTable::rowInserted, this, &TMemTreeModel::OnRowInserted);
    connect(table, &TMemTable::rowAboutToBeRemoved, this, &TMemTreeModel::OnRowAboutToBeRemoved);
    connect(table, &TMemTable::rowRemoved, this, &TMemTreeModel::OnRowRemoved);
    connect(table, &TMemTable::rowChanged, this, &TMemTreeModel::OnRowChanged);
    connect(table, &TMemTable::aboutToRelayout, this, &TMemTreeModel::OnAboutToRelayout);
    connect(table, &TMemTable::relayoutDone, this, &TMemTreeModel::OnRelayoutDone);
    connect(table, &TMemTable::fieldHeaderChanged, this,
            [this](int column) { emit headerDataChanged(Qt::Horizontal, column, column); });
  }
  Rebuild();
}

TMemTreeModel::~TMemTreeModel() = default;

void TMemTreeModel::SetKeyFields(const QString &keyField, const QString &parentField) {
  m_keyField = keyField;
  m_parentField = parentField;
  ResetNow();
}

void TMemTreeModel::SetRootValue(const QVariant &rootValue) {
  m_rootValue = rootValue;
  ResetNow();
}

void TMemTreeModel::BindCurrentRow(QItemSelectionModel *selection) {
  BindCurrent(
      m_table, this, selection, [this](int row) { return IndexOfTableRow(row); },
      [this](const QModelIndex &index) { return TableRowOf(index); });
}

// ---- structure

void TMemTreeModel::ReadKeys(TNode *node) const {
  node->HasKey =
      m_keyColumn >= 0 && KeyText(m_table->CellValue(node->TableRow, m_keyColumn), node->Key);
  node->HasParentKey = m_parentColumn >= 0 &&
                       KeyText(m_table->CellValue(node->TableRow, m_parentColumn), node->ParentKey);
  if (!node->HasKey)
    node->Key.clear();
  if (!node->HasParentKey)
    node->ParentKey.clear();
}

TMemTreeModel::TNode *TMemTreeModel::ResolveParent(TNode *node,
                                                   const QHash<QString, TNode *> &byKey) const {
  if (!node->HasParentKey || (m_hasRootKey && node->ParentKey == m_rootKey))
    return m_root.get();
  TNode *parent = byKey.value(node->ParentKey, nullptr);
  return parent == nullptr || parent == node ? m_root.get() : parent;
}

bool TMemTreeModel::IsAncestorOrSelf(const TNode *ancestor, const TNode *node) {
  for (; node != nullptr; node = node->Parent)
    if (node == ancestor)
      return true;
  return false;
}

// Each loop of parents (followed through `link`) is cut at its earliest row, which goes to the
// top level. True when there was a loop.
bool TMemTreeModel::BreakCycles(const std::vector<TNode *> &nodes, TNode *TNode::*link) const {
  for (TNode *node : nodes)
    node->Mark = 0;
  TNode *root = m_root.get();
  bool cut = false;
  std::vector<TNode *> path;
  for (TNode *start : nodes) {
    if (start->Mark != 0)
      continue;
    path.clear();
    TNode *cur = start;
    while (cur != root && cur->Mark == 0) {
      cur->Mark = 1;
      path.push_back(cur);
      cur = cur->*link;
    }
    if (cur != root && cur->Mark == 1) {
      const auto loop = std::find(path.begin(), path.end(), cur);
      TNode *earliest = *std::min_element(loop, path.end(), [](const TNode *a, const TNode *b) {
        return a->TableRow < b->TableRow;
      });
      earliest->*link = root;
      cut = true;
    }
    for (TNode *node : path)
      node->Mark = 2;
  }
  return cut;
}

void TMemTreeModel::Rebuild() {
  m_root->Children.clear();
  m_nodes.clear();
  m_byKey.clear();
  m_keyCount.clear();
  m_hasDuplicates = false;
  m_hasCycles = false;
  m_keyColumn = m_parentColumn = -1;
  if (m_table == nullptr)
    return;
  m_keyColumn = m_table->FindFieldIndex(m_keyField);
  m_parentColumn = m_table->FindFieldIndex(m_parentField);
  m_hasRootKey = KeyText(m_rootValue, m_rootKey);
  const int rows = m_table->RecordCount();
  m_nodes.reserve(size_t(rows));
  for (int row = 0; row < rows; ++row) {
    auto node = std::make_unique<TNode>();
    node->Id = m_table->RowBookmark(row);
    node->TableRow = row;
    ReadKeys(node.get());
    if (node->HasKey) {
      if (++m_keyCount[node->Key] == 1)
        m_byKey.insert(node->Key, node.get());
      else
        m_hasDuplicates = true;
    }
    m_nodes.push_back(std::move(node));
  }
  std::vector<TNode *> all;
  all.reserve(m_nodes.size());
  for (auto &node : m_nodes) {
    node->Parent = ResolveParent(node.get(), m_byKey);
    all.push_back(node.get());
  }
  m_hasCycles = BreakCycles(all, &TNode::Parent);
  for (auto &node : m_nodes)
    node->Parent->Children.push_back(node.get());
  Renumber(m_root.get(), 0);
  for (auto &node : m_nodes)
    Renumber(node.get(), 0);
}

void TMemTreeModel::ResetNow() {
  if (m_refill == TRefill::Pending) {
    // In the middle of a refill: it becomes a reset, which the table's "reset done" ends.
    m_refill = TRefill::None;
    m_oldRows.clear();
    m_oldFields.clear();
    beginResetModel();
    return;
  }
  beginResetModel();
  Rebuild();
  endResetModel();
}

int TMemTreeModel::InsertPosition(const TNode *parent, int tableRow) {
  const auto it = std::lower_bound(parent->Children.begin(), parent->Children.end(), tableRow,
                                   [](const TNode *node, int row) { return node->TableRow < row; });
  return int(it - parent->Children.begin());
}

void TMemTreeModel::Renumber(TNode *parent, int from) {
  for (size_t i = size_t(from); i < parent->Children.size(); ++i)
    parent->Children[i]->Pos = int(i);
}

// Moves a node under another parent (never under itself or its own descendant).
bool TMemTreeModel::MoveNode(TNode *node, TNode *newParent) {
  return MoveNodeTo(node, newParent, InsertPosition(newParent, node->TableRow));
}

// Moves a node to a place among another parent's children.
bool TMemTreeModel::MoveNodeTo(TNode *node, TNode *newParent, int to) {
  TNode *oldParent = node->Parent;
  const int from = node->Pos;
  if (!beginMoveRows(IndexOf(oldParent), from, from, IndexOf(newParent), to))
    return false;
  oldParent->Children.erase(oldParent->Children.begin() + from);
  Renumber(oldParent, from);
  newParent->Children.insert(newParent->Children.begin() + to, node);
  node->Parent = newParent;
  Renumber(newParent, to);
  endMoveRows();
  return true;
}

QModelIndex TMemTreeModel::IndexOf(const TNode *node, int column) const {
  if (node == nullptr || node == m_root.get())
    return {};
  return createIndex(node->Pos, column, const_cast<TNode *>(node));
}

TMemTreeModel::TNode *TMemTreeModel::NodeOf(const QModelIndex &index) const {
  return index.isValid() ? static_cast<TNode *>(index.internalPointer()) : m_root.get();
}

// ---- following the table

void TMemTreeModel::OnAboutToReset() {
  if (m_refillByKey && m_table != nullptr) {
    // The rows as they are now, shared with the table (no value is copied): shown until the
    // refill is done and then compared with the new rows.
    m_refill = TRefill::Pending;
    m_oldFields.clear();
    for (int column = 0; column < m_table->FieldCount(); ++column)
      m_oldFields.push_back(m_table->FieldDef(column));
    const size_t rows = std::min(m_nodes.size(), size_t(m_table->RecordCount()));
    m_oldRows.resize(rows);
    for (size_t row = 0; row < rows; ++row)
      m_oldRows[row] = m_table->RowValues(int(row));
    return;
  }
  beginResetModel();
}

void TMemTreeModel::OnResetDone() {
  if (m_refill == TRefill::Pending) {
    ApplyRefill();
    return;
  }
  Rebuild();
  endResetModel();
}

void TMemTreeModel::OnRowInserted(int row) {
  for (size_t i = size_t(row); i < m_nodes.size(); ++i)
    ++m_nodes[i]->TableRow;
  auto owned = std::make_unique<TNode>();
  TNode *node = owned.get();
  node->Id = m_table->RowBookmark(row);
  node->TableRow = row;
  ReadKeys(node);
  // A key met before changes which row is "first" for it, and a loop needs cutting again: both
  // are rare enough to rebuild.
  if (m_hasCycles || (node->HasKey && m_byKey.contains(node->Key))) {
    ResetNow();
    return;
  }
  TNode *parent = ResolveParent(node, m_byKey);
  std::vector<TNode *> orphans; // top-level rows that were waiting for this key
  if (node->HasKey && !(m_hasRootKey && node->Key == m_rootKey)) {
    for (TNode *top : m_root->Children) {
      if (top->HasParentKey && top->ParentKey == node->Key) {
        if (IsAncestorOrSelf(top, parent)) {
          ResetNow();
          return;
        }
        orphans.push_back(top);
      }
    }
  }
  m_nodes.insert(m_nodes.begin() + row, std::move(owned));
  if (node->HasKey) {
    m_byKey.insert(node->Key, node);
    m_keyCount.insert(node->Key, 1);
  }
  const int pos = InsertPosition(parent, row);
  beginInsertRows(IndexOf(parent), pos, pos);
  parent->Children.insert(parent->Children.begin() + pos, node);
  node->Parent = parent;
  Renumber(parent, pos);
  endInsertRows();
  for (TNode *orphan : orphans) {
    if (!MoveNode(orphan, node)) {
      ResetNow();
      return;
    }
  }
}

void TMemTreeModel::OnRowAboutToBeRemoved(int row) {
  TNode *node = m_nodes[size_t(row)].get();
  const bool first = node->HasKey && m_byKey.value(node->Key) == node;
  if (m_hasCycles || !node->Children.empty() || (first && m_keyCount.value(node->Key) > 1)) {
    m_resetOnRemoved = true;
    beginResetModel();
    return;
  }
  TNode *parent = node->Parent;
  const int pos = node->Pos;
  beginRemoveRows(IndexOf(parent), pos, pos);
  parent->Children.erase(parent->Children.begin() + pos);
  Renumber(parent, pos);
  node->Parent = nullptr;
  if (first)
    m_byKey.remove(node->Key);
  if (node->HasKey && --m_keyCount[node->Key] <= 0)
    m_keyCount.remove(node->Key);
  endRemoveRows();
}

void TMemTreeModel::OnRowRemoved(int row) {
  if (m_resetOnRemoved) {
    m_resetOnRemoved = false;
    Rebuild();
    endResetModel();
    return;
  }
  m_nodes.erase(m_nodes.begin() + row);
  for (size_t i = size_t(row); i < m_nodes.size(); ++i)
    --m_nodes[i]->TableRow;
}

void TMemTreeModel::OnRowChanged(int row) {
  TNode *node = m_nodes[size_t(row)].get();
  TNode read;
  read.TableRow = row;
  ReadKeys(&read);
  if (read.HasKey != node->HasKey || read.Key != node->Key) {
    ResetNow();
    return;
  }
  if (read.HasParentKey != node->HasParentKey || read.ParentKey != node->ParentKey) {
    node->HasParentKey = read.HasParentKey;
    node->ParentKey = read.ParentKey;
    TNode *parent = ResolveParent(node, m_byKey);
    if (m_hasCycles || IsAncestorOrSelf(node, parent)) {
      ResetNow();
      return;
    }
    if (parent != node->Parent && !MoveNode(node, parent)) {
      ResetNow();
      return;
    }
  }
  const int columns = columnCount();
  if (columns > 0)
    emit dataChanged(IndexOf(node, 0), IndexOf(node, columns - 1));
}

// A sort changes only the order of children, unless a repeated key or a loop makes the row order
// decide the shape of the tree; then the tree is rebuilt.
void TMemTreeModel::OnAboutToRelayout() {
  if (m_hasDuplicates || m_hasCycles) {
    m_resetOnRelayout = true;
    beginResetModel();
    return;
  }
  emit layoutAboutToBeChanged();
  m_layoutSaved = persistentIndexList();
}

void TMemTreeModel::OnRelayoutDone() {
  if (m_resetOnRelayout) {
    m_resetOnRelayout = false;
    Rebuild();
    endResetModel();
    return;
  }
  QHash<TBookmark, size_t> oldPlace;
  for (size_t i = 0; i < m_nodes.size(); ++i)
    oldPlace.insert(m_nodes[i]->Id, i);
  std::vector<std::unique_ptr<TNode>> reordered(m_nodes.size());
  for (int row = 0; row < m_table->RecordCount(); ++row) {
    reordered[size_t(row)] = std::move(m_nodes[oldPlace.value(m_table->RowBookmark(row))]);
    reordered[size_t(row)]->TableRow = row;
  }
  m_nodes = std::move(reordered);
  const auto byRow = [](const TNode *a, const TNode *b) { return a->TableRow < b->TableRow; };
  std::sort(m_root->Children.begin(), m_root->Children.end(), byRow);
  Renumber(m_root.get(), 0);
  for (auto &node : m_nodes) {
    std::sort(node->Children.begin(), node->Children.end(), byRow);
    Renumber(node.get(), 0);
  }
  QModelIndexList moved;
  for (const QModelIndex &old : std::as_const(m_layoutSaved))
    moved.append(IndexOf(NodeOf(old), old.column()));
  changePersistentIndexList(m_layoutSaved, moved);
  m_layoutSaved.clear();
  emit layoutChanged();
}

// ---- a refill applied by key

bool TMemTreeModel::SameLayout() const {
  if (m_table == nullptr || size_t(m_table->FieldCount()) != m_oldFields.size())
    return false;
  for (size_t column = 0; column < m_oldFields.size(); ++column) {
    const TFieldDef &now = m_table->FieldDef(int(column));
    if (now.Name != m_oldFields[column].Name || now.DataType != m_oldFields[column].DataType)
      return false;
  }
  return true;
}

// Whether the rows the table says a refill left alone at its start (head) and end (tail) can
// keep their nodes unread: the rows between are then the only ones that can change the tree.
// That holds unless keys repeat or parents loop, a row between now takes the key of a row
// outside, a row outside hangs under a row between, or a row outside waits at the top level for
// a key a row between now brings.
bool TMemTreeModel::RefillIsLocal(int head, int tail) const {
  const int oldRows = int(m_nodes.size());
  const int rows = m_table->RecordCount();
  if (head + tail == 0 || m_hasDuplicates || m_hasCycles || head < 0 || tail < 0 ||
      head + tail > std::min(oldRows, rows))
    return false;
  // The rows at both ends are the ones the nodes stand for.
  if (head > 0 && m_nodes[size_t(head - 1)]->Id != m_table->RowBookmark(head - 1))
    return false;
  if (tail > 0 && m_nodes[size_t(oldRows - tail)]->Id != m_table->RowBookmark(rows - tail))
    return false;
  const int oldEnd = oldRows - tail;
  const auto between = [&](const TNode *node) {
    return node->TableRow >= head && node->TableRow < oldEnd;
  };
  for (int row = head; row < oldEnd; ++row)
    for (const TNode *child : m_nodes[size_t(row)]->Children)
      if (!between(child))
        return false;
  QSet<QString> keys;
  TNode read;
  for (int row = head; row < rows - tail; ++row) {
    read.TableRow = row;
    ReadKeys(&read);
    if (!read.HasKey)
      continue;
    const TNode *had = m_byKey.value(read.Key, nullptr);
    if (had != nullptr && !between(had))
      return false;
    keys.insert(read.Key);
  }
  if (!keys.isEmpty()) {
    for (const TNode *top : m_root->Children)
      if (!between(top) && top->HasParentKey && !(m_hasRootKey && top->ParentKey == m_rootKey) &&
          keys.contains(top->ParentKey))
        return false;
  }
  return true;
}

// Each row of the refilled table is paired with the node it continues (a new node when there is
// none), the tree of the refilled table is found by the rules of Rebuild over these nodes' Target
// links, and the old tree is changed into it through signals that views follow: the nodes of
// continued rows, and so the views' indexes on them, stay. Rows the refill left alone at both
// ends continue their nodes unread where that cannot change the tree (RefillIsLocal): a change
// to a few rows of a large table costs those rows.
void TMemTreeModel::ApplyRefill() {
  if (!SameLayout()) {
    m_refill = TRefill::None;
    beginResetModel();
    Rebuild();
    m_oldRows.clear();
    m_oldFields.clear();
    endResetModel();
    return;
  }
  TNode *root = m_root.get();
  const int rows = m_table->RecordCount();
  const int oldRows = int(m_nodes.size());
  int head = m_table->ResetKeptHead();
  int tail = m_table->ResetKeptTail();
  if (!RefillIsLocal(head, tail))
    head = tail = 0;
  const int oldEnd = oldRows - tail;
  const int end = rows - tail;

  // Every old node between the ends is gone until a row continues it. Where the rows without a
  // key were: by parent and place among its keyless children between the ends.
  for (int row = head; row < oldEnd; ++row)
    m_nodes[size_t(row)]->Gone = true;
  QHash<std::pair<const TNode *, int>, TNode *> oldKeyless;
  for (int row = head; row < oldEnd; ++row) {
    const TNode *node = m_nodes[size_t(row)].get();
    TNode *parent = node->Parent;
    if (node->HasKey || oldKeyless.contains({parent, 0}))
      continue;
    int place = 0;
    for (TNode *child : parent->Children)
      if (!child->HasKey && child->Gone)
        oldKeyless.insert({parent, place++}, child);
  }
  QHash<QString, std::vector<TNode *>> oldRepeated;
  if (m_hasDuplicates) {
    for (auto &node : m_nodes)
      if (node->HasKey && m_keyCount.value(node->Key) > 1)
        oldRepeated[node->Key].push_back(node.get());
  }
  const auto continueAs = [](TNode *twin, TNode &read) {
    twin->Gone = false;
    twin->OldRow = twin->TableRow;
    twin->TableRow = read.TableRow;
    twin->Id = read.Id;
    twin->HasParentKey = read.HasParentKey;
    twin->ParentKey = std::move(read.ParentKey);
  };

  // A row with a key continues the node of that key, the n-th row of a repeated key the n-th.
  // The first row of each key replaces its old node in m_byKey as it is met (a node not gone is
  // one met already); the counts are kept for repeated keys only.
  std::vector<TNode *> rep(static_cast<size_t>(rows));
  TNodes created(static_cast<size_t>(rows));
  std::vector<int> keylessRows;
  QHash<QString, int> repeated;
  TNode read;
  for (int row = 0; row < rows; ++row) {
    if (row < head || row >= end) {
      TNode *node = m_nodes[size_t(row < head ? row : row - end + oldEnd)].get();
      node->OldRow = node->TableRow;
      node->TableRow = row;
      rep[size_t(row)] = node;
      continue;
    }
    read.TableRow = row;
    read.Id = m_table->RowBookmark(row);
    ReadKeys(&read);
    TNode *twin = nullptr;
    bool first = false;
    if (read.HasKey) {
      const auto found = m_byKey.find(read.Key);
      if (found == m_byKey.end()) {
        first = true;
      } else if (found.value()->Gone) {
        first = true;
        twin = found.value();
      } else {
        int &count = repeated[read.Key];
        const int seen = count == 0 ? 1 : count;
        count = seen + 1;
        const auto it = oldRepeated.constFind(read.Key);
        if (it != oldRepeated.cend() && size_t(seen) < it->size() && (*it)[size_t(seen)]->Gone)
          twin = (*it)[size_t(seen)];
      }
    } else {
      keylessRows.push_back(row);
    }
    TNode *node = twin;
    if (twin != nullptr) {
      continueAs(twin, read);
    } else {
      created[size_t(row)] = std::make_unique<TNode>();
      node = created[size_t(row)].get();
      node->TableRow = row;
      node->Id = read.Id;
      node->HasKey = read.HasKey;
      node->Key = read.Key;
      node->HasParentKey = read.HasParentKey;
      node->ParentKey = std::move(read.ParentKey);
      if (first)
        m_byKey.insert(read.Key, node);
    }
    rep[size_t(row)] = node;
  }
  for (auto &node : m_nodes)
    if (node->Gone && node->HasKey && m_byKey.value(node->Key) == node.get())
      m_byKey.remove(node->Key);

  // A row without a key continues the keyless node at the same place among the keyless children
  // of the node its parent continues.
  QHash<const TNode *, int> keylessPlaces;
  for (int row : keylessRows) {
    TNode *node = rep[size_t(row)];
    TNode *parent = ResolveParent(node, m_byKey);
    const int place = keylessPlaces[parent]++;
    if (parent != root && parent->OldRow < 0)
      continue; // a new parent has nothing to continue
    TNode *twin = oldKeyless.value({parent, place}, nullptr);
    if (twin == nullptr)
      continue;
    read.TableRow = row;
    read.Id = node->Id;
    read.HasParentKey = node->HasParentKey;
    read.ParentKey = node->ParentKey;
    continueAs(twin, read);
    rep[size_t(row)] = twin;
    created[size_t(row)].reset();
  }
  for (int row = 0; row < rows; ++row) {
    TNode *node = rep[size_t(row)];
    node->Target = row < head || row >= end ? node->Parent : ResolveParent(node, m_byKey);
  }
  const bool cycles = BreakCycles(rep, &TNode::Target);

  // Nodes in the table's new order; the ones not continued wait in `gone` until removed.
  TNodes nodes(static_cast<size_t>(rows));
  for (int row = 0; row < rows; ++row) {
    if (created[size_t(row)] != nullptr)
      nodes[size_t(row)] = std::move(created[size_t(row)]);
    else
      nodes[size_t(row)] = std::move(m_nodes[size_t(rep[size_t(row)]->OldRow)]);
  }
  TNodes gone;
  for (auto &node : m_nodes)
    if (node != nullptr)
      gone.push_back(std::move(node));
  m_nodes = std::move(nodes);

  m_refill = TRefill::Applying;
  const bool told = ApplyRefillSteps(rep);
  m_refill = TRefill::None;
  m_keyCount = std::move(repeated);
  m_hasDuplicates = !m_keyCount.isEmpty();
  m_hasCycles = cycles;
  for (auto &node : m_nodes) {
    node->Target = nullptr;
    node->OldRow = -1;
  }
  m_oldRows.clear();
  m_oldFields.clear();
  if (!told) {
    // A step the views refused (it cannot happen with a sound tree): they start again.
    beginResetModel();
    Rebuild();
    endResetModel();
  }
  // The nodes in `gone` go here, after the views let go of them.
}

// The old tree becomes the new one: rows whose parent changes leave it, the rows not continued
// are removed, siblings are put in the table's order, new rows are inserted and the rows that
// waited for a new parent moved under it, then changed values are told.
bool TMemTreeModel::ApplyRefillSteps(const std::vector<TNode *> &rep) {
  TNode *root = m_root.get();
  const auto byRow = [](const TNode *a, const TNode *b) { return a->TableRow < b->TableRow; };

  // 1. A continued node under another parent moves there now when that parent is in the tree
  // and not below it; otherwise it waits at the top level for its parent to be placed.
  std::vector<TNode *> waiting;
  for (TNode *node : rep) {
    if (node->OldRow < 0 || node->Target == node->Parent)
      continue;
    TNode *target = node->Target;
    if ((target == root || target->OldRow >= 0) && !IsAncestorOrSelf(node, target)) {
      if (!MoveNodeTo(node, target, InsertPosition(target, node->TableRow)))
        return false;
    } else {
      if (node->Parent != root && !MoveNodeTo(node, root, InsertPosition(root, node->TableRow)))
        return false;
      waiting.push_back(node);
    }
  }

  // 2. What is left below a node not continued is not continued either: runs of such siblings
  // go in one removal each.
  std::vector<TNode *> stack{root};
  while (!stack.empty()) {
    TNode *parent = stack.back();
    stack.pop_back();
    auto &children = parent->Children;
    for (int i = int(children.size()) - 1; i >= 0;) {
      if (!children[size_t(i)]->Gone) {
        stack.push_back(children[size_t(i)]);
        --i;
        continue;
      }
      const int last = i;
      while (i >= 0 && children[size_t(i)]->Gone)
        --i;
      const int first = i + 1;
      beginRemoveRows(IndexOf(parent), first, last);
      children.erase(children.begin() + first, children.begin() + last + 1);
      Renumber(parent, first);
      endRemoveRows();
    }
  }

  // 3. Continued siblings in the table's new order, as one change of layout.
  std::vector<TNode *> unsorted;
  const auto check = [&](TNode *parent) {
    if (!std::is_sorted(parent->Children.begin(), parent->Children.end(), byRow))
      unsorted.push_back(parent);
  };
  check(root);
  for (TNode *node : rep)
    if (node->OldRow >= 0)
      check(node);
  if (!unsorted.empty()) {
    QList<QPersistentModelIndex> parents;
    for (TNode *parent : unsorted) {
      if (parent == root) {
        parents.clear();
        break;
      }
      parents.append(IndexOf(parent));
    }
    emit layoutAboutToBeChanged(parents, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList saved = persistentIndexList();
    for (TNode *parent : unsorted) {
      std::sort(parent->Children.begin(), parent->Children.end(), byRow);
      Renumber(parent, 0);
    }
    QModelIndexList moved;
    moved.reserve(saved.size());
    for (const QModelIndex &old : saved)
      moved.append(IndexOf(NodeOf(old), old.column()));
    changePersistentIndexList(saved, moved);
    emit layoutChanged(parents, QAbstractItemModel::VerticalSortHint);
  }

  // 4. New nodes under new parents are put together unseen; the new nodes under a node in the
  // tree are inserted with them, neighbours in one insertion. Every child list is in the table's
  // order from here on, so the place found by row is the final one.
  std::vector<TNode *> targets;
  for (TNode *node : rep) {
    if (node->OldRow >= 0)
      continue;
    TNode *target = node->Target;
    if (target != root && target->OldRow < 0) {
      node->Parent = target;
      node->Pos = int(target->Children.size());
      target->Children.push_back(node);
    } else {
      if (target->Incoming.empty())
        targets.push_back(target);
      target->Incoming.push_back(node);
    }
  }
  for (TNode *target : targets) {
    const std::vector<TNode *> incoming = std::move(target->Incoming);
    target->Incoming = {};
    for (size_t i = 0; i < incoming.size();) {
      const int pos = InsertPosition(target, incoming[i]->TableRow);
      size_t end = i + 1;
      while (end < incoming.size() && InsertPosition(target, incoming[end]->TableRow) == pos)
        ++end;
      beginInsertRows(IndexOf(target), pos, pos + int(end - i) - 1);
      target->Children.insert(target->Children.begin() + pos, incoming.begin() + qsizetype(i),
                              incoming.begin() + qsizetype(end));
      for (size_t k = i; k < end; ++k)
        incoming[k]->Parent = target;
      Renumber(target, pos);
      endInsertRows();
      i = end;
    }
  }

  // 5. The nodes that waited go under their parents, all of which are in the tree now.
  for (TNode *node : waiting)
    if (!MoveNodeTo(node, node->Target, InsertPosition(node->Target, node->TableRow)))
      return false;

  // 6. Changed values, neighbouring siblings in one signal.
  const int columns = columnCount();
  const TNode *first = nullptr;
  const TNode *last = nullptr;
  const auto tell = [&] {
    if (first != nullptr && columns > 0)
      emit dataChanged(IndexOf(first, 0), IndexOf(last, columns - 1));
    first = last = nullptr;
  };
  for (const TNode *node : rep) {
    if (node->OldRow < 0 ||
        (size_t(node->OldRow) < m_oldRows.size() &&
         SameValues(m_oldRows[size_t(node->OldRow)], m_table->RowValues(node->TableRow))))
      continue;
    if (last != nullptr && node->Parent == last->Parent && node->Pos == last->Pos + 1) {
      last = node;
      continue;
    }
    tell();
    first = last = node;
  }
  tell();
  return true;
}

// ---- look-ups

QModelIndex TMemTreeModel::FindKey(const QVariant &key, int column) const {
  QString text;
  if (m_refill == TRefill::Applying || !KeyText(key, text))
    return {};
  return IndexOf(m_byKey.value(text, nullptr), column);
}

// While a refill is under way the nodes and the table's rows do not correspond (a node still
// to be removed has no row).
QModelIndex TMemTreeModel::IndexOfTableRow(int row, int column) const {
  if (m_refill != TRefill::None || row < 0 || size_t(row) >= m_nodes.size())
    return {};
  return IndexOf(m_nodes[size_t(row)].get(), column);
}

int TMemTreeModel::TableRowOf(const QModelIndex &index) const {
  if (m_refill == TRefill::Pending || !index.isValid() || NodeOf(index)->Gone)
    return -1;
  return NodeOf(index)->TableRow;
}

// ---- QAbstractItemModel

QModelIndex TMemTreeModel::index(int row, int column, const QModelIndex &parent) const {
  if (!hasIndex(row, column, parent))
    return {};
  return createIndex(row, column, NodeOf(parent)->Children[size_t(row)]);
}

QModelIndex TMemTreeModel::parent(const QModelIndex &child) const {
  if (!child.isValid())
    return {};
  return IndexOf(NodeOf(child)->Parent);
}

int TMemTreeModel::rowCount(const QModelIndex &parent) const {
  if (parent.column() > 0)
    return 0;
  return int(NodeOf(parent)->Children.size());
}

int TMemTreeModel::columnCount(const QModelIndex &) const {
  if (m_refill == TRefill::Pending)
    return int(m_oldFields.size());
  return m_table == nullptr ? 0 : m_table->FieldCount();
}

void TMemTreeModel::SetDisplayFormat(int column, const QString &pattern) {
  SetFormat(m_displayFormats, column, pattern);
}

QVariant TMemTreeModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  const TNode *node = NodeOf(index);
  const bool before = m_refill == TRefill::Pending || node->Gone;
  if (role == Qt::DisplayRole)
    if (const QString *pattern = DisplayFormat(m_displayFormats, index.column()))
      return FormattedText(*pattern,
                           before ? OldCellData(node->TableRow, index.column(), ValueRole)
                                  : CellData(m_table, node->TableRow, index.column(), ValueRole));
  if (before)
    return OldCellData(node->TableRow, index.column(), role);
  return CellData(m_table, node->TableRow, index.column(), role);
}

QVariant TMemTreeModel::OldCellData(int row, int column, int role) const {
  if (row < 0 || size_t(row) >= m_oldRows.size() || column < 0 ||
      size_t(column) >= m_oldFields.size() || column >= m_oldRows[size_t(row)].size())
    return {};
  return ValueData(m_oldFields[size_t(column)].DataType, m_oldRows[size_t(row)].at(column), role);
}

bool TMemTreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  // A row shown from before a refill has no row of the table to write.
  if (!index.isValid() || m_refill == TRefill::Pending || NodeOf(index)->Gone)
    return false;
  return SetCell(m_table, NodeOf(index)->TableRow, index.column(), value, role);
}

QVariant TMemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return HeaderData(m_table, section, orientation, role);
}

Qt::ItemFlags TMemTreeModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return CellFlags(m_table, index.column());
}
