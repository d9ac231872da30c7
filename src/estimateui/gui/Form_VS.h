#pragma once
// TVSSelect: the construction-type picker of the design-object editor. Modal; the caller reads
// the dialog's result to know whether anything was chosen.

#include "MemTable.h"
#include "TesvarUtil.h"

#include <QDialog>

class QPushButton;
class QTableView;
class TMemTableModel;

class TVSSelect : public QDialog {
  Q_OBJECT
public:
  explicit TVSSelect(QWidget *AOwner = nullptr);

  // On OK the current row's type; otherwise Selected.
  TPConstructionType GetConstructionType(TPConstructionType Selected);
  void FillList();

  TMemTable VS;
  QTableView *FLT = nullptr;
  QPushButton *btnCancel = nullptr; // "Отмена"
  QPushButton *btnSelect = nullptr; // "Выбрать"

protected:
  void keyPressEvent(QKeyEvent *event) override;

private:
  TMemTableModel *m_model = nullptr;
};
