// labels: db net gui
// The small dialogs of the design-object editor through their real widgets: the binding
// coefficient over correction factors stored as the replication stores them on the private
// MariaDB server, the construction-type and stage pickers, the VAT exemption and the weight of
// a coefficient on an engine object.

#include "DtaReplicatedRows.h"
#include "FStageSelect.h"
#include "Form_Bind.h"
#include "Form_TaxWeight.h"
#include "Form_VS.h"
#include "Form_Weight.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "WorkBaseFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace DtaTest;

namespace {

// A correction factor of a reserved collection as the server sends it.
TJSON factor(int id, int sb, int parent, const QString &valMin, const QString &name) {
  // Each arg() fills the lowest marker still left, so the calls must follow the order id, sb,
  // parent, name. The text ends with a comma and has no closing brace yet; the last line of the
  // function adds REC_VER and closes the object.
  QString json = QStringLiteral(R"({"ID":"%1","KOEFF_ID":"%1","PL":"%1","SB":"%2","PART":"0",)"
                                R"("CHAPT":"0","TAB":"0","OBJECT":"0","DATE_B":"2020-01-01",)"
                                R"("DATE_E":"2099-12-31","PARENT":"%3","DOC_ID":"1","DOC_P":"1",)"
                                R"("NK":"1","DOC_NAME":"Указания","NAME_FACTOR":"Привязка",)"
                                R"("NAME_KOEFF":"%4","S_NAME":"%4","COMMENT":"","TYPE":"1",)"
                                R"("KODUSL":"1",)")
                     .arg(id)
                     .arg(sb)
                     .arg(parent)
                     .arg(name);
  // An empty valMin leaves the VAL_MIN key out altogether. That is how the group rows 100 and 200
  // are stored.
  if (!valMin.isEmpty())
    json += QStringLiteral(R"("VAL_MIN":"%1",)").arg(valMin);
  return Record(json + QStringLiteral(R"("REC_VER":"1"})"));
}

// Runs the modal windows of type W through drive; any other window (the value dialogs) goes on
// to the scripted answerer.
template <class W> class Driver {
public:
  // The lambda keeps its own copy of drive, but what drive captured by reference must still exist
  // when a window opens. Declare a Driver after the locals it uses and before the call that shows
  // the dialog.
  explicit Driver(std::function<void(W &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *w = qobject_cast<W *>(d);
      if (!w)
        return false;
      drive(*w);
      return true;
    });
  }
  // Clears whatever driver is installed, not just its own. Two Drivers in one scope would
  // therefore disturb each other, so a test that needs a second one ends the first in an inner
  // block.
  ~Driver() { SetModalDriver({}); }
};

// The cast is unchecked and holds only while the tree shows a TMemTreeModel directly, without a
// proxy model in between.
QModelIndex nodeOfId(QTreeView *tree, int id) {
  auto *m = static_cast<TMemTreeModel *>(tree->model());
  return m->FindKey(QVariant(id));
}

QString resText(const TBind &b, const char *key) {
  return Json::MemberText(b.RES(), key).value_or(QStringLiteral("<none>"));
}

} // namespace

// QtTest pairs each test with the slot of the same name ending in _data and runs it once per row,
// with init() and cleanup() around each run. Every dialog test installs its Driver first and then
// makes the blocking call that opens the window. Checks on an open window are made inside the
// driver, checks on the outcome after the call returns.
class tst_ObjectDialogs : public QObject {
  Q_OBJECT
  TDtaFixture f;

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_ObjectDialogs"));
    f.CreateFromCatalogue(QStringLiteral("correction_factors"));
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    // The table is created once for the whole class, so its rows are cleared here. Otherwise the
    // rows that bindingBadRow() adds, or those of the previous run, would mix with the new ones.
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM correction_factors")));
    // Underground (31): a group with two conditions, one written with a point; above ground
    // (32, 33): a group with two conditions and one single condition.
    StoreReplicated(f, QStringLiteral("correction_factors"),
                    {factor(100, 31, 0, QString(), QStringLiteral("Подземная часть")),
                     factor(101, 31, 100, QStringLiteral("0,2"), QStringLiteral("Фундаменты")),
                     factor(102, 31, 100, QStringLiteral("0.3"), QStringLiteral("Подвал")),
                     factor(200, 32, 0, QString(), QStringLiteral("Надземная часть")),
                     factor(201, 32, 200, QStringLiteral("0,15"), QStringLiteral("Фасады")),
                     factor(202, 32, 200, QStringLiteral("0,2"), QStringLiteral("Планировка")),
                     factor(301, 33, 0, QStringLiteral("0,1"), QStringLiteral("Кровля"))});
  }
  void cleanup() { f.Leave(); }

  void binding_data();
  void binding();
  void bindingReopened();
  void bindingBadRow();
  void pickers_data();
  void pickers();
  void taxWeight_data();
  void taxWeight();
  void weight_data();
  void weight();
};

