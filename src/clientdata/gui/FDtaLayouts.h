#pragma once
// The window side of the data module's window positions and view layouts: it reads a window's
// place and a view's columns into what TDTA stores, and applies what TDTA holds back to them.

class QModelIndex;
class QString;
class QTableView;
class QTreeView;
class QWidget;
class TDTA;

namespace DtaLayouts {
// Stored under the window's class name and Suffix: its outer position and the size of its
// contents.
void SaveFormPos(TDTA &Dta, QWidget *Form);
void SaveFormPos(TDTA &Dta, QWidget *Form, const QString &Suffix);
// False when nothing is stored for the window. A dialog or tool window keeps its own size (only
// its place is restored), the place is kept on the window's screen (TDTA::FitToScreen) and on
// Wayland, where a window cannot place itself, only the size is restored.
bool RestoreFormPos(TDTA &Dta, QWidget *Form);
bool RestoreFormPos(TDTA &Dta, QWidget *Form, const QString &Suffix);

// A tree's configurable columns (tag other than 0) with their visual places and captions; a
// grid's every column. Restoring applies each stored column found by name; a tree then hides,
// for a user who is not privileged, every column that is not configurable.
void SaveTreeLayout(TDTA &Dta, QTreeView *TreeList, const QString &Name);
bool RestoreTreeLayout(TDTA &Dta, QTreeView *TreeList, const QString &Name);
void SaveGridLayout(TDTA &Dta, QTableView *View, const QString &Name);
bool RestoreGridLayout(TDTA &Dta, QTableView *View, const QString &Name);

// TDTA::FocusedNodeKind of the tree's current node; 0 without a tree.
int FocusedNodeKind(const QTreeView *TreeList, int Column);
} // namespace DtaLayouts
