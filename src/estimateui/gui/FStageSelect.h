#pragma once
// TStageSelect: the design stage (or, for survey calculations, the kind of surveyed object)
// picker of the design-object editor. Modal.

#include "MemTable.h"
#include "TesvarUtil.h"

#include <QDialog>

class QPushButton;
class QTableView;
class TMemTableModel;

class TStageSelect : public QDialog {
  Q_OBJECT
public:
  explicit TStageSelect(QWidget *AOwner = nullptr);

  // The list of the calculation type, the cursor on AStage; on OK Selected (the current row's
  // stage), otherwise AStage.
  TPStage Select(quint8 ACalcType, TPStage AStage);
  void FillList(quint8 ACalcType);
  // "Выбрать": cancel on an empty list, else Selected := the current row and OK.
  void btnSelectClick();

  TPStage Selected = stArchitector;
  TMemTable LStage;
  QTableView *ViewStage = nullptr;
  QPushButton *btnCancel = nullptr;
  QPushButton *btnSelect = nullptr;

private:
  TMemTableModel *m_model = nullptr;
};
