/*
 * Keeps a tree view's expansion and scroll position across a model reload by storing key texts,
 * since model indexes do not outlive a reset. One depth-first walk serves saving, restoring and
 * searching, and the display text of the key column identifies a node. Save belongs before the
 * reload, Restore and then RestoreTopNode after it, because expanding and collapsing shift the
 * rows that the scroll position refers to.
 */
#include "UExpands.h"

#include "UInterfaceHelpers.h"

#include <QAbstractItemModel>
#include <QTreeView>

#include <functional>

namespace {
// Visits every node below parent in tree order (a node, then its children) until visit
// returns false; false when it was stopped.
bool walk(const QAbstractItemModel *model, const QModelIndex &parent,
          const std::function<bool(const QModelIndex &)> &visit) {
  // The row count is read once per parent, so visit must not insert or remove rows.
  const int rows = model->rowCount(parent);
  for (int r = 0; r < rows; ++r) {
    const QModelIndex node = model->index(r, 0, parent);
    if (!visit(node) || !walk(model, node, visit))
      return false;
  }
  return true;
}

// QTreeView remembers the expansion of nodes under a collapsed parent, so collapsing the top node
// alone would bring its old subtree back when it is reopened.
void collapseBelow(QTreeView *tree, const QModelIndex &node) {
  tree->collapse(node);
  const QAbstractItemModel *model = tree->model();
  for (int r = 0, n = model->rowCount(node); r < n; ++r)
    collapseBelow(tree, model->index(r, 0, node));
}
} // namespace

TTreeExpands::TTreeExpands(QTreeView *ATree, const QString &AField)
    : Tree(ATree), ColumnField(AField) {
  if (ATree)
    ColumnIndex = FindViewColumn(ATree, AField).Column;
}

QString TTreeExpands::KeyText(const QModelIndex &ANode) const {
  if (!ANode.isValid() || ColumnIndex < 0)
    return QString();
  return ANode.siblingAtColumn(ColumnIndex).data(Qt::DisplayRole).toString();
}

QModelIndex TTreeExpands::FindNode(const QString &AKey) const {
  QModelIndex found;
  if (!Tree || !Tree->model() || ColumnIndex < 0)
    return found;
  walk(Tree->model(), QModelIndex(), [&](const QModelIndex &node) {
    if (KeyText(node) != AKey)
      return true;
    // Returning false ends the walk, so of several nodes with the same key the first in tree order
    // wins.
    found = node;
    return false;
  });
  return found;
}

void TTreeExpands::Save() {
  Top = QVariant();
  LastTopNode = QVariant();
  if (!Tree || !Tree->model())
    return;
  const QAbstractItemModel *model = Tree->model();
  if (model->rowCount() > 0)
    Top = KeyText(model->index(0, 0));
  walk(model, QModelIndex(), [&](const QModelIndex &node) {
    if (model->hasChildren(node) && Tree->isExpanded(node))
      List.append(KeyText(node));
    return true;
  });
  const QModelIndex topVisible = Tree->indexAt(QPoint(0, 0));
  if (topVisible.isValid())
    LastTopNode = KeyText(topVisible);
}

void TTreeExpands::Restore() {
  if (!Tree || !Tree->model())
    return;
  const QAbstractItemModel *model = Tree->model();
  walk(model, QModelIndex(), [&](const QModelIndex &node) {
    if (!model->hasChildren(node))
      return true;
    // Nodes sharing a key text share one state. The walk still enters a subtree just collapsed, so
    // a listed descendant is expanded again beneath its closed parent.
    if (List.contains(KeyText(node)))
      Tree->expand(node);
    else
      collapseBelow(Tree, node);
    return true;
  });
}

void TTreeExpands::RestoreTopNode() {
  if (!Tree || LastTopNode.isNull() || !LastTopNode.isValid())
    return;
  const QModelIndex node = FindNode(LastTopNode.toString());
  if (node.isValid())
    Tree->scrollTo(node, QAbstractItemView::PositionAtTop);
}

void TTreeExpands::MakeVisible(int Value) {
  // FindNode gives an invalid index when the tree is gone, so the check below covers the Tree
  // pointer too.
  const QModelIndex node = FindNode(QString::number(Value));
  if (node.isValid())
    Tree->scrollTo(node);
}

void TTreeExpands::MakeFocused(int Value) {
  const QModelIndex node = FindNode(QString::number(Value));
  if (node.isValid())
    Tree->setCurrentIndex(node);
}
