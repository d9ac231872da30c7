#pragma once
// The coefficients page of the design-object editor ("Коэффициенты"): the factors that apply to
// the object at the calculation date as a tree, the coefficients chosen for the working copy,
// and the actions that add, value, weigh, switch and delete them. Opened alone from the
// estimate editor (its own mode) or by the page button while an object is added.

#include "MemTable.h"

#include <QWidget>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QTreeView;
class TChoose_Object;
class TCoeff;
class TCoeffList;
class TGroupTreeModel;
class TMemTableModel;

class TChooseCoeffPage : public QWidget {
  Q_OBJECT
public:
  explicit TChooseCoeffPage(TChoose_Object *AEditor);

  // The page alone, for the editor's own mode: caption, catalogue, chosen list.
  void OpenAlone();
  // The page button of add mode: the catalogue loaded, collapsed on its first node.
  void OpenInAdd();

  void LoadFactors();
  void ShowCoeffList();
  TCoeff *SelectedCoeff() const;
  void ShowCoeffButtons();
  // The object's name and NP, the total and the cap.
  void ShowInfo();

  // The actions.
  void AddCoeff();
  void SetCoeffValue();
  void CoeffOptions();
  void CoeffUse();
  void CoeffDelete();
  // The factor tree moved to the factor of the chosen coefficient.
  void FactorOfSelected();

  TMemTable M_LK, LKSelected;
  QTreeView *TreeK = nullptr;
  QPlainTextEdit *cfComments = nullptr;
  QTableView *GridSelectedCoef = nullptr;
  QLabel *LBL_COEF_RESULT = nullptr, *LBL_MAX_K = nullptr, *LBL_NAME_OBJ = nullptr,
         *LBL_NP = nullptr, *EmptyText = nullptr;
  QAction *acAddCoeff = nullptr, *acCoeffValue = nullptr, *acCoeffOptions = nullptr,
          *acCoeffDelete = nullptr, *acCoeffUse = nullptr;

private:
  TCoeffList *list() const;
  void changed();
  TChoose_Object *m_editor;
  TGroupTreeModel *m_factors = nullptr;
  TMemTableModel *m_selected = nullptr;
};
