#pragma once
// The additional-works and related-works pages of the design-object editor, one class for the
// twins: the catalogue of works that apply to the object as a tree, the works chosen for the
// working copy, and the actions that add (under a typed name), rename and delete them. Opened
// alone from the estimate editor (its own mode) or by the page button while an object is added.

#include "MemTable.h"
#include "UWorkAdditional.h"

#include <QWidget>

class QAction;
class QLabel;
class QTableView;
class QTreeView;
class TChoose_Object;
class TGroupTreeModel;
class TMemTableModel;

class TChooseWorksPage : public QWidget {
  Q_OBJECT
public:
  TChooseWorksPage(TChoose_Object *AEditor, TWorkClass AClass);

  // The page alone, for the editor's own mode: caption, catalogue, chosen list.
  void OpenAlone();
  // The page button of add mode: refused until the object has its natural indicator.
  void OpenInAdd();

  void LoadCatalogue();
  void ShowWorks(const TWork *ASelect = nullptr);
  TWork *SelectedWork() const;
  void ShowInfo();

  // The actions.
  void AddWork();
  void RenameWork();
  void DeleteWork();

  const TWorkClass Class;
  TMemTable Catalogue, Selected;
  QTreeView *Tree = nullptr;
  QTableView *Grid = nullptr;
  QLabel *LBL_NAME_OBJ = nullptr, *LBL_NP = nullptr, *EmptyText = nullptr;
  QAction *acAdd = nullptr, *acRename = nullptr, *acDelete = nullptr;

private:
  TWorkList *list() const;
  void changed();
  TChoose_Object *m_editor;
  TGroupTreeModel *m_catalogue = nullptr;
  TMemTableModel *m_selected = nullptr;
};
