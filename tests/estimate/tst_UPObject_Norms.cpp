// labels: db net
// The norm of a design object from its natural indicator: the table modes with their formulas,
// one row scaled by the indicator, the cases handed to the cost-based norm, evaluation errors,
// networks, and the object's norm rows read from the local database and recalculated.

#include "DtaReplicatedRows.h"
#include "FormulaEval.h"
#include "PromptScript.h"
#include "UNetworks.h"
#include "UNormFormula.h"
#include "WorkBaseFixture.h"

#include <QtTest>

#include <optional>

using namespace DtaTest;
using EstimateTest::shown;
using EstimateTest::ymd;

namespace {

// Goes through VDouble's own text parsing so that test tables can write numbers as "2,5", with a
// decimal comma.
double number(const QString &Text) {
  VDouble v;
  v.VSet(Text);
  return v.VALUE;
}

// Rows "IDNT C_VAL C_DIFFIC C_NZT" (numbers with the decimal comma) into NORMS.
void fillNorms(TMemTable &t, const QStringList &rows) {
  // Emptying first lets a test fill the same table again without old rows mixing in. ID and SRT
  // both get the row's position counted from 1, so the list order is also the sort order. Each
  // string must hold four parts parted by single spaces, since p[0] to p[3] are read without a
  // length check.
  t.EmptyTable();
  int id = 0;
  for (const QString &r : rows) {
    const QStringList p = r.split(u' ');
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(++id);
    t.FieldByName(QStringLiteral("SRT")).SetAsInteger(id);
    t.FieldByName(QStringLiteral("IDNT")).SetAsString(p[0]);
    t.FieldByName(QStringLiteral("C_VAL")).SetAsFloat(number(p[1]));
    t.FieldByName(QStringLiteral("C_DIFFIC")).SetAsFloat(number(p[2]));
    t.FieldByName(QStringLiteral("C_NZT")).SetAsFloat(number(p[3]));
    t.Post();
  }
  // Leaves the cursor on the first row instead of on the last one posted.
  t.First();
}

// Both intervals rise by 0,1 of norm per unit of indicator: (3-2)/(20-10) and (5-3)/(40-20).
// Expected results can therefore be checked by hand. The accepted indicators run from 5, half the
// first value, to 80, twice the last one. Changing a row here shifts the expectations of the
// table, log and network tests together.
const QStringList kTable = {QStringLiteral("N1 10 1 2"), QStringLiteral("N2 20 2 3"),
                            QStringLiteral("N3 40 3 5")};

} // namespace

