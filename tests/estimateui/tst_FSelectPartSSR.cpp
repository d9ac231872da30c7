// labels: gui
// The chapter picker through its real widgets: the chapters offered, the chapter shown at
// opening, "Сохранить" idle while none is chosen, the same chapter saved again, Esc.

#include "FSelectPartSSR.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

// The one test records what the picker shows from inside the modal driver and compares it after
// Select() has returned.
class tst_FSelectPartSSR : public QObject {
  Q_OBJECT

private slots:
  // select() leaves its driver installed, and that driver refers to the test's local variables, so
  // it has to be removed after each row.
  void cleanup() { SetModalDriver({}); }

  void select_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("shown");  // the choice at opening, empty: none
    QTest::addColumn<QString>("choice"); // empty: the one shown
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<int>("after");
    // The stored index is the chapter number plus one: 3 is "Глава 2" and 5 is "Глава 4". Saving
    // the chapter already set returns false.
    QTest::newRow("the chapter already set") << 3 << "Глава 2"
                                             << "" << false << false << 3;
    QTest::newRow("another chapter") << 3 << "Глава 2"
                                     << "Глава 4" << false << true << 5;
    QTest::newRow("none set") << 0 << ""
                              << "Глава 1" << false << true << 2;
    // 9, like 0, lies outside 2 to 5, so no chapter is shown at opening.
    QTest::newRow("no chapter number") << 9 << ""
                                       << "Глава 3" << false << true << 4;
    // "Глава 1" is picked before Esc, yet the index stays 4.
    QTest::newRow("Esc") << 4 << "Глава 3"
                         << "Глава 1" << true << false << 4;
  }
  void select() {
    QFETCH(int, current);
    QFETCH(QString, shown);
    QFETCH(QString, choice);
    QFETCH(bool, escape);
    QFETCH(bool, changed);
    QFETCH(int, after);
    PromptScript script;
    QStringList offered;
    QString atOpening;
    // Stays true for rows that open with a chapter shown, where the idle button is not tried.
    bool idle = true;
    SetModalDriver([&](QDialog *d) {
      auto *p = qobject_cast<TSelectPartSSR *>(d);
      if (!p)
        return false;
      for (int i = 0; i < p->cxList->count(); ++i)
        offered << p->cxList->itemText(i);
      atOpening = p->cxList->currentText();
      if (atOpening.isEmpty()) {
        // Nothing chosen: "Сохранить" does nothing.
        p->btnSelect->click();
        idle = p->isVisible() && p->result() != QDialog::Accepted;
      }
      if (!choice.isEmpty())
        p->cxList->setCurrentIndex(p->cxList->findText(choice));
      if (escape)
        QTest::keyClick(p, Qt::Key_Escape);
      else
        QTest::keyClick(p->cxList, Qt::Key_Return);
      return true;
    });
    TSelectPartSSR picker;
    // Select() writes its result into this variable, so it gets a copy of the row's value.
    int index = current;
    QCOMPARE(picker.Select(index), changed);
    QCOMPARE(index, after);
    QCOMPARE(offered, (QStringList{"Глава 1", "Глава 2", "Глава 3", "Глава 4"}));
    QCOMPARE(atOpening, shown);
    QVERIFY(idle);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
};

TESVAR_TEST_MAIN(tst_FSelectPartSSR)
#include "tst_FSelectPartSSR.moc"
