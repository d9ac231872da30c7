/*
 * Works out what a person-day will cost over a future period, and shows the monthly indexes behind
 * such a result in a window. Calculate_Person_Price stores the base price in PersonPrice,
 * CCalculate_Future_Index stores the index in FutureIndex, and TotalPrice multiplies the two, so
 * both must have succeeded first. The calculations read through the data module and report failure
 * as -1. The SQL member holds the statement as text for display and logging, while the rows come
 * from the data module's own calls. ShowIndexes is independent of these steps and displays the
 * lines and table its caller passes.
 */
#include "Form_ShowIndexes.h"

#include "Datamodule.h"
#include "MemTableModels.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"
#include "UObjectCost.h"
#include "UPrompts.h"
#include "UWorkAdditional.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <array>

namespace {

// The monthly index type these operations read.
constexpr int kIndexType = 2;

// The statement the rows come from, as it reads with its values, for the log window.
QString statementText(const QString &AMonths, TDate AGlobal, TDate AFrom, TDate ATo) {
  // The month condition has its own %1 and %2, which are filled before it is inserted. The date
  // and the finished condition then go in with one two-argument call, which replaces both in a
  // single pass and doesn't rescan the inserted text for markers.
  return QStringLiteral("SELECT * FROM COST_INDEXES WHERE TYPE=%1 AND \"%2\" BETWEEN DATE_B AND "
                        "DATE_E AND %3")
      .arg(kIndexType)
      .arg(DateToYMD(AGlobal), AMonths.arg(DateToYMD(AFrom), DateToYMD(ATo)));
}

} // namespace

TShowIndexes::TShowIndexes(QWidget *AOwner) : QDialog(AOwner) {
  setObjectName(QStringLiteral("TShowIndexes"));
  setWindowTitle(QStringLiteral("ShowIndexes"));
  setWindowFlag(Qt::Tool);
  resize(520, 420);
  auto *layout = new QVBoxLayout(this);
  Info = new QPlainTextEdit(this);
  Info->setObjectName(QStringLiteral("Info"));
  Info->setReadOnly(true);
  Info->setMaximumHeight(90);
  layout->addWidget(Info);
  layout->addWidget(new QLabel(QStringLiteral("Индексы"), this));
  IndexesView = NewBrowseGrid(QStringLiteral("IndexesView"), this);
  layout->addWidget(IndexesView, 1);
  auto *buttons = new QHBoxLayout;
  buttons->addStretch();
  btnClose = new QPushButton(QStringLiteral("Закрыть"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  // Esc anywhere closes the window as a cancel: QDialog's own reject.
  connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TShowIndexes::ShowIndexes(const QStringList &AInfo, TMemTable *AIndexes) {
  Info->setPlainText(AInfo.join(QLatin1Char('\n')));
  // The model is rebuilt only for a different table; for the same one the existing model and
  // columns stay. A null table leaves the grid as it was. The model keeps referring to the table,
  // so the table must live as long as the grid shows it.
  if (AIndexes != nullptr && (m_model == nullptr || m_model->Table() != AIndexes)) {
    delete m_model;
    // A view doesn't own its model, so the dialog is made the parent and frees the last one.
    m_model = new TMemTableModel(AIndexes, this);
    IndexesView->setModel(m_model);
    static constexpr std::array<TGridColumn, 2> columns{
        {{"TEXTDATE", "Дата индекса"}, {"VALUE", "Значение индекса"}}};
    ShowGridColumns(IndexesView, *AIndexes, columns);
  }
  CentreOnForm(this, nullptr);
  // The answer to the prompt only closes the window, through the same button a user would press.
  // The result is ignored because there is nothing to accept.
  RunModal(this, Prompts::WindowRequest(windowTitle(), Info->toPlainText()),
           [this](const TPromptAnswer &) {
             btnClose->click();
             return true;
           });
}

double TShowIndexes::TotalPrice() const {
  // An index of 1.2 and a price of 5000 give 6000. After a failed price PersonPrice is -1, and
  // after a failed index FutureIndex still has its earlier value, so the product is meaningful
  // only when both calls returned no -1.
  return FutureIndex * PersonPrice;
}

double TShowIndexes::Calculate_Person_Price(TDate GlobalDate, TDate &PersonPriceDateResult) {
  SQL = QStringLiteral("SELECT * FROM COST_INDICAT WHERE TYPE=1 AND \"%1\" BETWEEN DATE_B AND "
                       "DATE_E")
            .arg(DateToYMD(GlobalDate));
  // The cost and its date are read from the row's deciphered TEXT, where the table keeps them.
  VDouble value;
  VDate date;
  // A missing data module, a failed lookup and a null cost all count as the same failure.
  if (DTA == nullptr || !DTA->GetBaseDayCostSSR(value, date, GlobalDate) || value.IsNull()) {
    PersonPrice = -1;
    LogWindowLine(QStringLiteral("Calculate_Person_Price. Ошибка расчета стоимости человека-дня"));
    return -1;
  }
  PersonPrice = value.VALUE;
  // The cost may come without a date. The caller's variable then keeps its value, so it should be
  // initialised before the call.
  if (!date.IsNull())
    PersonPriceDateResult = date.VALUE;
  return PersonPrice;
}

double TShowIndexes::CCalculate_Future_Index(TDate GlobalDate, TDate StartPeriod, TDate EndPeriod,
                                             TDate PriceDate, QString &Formula) {
  if (DTA == nullptr)
    return -1;
  // The period is cut at the first day of its starting month. With a price date of 1 January 2024
  // and a start of 15 March 2024, firstMonth is 1 March: "before" covers January and February,
  // ending on 29 February, and "within" runs from 1 March to the period's end.
  const QDate start = TextFormat::toQDate(StartPeriod);
  TDate firstMonth = 0;
  TextFormat::tryEncodeDate(start.year(), start.month(), 1, &firstMonth);
  TCostIndexCache &indexes = DTA->CostIndexes();
  // Months are kept as their first day: those before the period's first month end the day
  // before it.
  SQL = statementText(QStringLiteral("(MY >= \"%1\" AND MY < \"%2\") ORDER BY MY"), GlobalDate,
                      PriceDate, firstMonth);
  // Each statement is logged before its rows are fetched, so the log shows which of the two ranges
  // was being read if the fetch fails.
  LogWindowLine(QStringLiteral("[1] -> ") + SQL);
  QList<TCostIndexRow> before;
  if (!indexes.Rows(kIndexType, GlobalDate, PriceDate, firstMonth - 1, before))
    return -1;
  SQL = statementText(QStringLiteral("MY BETWEEN \"%1\" AND \"%2\""), GlobalDate, firstMonth,
                      EndPeriod);
  LogWindowLine(QStringLiteral("[2] -> ") + SQL);
  QList<TCostIndexRow> within;
  if (!indexes.Rows(kIndexType, GlobalDate, firstMonth, EndPeriod, within))
    return -1;
  QString formula;
  const double index = ObjectCost::FutureIndex(before, within, StartPeriod, EndPeriod, formula);
  // The formula is handed over before the result is tested, so the caller gets its text even when
  // the index comes out negative. On the earlier failures Formula is left untouched.
  Formula = formula;
  // A negative index means failure and isn't stored, so FutureIndex changes only on success.
  if (index < 0)
    return -1;
  FutureIndex = index;
  LogWindowLine(QStringLiteral("Значение индекса = %1").arg(FloatToFixed(6, FutureIndex)));
  return FutureIndex;
}

double TShowIndexes::Calculate_Index(TDate, TDate, TDate, QString &) {
  return -1;
}
