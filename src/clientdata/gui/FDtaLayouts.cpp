/*
 * Carries window places and the column layouts of trees and grids between the widgets and the
 * records TDTA stores. Forms are found by class name plus suffix and columns by columnName, which
 * saving and restoring share, so a stored column still finds its match when the model's column
 * order changes. Trees also keep the visual order of their columns, and treat those with tag 0
 * apart: they are not saved, and are hidden from users without privileges. Grids keep only width
 * and visibility.
 */
#include "FDtaLayouts.h"

#include "Datamodule.h"
#include "MemTableModels.h"
#include "UApp_Options.h"
#include "UInterfaceHelpers.h"

#include <QAbstractItemModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTreeView>

namespace {

// A form class without its own Q_OBJECT reports its base's name here, and so would share that
// class's stored place.
QString className(const QWidget *Form) {
  return QString::fromLatin1(Form->metaObject()->className());
}

// A dialog or tool window keeps its own size: only its place is restored.
bool keepsOwnSize(const QWidget *Form) {
  const Qt::WindowType type = Form->windowType();
  return type == Qt::Dialog || type == Qt::Tool;
}

// On Wayland a window cannot place itself; only its size is restored there.
bool canPlaceWindows() {
  return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The name a layout stores a column under: its field in the view's in-memory table, or, over
// another model, its header text.
QString columnName(const QAbstractItemView *view, int column) {
  const QAbstractItemModel *model = view->model();
  const TMemTable *table = nullptr;
  // The casts look at the view's own model only: a proxy over one of these tables matches neither
  // and goes by header text.
  if (auto *flat = qobject_cast<const TMemTableModel *>(model))
    table = flat->Table();
  else if (auto *tree = qobject_cast<const TMemTreeModel *>(model))
    table = tree->Table();
  if (table)
    return column < table->FieldCount() ? table->FieldDef(column).Name : QString();
  return model ? model->headerData(column, Qt::Horizontal).toString() : QString();
}

// QAbstractItemView has no column hiding of its own, hence the casts; other kinds of view are left
// as they are.
void setColumnHidden(QAbstractItemView *view, int column, bool hidden) {
  if (auto *tree = qobject_cast<QTreeView *>(view))
    tree->setColumnHidden(column, hidden);
  else if (auto *grid = qobject_cast<QTableView *>(view))
    grid->setColumnHidden(column, hidden);
}

// Width, visibility and (withPlace) visual position of every column of the view the stored
// column names. What the stored column does not say stays as it is.
void applyColumn(QAbstractItemView *view, const TColumnLayout &stored, bool withPlace) {
  QHeaderView *header = ViewHeader(view);
  if (!header || !view->model())
    return;
  // The loop does not stop at a match, so columns sharing a name all take the stored settings.
  for (int c = 0, n = view->model()->columnCount(); c < n; ++c) {
    if (columnName(view, c).compare(stored.Name, Qt::CaseInsensitive) != 0)
      continue;
    if (stored.Width && *stored.Width >= 0)
      header->resizeSection(c, *stored.Width);
    // moveSection works in visual positions, so the logical c is translated first. Each move
    // shifts the sections between: with A, B, C on screen, placing C at 0 gives C, A, B.
    if (withPlace && stored.Place && *stored.Place >= 0 && *stored.Place < header->count())
      header->moveSection(header->visualIndex(c), *stored.Place);
    if (stored.Visible)
      setColumnHidden(view, c, !*stored.Visible);
  }
}
} // namespace

namespace DtaLayouts {

void SaveFormPos(TDTA &Dta, QWidget *Form) {
  if (!Form)
    return;
  SaveFormPos(Dta, Form, QString());
}

void SaveFormPos(TDTA &Dta, QWidget *Form, const QString &Suffix) {
  if (!Form)
    return;
  // For a window, x() and y() include the frame while width() and height() leave it out, which
  // matches what move() and resize() expect on restoring.
  Dta.StoreFormPlace(className(Form), Suffix,
                     QRect(Form->x(), Form->y(), Form->width(), Form->height()));
}

bool RestoreFormPos(TDTA &Dta, QWidget *Form) {
  return RestoreFormPos(Dta, Form, QString());
}

bool RestoreFormPos(TDTA &Dta, QWidget *Form, const QString &Suffix) {
  if (!Form)
    return false;
  const auto stored = Dta.StoredFormPlace(className(Form) + Suffix);
  if (!stored)
    return false;
  // True means that a record exists, not that the form was moved: an unreadable one leaves the
  // form where it is.
  if (!stored->Readable)
    return true;
  // Each value missing from the record falls back to the form's present one.
  int left = stored->Left.value_or(Form->x());
  int top = stored->Top.value_or(Form->y());
  int width = Form->width();
  int height = Form->height();
  if (!keepsOwnSize(Form)) {
    width = stored->Width.value_or(width);
    height = stored->Height.value_or(height);
  }
  if (const QScreen *screen = Form->screen() ? Form->screen() : QGuiApplication::primaryScreen())
    TDTA::FitToScreen(left, top, width, height, screen->geometry().width(),
                      screen->geometry().height());
  if (canPlaceWindows())
    Form->move(left, top);
  // For a dialog or tool window both sizes began as the form's own, so it is resized only if the
  // fit to the screen changed them.
  if (width != Form->width() || height != Form->height())
    Form->resize(width, height);
  return true;
}

void SaveTreeLayout(TDTA &Dta, QTreeView *TreeList, const QString &Name) {
  QHeaderView *header = TreeList ? TreeList->header() : nullptr;
  if (!header || !TreeList->model())
    return;
  QList<TColumnLayout> columns;
  for (int c = 0, n = TreeList->model()->columnCount(); c < n; ++c) {
    if (ColumnTag(TreeList, c) == 0)
      continue;
    TColumnLayout column;
    column.Name = columnName(TreeList, c);
    column.Visible = !TreeList->isColumnHidden(c);
    column.Width = ColumnWidth(TreeList, c);
    // The position on screen, which differs from c once the user has dragged columns.
    column.Place = header->visualIndex(c);
    column.Caption = ColumnCaption(TreeList, c);
    columns << column;
  }
  Dta.SaveTreeLayout(Name, columns);
}

bool RestoreTreeLayout(TDTA &Dta, QTreeView *TreeList, const QString &Name) {
  if (!TreeList)
    return false;
  const auto stored = Dta.TreeLayout(Name);
  // Having no stored layout is no reason to return early, since the hiding below must happen
  // either way.
  if (stored)
    for (const TColumnLayout &column : *stored)
      applyColumn(TreeList, column, true);
  CheckIdInList(Dta.Options.Act_User.ID);
  // Runs after the layout is applied, so that a stored Visible cannot bring a column with tag 0
  // back for these users.
  if (!IsPrivilegedUser() && TreeList->model())
    for (int c = 0, n = TreeList->model()->columnCount(); c < n; ++c)
      if (ColumnTag(TreeList, c) == 0)
        TreeList->setColumnHidden(c, true);
  return stored.has_value();
}

void SaveGridLayout(TDTA &Dta, QTableView *View, const QString &Name) {
  if (!View || !View->model())
    return;
  QList<TColumnLayout> columns;
  for (int c = 0, n = View->model()->columnCount(); c < n; ++c) {
    TColumnLayout column;
    column.Name = columnName(View, c);
    column.Visible = !View->isColumnHidden(c);
    column.Width = ColumnWidth(View, c);
    columns << column;
  }
  Dta.SaveGridLayout(Name, columns);
}

bool RestoreGridLayout(TDTA &Dta, QTableView *View, const QString &Name) {
  if (!View)
    return false;
  const auto stored = Dta.GridLayout(Name);
  if (!stored)
    return false;
  // No place is applied, as SaveGridLayout records none; columns keep their present order.
  for (const TColumnLayout &column : *stored)
    applyColumn(View, column, false);
  return true;
}

int FocusedNodeKind(const QTreeView *TreeList, int Column) {
  return TreeList ? TDTA::FocusedNodeKind(TreeList->currentIndex(), Column) : 0;
}
} // namespace DtaLayouts
