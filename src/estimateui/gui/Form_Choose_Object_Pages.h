#pragma once
// What the design-object editor's list pages share: a catalogue tree whose parent rows take the
// client's group style, and the text a grid shows while it has no rows.

#include "MemTableModels.h"

class QAbstractItemView;
class QLabel;

// A catalogue shown as a tree by its key and parent columns (parent 0 is the top), the rows that
// have rows under them in the group style.
class TGroupTreeModel : public TMemTreeModel {
  Q_OBJECT
public:
  TGroupTreeModel(TMemTable *ATable, const QString &AKeyField, const QString &AParentField,
                  QObject *AParent = nullptr);
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
};

// A label over the view's viewport with the text, shown exactly while the view's model has no
// rows. The label is the view's child, named "EmptyText".
QLabel *AttachEmptyText(QAbstractItemView *AView, const QString &AText);