// The choice is made in the window: the underground row focused, the above-ground rows ticked
// by a click in the tick column; then saved or closed.
void tst_ObjectDialogs::binding_data() {
  QTest::addColumn<int>("under");
  QTest::addColumn<QList<int>>("ticked");
  QTest::addColumn<bool>("save");
  QTest::addColumn<int>("view");
  QTest::addColumn<bool>("answer");
  QTest::addColumn<QString>("land");
  QTest::addColumn<QString>("total");
  QTest::addColumn<QString>("formula");
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("uid");
  // The total is a fixed 0,1 plus the underground value plus the ticked ones: 0,1 + 0,2 + 0,15 +
  // 0,2 = 0,65. The land sum takes in the ticked rows alone: 0,15 + 0,2 = 0,35.
  QTest::newRow("underground 0,2; ticked 0,15 and 0,2")
      << 101 << QList<int>{201, 202} << true << int(TFormView::fvNonFirstView) << true << "0,35"
      << "0,65"
      << "0,1 + 0,2 + 0,15 + 0,2"
      << "[201,202]"
      << "101";
  // Group 100 has no value, so it adds no term and the total stays at the fixed 0,1. Its id is
  // still stored as the UID.
  QTest::newRow("a group focused, nothing ticked")
      << 100 << QList<int>{} << true << int(TFormView::fvNonFirstView) << true << "0"
      << "0,1"
      << "0,1"
      << "[]"
      << "100";
  // The stored "0.3" counts as 0,3 and appears with a comma in the formula. The click on group 200
  // changes nothing, so the list holds 301 alone and the total is 0,1 + 0,3 + 0,1 = 0,5.
  QTest::newRow("a value written with a point; a group's tick refused")
      << 102 << QList<int>{200, 301} << true << int(TFormView::fvNonFirstView) << true << "0,1"
      << "0,5"
      << "0,1 + 0,3 + 0,1"
      << "[301]"
      << "102";
  // The labels follow the choice before any saving, so land and total are checked here as well.
  // Formula, list and uid are compared just for the saved rows.
  QTest::newRow("closed without saving")
      << 101 << QList<int>{201} << false << int(TFormView::fvNonFirstView) << false << "0,15"
      << "0,45"
      << "0,1 + 0,2 + 0,15"
      << "[201]"
      << "101";
  // Leaving by reject() gives true in the first view and false in the row above, so the answer
  // depends on the view as well as on the button.
  QTest::newRow("first view answers true")
      << 101 << QList<int>{} << false << int(TFormView::fvFirstView) << true << "0"
      << "0,3"
      << "0,1 + 0,2"
      << "[]"
      << "101";
}

