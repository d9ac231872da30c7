#pragma once
// TBind: the binding coefficient of a design object adapted from an existing project (logic in
// TBindData, UBind.h). Modal; the caller reads RES() after DataEdit.

#include "MemTableModels.h"
#include "UBind.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTreeView;

enum class TFormView : quint8 { fvFirstView, fvNonFirstView };

class TBind : public QDialog {
  Q_OBJECT
public:
  explicit TBind(QWidget *AOwner = nullptr);

  // Filled for SB, a previous result restored from JEditString, shown modally. fvFirstView:
  // no close button, always true; fvNonFirstView: true only when saved.
  bool DataEdit(TFormView AView, int SB, QString &JEditString);
  // Filled and shown without a previous result; true when saved.
  bool DataLoad(int SB);
  bool FillData(int SB);
  void ShowResult();
  void ChangeLand();

  const TJSON &RES() const { return Data.RES; }

  TBindData Data;
  QTreeView *Tree = nullptr;
  QTreeView *TreeLand = nullptr;
  QLabel *LBL_VAR = nullptr;
  QLabel *L_UNDER = nullptr;
  QLabel *L_LAND = nullptr;
  QLabel *L_TOTAL = nullptr;
  QPushButton *btnSave = nullptr;  // "Сохранить"
  QPushButton *btnClose = nullptr; // "Закрыть без изменений"

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  void showEvent(QShowEvent *event) override;

private:
  int execute();
  void save();
  TMemTreeModel *m_underModel = nullptr;
  TMemTreeModel *m_landModel = nullptr;
};
