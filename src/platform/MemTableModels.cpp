#include "MemTableModels.h"

#include <QItemSelectionModel>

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

QVariant CellData(const TMemTable *table, int row, int column, int role) {
  if (!ValidCell(table, row, column))
    return {};
  const TFieldType type = table->FieldDef(column).DataType;
  const QVariant &value = table->CellValue(row, column);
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

QVariant TMemTableModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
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

TMemTreeModel::TNode *TMemTreeModel::ResolveParent(TNode *node) const {
  if (!node->HasParentKey || (m_hasRootKey && node->ParentKey == m_rootKey))
    return m_root.get();
  TNode *parent = m_byKey.value(node->ParentKey, nullptr);
  return parent == nullptr || parent == node ? m_root.get() : parent;
}

bool TMemTreeModel::IsAncestorOrSelf(const TNode *ancestor, const TNode *node) {
  for (; node != nullptr; node = node->Parent)
    if (node == ancestor)
      return true;
  return false;
}

// Each loop of parents is cut at its earliest row, which goes to the top level.
void TMemTreeModel::BreakCycles() {
  for (auto &node : m_nodes)
    node->Mark = 0;
  TNode *root = m_root.get();
  std::vector<TNode *> path;
  for (auto &start : m_nodes) {
    if (start->Mark != 0)
      continue;
    path.clear();
    TNode *cur = start.get();
    while (cur != root && cur->Mark == 0) {
      cur->Mark = 1;
      path.push_back(cur);
      cur = cur->Parent;
    }
    if (cur != root && cur->Mark == 1) {
      const auto loop = std::find(path.begin(), path.end(), cur);
      TNode *cut = *std::min_element(loop, path.end(), [](const TNode *a, const TNode *b) {
        return a->TableRow < b->TableRow;
      });
      cut->Parent = root;
      m_hasCycles = true;
    }
    for (TNode *node : path)
      node->Mark = 2;
  }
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
  for (auto &node : m_nodes)
    node->Parent = ResolveParent(node.get());
  BreakCycles();
  for (auto &node : m_nodes)
    node->Parent->Children.push_back(node.get());
  Renumber(m_root.get(), 0);
  for (auto &node : m_nodes)
    Renumber(node.get(), 0);
}

void TMemTreeModel::ResetNow() {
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
  TNode *oldParent = node->Parent;
  const int from = node->Pos;
  const int to = InsertPosition(newParent, node->TableRow);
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
  beginResetModel();
}

void TMemTreeModel::OnResetDone() {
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
  TNode *parent = ResolveParent(node);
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
    TNode *parent = ResolveParent(node);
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

// ---- look-ups

QModelIndex TMemTreeModel::FindKey(const QVariant &key, int column) const {
  QString text;
  if (!KeyText(key, text))
    return {};
  return IndexOf(m_byKey.value(text, nullptr), column);
}

QModelIndex TMemTreeModel::IndexOfTableRow(int row, int column) const {
  if (row < 0 || size_t(row) >= m_nodes.size())
    return {};
  return IndexOf(m_nodes[size_t(row)].get(), column);
}

int TMemTreeModel::TableRowOf(const QModelIndex &index) const {
  return index.isValid() ? NodeOf(index)->TableRow : -1;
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
  return m_table == nullptr ? 0 : m_table->FieldCount();
}

QVariant TMemTreeModel::data(const QModelIndex &index, int role) const {
  if (!index.isValid())
    return {};
  return CellData(m_table, NodeOf(index)->TableRow, index.column(), role);
}

bool TMemTreeModel::setData(const QModelIndex &index, const QVariant &value, int role) {
  return index.isValid() && SetCell(m_table, NodeOf(index)->TableRow, index.column(), value, role);
}

QVariant TMemTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  return HeaderData(m_table, section, orientation, role);
}

Qt::ItemFlags TMemTreeModel::flags(const QModelIndex &index) const {
  if (!index.isValid())
    return Qt::NoItemFlags;
  return CellFlags(m_table, index.column());
}
