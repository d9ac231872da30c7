/*
 * Gives catalogue rows that have children the shared group style held in DTA, and lays a message
 * over a view that has no rows. The tree model overrides only three visual roles and leaves the
 * rest to its base class. The message is a label plus a helper object that follows the viewport's
 * size and the model's row signals, so callers attach it once and need not update it.
 */
#include "Form_Choose_Object_Pages.h"

#include "Datamodule.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QLabel>

TGroupTreeModel::TGroupTreeModel(TMemTable *ATable, const QString &AKeyField,
                                 const QString &AParentField, QObject *AParent)
    : TMemTreeModel(ATable, AKeyField, AParentField, AParent) {
  SetRootValue(0);
}

QVariant TGroupTreeModel::data(const QModelIndex &AIndex, int ARole) const {
  // Children hang under column 0 by Qt's convention, so the row's first cell is asked whichever
  // column is being drawn. That styles a parent row across its whole width.
  if ((ARole == Qt::FontRole || ARole == Qt::BackgroundRole || ARole == Qt::ForegroundRole) &&
      DTA != nullptr && AIndex.isValid() && rowCount(index(AIndex.row(), 0, AIndex.parent())) > 0) {
    const TcxStyle &s = DTA->stParent;
    // A property the style does not mark as assigned falls through to the base model.
    if (ARole == Qt::FontRole && (s.AssignedValues & svFont))
      return s.Font;
    if (ARole == Qt::BackgroundRole && (s.AssignedValues & svColor))
      return s.Color;
    if (ARole == Qt::ForegroundRole) {
      if (s.AssignedValues & svTextColor)
        return s.TextColor;
      // FontColor is a second choice, used only when the style assigns no text colour of its own.
      if (s.FontColor.isValid())
        return s.FontColor;
    }
  }
  return TMemTreeModel::data(AIndex, ARole);
}

namespace {

// Keeps the label over the whole viewport and shown while the model is empty.
class TEmptyText : public QObject {
public:
  TEmptyText(QAbstractItemView *AView, QLabel *ALabel)
      : QObject(ALabel), m_view(AView), m_label(ALabel) {
    // The label covers the viewport, not the whole view, so the viewport's resizes are the ones to
    // watch.
    AView->viewport()->installEventFilter(this);
  }
  void Update() {
    QAbstractItemModel *m = m_view->model();
    m_label->setGeometry(m_view->viewport()->rect());
    m_label->setVisible(m == nullptr || m->rowCount() == 0);
  }

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override {
    if (AEvent->type() == QEvent::Resize)
      Update();
    // The event is passed on, so the viewport still handles its own resize.
    return QObject::eventFilter(AWatched, AEvent);
  }

private:
  QAbstractItemView *m_view;
  QLabel *m_label;
};

} // namespace

QLabel *AttachEmptyText(QAbstractItemView *AView, const QString &AText) {
  auto *label = new QLabel(AText, AView->viewport());
  label->setObjectName(QStringLiteral("EmptyText"));
  label->setAlignment(Qt::AlignCenter);
  // Clicks and wheel turns over the text still reach the viewport beneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The keeper is the label's child and dies with it, which also drops the connections below.
  auto *keeper = new TEmptyText(AView, label);
  // Only the model the view has now is followed, so the view must get its model before this call.
  if (QAbstractItemModel *m = AView->model()) {
    const auto update = [keeper] { keeper->Update(); };
    QObject::connect(m, &QAbstractItemModel::modelReset, keeper, update);
    QObject::connect(m, &QAbstractItemModel::rowsInserted, keeper, update);
    QObject::connect(m, &QAbstractItemModel::rowsRemoved, keeper, update);
  }
  // No signal has arrived yet, so the first size and visibility are set by hand.
  keeper->Update();
  return label;
}
