// labels: db net gui
// The estimate parameters dialog through its real widgets over the private MariaDB (the man-day
// costs in force come from cost_indicat): each button and box changes the working copy as it
// should, the copy reaches the estimate only on "Сохранить параметры", the dialog opens showing
// the stored state without running a handler, and the date checks at OK (skipped for type 5).

#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "FOptions.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace OptionsTest {

// Turns a "dd.mm.yyyy" text into a VDate through its own VSet. The same form comes back from
// ToString() in fields(), so dates can be compared as text.
VDate day(const char *AText) {
  VDate d;
  d.VSet(QString::fromLatin1(AText));
  return d;
}

// Builds one replicated cost_indicat row: from and to bound the period, since is the date shown
// with the cost, value is the cost. The first arg() puts id into both %1 marks (ID and SRT); the
// second replaces %2 to %5 in one pass, so the order of its four arguments matters. Dates here are
// ISO text, unlike those of day().
TJSON dayCost(int id, const QString &from, const QString &to, const QString &since,
              const QString &value) {
  return DtaTest::Record(
      QStringLiteral(R"({"ID":"%1","TYPE":"1","SRT":"%1","DATE_B":"%2","DATE_E":"%3",)"
                     R"("DATE_INDICAT":"%4","VALUE_INDICAT":"%5","Doc_ID":"1","Rec_Ver":"1"})")
          .arg(id)
          .arg(from, to, since, value));
}

// The estimate's parameters before the dialog.
void fill(POptions &o) {
  // The starting values are chosen to tell the sources of a cost apart: 1100 since 01.05.2024 is
  // the stored row in force on DATECALC, while the user's own cost is 1500 since 01.01.2023.
  // USER_COST_FLAG is left for the test to set. Expected results in the data tables rest on these
  // numbers.
  o.DATECALC = day("01.06.2024");
  o.DATEB = day("01.07.2024");
  o.DATEE = day("30.09.2024");
  o.DATEPRO = day("01.05.2024");
  o.COST = 1100.0;
  o.COSTDATE = day("01.05.2024");
  o.NDS = 20.0;
  o.USER_COST = 1500.0;
  o.USER_COST_DATE = day("01.01.2023");
  o.SSR_DATE = day("15.03.2024");
  o.DOG_COEFF_NZT = 0.9;
  o.DOG_COEFF_COST = 0.8;
  o.SMETA_TYPE = 1;
}

// The named fields as "NAME=text", the flags as 0 or 1.
QStringList fields(const POptions &o, const QStringList &names) {
  // A field has to be listed here before a test can name it. An unset value prints as nothing
  // after the sign, for example "USER_COST=".
  const QHash<QString, QString> all = {{"DATECALC", o.DATECALC.ToString()},
                                       {"DATEB", o.DATEB.ToString()},
                                       {"DATEE", o.DATEE.ToString()},
                                       {"DATEPRO", o.DATEPRO.ToString()},
                                       {"COST", o.COST.ToString()},
                                       {"COSTDATE", o.COSTDATE.ToString()},
                                       {"NDS", o.NDS.ToString()},
                                       {"USN_FLAG", QString::number(o.USN_FLAG)},
                                       {"USER_COST", o.USER_COST.ToString()},
                                       {"USER_COST_DATE", o.USER_COST_DATE.ToString()},
                                       {"USER_COST_FLAG", QString::number(o.USER_COST_FLAG)},
                                       {"DOG_COEFF_NZT", o.DOG_COEFF_NZT.ToString()},
                                       {"DOG_COEFF_COST", o.DOG_COEFF_COST.ToString()},
                                       {"DATECALC_CHANGED", QString::number(o.DATECALC_CHANGED)},
                                       {"DATEPRO_CHANGED", QString::number(o.DATEPRO_CHANGED)},
                                       {"COST_CHANGED", QString::number(o.COST_CHANGED)},
                                       {"NDS_CHANGED", QString::number(o.NDS_CHANGED)},
                                       {"USN_CHANGED", QString::number(o.USN_CHANGED)}};
  QStringList out;
  // The result keeps the order of names, so it can be compared directly with an expected list. An
  // unknown name gives "NAME=?", which makes a misspelt field fail the comparison.
  for (const QString &n : names)
    out << n + u'=' + all.value(n, QStringLiteral("?"));
  return out;
}

} // namespace OptionsTest

