#pragma once
// TTaxWeight: the VAT exemption of a design object's base work, as an exempt part of its
// natural indicator or as an exempt percentage (logic in TTaxWeightData, UObjectDialogs.h).
// The base work changes only on "Сохранить".

#include "UObjectDialogs.h"

#include <QDialog>

class QAction;
class QLineEdit;
class QPushButton;

class TTaxWeight : public QDialog {
  Q_OBJECT
public:
  explicit TTaxWeight(QWidget *AOwner = nullptr);

  // The dialog owned by ParentForm, run on AWorkBase; its result (QDialog::Accepted on OK).
  static int EditWorkBase(QWidget *ParentForm, TWorkBase *AWorkBase);
  void EditData(TWorkBase *AWorkBase);
  void ShowData();
  void EditNPP();
  void EditPercent();

  TWorkBase *TheWorkBase = nullptr;
  TTaxWeightData Data;
  QLineEdit *ED_NP = nullptr;
  QLineEdit *ED_NPP = nullptr;
  QLineEdit *ED_PERCENT = nullptr;
  QAction *ED_NPP_Button = nullptr;
  QAction *ED_PERCENT_Button = nullptr;
  QPushButton *btnSave = nullptr;   // "Сохранить"
  QPushButton *btnCancel = nullptr; // "Отмена"
};
