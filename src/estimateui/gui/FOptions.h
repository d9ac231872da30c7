#pragma once
// TFormOptions ("Параметры сметы"): the parameters of one estimate. Every field is read-only
// and changes only through its button or box, on a working copy (TOptionsEdit) that goes back
// into the estimate's parameters only on "Сохранить параметры". Filling the fields runs no
// handler: the dialog opens showing the stored state, and only the user's changes recompute.

#include "UOptionsEdit.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFormOptions : public QDialog {
  Q_OBJECT
public:
  explicit TFormOptions(QWidget *AOwner = nullptr);
  ~TFormOptions() override;

  // Runs the dialog on AOptions; QDialog::Accepted when the copy went back into it.
  int View(POptions &AOptions);
  void FillControls();

  // The handlers of the buttons and boxes.
  void edDATECALCClick();
  void edDATEBClick();
  void edDATEEClick();
  void edDATEPROClick();
  void edSSR_DATEClick();
  void edDOG_COEFF_NZTClick();
  void edDOG_COEFF_COSTClick();
  void edUSER_COSTClick();
  void edUSER_COST_DATEClick();
  void edUSER_COST_FLAGClick();
  void edUSN_FLAGClick();
  void edNDSClick();
  void btnSaveClick();

  TOptionsEdit *Edit() const { return m_edit.get(); }

  QLineEdit *edDATECALC = nullptr, *edDATEB = nullptr, *edDATEE = nullptr, *edDATEPRO = nullptr;
  QLineEdit *edCOST = nullptr, *edNDS = nullptr;
  QLineEdit *edUSER_COST = nullptr, *edUSER_COST_DATE = nullptr;
  QLineEdit *edSSR_DATE = nullptr, *edSSR_BASECOST = nullptr, *edSSR_COSTINDEX = nullptr;
  QLineEdit *edDOG_COEFF_NZT = nullptr, *edDOG_COEFF_COST = nullptr;
  QCheckBox *edUSN_FLAG = nullptr, *edUSER_COST_FLAG = nullptr;
  QLabel *txtCOST = nullptr, *txtSSRBaseCost = nullptr, *txtSSRCostIndex = nullptr;
  QPushButton *btnSave = nullptr;   // "Сохранить параметры"
  QPushButton *btnCancel = nullptr; // "Отмена"

private:
  // The date of a field's dialog: unset when it was closed without one.
  VDate askDate(const VDate &ACurrent);
  QAction *button(QLineEdit *AEdit) const;

  std::unique_ptr<TOptionsEdit> m_edit;
};