using namespace OptionsTest;

// Each test fills a POptions, passes it to run() with a lambda that works the widgets, and
// compares the fields once the dialog has closed. QtTest calls init() and cleanup() around each
// data row, so every row starts from the same two stored costs.
class tst_FOptions : public QObject {
  Q_OBJECT

  CalcTest::TCalcFixture f;

  // Runs the dialog on o with drive working its widgets; the dialog's result.
  int run(POptions &o, const std::function<void(TFormOptions &)> &drive) {
    // The driver has to be in place before View(), which returns only once the dialog is finished.
    // Capturing drive by reference is enough, because the driver is removed before run() returns.
    SetModalDriver([&drive](QDialog *d) {
      auto *w = qobject_cast<TFormOptions *>(d);
      // Dialogs of other classes are declined here, so drive sees only the parameters dialog.
      if (!w)
        return false;
      // The lambdas passed in end by clicking Save or Cancel; that click closes the dialog and
      // decides the result View() returns.
      drive(*w);
      return true;
    });
    TFormOptions dialog;
    const int result = dialog.View(o);
    SetModalDriver({});
    return result;
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_FOptions"));
    f.CreateFromCatalogue(QStringLiteral("cost_indicat"));
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    // The two periods adjoin without a gap: a calculation date up to 30.04.2024 finds 1000, one
    // from 01.05.2024 finds 1100. Leftover rows would make the cost in force ambiguous, hence the
    // DELETE first.
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM cost_indicat")));
    DtaTest::StoreReplicated(
        f, QStringLiteral("cost_indicat"),
        {OptionsTest::dayCost(1, "2024-01-01", "2024-04-30", "2024-01-01", "1000"),
         OptionsTest::dayCost(2, "2024-05-01", "2024-12-31", "2024-05-01", "1100")});
  }
  void cleanup() {
    SetModalDriver({});
    f.Leave();
  }

