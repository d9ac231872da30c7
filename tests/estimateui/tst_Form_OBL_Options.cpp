// labels: db net gui
// The estimate editor's parameters path over the private MariaDB: "Настройки" opens the
// parameters dialog on the estimate's parameters and, when it is confirmed, applies what
// changed (the man-day cost to every object, the tax columns, the calculation date with the
// collection reloaded at it, the norms recalculated), refreshes the caption and marks the
// estimate modified; cancelled, nothing changes. The norm recalculation on its own, and the
// chapter picker as the editor wraps it.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "FOptions.h"
#include "FSelectPartSSR.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UOType.h"
#include "UPSmeta.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace CalcTest;

namespace OBLOptionsTest {
// init() builds the calculation from this pair and open() files the seeded entry under the same
// two ids, so they must stay in step.
constexpr int kCalc = 1, kPlan = 2;

// The first arg() fills both %1 places, ID and SRT. The second call fills %2 to %5 in one pass, so
// from, to, since and value must keep that order.
TJSON dayCost(int id, const QString &from, const QString &to, const QString &since,
              const QString &value) {
  return DtaTest::Record(
      QStringLiteral(R"({"ID":"%1","TYPE":"1","SRT":"%1","DATE_B":"%2","DATE_E":"%3",)"
                     R"("DATE_INDICAT":"%4","VALUE_INDICAT":"%5","Doc_ID":"1","Rec_Ver":"1"})")
          .arg(id)
          .arg(from, to, since, value));
}
} // namespace OBLOptionsTest

class tst_Form_OBL_Options : public QObject {
  Q_OBJECT

  TCalcFixture f;
  // calcs is rebuilt by init() for each data row, and calc points to the calculation taken from
  // it, so calc must not be used after cleanup() has reset calcs.
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  // Stores a seeded entry of five objects in calc and opens the editor on it. The result is null
  // when no entry could be stored, so callers check it before going on.
  TOBL *open() {
    TPCalcSmeta *e = CalcTest::StoreSeededEntry(*calc, {.PID = OBLOptionsTest::kPlan,
                                                        .CID = OBLOptionsTest::kCalc,
                                                        .UserID = f.userId,
                                                        .Seed = 5,
                                                        .Objects = 5});
    return e ? TOBL::EditSmeta(e, parent, {}) : nullptr;
  }

  // The question about unsaved changes has to be scripted before close(), because it is raised
  // during that call. It is expected only for a modified estimate. The caller's script.done()
  // check afterwards fails if the question never came.
  void closeUnsaved(TOBL *w, PromptScript &script) {
    if (w->Modified())
      script.expectButton(QStringLiteral("В смете есть изменения. Сохранить?"), bNo);
    w->close();
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_OBL_Options"));
    for (const QString &t : EditorTables())
      f.CreateFromCatalogue(t);
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    // The two periods meet without overlapping, so a calculation date picks one cost: a day in
    // 2024 gives 1000, a day in 2025 gives 1100.
    DtaTest::StoreReplicated(
        f, QStringLiteral("cost_indicat"),
        {OBLOptionsTest::dayCost(1, "2024-01-01", "2024-12-31", "2024-01-01", "1000"),
         OBLOptionsTest::dayCost(2, "2025-01-01", "2025-12-31", "2025-01-01", "1100")});
    calcs = std::make_unique<CalcTest::TOneCalc>(OBLOptionsTest::kCalc, OBLOptionsTest::kPlan);
    calc = calcs->Calc;
    parent = new TBase_Form;
    parent->show();
  }
  void cleanup() {
    // The driver goes first because its lambda holds references to locals of the test, which are
    // gone by now even if a failed check returned early. The parent goes before calcs because the
    // editors opened with it work on an entry stored in calc.
    SetModalDriver({});
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
  }

