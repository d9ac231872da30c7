#pragma once
// TClient_Options: the window "Настройка вида окна". On its tree page the user chooses which
// columns of a tree or grid view are shown, how wide they are, what they are called and in which
// order they stand; every change goes to the view at once. Its data page lists the fields of
// one row of an in-memory table.

#include <QDialog>
#include <QPointer>

class QAbstractItemView;
class QAction;
class QCheckBox;
class QPushButton;
class QTabWidget;
class QTableView;
class TMemTable;
class TMemTableModel;

class TClient_Options : public QDialog {
  Q_OBJECT
public:
  enum TEditMode { emTreeColumns = 1, emDataView = 3 };

  explicit TClient_Options(QWidget *parent = nullptr);

  // Lists the view's columns whose tag is not 0, in the order they stand, and runs the window
  // modally. Its text result is empty.
  QString ShowTreeOptions(QAbstractItemView *ATree, QWidget *AParentForm);
  // Lists the fields of the table's current row ("null" for a Null value) and shows the window
  // without waiting.
  void ShowMemData(TMemTable *ATable, QWidget *AParentForm);

  // On the current row of MOptions.
  void ChangeView();
  void ChangeWidth();
  void ChangeName();
  void btnChNameDefaultClick();
  void btnNodeUpClick();
  void btnNodeDownClick();
  void btnSaveClick();

  QPointer<QWidget> ParentForm;
  QPointer<QAbstractItemView> Tree;
  int EditMode = 0;
  // "FieldIndex", "FieldName", "Visible", "Width", "ColInd", "ColIndVis"
  TMemTable *MOptions = nullptr;
  // "Field", "Value"
  TMemTable *MData = nullptr;

  QTabWidget *Pages = nullptr;
  QWidget *pgTree = nullptr; // "Параметры окна"
  QWidget *pgApp = nullptr;
  QWidget *pgData = nullptr;
  QTableView *GridOptions = nullptr;
  QTableView *GridData = nullptr;
  QCheckBox *cbShowWait = nullptr; // "Показывать окно ожидания"
  QPushButton *btnChangeView = nullptr;
  QPushButton *btnChangeWidth = nullptr;
  QPushButton *btnChangeName = nullptr;
  QPushButton *btnNodeUp = nullptr;
  QPushButton *btnNodeDown = nullptr;
  QPushButton *btnSave = nullptr;
  QAction *acChangeView = nullptr;
  QAction *acChangeWidth = nullptr;
  QAction *acChangeName = nullptr;
  QAction *acNameDefault = nullptr;

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void showPage(QWidget *page);
  // The MOptions row of the grid's current index; -1 when none.
  int currentRow() const;
  void swapWith(int otherRow);

  TMemTableModel *FOptionsModel = nullptr;
  TMemTableModel *FDataModel = nullptr;
};