// The tests drive CalcNorm by its first argument: 10 interpolates in the table, 1 scales a single
// row, 100 takes a network section, and 12 stands for a code it does not handle. Those tests fill
// the NORMS memory table directly. readNorms and chosenRowRecalc instead store replicated rows in
// the local database and go through ReadNorms and RecalcNorm.
class tst_UPObject_Norms : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UPObject_Norms")); }
  void cleanupTestCase() { f.Stop(); }
  // Qt Test runs init and cleanup around every data row, not just every test function, so each row
  // starts with its own Enter and a zarn_norms table created from the catalogue.
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("zarn_norms"));
  }
  void cleanup() { f.Leave(); }

  void tableNorm_data() {
    QTest::addColumn<QString>("np");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("nzt");
    QTest::addColumn<QString>("raz");
    QTest::addColumn<QString>("identMin");
    QTest::addColumn<bool>("smrFlag");
    const QString smr = QStringLiteral("---> SMR CALC NEED");
    const QString calc = QStringLiteral("---> CALC NORM");
    // Just under half of the first value 10, the norm is refused: CalcNorm returns false, raises
    // SMR_FLAG and leaves the norm empty, shown as "-".
    QTest::newRow("below the lower bound") << "4" << false << smr << 0 << ""
                                           << "-"
                                           << ""
                                           << "" << true;
    // Below the first row the line through the first two rows is extended downwards and the step
    // is damped by 0.8: 2 - 0,1 * 5 * 0,8 = 1,6. The bound itself still counts as inside.
    QTest::newRow("the lower bound: mode 1")
        << "5" << true << calc << 1 << "2 - (3-2) / (20-10) * (10 - 5) * 0.8"
        << "1,6"
        << "1,0"
        << "N1" << false;
    // An indicator equal to a middle row's value starts the interval at that row, so the row below
    // is N2 and not N1. The added term is zero and the norm is N2's own 3.
    QTest::newRow("a row's value: that row below")
        << "20" << true << calc << 2 << "3 + (5-3) / (40-20) * (20 - 20)"
        << "3"
        << "2,0"
        << "N2" << false;
    // Plain interpolation without the 0.8 factor: 2 + 0,1 * 5 = 2,5.
    QTest::newRow("inside") << "15" << true << calc << 2 << "2 + (3-2) / (20-10) * (15 - 10)"
                            << "2,5"
                            << "2,0"
                            << "N1" << false;
    // The last value already belongs to mode 3, not to the end of mode 2. The excess is zero, so
    // the norm is the last row's 5, while IDENTMIN names N2, the lower row of the pair that gives
    // the slope.
    QTest::newRow("the last value: mode 3")
        << "40" << true << calc << 3 << "5 + (5-3) / (40-20) * (40 - 40) * 0.8"
        << "5"
        << "3,0"
        << "N2" << false;
    // Twice the last value is the furthest accepted point: 5 + 0,1 * 40 * 0,8 = 8,2.
    QTest::newRow("the upper bound: mode 3")
        << "80" << true << calc << 3 << "5 + (5-3) / (40-20) * (80 - 40) * 0.8"
        << "8,2"
        << "3,0"
        << "N2" << false;
    QTest::newRow("above the upper bound") << "81" << false << smr << 0 << ""
                                           << "-"
                                           << ""
                                           << "" << true;
  }
  void tableNorm() {
    QFETCH(QString, np);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    QFETCH(int, mode);
    QFETCH(QString, formula);
    QFETCH(QString, nzt);
    QFETCH(QString, raz);
    QFETCH(QString, identMin);
    QFETCH(bool, smrFlag);
    TWorkBaseFixture w;
    fillNorms(*w.smeta.NORMS, kTable);
    w.BaseData().NP.VSet(np);
    // Preset to the opposite of what is expected, so the check below passes only if CalcNorm
    // writes the flag in both directions, clearing it on success as well as setting it on refusal.
    w.object->SMR_FLAG = !smrFlag;
    QString m;
    QCOMPARE(w.object->CalcNorm(10, m), ok);
    QCOMPARE(m, message);
    QCOMPARE(w.object->SMR_FLAG, smrFlag);
    QCOMPARE(shown(w.BaseData().R.NZT), nzt);
    // A refused norm has no formula, mode or row to compare, so those checks apply to successful
    // rows only.
    if (!ok)
      return;
    QCOMPARE(w.BaseData().TYPECALC.VALUE, mode);
    QCOMPARE(w.BaseData().FORMULA.VALUE, formula);
    QCOMPARE(w.BaseData().R.RAZ.VALUE, raz);
    QCOMPARE(w.BaseData().IDENTMIN.VALUE, identMin);
    // The identifier of the lower row has to reach both the base data and the object itself.
    QCOMPARE(w.object->IDENTMIN.VALUE, identMin);
  }

  // The log window, while one listens, shows how the norm was found; without one the same
  // norm is found.
  void tableNormLogLines() {
    for (const bool listening : {true, false}) {
      TWorkBaseFixture w;
      fillNorms(*w.smeta.NORMS, kTable);
      w.BaseData().NP = 15.0;
      // The optional lets the listener exist in one pass and not in the other. It has to be
      // created before CalcNorm, or the lines would be missed.
      std::optional<TDebugLines> window;
      if (listening)
        window.emplace();
      QString m;
      QVERIFY(w.object->CalcNorm(10, m));
      QCOMPARE(shown(w.BaseData().R.NZT), QStringLiteral("2,5"));
      if (!listening)
        continue;
      // The whole list is compared, so an extra line, a missing one or another order fails the
      // test. The formula is logged as stored, and the numbers use the decimal comma.
      QCOMPARE(
          window->Lines,
          QStringList({QStringLiteral("---> Формула : 2 + (3-2) / (20-10) * (15 - 10)"),
                       QStringLiteral("---> НЗТ     : 2,5"), QStringLiteral("---> Разряд  : 2,0"),
                       QStringLiteral("---> NP      : 15"), QStringLiteral("---> NPP     : ")}));
    }
  }

  // One row scaled by the indicator; the volume coefficient scales the norm.
  void perUnitNorm_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("np");
    QTest::addColumn<double>("kob");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("nzt");
    // A row whose value is 1 gives a formula without a division: 2,5 * 1,5 = 3,75.
    QTest::newRow("per unit") << "P1 1 2 2,5"
                              << "1,5" << 1.0 << "2,5 * 1,5"
                              << "3,75";
    // A row for 4 units adds the divisor: 2,5 * 6 / 4 = 3,75.
    QTest::newRow("per 4 units") << "P1 4 2 2,5"
                                 << "6" << 1.0 << "2,5 * 6 / 4"
                                 << "3,75";
    // The coefficient doubles 3,75 to 7,5 but does not appear in the formula text, so evaluating
    // the stored formula alone does not give the final norm.
    QTest::newRow("volume coefficient") << "P1 1 2 2,5"
                                        << "1,5" << 2.0 << "2,5 * 1,5"
                                        << "7,5";
  }
  void perUnitNorm() {
    QFETCH(QString, row);
    QFETCH(QString, np);
    QFETCH(double, kob);
    QFETCH(QString, formula);
    QFETCH(QString, nzt);
    TWorkBaseFixture w;
    fillNorms(*w.smeta.NORMS, {row});
    w.BaseData().NP.VSet(np);
    w.BaseData().KOB_VALUE = kob;
    QString m;
    QVERIFY(w.object->CalcNorm(1, m));
    QCOMPARE(m, QStringLiteral("---> CALC NORM"));
    QCOMPARE(w.BaseData().FORMULA.VALUE, formula);
    // The stored formula keeps decimal commas for display; the evaluator gets the same text with
    // points.
    QCOMPARE(TFormulaEval::EvaluationText(formula), QString(formula).replace(u',', u'.'));
    QCOMPARE(shown(w.BaseData().R.NZT), nzt);
    QCOMPARE(w.BaseData().R.RAZ.VALUE, QStringLiteral("2,0"));
    QCOMPARE(w.object->TYPECALC, 0);
  }

  void notCalculated_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("np");
    QTest::addColumn<QString>("box"); // empty: none
    QTest::addColumn<QString>("message");
    const QString notCalc = QStringLiteral("---> NORM NOT CALCULATED");
    // Interpolation needs two rows to form a slope, so a single row ends the same way as an empty
    // table, without any box.
    QTest::newRow("one row") << 10 << QStringList{QStringLiteral("N1 10 1 2")} << "12"
                             << "" << notCalc;
    QTest::newRow("no rows") << 10 << QStringList{} << "12"
                             << "" << notCalc;
    // With 10 as the first value the lower bound is 5, so 6 is accepted and mode 1 builds its
    // slope over (10-10). The failure comes only on evaluation, which is why a box is expected
    // here.
    QTest::newRow("two rows of one value, below: 1/0")
        << 10 << QStringList{QStringLiteral("N1 10 1 2"), QStringLiteral("N2 10 1 3")} << "6"
        << "(10-10)" << notCalc;
    // A row value of 0 is not 1, so the formula gets a divisor, and that divisor is 0.
    QTest::newRow("per unit over a row of 0")
        << 1 << QStringList{QStringLiteral("P1 0 1 2,5")} << "3"
        << "2,5 * 3 / 0" << notCalc;
    // Without an indicator the method leaves before it writes a message, so the caller's text
    // stays as it was.
    QTest::newRow("no indicator") << 10 << kTable << ""
                                  << ""
                                  << "unchanged";
    QTest::newRow("a code of neither kind") << 12 << kTable << "12"
                                            << ""
                                            << "unchanged";
  }
  void notCalculated() {
    QFETCH(int, code);
    QFETCH(QStringList, rows);
    QFETCH(QString, np);
    QFETCH(QString, box);
    QFETCH(QString, message);
    TWorkBaseFixture w;
    fillNorms(*w.smeta.NORMS, rows);
    if (!np.isEmpty())
      w.BaseData().NP.VSet(np);
    // A leftover norm of 7 makes it visible that a failed evaluation clears the value instead of
    // keeping the old one.
    w.BaseData().R.NZT = 7.0;
    w.object->OBJ_CALC = true;
    PromptScript script;
    // The expected answer must be registered before CalcNorm runs, because the box comes up during
    // the call.
    if (!box.isEmpty())
      script.expectButton(QStringLiteral("Script Eval Error"), bOk);
    QString m = QStringLiteral("unchanged");
    QVERIFY(!w.object->CalcNorm(code, m));
    QVERIFY2(script.done(), qPrintable(script.report()));
    if (!box.isEmpty()) {
      QVERIFY(script.seen().first().Text.contains(box));
      QVERIFY(w.BaseData().R.NZT.IsNull()); // never a norm of 0 from a failed evaluation
    }
    QCOMPARE(m, message);
    // A missing indicator also withdraws the object from calculation: OBJ_CALC, set to true above,
    // must come back false.
    if (np.isEmpty()) {
      QVERIFY(!w.object->OBJ_CALC);
      QVERIFY(!w.object->is_ST_Used());
    }
  }

  // Whatever the evaluator refuses shows the box with the formula as stored.
  void evaluationErrors_data() {
    QTest::addColumn<QString>("formula");
    QTest::newRow("division by zero") << "2,5 * 1 / 0";
    QTest::newRow("a comma left over") << "2,5,1 * 3";
    QTest::newRow("a letter") << "2,5 * x";
    QTest::newRow("empty") << "";
  }
  void evaluationErrors() {
    QFETCH(QString, formula);
    PromptScript script;
    script.expectButton(QStringLiteral("Script Eval Error"), bOk);
    // The preset 42 shows that a failed evaluation leaves the output argument untouched, so
    // callers must go by the return value.
    double v = 42;
    QVERIFY(!EvalNormFormula(formula, v));
    QCOMPARE(v, 42.0);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(script.seen().first().Text.contains(formula));
  }

  // The network's norm apportioned by the section's share; a section gone stops the norm.
  void network_data() {
    QTest::addColumn<bool>("sectionKept");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("formula");
    QTest::newRow("section") << true << "---> CALC NORM"
                             << "(2 + (3-2) / (20-10) * (15 - 10)) * 3,75 / 15";
    QTest::newRow("section gone") << false << "---> NETWORK SECTION NOT SELECTED"
                                  << "";
  }
  void network() {
    QFETCH(bool, sectionKept);
    QFETCH(QString, message);
    QFETCH(QString, formula);
    TWorkBaseFixture w;
    fillNorms(*w.smeta.NORMS, kTable);
    // The network is 15 long and its section 3,75, a quarter of it. The norm is looked up for the
    // whole length, 2,5 at 15, and then apportioned: 2,5 * 3,75 / 15 = 0,625, shown as 0,63.
    TNet *net = w.smeta.Networks->Append();
    net->LENGTH = 15.0;
    TNetSection *section = net->Append(3.75);
    w.object->NET_ID = net->ID;
    w.object->NET_SECTION_ID = section->ID;
    if (!sectionKept)
      w.object->NET_SECTION_ID = section->ID.VALUE + 1;
    // A value that matches neither length, so the checks below prove that CalcNorm replaces it.
    w.BaseData().NP = 1.0;
    QString m;
    QCOMPARE(w.object->CalcNorm(100, m), sectionKept);
    QCOMPARE(m, message);
    if (!sectionKept)
      return;
    // After the call the object holds the length of the whole network, while the base data holds
    // the length of the section.
    QCOMPARE(shown(w.object->NP), QStringLiteral("15"));
    QCOMPARE(shown(w.BaseData().NP), QStringLiteral("3,75"));
    QCOMPARE(w.BaseData().FORMULA.VALUE, formula);
    QCOMPARE(shown(w.BaseData().R.NZT), QStringLiteral("0,63"));
  }

  // The object's rows valid at the date, in order, named in the log by id only; a row that
  // does not decipher is left out.
  void readNorms() {
    // Of these four rows only the first two belong in the result. The third ended in 2020, before
    // the date asked for, and the fourth belongs to object 6. SRT runs against the storage order,
    // so the sorting is tested too. The second row has no NZT and is still kept.
    StoreReplicated(
        f, QStringLiteral("zarn_norms"),
        {Record(R"({"ID":"1","ID_NORM":"11","OBJECT_ID":"5","SRT":"2","DATE_B":"2020-01-01",)"
                R"("DATE_E":"2099-12-31","NORM_IDNT":"Т2","NAT_IND_VAL":"20",)"
                R"("IND_DIF":"2","NZT":"3","PARAM":"секретный текст"})"),
         Record(R"({"ID":"2","ID_NORM":"12","OBJECT_ID":"5","SRT":"1","DATE_B":"2020-01-01",)"
                R"("DATE_E":"2099-12-31","NORM_IDNT":"Т1","NAT_IND_VAL":"10,5",)"
                R"("IND_DIF":"1"})"),
         Record(R"({"ID":"3","ID_NORM":"13","OBJECT_ID":"5","SRT":"3","DATE_B":"2020-01-01",)"
                R"("DATE_E":"2020-12-31","NORM_IDNT":"old","NAT_IND_VAL":"40",)"
                R"("IND_DIF":"3","NZT":"5"})"),
         Record(R"({"ID":"4","ID_NORM":"14","OBJECT_ID":"6","SRT":"1","DATE_B":"2020-01-01",)"
                R"("DATE_E":"2099-12-31","NORM_IDNT":"other","NAT_IND_VAL":"1",)"
                R"("IND_DIF":"1","NZT":"1"})")});
    // Its plain columns match the object and the date, so the query finds it and only the
    // deciphering can drop it.
    StoreUndecodable(f, QStringLiteral("zarn_norms"),
                     QStringLiteral("ID, ID_NORM, OBJECT_ID, SRT, DATE_B, DATE_E"),
                     {5, 15, 5, 4, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
    // A failed check inside a helper returns from the helper only, so the test has to stop here
    // itself.
    if (QTest::currentTestFailed())
      return;
    TDebugLines lines;
    TWorkBaseFixture w;
    w.object->OBJECT_ID = 5;
    TMemTable &t = *w.smeta.NORMS;
    // A row left from earlier use has to be gone after ReadNorms, which the count of 2 below
    // confirms.
    fillNorms(t, {QStringLiteral("stale 1 1 1")});
    QVERIFY(w.object->ReadNorms(ymd(2024, 3, 1), t));
    QCOMPARE(t.RecordCount(), 2);
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("IDNT")).AsString(), QStringLiteral("Т1"));
    QCOMPARE(t.FieldByName(QStringLiteral("C_VAL")).AsFloat(), 10.5);
    // The memory table's ID comes from ID_NORM, 12 here, and not from the database row's own ID,
    // 2.
    QCOMPARE(t.FieldByName(QStringLiteral("ID")).AsInteger(), 12);
    t.Next();
    QCOMPARE(t.FieldByName(QStringLiteral("PARAM")).AsString(), QStringLiteral("секретный текст"));
    QCOMPARE(t.FieldByName(QStringLiteral("SRT")).AsInteger(), 2);
    // Log lines give ID_NORM and then the row's ID in brackets. The row that cannot be deciphered
    // is still logged as 15 (5), although it does not reach the table.
    QVERIFY(lines.Lines.contains(QStringLiteral("NORM : 11 (1)")));
    QVERIFY(lines.Lines.contains(QStringLiteral("NORM : 15 (5)")));
    // The deciphered PARAM text is in the table, so this makes sure none of it leaks into the log.
    for (const QString &l : lines.Lines)
      QVERIFY2(!l.contains(QStringLiteral("секрет")), qPrintable(l));
  }

  // A chosen row is found again by its identifier and value, not taken from where the cursor
  // was left; a row no longer published leaves the norm not found.
  void chosenRowRecalc_data() {
    QTest::addColumn<QString>("identMin");
    QTest::addColumn<QString>("npMin");
    QTest::addColumn<QString>("nzt");
    QTest::addColumn<int>("status");
    QTest::newRow("first of three") << "Т1"
                                    << "10"
                                    << "2" << ST_CALCULATED;
    QTest::newRow("middle one") << "Т2"
                                << "20"
                                << "3" << ST_CALCULATED;
    // For status 5 the nzt column is not compared; the test expects the earlier norm of 9 instead.
    QTest::newRow("identifier gone") << "Т9"
                                     << "20"
                                     << "-" << 5;
    // The identifier still exists but its value is 20, not 25. Both must match for the row to
    // count as found.
    QTest::newRow("value changed") << "Т2"
                                   << "25"
                                   << "-" << 5;
  }
  void chosenRowRecalc() {
    QFETCH(QString, identMin);
    QFETCH(QString, npMin);
    QFETCH(QString, nzt);
    QFETCH(int, status);
    QList<TJSON> rows;
    int i = 0;
    // The first element fixes the type for the braced ones after it. Its members are plain char
    // pointers, hence the fromUtf8 calls for the Cyrillic identifiers.
    for (const auto &[ident, val, norm] :
         {std::tuple{"Т1", "10", "2"}, {"Т2", "20", "3"}, {"Т3", "40", "5"}}) {
      ++i;
      // The first arg call fills every %1, so ID, ID_NORM and SRT are equal; the second fills %2
      // to %4 in one pass.
      rows << Record(
          QStringLiteral(R"({"ID":"%1","ID_NORM":"%1","OBJECT_ID":"5","SRT":"%1",)"
                         R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
                         R"("NORM_IDNT":"%2","NAT_IND_VAL":"%3",)"
                         R"("IND_DIF":"2","NZT":"%4"})")
              .arg(i)
              .arg(QString::fromUtf8(ident), QString::fromUtf8(val), QString::fromUtf8(norm)));
    }
    StoreReplicated(f, QStringLiteral("zarn_norms"), rows);
    if (QTest::currentTestFailed())
      return;
    DTA->RazIndexList = {QStringLiteral("2,0=1")};
    TWorkBaseFixture w;
    w.Options().DATECALC = ymd(2024, 3, 1);
    w.object->OBJECT_ID = 5;
    w.object->OBJECT_TYPE = 21;
    w.BaseData().NP = 1.0;
    w.BaseData().IDENTMIN = identMin;
    w.BaseData().NPMIN.VSet(npMin);
    // Differs from every norm in the rows, so a kept value and a newly read one cannot be
    // confused.
    w.BaseData().R.NZT = 9.0;
    // RecalcNorm returns true even when the row is gone, so the outcome has to be read from the
    // status.
    QVERIFY(w.object->RecalcNorm(ymd(2024, 3, 1)));
    QCOMPARE(shown(w.BaseData().R.NZT), status == 5 ? QStringLiteral("9") : nzt);
    QCOMPARE(w.BaseData().Get_ST_Status(), status);
    if (status == 5) {
      // The miss is marked on the work as well as on its base data, and the object no longer
      // counts as calculated.
      QCOMPARE(w.WorkBase().Get_ST_Status(), 5);
      QVERIFY(!w.object->is_Calculated());
    } else {
      QCOMPARE(w.BaseData().IDENTMIN.VALUE, identMin);
      // A chosen row is used as it stands, so the formula is just its norm, for example "3" for
      // Т2, with no interpolation.
      QCOMPARE(w.BaseData().R.FORMULA.VALUE, nzt);
    }
  }
};

// The .moc include below has to stay: the class uses Q_OBJECT in a source file, and without it the
// meta-object code would be missing at link time.
TESVAR_TEST_GUILESS_MAIN(tst_UPObject_Norms)
#include "tst_UPObject_Norms.moc"
