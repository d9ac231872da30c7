#pragma once
// TWGHT: the specific weight with which a correction coefficient acts on a design object, as a
// percentage or as the part of the object's natural indicator it concerns (logic in
// TWeightData, UObjectDialogs.h). The coefficient changes only on "Готово".

#include "UObjectDialogs.h"

#include <QDialog>

#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;

class TWGHT : public QDialog {
  Q_OBJECT
public:
  explicit TWGHT(QWidget *AOwner = nullptr);

  // Runs the dialog on ACoeff; its result (QDialog::Accepted after "Готово").
  int Edit(TCoeff *ACoeff);
  void ShowData();
  void EditPercent();
  void EditNPW();
  void SaveCopy(TCoeff &ACoeff) const { m_data->SaveCopy(ACoeff); }

  TCoeff *EditedCoeff = nullptr;
  TCoeff *EK() const { return m_data ? m_data->EK.get() : nullptr; }

  QLabel *LBL_NP = nullptr;
  QLineEdit *ED_PERCENT = nullptr;
  QLabel *ED_PERCENT_TEXT = nullptr;
  QLineEdit *ED_NPW = nullptr;
  QLabel *ED_NPW_TEXT = nullptr;
  QLabel *LBL_BASE_VALUE = nullptr;
  QLabel *LBL_WEIGHT_VALUE = nullptr;
  QAction *ED_PERCENT_Button = nullptr;
  QAction *ED_NPW_Button = nullptr;
  QPushButton *btnOk = nullptr;     // "Готово"
  QPushButton *btnCancel = nullptr; // "Отмена"

private:
  std::unique_ptr<TWeightData> m_data;
};
