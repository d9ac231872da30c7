#pragma once
// TTreeExpands: remembers which nodes of a tree view are expanded, by the text of one key
// column, so that the expansion survives a reload of the tree's model.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

class QModelIndex;
class QTreeView;

class TTreeExpands {
public:
  // Keeps the tree and finds the column that shows the field AField (by the in-memory table
  // under the tree's model). An unknown field leaves ColumnIndex -1, and then nothing is found.
  TTreeExpands(QTreeView *ATree, const QString &AField);

  // Top := key of the tree's first node (Null without nodes); appends the key of every node
  // that has children and is expanded, in tree order (List is not emptied first: Clear before
  // a fresh save); LastTopNode := key of the first node visible in the view (Null when none).
  void Save();
  // A node with children is expanded (its children are left as they are) when its key is in
  // List; otherwise it is collapsed together with every node below it.
  void Restore();
  // Makes the node whose key is LastTopNode the top visible one, when there is such a key.
  void RestoreTopNode();
  // The node whose key is the decimal text of Value: scrolled into view / made current.
  void MakeVisible(int Value);
  void MakeFocused(int Value);
  void Clear() { List.clear(); }

  // The node whose key column shows AKey, searched in tree order; invalid when none.
  QModelIndex FindNode(const QString &AKey) const;
  QString KeyText(const QModelIndex &ANode) const;

  QStringList List;
  QPointer<QTreeView> Tree;
  QVariant Top;
  QVariant LastTopNode;
  QString ColumnField;
  int ColumnIndex = -1;
};