  void applied_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("cancelled") << "none";
    QTest::newRow("calculation date") << "date";
    QTest::newRow("simplified tax") << "usn";
    QTest::newRow("user man-day cost applied") << "cost";
  }
  void applied() {
    QFETCH(QString, change);
    PromptScript script;
    QPointer<TOBL> w = open();
    QVERIFY(w);
    POptions &o = *w->Smeta->Options;
    // 1500 matches neither stored cost, so a COST of 1500 can only be the user's value and not one
    // read from cost_indicat.
    o.USER_COST = 1500.0;
    o.USER_COST_DATE.VSet(QStringLiteral("01.01.2025"));
    // A default period the checks at OK accept.
    o.DATEB.VSet(QStringLiteral("01.02.2025"));
    o.DATEE.VSet(QStringLiteral("31.12.2025"));
    // o refers to the live options of the window, so the old values are copied before the dialog
    // can change them.
    const QString dateBefore = o.DATECALC.ToString();
    const bool usnBefore = o.USN_FLAG;
    if (change == QLatin1String("date"))
      script.expectText(TPromptKind::Date, QString(), QStringLiteral("20.01.2025"));
    // The driver must be in place before the action is triggered, since the modal dialog blocks
    // there. It handles the parameters dialog and returns false for others, which leaves the
    // nested date dialog to the script.
    SetModalDriver([&](QDialog *d) {
      auto *dialog = qobject_cast<TFormOptions *>(d);
      if (!dialog)
        return false;
      if (change == QLatin1String("none")) {
        dialog->btnCancel->click();
        return true;
      }
      if (change == QLatin1String("date"))
        dialog->findChild<QAction *>(QStringLiteral("edDATECALC_Button"))->trigger();
      if (change == QLatin1String("usn"))
        dialog->edUSN_FLAG->click();
      if (change == QLatin1String("cost"))
        dialog->edUSER_COST_FLAG->click();
      dialog->btnSave->click();
      return true;
    });
    QAction *action = w->Action(QStringLiteral("acSmetaOptions"));
    // Triggering a disabled action does nothing, so this is checked first to keep a missing dialog
    // from looking like a failure inside it.
    QVERIFY(action->isVisible() && action->isEnabled());
    action->trigger();
    SetModalDriver({});
    QVERIFY2(script.done(), qPrintable(script.report()));

    const QString log = f.LogText();
    QCOMPARE(w->Modified(), change != QLatin1String("none"));
    QCOMPARE(w->Action(QStringLiteral("acSaveSmeta"))->isEnabled(), w->Modified());
    if (change == QLatin1String("none")) {
      QCOMPARE(o.DATECALC.ToString(), dateBefore);
      QVERIFY(!log.contains(QStringLiteral("---> Дата расчета изменена")));
    }
    // 20.01.2025 lies in the second stored period, so the cost must become 1100 along with the
    // date. The log line about the object list shows that the collection was reloaded too.
    if (change == QLatin1String("date")) {
      QCOMPARE(o.DATECALC.ToString(), QStringLiteral("20.01.2025"));
      QCOMPARE(o.COST.ToString(), QStringLiteral("1100"));
      QVERIFY(w->windowTitle().contains(QStringLiteral("дата расчета : 20.01.2025")));
      QVERIFY(log.contains(QStringLiteral("---> Дата расчета изменена на : 20.01.2025")));
      QVERIFY(log.contains(
          QStringLiteral("---> Перезагрузка списка объектов на дату расчета : 20.01.2025")));
      // The options' stored text follows.
      QCOMPARE(Json::MemberText(o.JSON, "DATECALC").value_or(QString()),
               QStringLiteral("2025-01-20"));
    }
    // The click flips whatever value the seeded options had, so the checks compare with usnBefore
    // and follow the flag: when it is set, the TAX column is hidden and TAXSUM is captioned for
    // the simplified tax.
    if (change == QLatin1String("usn")) {
      QCOMPARE(o.USN_FLAG, !usnBefore);
      QVERIFY(log.contains(QStringLiteral("---> УСН флаг изменен")));
      QCOMPARE(w->Tree->isColumnHidden(w->OL.FindFieldIndex(QStringLiteral("TAX"))), o.USN_FLAG);
      QCOMPARE(w->OL.FieldDef(w->OL.FindFieldIndex(QStringLiteral("TAXSUM"))).Caption,
               o.USN_FLAG ? QStringLiteral("Сумма УСН") : QStringLiteral("Сумма НДС"));
    }
    if (change == QLatin1String("cost")) {
      QCOMPARE(o.COST.ToString(), QStringLiteral("1500"));
      QVERIFY(log.contains(QStringLiteral("---> Стоимость чел-дн изменена на : 1500")));
    }
    // Closing comes last because o and the columns checked above belong to the window. The second
    // done() check covers the closing question, the first one the date dialog.
    closeUnsaved(w, script);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // "Test Recalc": every object but the user's is recalculated against the collection at the
  // calculation date (here an empty one, which no longer holds them).
  void normsRecalculated() {
    PromptScript script;
    QPointer<TOBL> w = open();
    QVERIFY(w);
    // Statuses of user objects are gathered in list order before and after, so the final
    // comparison also relies on the recalculation keeping that order.
    QList<int> userStatus;
    int collection = 0, user = 0;
    for (const auto &o : w->Smeta->List) {
      QVERIFY(!o->is_ST_Deleted());
      if (OType_isUserObject(o->OBJECT_TYPE))
        userStatus << o->ST_Generate();
    }
    w->btnRecalcClick();
    QList<int> userAfter;
    for (const auto &o : w->Smeta->List) {
      if (OType_isUserObject(o->OBJECT_TYPE)) {
        userAfter << o->ST_Generate();
        ++user;
      } else {
        QVERIFY(o->ST_Generate() != 0);
        ++collection;
      }
    }
    // Without this the test could pass on a list with one kind of object missing, where one of the
    // two rules would never be exercised.
    QVERIFY(user > 0 && collection > 0);
    QCOMPARE(userAfter, userStatus);
    QVERIFY(w->Modified());
    closeUnsaved(w, script);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The editor's wrapper of the chapter picker: the current chapter, 0 when unset; a new one
  // given back and the estimate modified; the same one leaves both alone.
  void changePartSSR_data() {
    QTest::addColumn<int>("current"); // -1: unset
    QTest::addColumn<QString>("choice");
    QTest::addColumn<bool>("changed");
    QTest::newRow("another chapter") << 2 << "Глава 3" << true;
    QTest::newRow("the same chapter") << 2 << "Глава 1" << false;
    QTest::newRow("none set") << -1 << "Глава 2" << true;
  }
  void changePartSSR() {
    QFETCH(int, current);
    QFETCH(QString, choice);
    QFETCH(bool, changed);
    PromptScript script;
    QPointer<TOBL> w = open();
    QVERIFY(w);
    QString shown;
    SetModalDriver([&](QDialog *d) {
      auto *p = qobject_cast<TSelectPartSSR *>(d);
      if (!p)
        return false;
      shown = p->cxList->currentText();
      p->cxList->setCurrentIndex(p->cxList->findText(choice));
      p->btnSelect->click();
      return true;
    });
    VInteger index;
    // For -1 the index is left null instead of being set, which is how the "none set" row differs
    // from a chapter number.
    if (current >= 0)
      index.VSet(current);
    VInteger result;
    QCOMPARE(w->ChangePartSSR(index, result), changed);
    SetModalDriver({});
    // Index 2 stands for "Глава 1" in the list, so the numbers do not equal the chapter numbers. A
    // null index must open the picker with no text.
    QCOMPARE(shown, current == 2 ? QStringLiteral("Глава 1") : QString());
    QCOMPARE(result.NotNull(), changed);
    // The result is a position in ChapterCaptions(), the same numbering as the index passed in.
    // When the same chapter is picked, result stays null.
    if (changed)
      QCOMPARE(result.VALUE, TSelectPartSSR::ChapterCaptions().indexOf(choice));
    QCOMPARE(w->Modified(), changed);
    closeUnsaved(w, script);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
};

TESVAR_TEST_MAIN(tst_Form_OBL_Options)
#include "tst_Form_OBL_Options.moc"