void tst_ObjectDialogs::binding() {
  QFETCH(int, under);
  QFETCH(QList<int>, ticked);
  QFETCH(bool, save);
  QFETCH(int, view);
  QFETCH(bool, answer);
  QFETCH(QString, land);
  QFETCH(QString, total);
  QFETCH(QString, formula);
  QFETCH(QString, list);
  QFETCH(QString, uid);
  PromptScript script;
  bool closeShown = false;
  Driver<TBind> drive([&](TBind &b) {
    // Read while the window is open, because a widget of a closed window is no longer visible. The
    // close button is expected in the non-first view and hidden in the first.
    closeShown = b.btnClose->isVisible();
    QCOMPARE(b.LBL_VAR->text(), QStringLiteral("Значение коэффициента по переработке наземной "
                                               "части проекта производственного назначения:"));
    b.Tree->setCurrentIndex(nodeOfId(b.Tree, under));
    const int check = b.Data.Land.FindFieldIndex(QStringLiteral("CHECK"));
    for (int id : ticked) {
      const QModelIndex n = nodeOfId(b.TreeLand, id).siblingAtColumn(check);
      // Making the node current first scrolls the tree to it. The click needs that, since
      // visualRect() gives a usable point only for an item that is laid out in view.
      b.TreeLand->setCurrentIndex(n);
      QTest::mouseClick(b.TreeLand->viewport(), Qt::LeftButton, {},
                        b.TreeLand->visualRect(n).center());
    }
    // Checked before the window is left, so the labels are covered for the rows that do not save
    // too.
    QCOMPARE(b.L_LAND->text(), land);
    QCOMPARE(b.L_TOTAL->text(), total);
    if (save)
      b.btnSave->click();
    else
      b.reject();
  });
  TBind b;
  QString description;
  QCOMPARE(b.DataEdit(TFormView(view), 31, description), answer);
  QCOMPARE(closeShown, view == int(TFormView::fvNonFirstView));
  if (save) {
    QCOMPARE(resText(b, "TOTAL"), total);
    QCOMPARE(resText(b, "FORMULA"), formula);
    QCOMPARE(resText(b, "LIST"), list);
    QCOMPARE(resText(b, "UID"), uid);
    QCOMPARE(resText(b, "SUM"), land);
  }
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A stored result restores the choice and the total; ids no longer in the table are ignored.
void tst_ObjectDialogs::bindingReopened() {
  QString stored;
  {
    // This first pass runs in its own block, so its Driver is destroyed before the second one is
    // installed. The other way round, the destructor would remove the second driver.
    Driver<TBind> drive([](TBind &b) {
      b.Tree->setCurrentIndex(nodeOfId(b.Tree, 101));
      for (int id : {201, 301}) {
        b.TreeLand->setCurrentIndex(nodeOfId(b.TreeLand, id));
        b.ChangeLand();
      }
      b.btnSave->click();
    });
    TBind b;
    QVERIFY(b.DataEdit(TFormView::fvNonFirstView, 31, stored));
    // The saved result is edited to hold 999, an id that init() never stores, and is then passed
    // to the second window as its stored text.
    TJSON res = b.RES();
    Json::SetPair(res, "LIST", QStringLiteral("[201,301,999]"));
    stored = Json::Dump(res);
  }
  QString shownTotal;
  Driver<TBind> drive([&](TBind &b) {
    // Nothing is chosen in the second window. What it shows and saves can come only from the
    // stored text: 0,1 + 0,2 + 0,15 + 0,1 = 0,55, with 999 adding nothing.
    shownTotal = b.L_TOTAL->text();
    b.btnSave->click();
  });
  TBind b;
  QVERIFY(b.DataEdit(TFormView::fvNonFirstView, 31, stored));
  QCOMPARE(shownTotal, QStringLiteral("0,55"));
  QCOMPARE(resText(b, "UID"), QStringLiteral("101"));
  QCOMPARE(resText(b, "LIST"), QStringLiteral("[201,301]"));
  QCOMPARE(resText(b, "FORMULA"), QStringLiteral("0,1 + 0,2 + 0,15 + 0,1"));
}

// An underground row that does not decipher is reported by its place and skipped; the label of
// the residential collections.
void tst_ObjectDialogs::bindingBadRow() {
  // The row is inserted directly, past StoreReplicated(), so its TEXT is plain "abc" and cannot be
  // deciphered.
  QVERIFY(f.Exec(QStringLiteral("INSERT INTO correction_factors (ID, KOEFF_ID, SB, TEXT) "
                                "VALUES (150, 150, 2, 'abc')")));
  StoreReplicated(f, QStringLiteral("correction_factors"),
                  {factor(151, 2, 0, QStringLiteral("0,4"), QStringLiteral("Стены"))});
  PromptScript script;
  // Queued before DataLoad(), which raises the message while it reads the rows, before the window
  // can be driven.
  script.expectButton(QStringLiteral("Ошибка расшифровки FillData [I = 1]"), bOk);
  Driver<TBind> drive([](TBind &b) {
    QCOMPARE(b.Data.Underground.RecordCount(), 1);
    QCOMPARE(b.LBL_VAR->text(), QStringLiteral("Значение коэффициента по переработке назменой "
                                               "части проекта жилищно-гражданского назначения:"));
    // Saved without choosing a node, so the UID of 151 checked below shows that the one readable
    // row is already current when the window opens.
    b.btnSave->click();
  });
  TBind b;
  QVERIFY(b.DataLoad(2));
  QCOMPARE(resText(b, "UID"), QStringLiteral("151"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// calcType picks the window: 0 opens the construction-type picker, any other value is passed to
// the stage picker as its calculation type. given is the value the caller already has, and it must
// come back after a cancel.
void tst_ObjectDialogs::pickers_data() {
  QTest::addColumn<int>("calcType"); // 0: the construction-type picker
  QTest::addColumn<int>("given");
  QTest::addColumn<int>("move"); // row to move to, -1 none
  QTest::addColumn<bool>("choose");
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<int>("answer");
  QTest::addColumn<bool>("accepted");
  // Rows count from 0, so 6 is the last of the seven. The next data row makes the same move but
  // cancels, and must return vsRepair.
  QTest::newRow("construction type chosen")
      << 0 << int(vsRepair) << 6 << true << 7 << "Вид строительства" << int(vsBinding) << true;
  QTest::newRow("construction type cancelled")
      << 0 << int(vsRepair) << 6 << false << 7 << "Вид строительства" << int(vsRepair) << false;
  // Without a move, Enter returns st18_2, so the picker must open on the value it was given.
  QTest::newRow("survey stages") << 2 << int(st18_2) << -1 << true << 4
                                 << "Вид обследуемого объекта" << int(st18_2) << true;
  // With no rows there is nothing to accept: Enter ends as a cancel and the given stage comes
  // back.
  QTest::newRow("stages for type 3: empty, choosing cancels")
      << 3 << int(stBuilder) << -1 << true << 0 << "Стадия проектирования" << int(stBuilder)
      << false;
  // st18_2 is not among the three stages of this type, so the picker falls back to its first row
  // and Enter accepts stArchitector in its place.
  QTest::newRow("stage 4 under type 1: the first row")
      << 1 << int(st18_2) << -1 << true << 3 << "Стадия проектирования" << int(stArchitector)
      << true;
  QTest::newRow("stage cancelled") << 1 << int(stBuilder) << 2 << false << 3
                                   << "Стадия проектирования" << int(stBuilder) << false;
}

void tst_ObjectDialogs::pickers() {
  QFETCH(int, calcType);
  QFETCH(int, given);
  QFETCH(int, move);
  QFETCH(bool, choose);
  QFETCH(int, rows);
  QFETCH(QString, caption);
  QFETCH(int, answer);
  QFETCH(bool, accepted);
  // One routine serves both pickers, which differ in their grid and table members. It works by
  // keyboard: Enter goes to the grid to choose, Escape to the dialog to cancel. A move of -1
  // leaves the row on which the window opened.
  const auto drive = [&](QDialog &d, QTableView *grid, TMemTable &table, QPushButton *select,
                         QPushButton *cancel) {
    QCOMPARE(table.RecordCount(), rows);
    QCOMPARE(d.windowTitle(), caption);
    if (move >= 0)
      grid->setCurrentIndex(grid->model()->index(move, 1));
    if (choose)
      QTest::keyClick(grid, Qt::Key_Return);
    else
      QTest::keyClick(&d, Qt::Key_Escape);
    Q_UNUSED(select);
    Q_UNUSED(cancel);
  };
  if (calcType == 0) {
    Driver<TVSSelect> d([&](TVSSelect &w) { drive(w, w.FLT, w.VS, w.btnSelect, w.btnCancel); });
    TVSSelect w;
    QCOMPARE(int(w.GetConstructionType(TPConstructionType(given))), answer);
    // The answer alone cannot tell a cancel from choosing the value already given, so the dialog
    // result is checked as well.
    QCOMPARE(w.result() == QDialog::Accepted, accepted);
  } else {
    Driver<TStageSelect> d(
        [&](TStageSelect &w) { drive(w, w.ViewStage, w.LStage, w.btnSelect, w.btnCancel); });
    TStageSelect w;
    QCOMPARE(int(w.Select(quint8(calcType), TPStage(given))), answer);
    QCOMPARE(w.result() == QDialog::Accepted, accepted);
  }
}

// The entries typed into the value dialogs in order ("npp:40", "pct:25"), then saved or
// cancelled.
void tst_ObjectDialogs::taxWeight_data() {
  QTest::addColumn<QStringList>("entries");
  QTest::addColumn<bool>("save");
  QTest::addColumn<QString>("npp");
  QTest::addColumn<QString>("percent");
  QTest::addColumn<QString>("shownPercent");
  // The entry 150 exceeds the NP of 100 set in the test and is cut down to 100. Here and below,
  // "-" stands for an unassigned value.
  QTest::newRow("NPP above NP is NP") << QStringList{"npp:150"} << true << "100"
                                      << "-"
                                      << "";
  // The indicator and the percentage exclude each other: entering one clears the other, so the
  // last entry wins. The next row checks the opposite order.
  QTest::newRow("a percentage after an indicator") << QStringList{"npp:40", "pct:25"} << true << "-"
                                                   << "25"
                                                   << "25%";
  QTest::newRow("an indicator after a percentage")
      << QStringList{"pct:25", "npp:40"} << true << "40"
      << "-"
      << "";
  // Both entries are made in the window and then dropped, so the work keeps the NPP of 10 it
  // started with.
  QTest::newRow("cancel leaves the base data") << QStringList{"pct:25", "npp:40"} << false << "10"
                                               << "-"
                                               << "";
}

void tst_ObjectDialogs::taxWeight() {
  QFETCH(QStringList, entries);
  QFETCH(bool, save);
  QFETCH(QString, npp);
  QFETCH(QString, percent);
  QFETCH(QString, shownPercent);
  TWorkBaseFixture o;
  // The starting state has an indicator and no percentage. TAX is 3, a value no entry uses, so a
  // changed tax can be told from an untouched one.
  o.BaseData().NP = 100.0;
  o.BaseData().NPP = 10.0;
  o.BaseData().TAXPERCENT.Clear();
  o.WorkBase().R.TAX = 3.0;
  PromptScript script;
  // The answers are queued in the order in which the driver later triggers the buttons. mid(4)
  // drops the "npp:" or "pct:" prefix.
  for (const QString &e : entries)
    script.expectText(TPromptKind::Number,
                      e.startsWith(QLatin1String("npp"))
                          ? QStringLiteral("Значение натурального показателя (льготн.)")
                          : QStringLiteral("Доля льготного налогобложения"),
                      e.mid(4));
  QString shown;
  Driver<TTaxWeight> drive([&](TTaxWeight &w) {
    QCOMPARE(w.ED_NP->text(), QStringLiteral("100"));
    QCOMPARE(w.ED_NPP->text(), QStringLiteral("10"));
    for (const QString &e : entries)
      (e.startsWith(QLatin1String("npp")) ? w.ED_NPP_Button : w.ED_PERCENT_Button)->trigger();
    shown = w.ED_PERCENT->text();
    // Nothing reaches the work before the dialog is saved.
    QCOMPARE(o.BaseData().NPP.ToString(), QStringLiteral("10"));
    QCOMPARE(o.WorkBase().R.TAX.ToString(), QStringLiteral("3"));
    (save ? w.btnSave : w.btnCancel)->click();
  });
  QCOMPARE(TTaxWeight::EditWorkBase(nullptr, &o.WorkBase()),
           int(save ? QDialog::Accepted : QDialog::Rejected));
  QCOMPARE(shown, shownPercent);
  QCOMPARE(EstimateTest::shown(o.BaseData().NPP), npp);
  QCOMPARE(EstimateTest::shown(o.BaseData().TAXPERCENT), percent);
  // TAX takes the percentage only when one is in force at saving: "npp:40" then "pct:25" gives 25.
  // Saving with an indicator alone, as with "npp:150", leaves it at 3.
  QCOMPARE(o.WorkBase().R.TAX.ToString(),
           save && percent != QLatin1String("-") ? percent : QStringLiteral("3"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_ObjectDialogs::weight_data() {
  QTest::addColumn<QString>("np");    // empty: unassigned
  QTest::addColumn<QString>("entry"); // "w:50" a weight, "n:100" an indicator part
  QTest::addColumn<bool>("done");
  QTest::addColumn<QString>("valueW");
  QTest::addColumn<QString>("percentText");
  QTest::addColumn<QString>("npwText");
  // The weight scales the part of the coefficient above 1: (1,2 - 1) * 50 / 100 + 1 = 1,1. The
  // matching indicator part is 200 * 50 / 100 = 100,00.
  QTest::newRow("weight 50 on 1,2") << "200"
                                    << "w:50" << true << "1,1"
                                    << ""
                                    << "100,00";
  // An indicator part equal to NP is 200 / 200 = 100 %, so the coefficient keeps its full value of
  // 1,2.
  QTest::newRow("NPW = NP") << "200"
                            << "n:200" << true << "1,2"
                            << "100,00%"
                            << "";
  // Without NP there is nothing to divide by, so 5000 is accepted, no percentage is shown and the
  // weighted value stays unassigned.
  QTest::newRow("no NP: no limits, no percentage") << ""
                                                   << "n:5000" << true << "-"
                                                   << ""
                                                   << "";
  // The window shows the same 100,00 as the first row, which proves the entry was worked out
  // before the cancel dropped it.
  QTest::newRow("cancelled") << "200"
                             << "w:50" << false << "-"
                             << ""
                             << "100,00";
}

void tst_ObjectDialogs::weight() {
  QFETCH(QString, np);
  QFETCH(QString, entry);
  QFETCH(bool, done);
  QFETCH(QString, valueW);
  QFETCH(QString, percentText);
  QFETCH(QString, npwText);
  TWorkBaseFixture o;
  // An empty np leaves NP unassigned, which is a different case from an NP of zero.
  if (!np.isEmpty())
    o.BaseData().NP = TextFormat::toDouble(np);
  // c refers to the element inside the work's list and is what Edit() gets. The count checks make
  // sure that the dialog neither adds a coefficient nor leaves one behind.
  TCoeff &c = *o.Coeffs().Append();
  c.VALUE = 1.2;
  c.NAME = QStringLiteral("Сложный рельеф");
  const bool weightEntry = entry.startsWith(u'w');
  PromptScript script;
  script.expectText(TPromptKind::Number, QString(), entry.mid(2));
  TWGHT w;
  Driver<TWGHT> drive([&](TWGHT &d) {
    (weightEntry ? d.ED_PERCENT_Button : d.ED_NPW_Button)->trigger();
    QCOMPARE(d.ED_PERCENT_TEXT->text(), percentText);
    QCOMPARE(d.ED_NPW_TEXT->text(), npwText);
    QCOMPARE(d.LBL_BASE_VALUE->text(), QStringLiteral("1,2"));
    // The copy is no element of the list.
    QCOMPARE(o.Coeffs().Count(), 1);
    QVERIFY(EstimateTest::shown(c.VALUEW) == QLatin1String("-"));
    (done ? d.btnOk : d.btnCancel)->click();
  });
  QCOMPARE(w.Edit(&c), int(done ? QDialog::Accepted : QDialog::Rejected));
  QCOMPARE(EstimateTest::shown(c.VALUEW), valueW);
  QCOMPARE(o.Coeffs().Count(), 1);
  // mid(2) drops the "w:" or "n:" prefix, and the number must land in the matching field, WEIGHT
  // or NPW. After a cancel both must still be null.
  if (done)
    QCOMPARE(EstimateTest::shown(weightEntry ? c.WEIGHT : c.NPW), entry.mid(2));
  else
    QVERIFY(c.WEIGHT.IsNull() && c.NPW.IsNull());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// The class is declared in a .cpp file, so its generated moc code has to be included after it, at
// the end of the file.
TESVAR_TEST_MAIN(tst_ObjectDialogs)
#include "tst_ObjectDialogs.moc"
