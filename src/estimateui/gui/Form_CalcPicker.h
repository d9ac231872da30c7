#pragma once
// TCalcPicker: the simple picker of a calculations window's filter: one register's rows (the
// construction objects, contracts or customers as the client data module lists them for the
// current user) in a grid; "Выбрать" (or Enter, or a double click) takes the focused row.
// It stands in until the reference books' own pickers replace it.

#include "MemTable.h"
#include "UCalculation.h"

#include <QDialog>

class QPushButton;
class QTableView;
class TMemTableModel;

class TCalcPicker : public QDialog {
  Q_OBJECT
public:
  TCalcPicker(TCalcListFilter AFilter, QWidget *AParent = nullptr);
  ~TCalcPicker() override;

  // Runs the picker modally over the register's rows with ACurrentID focused; true with the
  // chosen row's id and its name when a row was taken.
  static bool Pick(TCalcListFilter AFilter, QWidget *AParent, int ACurrentID, int &AID,
                   QString &AName);

  // The register's name in the picker's caption and in the filter row.
  static QString FilterCaption(TCalcListFilter AFilter);

  // The rows offered (for a test's driver): id and the name shown.
  int RowCount() const;
  int RowID(int ARow) const;
  QString RowName(int ARow) const;
  // Focuses the first row whose shown name is AName; false when none is.
  bool Focus(const QString &AName);
  // "Выбрать": the focused row taken (nothing without one).
  void Choose();

  TMemTable Rows;
  QTableView *Grid = nullptr;
  QPushButton *btnChoose = nullptr; // "Выбрать"
  QPushButton *btnCancel = nullptr; // "Отмена"

private:
  int nameColumn() const;
  TCalcListFilter m_filter;
  TMemTableModel *m_model = nullptr;
  int m_chosenID = 0;
  QString m_chosenName;
};
