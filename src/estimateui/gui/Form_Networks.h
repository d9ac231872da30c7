#pragma once
// TFormNetworks: the networks of an estimate and their sections (logic in TNetworksEdit,
// UNetworksEdit.h). fmEdit adds, renames, measures and deletes them; fmChoose picks the section
// a design object is bound to. The estimate's list is edited in place and Cancel undoes
// nothing, so the caller asks Changed(), not the result, whether to bring the estimate up to
// date.

#include "UNetworksEdit.h"

#include <QDialog>

class QAction;
class QPushButton;
class QTreeView;
class TMemTreeModel;

class TFormNetworks : public QDialog {
  Q_OBJECT
public:
  explicit TFormNetworks(QWidget *AOwner = nullptr);

  // Modal; true when closed with OK (then SelectedNetSection is the current row's section, null
  // on a network row). False without a list. The list's JSON is regenerated at every close.
  bool ViewNetworks(TNetList *ANetworks, TNetworksFormMode AMode, const VInteger &ASectionID,
                    const VInteger &ASectionIDBase);
  bool Changed() const { return Data.Changed; }

  void AddNet();
  void AddSection();
  void SetLength();
  void RenameItem();
  void DeleteItem();
  void Refresh();
  void Choose();

  TNetworksEdit Data;
  TNetSection *SelectedNetSection = nullptr;
  QTreeView *Tree = nullptr;
  QAction *acAddNet = nullptr;
  QAction *acAddSection = nullptr;
  QAction *acSetLength = nullptr;
  QAction *acRename = nullptr;
  QAction *acDelete = nullptr;
  QAction *acRefresh = nullptr;
  QPushButton *btnSelect = nullptr;
  QPushButton *btnCancel = nullptr;
  QList<QPushButton *> ActionButtons;

private:
  // The length dialog on a section or a network; true when a length was set.
  bool lengthDialog(TNetSection *ASection, TNet *ANet);
  void redraw(const void *AItem);
  void updateSelect();
  TMemTreeModel *m_model = nullptr;
};
