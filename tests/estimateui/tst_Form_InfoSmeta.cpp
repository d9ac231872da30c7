// labels: db net gui
// The totals window through its real fields: an entry's totals as money, 0 as nothing, an entry
// the user may not view, calculations and nodes; and the estimate editor's F11, which opens and
// closes it, refreshes it after a change and keeps its place per class of the editor.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "Form_InfoSmeta.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UPSmeta.h"

#include <QAction>
#include <QLineEdit>
#include <QtTest>

using namespace CalcTest;

namespace InfoSmetaTest {
constexpr int kCalc = 1, kPlan = 2;

QStringList filledFields(const TInfoSmeta &w) {
  QStringList out;
  for (const QLineEdit *e : w.findChildren<QLineEdit *>())
    if (!e->text().isEmpty())
      out << e->objectName();
  out.sort();
  return out;
}
} // namespace InfoSmetaTest

using namespace InfoSmetaTest;

class tst_Form_InfoSmeta : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_InfoSmeta"));
    for (const QString &t : EditorTables())
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    calcs = std::make_unique<CalcTest::TOneCalc>(kCalc, kPlan);
    calc = calcs->Calc;
    parent = new TBase_Form;
    parent->show();
  }
  void cleanup() {
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
  }

  // Forty fields, one per summed total of each block; a total of 0 shows as nothing, as an unset
  // one does; without the view right nothing shows, whatever was shown before.
  void entryTotals_data() {
    QTest::addColumn<bool>("canView");
    QTest::newRow("may view") << true;
    QTest::newRow("no view right") << false;
  }
  void entryTotals() {
    QFETCH(bool, canView);
    TPCalcSmeta entry(calc->PLAN.get());
    entry.NAME = QStringLiteral("Смета №2");
    entry.canView = true;
    entry.O4 = 12.5;
    entry.T_SSRIND = 3.25;
    entry.S_TAXFREE = 0.004;
    entry.D1 = 0.0;
    entry.T1 = 1.0;
    entry.O_SSR_TOTAX = 5.0;
    TInfoSmeta w(parent);
    QCOMPARE(w.findChildren<QLineEdit *>().size(), 40);
    QVERIFY(w.Field(QStringLiteral("O_SSR_TOTAX")) == nullptr);
    w.SmetaShow(&entry, parent);
    QVERIFY(w.isVisible());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE(filledFields(w), (QStringList{"edO4", "edS_TAXFREE", "edT1", "edT_SSRIND"}));
    QCOMPARE(w.Field(QStringLiteral("O4"))->text(), QStringLiteral("12,50"));
    QCOMPARE(w.Field(QStringLiteral("T_SSRIND"))->text(), QStringLiteral("3,25"));
    QCOMPARE(w.Field(QStringLiteral("S_TAXFREE"))->text(), QStringLiteral("0,00"));
    QCOMPARE(w.windowTitle(), QStringLiteral("Смета : Смета №2"));

    entry.canView = canView;
    entry.O4 = 20.0;
    w.SetSmeta(&entry);
    QCOMPARE(w.windowTitle(), canView ? QStringLiteral("Смета : Смета №2")
                                      : QStringLiteral("Смета : Смета №2 (нет прав на просмотр)"));
    QCOMPARE(filledFields(w).isEmpty(), !canView);
    if (canView)
      QCOMPARE(w.Field(QStringLiteral("O4"))->text(), QStringLiteral("20,00"));
  }

  // Calculations and nodes show nothing.
  void calculationsAndNodes_data() {
    QTest::addColumn<int>("item"); // 0 the calculation, 1 its plan node
    QTest::newRow("calculation") << 0;
    QTest::newRow("node") << 1;
  }
  void calculationsAndNodes() {
    QFETCH(int, item);
    TPCalcSmeta entry(calc->PLAN.get());
    entry.NAME = QStringLiteral("Смета");
    entry.canView = true;
    entry.T4 = 100.0;
    calc->T4 = 100.0;
    calc->PLAN->T4 = 100.0;
    TInfoSmeta w(parent);
    w.SmetaShow(&entry, parent);
    QVERIFY(!filledFields(w).isEmpty());
    w.SetSmeta(item == 0 ? static_cast<TPCalcData *>(calc)
                         : static_cast<TPCalcData *>(calc->PLAN.get()));
    QVERIFY(w.windowTitle().isEmpty());
    QVERIFY(filledFields(w).isEmpty());
  }

  // F11 in the editor opens the window on the entry, again closes it; a change made in the
  // editor shows at once; the place is kept under the editor's class.
  void editorToggle() {
    TPCalcSmeta *e = CalcTest::StoreSeededEntry(
        *calc, {.PID = kPlan, .CID = kCalc, .UserID = f.userId, .Seed = 5, .Objects = 3});
    QVERIFY(e);
    // The rights as the calculations window reads them for the owner.
    e->canView = true;
    PromptScript script;
    QPointer<TOBL> w = TOBL::EditSmeta(e, parent, {});
    QVERIFY(w);
    QAction *action = w->Action(QStringLiteral("acInfoSmeta"));
    QVERIFY(action->isEnabled() && action->isVisible());
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w, Qt::Key_F11);
    QPointer<TInfoSmeta> info = w->AInfoSmeta;
    QVERIFY(info);
    QVERIFY(action->isChecked());
    QVERIFY(info->isVisible());
    QVERIFY(info->frameGeometry().width() <= 1280);
    QCOMPARE(info->windowTitle(), QStringLiteral("Смета : Смета проекта"));
    w->DoSummary();
    QVERIFY(e->T4.ASSIGN && e->T4.VALUE != 0.0);
    QCOMPARE(info->Field(QStringLiteral("T4"))->text(), e->T4.ToMoney());

    // A change in the editor: the totals follow.
    const QString before = info->Field(QStringLiteral("T4"))->text();
    TPSmeta &s = *w->Smeta;
    s.List.erase(s.List.begin());
    s.Calculate();
    s.Redraw();
    s.fOBL_SetModified();
    s.fOBL_DoSummary();
    QVERIFY(info->Field(QStringLiteral("T4"))->text() != before);
    QCOMPARE(info->Field(QStringLiteral("T4"))->text(), e->T4.ToMoney());

    info->move(100, 90);
    QTest::keyClick(w, Qt::Key_F11);
    QVERIFY(!info);
    QVERIFY(!action->isChecked());
    const auto stored = DTA->StoredFormPlace(QStringLiteral("TInfoSmetaTOBL"));
    QVERIFY(stored && stored->Readable);
    QCOMPARE(stored->Left.value_or(-1), 100);
    QVERIFY(!DTA->StoredFormPlace(QStringLiteral("TInfoSmeta")));

    // Open again, it comes back where it was; closed by its own frame, the action follows.
    action->trigger();
    info = w->AInfoSmeta;
    QVERIFY(info);
    QCOMPARE(info->pos().x(), 100);
    info->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!info);
    QVERIFY(!action->isChecked());

    script.expectButton(QStringLiteral("В смете есть изменения. Сохранить?"), bNo);
    w->close();
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
};

TESVAR_TEST_MAIN(tst_Form_InfoSmeta)
#include "tst_Form_InfoSmeta.moc"
