#pragma once
// TShowIndexes ("ShowIndexes"): how the recalculation index of an analogue object's cost was
// obtained, an explanation and the monthly cost indexes used. The cost-based norm page of the
// design-object editor writes the explanation, binds the grid to the estimate's index table and
// shows the window modally. The window also carries the man-day cost at a date and the cost
// index over a development period (ObjectCost::FutureIndex), which nothing of the editor calls:
// -1 is their failure value.

#include "MemTable.h"
#include "TextFormat.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class TMemTableModel;

class TShowIndexes : public QDialog {
  Q_OBJECT
public:
  explicit TShowIndexes(QWidget *AOwner = nullptr);

  // The explanation's lines written, the grid bound to AIndexes (the estimate's MIND) and the
  // window run modally.
  void ShowIndexes(const QStringList &AInfo, TMemTable *AIndexes);

  // FutureIndex x PersonPrice.
  double TotalPrice() const;
  // The man-day cost in force at the date, with the date it was set on; -1 when it cannot be
  // read (no single row at the date, or a row that does not decipher).
  double Calculate_Person_Price(TDate GlobalDate, TDate &PersonPriceDateResult);
  // The cost index from PriceDate over the period [StartPeriod, EndPeriod], by the monthly
  // indexes valid at GlobalDate, with its formula; -1 (FutureIndex kept) when the period has
  // no index.
  double CCalculate_Future_Index(TDate GlobalDate, TDate StartPeriod, TDate EndPeriod,
                                 TDate PriceDate, QString &Formula);
  // Never computed anything: the failure value, Formula left as it is.
  double Calculate_Index(TDate ADateGlobal, TDate ADateSSO, TDate AFirstDate, QString &Formula);

  QString SQL;
  double FutureIndex = 0;
  double PersonPrice = 0;

  QPlainTextEdit *Info = nullptr;
  QTableView *IndexesView = nullptr;
  QPushButton *btnClose = nullptr;

private:
  TMemTableModel *m_model = nullptr;
};
