#pragma once
// TPeriod ("Период разработки"): the development period of one work or of a design object's
// base data, and whether it goes to every work of the estimate. The begin may not come before
// the estimate's calculation date and must come before the end.

#include "Tesvar_Types.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QLineEdit;
class QPushButton;

class TPeriod : public QDialog {
  Q_OBJECT
public:
  explicit TPeriod(QWidget *AOwner = nullptr);

  // On OK the dates go into ADateBegin and ADateEnd (set) and the result is true; otherwise
  // they are left as they were.
  bool ChangePeriod(VDate &ADateBegin, VDate &ADateEnd, TDate ADateCalc, const QString &ACaption,
                    bool AApply);
  // "Применить ко всем работам", read after OK.
  bool isToAll() const;

  void edDATE_BClick();
  void edDATE_EClick();
  void btnSelectClick();
  void FillControls();

  VDate DATEB, DATEE;
  TDate DATECALC = 0;

  QLineEdit *edDATE_B = nullptr; // "Дата начала разработки"
  QLineEdit *edDATE_E = nullptr; // "Дата окончания разработки"
  QAction *edDATE_B_Button = nullptr;
  QAction *edDATE_E_Button = nullptr;
  QCheckBox *ApplyToAll = nullptr;  // "Применить ко всем работам"
  QPushButton *btnSelect = nullptr; // "Применить период"
  QPushButton *btnClose = nullptr;  // "Отмена"

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  // The date dialog's answer (its default when cancelled), set; unset when it fails.
  VDate askDate();
};
