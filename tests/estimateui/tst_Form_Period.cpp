// labels: gui
// The development period dialog through its real widgets: the dates set through their date
// dialogs (answered by the scripted answerer), the two refusals at "Применить период", the box
// "Применить ко всем работам" as the caller sets it, and the dates left alone on "Отмена".

#include "Form_Period.h"
#include "PromptScript.h"
#include "TextFormat.h"
#include "UInterfaceHelpers.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace PeriodTest {
VDate dateOf(const QString &AText) {
  VDate d;
  d.VSet(AText);
  return d;
}
} // namespace PeriodTest

using namespace PeriodTest;

class tst_Form_Period : public QObject {
  Q_OBJECT

private slots:
  void cleanup() { SetModalDriver({}); }

  void apply_data() {
    QTest::addColumn<QString>("begin");
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("toAll");
    QTest::addColumn<QString>("refusal"); // empty: accepted
    const QString order = QStringLiteral("Дата начала работы не может быть позже её окончания");
    QTest::newRow("begin = end") << "01.02.2025"
                                 << "01.02.2025" << false << order;
    QTest::newRow("end before begin") << "10.02.2025"
                                      << "01.02.2025" << false << order;
    QTest::newRow("begin = calculation date") << "15.01.2025"
                                              << "01.03.2025" << true << QString();
    QTest::newRow("one day earlier")
        << "14.01.2025"
        << "01.03.2025" << false
        << QStringLiteral("Начало работы не должно быть ранее даты расчета 15.01.2025");
    QTest::newRow("later period") << "01.04.2025"
                                  << "30.04.2025" << false << QString();
  }
  void apply() {
    QFETCH(QString, begin);
    QFETCH(QString, end);
    QFETCH(bool, toAll);
    QFETCH(QString, refusal);
    PromptScript script;
    script.expectText(TPromptKind::Date, QStringLiteral("Дата"), begin)
        .expectText(TPromptKind::Date, QStringLiteral("Дата"), end);
    if (!refusal.isEmpty())
      script.expectButton(refusal, bOk);
    bool boxTicked = !toAll;
    bool stayed = false;
    QStringList shown; // the fields at opening and after the two date dialogs
    SetModalDriver([&](QDialog *d) {
      auto *p = qobject_cast<TPeriod *>(d);
      if (!p)
        return false;
      boxTicked = p->ApplyToAll->isChecked();
      shown << p->edDATE_B->text() << p->edDATE_E->text();
      p->edDATE_B_Button->trigger();
      // Enter in a date field opens its dialog.
      QTest::keyClick(p->edDATE_E, Qt::Key_Return);
      shown << p->edDATE_B->text() << p->edDATE_E->text();
      p->btnSelect->click();
      if (!refusal.isEmpty()) {
        stayed = p->result() != QDialog::Accepted;
        QTest::keyClick(p, Qt::Key_Escape);
      }
      return true;
    });
    VDate b = dateOf(QStringLiteral("01.06.2025")), e = dateOf(QStringLiteral("30.06.2025"));
    TPeriod dialog;
    const bool ok = dialog.ChangePeriod(b, e, dateOf(QStringLiteral("15.01.2025")).VALUE,
                                        QStringLiteral("Укажите период разработки"), toAll);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Укажите период разработки"));
    QCOMPARE(boxTicked, toAll);
    QCOMPARE(shown, (QStringList{"01.06.2025", "30.06.2025", begin, end}));
    QCOMPARE(ok, refusal.isEmpty());
    if (ok) {
      QCOMPARE(b.ToString(), begin);
      QCOMPARE(e.ToString(), end);
      QVERIFY(b.ASSIGN && e.ASSIGN);
      QCOMPARE(dialog.isToAll(), toAll);
    } else {
      QVERIFY(stayed);
      QCOMPARE(b.ToString(), QStringLiteral("01.06.2025"));
      QCOMPARE(e.ToString(), QStringLiteral("30.06.2025"));
    }
  }
};

TESVAR_TEST_MAIN(tst_Form_Period)
#include "tst_Form_Period.moc"