  // One change through its control, confirmed (or cancelled): the fields it touches after it.
  void changes_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("kind");        // the prompt it asks, Date or Number; -1: a box ticked
    QTest::addColumn<QString>("entry");   // what is typed into that prompt
    QTest::addColumn<bool>("flagBefore"); // "Применять в расчете" as stored
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("after");
    // The prompt kinds travel as int so that -1 can share the column and mean that no prompt is
    // expected; changes() casts them back.
    const int date = int(TPromptKind::Date), number = int(TPromptKind::Number);
    // A begin date earlier than the calculation date is raised to it: 01.03.2024 is typed,
    // DATECALC is 01.06.2024, and DATEB becomes 01.06.2024.
    QTest::newRow("begin before the calculation date")
        << "edDATEB" << date << "01.03.2024" << false << true << QStringList{"DATEB=01.06.2024"};
    QTest::newRow("end later") << "edDATEE" << date << "31.12.2024" << false << true
                               << QStringList{"DATEE=31.12.2024"};
    // 15.02.2024 lies in the first stored period, so COST drops from 1100 to 1000 and COSTDATE
    // becomes that row's date. Only DATECALC_CHANGED is raised: a cost that merely follows the
    // date does not count as changed by the user.
    QTest::newRow("calculation date: the cost then in force")
        << "edDATECALC" << date << "15.02.2024" << false << true
        << QStringList{"DATECALC=15.02.2024", "COST=1000", "COSTDATE=01.01.2024",
                       "DATECALC_CHANGED=1", "COST_CHANGED=0"};
    // Confirming the prompt with the date already set must not raise the flag; the next row moves
    // it by one day and does.
    QTest::newRow("design assignment date unchanged")
        << "edDATEPRO" << date << "01.05.2024" << false << true
        << QStringList{"DATEPRO=01.05.2024", "DATEPRO_CHANGED=0"};
    QTest::newRow("design assignment date changed")
        << "edDATEPRO" << date << "02.05.2024" << false << true
        << QStringList{"DATEPRO=02.05.2024", "DATEPRO_CHANGED=1"};
    // Zero is stored as an unset value and not as 0, so the text after the sign is empty.
    QTest::newRow("contract coefficient 0 unsets")
        << "edDOG_COEFF_NZT" << number << "0" << false << true << QStringList{"DOG_COEFF_NZT="};
    QTest::newRow("contract coefficient to the cost")
        << "edDOG_COEFF_COST" << number << "0,45" << false << true
        << QStringList{"DOG_COEFF_COST=0,45"};
    // With the box unticked the user's cost is only stored, and COST keeps 1100. In the next row
    // the box is ticked, and the typed 1234,5 goes into COST as well.
    QTest::newRow("user cost 0 unsets") << "edUSER_COST" << number << "0" << false << true
                                        << QStringList{"USER_COST=", "COST=1100"};
    QTest::newRow("user cost while applied") << "edUSER_COST" << number << "1234,5" << true << true
                                             << QStringList{"USER_COST=1234,5", "COST=1234,5"};
    // Any date is moved to 1 January of its year, so 17.08.2022 becomes 01.01.2022. COSTDATE
    // follows only while the user's cost is applied, as the next row shows.
    QTest::newRow("user cost date: 1 January")
        << "edUSER_COST_DATE" << date << "17.08.2022" << false << true
        << QStringList{"USER_COST_DATE=01.01.2022", "COSTDATE=01.05.2024"};
    QTest::newRow("user cost date while applied")
        << "edUSER_COST_DATE" << date << "17.08.2022" << true << true
        << QStringList{"USER_COST_DATE=01.01.2022", "COSTDATE=01.01.2022"};
    // Ticking the box copies USER_COST and its date into COST and COSTDATE, and raises the
    // calculation date's flag along with the cost's.
    QTest::newRow("apply the user cost")
        << "edUSER_COST_FLAG" << -1 << "" << false << true
        << QStringList{"USER_COST_FLAG=1", "COST=1500", "COSTDATE=01.01.2023", "COST_CHANGED=1",
                       "DATECALC_CHANGED=1"};
    // With the box cleared, the expected cost is again the one in force on 01.06.2024: 1100 since
    // 01.05.2024, the second stored row.
    QTest::newRow("stop applying it")
        << "edUSER_COST_FLAG" << -1 << "" << true << true
        << QStringList{"USER_COST_FLAG=0", "COST=1100", "COSTDATE=01.05.2024", "COST_CHANGED=1"};
    // The simplified tax and VAT flags go up together, whichever of the two controls was used.
    QTest::newRow("simplified tax") << "edUSN_FLAG" << -1 << "" << false << true
                                    << QStringList{"USN_FLAG=1", "NDS_CHANGED=1", "USN_CHANGED=1"};
    QTest::newRow("VAT") << "edNDS" << number << "10" << false << true
                         << QStringList{"NDS=10", "NDS_CHANGED=1", "USN_CHANGED=1"};
    // The prompt itself is confirmed with 10 and only the dialog is cancelled, so the edit stays
    // in the working copy and the estimate keeps 20.
    QTest::newRow("VAT, cancelled")
        << "edNDS" << number << "10" << false << false << QStringList{"NDS=20", "NDS_CHANGED=0"};
  }
  void changes() {
    QFETCH(QString, control);
    QFETCH(int, kind);
    QFETCH(QString, entry);
    QFETCH(bool, flagBefore);
    QFETCH(bool, confirm);
    QFETCH(QStringList, after);
    POptions o;
    fill(o);
    o.USER_COST_FLAG = flagBefore;
    PromptScript script;
    if (kind >= 0)
      script.expectText(TPromptKind(kind), QString(), entry);
    QStringList names;
    // The part before the equals sign is the field name, so only the fields a row lists are read
    // back and compared.
    for (const QString &a : after)
      names << a.section(u'=', 0, 0);
    // A value is edited through the action named after its field plus "_Button"; a box is found by
    // its own name and clicked.
    const int result = run(o, [&](TFormOptions &w) {
      if (kind >= 0)
        w.findChild<QAction *>(control + QStringLiteral("_Button"))->trigger();
      else
        w.findChild<QCheckBox *>(control)->click();
      (confirm ? w.btnSave : w.btnCancel)->click();
    });
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(result, confirm ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(fields(o, names), after);
  }

  // The dialog shows the stored state and runs no handler while it fills its fields: confirmed
  // at once, nothing changes and no change is flagged.
  void openingChangesNothing_data() {
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
  }
  void openingChangesNothing() {
    QFETCH(bool, confirm);
    POptions o;
    fill(o);
    // A cost that is neither the user's nor the one in force: any handler would replace it.
    o.COST = 1234.0;
    o.USER_COST_FLAG = true;
    o.USN_FLAG = true;
    // The flags are raised beforehand so that reading 0 afterwards proves they were cleared. The
    // cancelled row expects 0 too, so the clearing reaches the caller's object without a save.
    o.COST_CHANGED = o.DATECALC_CHANGED = o.NDS_CHANGED = true;
    const QStringList names = {"COST", "COSTDATE",     "USER_COST_FLAG",   "USN_FLAG",
                               "NDS",  "COST_CHANGED", "DATECALC_CHANGED", "NDS_CHANGED"};
    QStringList shown;
    PromptScript script;
    run(o, [&](TFormOptions &w) {
      shown << w.edCOST->text() << w.txtCOST->text() << w.edNDS->text()
            << QString::number(w.edUSER_COST_FLAG->isChecked())
            << QString::number(w.edUSN_FLAG->isChecked()) << w.edDOG_COEFF_NZT->text();
      (confirm ? w.btnSave : w.btnCancel)->click();
    });
    QVERIFY2(script.done(), qPrintable(script.report()));
    // The label takes its date from COSTDATE, VAT is shown with a percent sign, and the
    // coefficient with a decimal comma.
    QCOMPARE(shown,
             (QStringList{"1234", "Стоимость чел-дн на 01.05.2024", "20%", "1", "1", "0,9"}));
    // The flags were cleared when the dialog opened.
    QCOMPARE(fields(o, names),
             (QStringList{"COST=1234", "COSTDATE=01.05.2024", "USER_COST_FLAG=1", "USN_FLAG=1",
                          "NDS=20", "COST_CHANGED=0", "DATECALC_CHANGED=0", "NDS_CHANGED=0"}));
  }

  // The checks at OK, in their order; equal dates pass; type 5 locks its dates and skips them.
  void checksAtOK_data() {
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    QTest::newRow("begin after end") << "01.08.2024"
                                     << "31.07.2024" << 1u << "Проверьте \"Период по умолчанию\"";
    // Begin precedes end, so the first check passes; 31.05.2024 is one day before the calculation
    // date, so the second refuses.
    QTest::newRow("end before the calculation date")
        << "01.05.2024"
        << "31.05.2024" << 1u << "Дата расчета не может быть больше даты завершения разработки";
    QTest::newRow("begin, end and calculation date equal") << "01.06.2024"
                                                           << "01.06.2024" << 1u << "";
    // These dates would fail both checks, since begin is after end and end is before 01.06.2024.
    QTest::newRow("type 5: not checked") << "01.08.2024"
                                         << "31.05.2024" << 5u << "";
  }
  void checksAtOK() {
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(unsigned, type);
    QFETCH(QString, refusal);
    POptions o;
    fill(o);
    // The dates are set in the object directly, because a begin date typed in the dialog would be
    // raised to the calculation date.
    o.DATEB.VSet(begin);
    o.DATEE.VSet(end);
    o.SMETA_TYPE = type;
    PromptScript script;
    if (!refusal.isEmpty())
      script.expectButton(refusal, bOk);
    bool stayed = false;
    QList<bool> datesEnabled;
    const int result = run(o, [&](TFormOptions &w) {
      for (QLineEdit *e : {w.edDATECALC, w.edDATEB, w.edDATEE, w.edSSR_DATE})
        datesEnabled << e->isEnabled();
      datesEnabled << w.edDATEPRO->isEnabled();
      w.btnSave->click();
      if (!refusal.isEmpty()) {
        // A refused save must leave the dialog unaccepted. Cancel then closes it, since View()
        // would otherwise not return.
        stayed = w.result() != QDialog::Accepted;
        w.btnCancel->click();
      }
    });
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(result, refusal.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QCOMPARE(stayed, !refusal.isEmpty());
    const bool locked = type == 5;
    // The last entry is edDATEPRO, which stays enabled even for type 5.
    QCOMPARE(datesEnabled, (QList<bool>{!locked, !locked, !locked, !locked, true}));
    // Accepted rows raise no prompt, and first() must not be called on an empty list.
    if (script.seen().size() > 0)
      QCOMPARE(script.seen().first().MsgType, int(mError));
  }
};

TESVAR_TEST_MAIN(tst_FOptions)
#include "tst_FOptions.moc"
