// labels: unit gui
// The networks editor through its real widgets on an estimate held in memory: lengths and their
// refusals, decimals, numbering after a cancelled network, deletions refused for sections in
// use, the choice of a section for a design object, and the change reported whichever button
// closes the window.

#include "Form_Networks.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UNetworks.h"
#include "UPSmeta.h"

#include <QAction>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Runs the networks window through drive; the value dialogs go on to the scripted answerer.
class NetworksDriver {
public:
  // A dialog that is not the networks window gets false and is left to the next answerer;
  // otherwise drive runs and true reports it handled. The tests' callbacks capture locals by
  // reference, so those locals must be declared before the driver and outlive it.
  explicit NetworksDriver(std::function<void(TFormNetworks &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *w = qobject_cast<TFormNetworks *>(d);
      if (!w)
        return false;
      drive(*w);
      return true;
    });
  }
  // Installing an empty driver drops the callback, which would otherwise keep references to the
  // finished test's locals and run for a later dialog.
  ~NetworksDriver() { SetModalDriver({}); }
};

// The row of an item made current, as a click would.
void focusNetRow(TFormNetworks &w, const void *item) {
  // The ID column holds the item's address, not its ID value, so one lookup serves networks and
  // sections even where their ID numbers coincide.
  w.Data.MNet.Locate(QStringLiteral("ID"), qlonglong(reinterpret_cast<quintptr>(item)));
  auto *m = static_cast<TMemTreeModel *>(w.Tree->model());
  w.Tree->setCurrentIndex(m->IndexOfTableRow(w.Data.MNet.Row()));
}

// An item without a row gives a null string, so a failed lookup shows up as a text mismatch
// instead of a read of row -1.
QString netRowName(TFormNetworks &w, const void *item) {
  const int r =
      w.Data.MNet.FindRow({QStringLiteral("ID")}, {qlonglong(reinterpret_cast<quintptr>(item))});
  return r < 0 ? QString() : w.Data.MNet.CellValue(r, 2).toString();
}

} // namespace

// Each test queues the expected prompts, installs a driver, then calls ViewNetworks, which runs
// the driver's clicks; most results are checked after it returns. A QCOMPARE or QVERIFY failing
// inside the driver leaves only the lambda, so the test function itself goes on.
class tst_Form_Networks : public QObject {
  Q_OBJECT

  std::unique_ptr<TPSmeta> smeta;
  // Borrowed pointers into smeta, set anew by build. They are not to be used after cleanup, nor is
  // s50 once deletions() has removed it.
  TNet *net = nullptr;
  TNetSection *s30 = nullptr, *s50 = nullptr;

  // A network of 100 with sections of 30 and 50; the first object bound to the section of 30.
  void build() {
    // The numbers the tests rely on: 100 - (30 + 50) leaves 20 free, so a new section may take at
    // most 20 and the network may shrink to 80 at the lowest.
    smeta = std::make_unique<TPSmeta>();
    net = smeta->Networks->Append();
    net->NAME.VSet(QStringLiteral("Водопровод"));
    net->LENGTH.VSet(100.0);
    s30 = net->Append(30.0);
    s30->NAME.VSet(QStringLiteral("Участок 1"));
    s50 = net->Append(50.0);
    s50->NAME.VSet(QStringLiteral("Участок 2"));
    // The lengths above are set directly on the items, without the window's actions, so the
    // decimals are worked out here.
    net->ReCalcDigits();
    for (const char *name : {"Сеть водопровода", "Колодцы"}) {
      smeta->List.push_back(std::make_unique<TPObject>(smeta.get()));
      smeta->List.back()->NAME.VSet(QString::fromUtf8(name));
    }
    // The binding is by ID values, not pointers. It makes s30 a section in use, while s50 stays
    // free and the second object has no section.
    smeta->List[0]->NET_ID.VSet(net->ID.VALUE);
    smeta->List[0]->NET_SECTION_ID.VSet(s30->ID.VALUE);
  }

private slots:
  // Qt Test calls init before each data row too, so a change made by one row never reaches the
  // next.
  void init() { build(); }
  void cleanup() { smeta.reset(); }

  void lengths_data();
  void lengths();
  void digits();
  void cancelledNetwork();
  void deletions();
  void choose_data();
  void choose();
  void cancelKeepsChange();
};

// The length column is the expected result: the new section's length or the network's own, with
// "-" meaning that no section was added.
void tst_Form_Networks::lengths_data() {
  QTest::addColumn<bool>("onNetwork");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QStringList>("refusals");
  QTest::addColumn<QString>("length");
  QTest::newRow("a third section at most 20: 25 refused")
      << false << "25" << QStringList{"Слишком большое значение"} << "-";
  QTest::newRow("a third section of 20") << false << "20" << QStringList{} << "20";
  QTest::newRow("the network below 80 refused")
      << true << "70" << QStringList{"Слишком маленькое значение"} << "100";
  QTest::newRow("the network shortened to 80") << true << "80" << QStringList{} << "80";
}

// Adding a section asks for a name and then a length, while changing the network asks for a length
// only. After a refusal no second number is queued: the action is expected to end there.
void tst_Form_Networks::lengths() {
  QFETCH(bool, onNetwork);
  QFETCH(QString, entry);
  QFETCH(QStringList, refusals);
  QFETCH(QString, length);
  PromptScript script;
  if (!onNetwork)
    script.expectText(TPromptKind::Text, QStringLiteral("Введите название участка"),
                      QStringLiteral("Участок 3"));
  script.expectText(TPromptKind::Number,
                    onNetwork ? QStringLiteral("Введите протяженность сети")
                              : QStringLiteral("Введите протяженность участка"),
                    entry);
  for (const QString &r : refusals)
    script.expectButton(r, bOk);
  NetworksDriver drive([&](TFormNetworks &w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Редактирование сетей"));
    QCOMPARE(netRowName(w, net), QStringLiteral("Водопровод (Не распределено 20)"));
    focusNetRow(w, net);
    (onNetwork ? w.acSetLength : w.acAddSection)->trigger();
    w.btnSelect->click();
  });
  TFormNetworks w;
  // True here tells only that the window was closed with btnSelect, even after a refused entry;
  // whether the list was altered is told by Changed().
  QVERIFY(w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmEdit, {}, {}));
  if (onNetwork) {
    QCOMPARE(net->LENGTH.ToString(), length);
  } else {
    QCOMPARE(int(net->List.size()), length == QLatin1String("-") ? 2 : 3);
    if (net->List.size() == 3) {
      QCOMPARE(net->List[2]->LENGTH.ToString(), length);
      // The two sections from build took 1 and 2, so an accepted third one gets 3.
      QCOMPARE(net->List[2]->ID.VALUE, 3);
    } else {
      // The section was dropped and its number not taken.
      QCOMPARE(smeta->Networks->COUNTER_SECTION, 2);
    }
  }
  QCOMPARE(w.Changed(), refusals.isEmpty());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// Lengths 1,5 and 2,25 give the network two decimals for all its texts.
void tst_Form_Networks::digits() {
  // The lengths become 1.5 and 2.25, far below the network's 100, so neither is refused. The
  // longer fraction decides: one and two decimals give DIGITS 2, and even the whole 100 is shown
  // as 100,00.
  PromptScript script;
  script
      .expectText(TPromptKind::Number, QStringLiteral("Введите протяженность участка"),
                  QStringLiteral("1,5"))
      .expectText(TPromptKind::Number, QStringLiteral("Введите протяженность участка"),
                  QStringLiteral("2,25"));
  NetworksDriver drive([&](TFormNetworks &w) {
    focusNetRow(w, s30);
    w.acSetLength->trigger();
    focusNetRow(w, s50);
    w.acSetLength->trigger();
    w.btnSelect->click();
  });
  TFormNetworks w;
  QVERIFY(w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmEdit, {}, {}));
  QCOMPARE(net->DIGITS.VALUE, 2);
  QCOMPARE(s30->DISPLAY.ToString(), QStringLiteral("1,50"));
  QCOMPARE(s50->DISPLAY.ToString(), QStringLiteral("2,25"));
  QCOMPARE(net->DISPLAY.ToString(), QStringLiteral("100,00"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A network whose length is cancelled is not kept, but its number is used.
void tst_Form_Networks::cancelledNetwork() {
  // Unlike a refused section, which gives its number back, the dropped network has used number 2,
  // so the next name offered is the third although the list holds one network. The unused number
  // alone does not count as a change.
  PromptScript script;
  script
      .expectText(TPromptKind::Text, QStringLiteral("Введите название сети"),
                  QStringLiteral("Сеть 2"))
      .expectText(TPromptKind::Number, QStringLiteral("Введите протяженность сети"), QString(),
                  false);
  QString offered;
  NetworksDriver drive([&](TFormNetworks &w) {
    w.acAddNet->trigger();
    offered = w.Data.NextNetName();
    w.btnCancel->click();
  });
  TFormNetworks w;
  QVERIFY(!w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmEdit, {}, {}));
  QCOMPARE(int(smeta->Networks->List.size()), 1);
  QCOMPARE(offered, QStringLiteral("Сеть 3"));
  QVERIFY(!w.Changed());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A section in use and its network are refused; a free section goes after the question.
void tst_Form_Networks::deletions() {
  // The four answers follow the four delete triggers below in order: s30 refused, its network
  // refused, s50 kept on No, s50 removed on Yes.
  PromptScript script;
  script.expectButton(QStringLiteral("Этот участок используется в расчете"), bOk)
      .expectButton(QStringLiteral("Один или несколько участков этой сети используется"), bOk)
      .expectButton(QStringLiteral("Удалить участок?"), bNo)
      .expectButton(QStringLiteral("Удалить участок?"), bYes);
  const void *currentAfter = nullptr;
  NetworksDriver drive([&](TFormNetworks &w) {
    focusNetRow(w, s30);
    w.acDelete->trigger();
    focusNetRow(w, net);
    w.acDelete->trigger();
    focusNetRow(w, s50);
    w.acDelete->trigger();
    // There is no new focus here: after No the row of s50 must still be current for the second
    // question to concern it.
    w.acDelete->trigger();
    currentAfter = w.Data.CurrentSection();
    w.btnSelect->click();
  });
  TFormNetworks w;
  QVERIFY(w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmEdit, {}, {}));
  QCOMPARE(int(net->List.size()), 1);
  QCOMPARE(net->List[0].get(), s30);
  // The deleted one was last: the last one left is current.
  QCOMPARE(currentAfter, static_cast<const void *>(s30));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A bound section is refused unless it is the one the object already holds. With s30 bound, base 0
// choosing s30 is refused, base s30 choosing s30 is accepted, and s50 is open to either because
// nothing uses it.
void tst_Form_Networks::choose_data() {
  QTest::addColumn<int>("baseSection"); // the object's section in the estimate; 0 none
  QTest::addColumn<int>("chosen");      // 1 the section of 30, 2 the one of 50
  QTest::addColumn<bool>("accepted");
  QTest::newRow("another object's section") << 0 << 1 << false;
  QTest::newRow("the object's own section") << 1 << 1 << true;
  QTest::newRow("a free section") << 1 << 2 << true;
}

void tst_Form_Networks::choose() {
  QFETCH(int, baseSection);
  QFETCH(int, chosen);
  QFETCH(bool, accepted);
  PromptScript script;
  if (!accepted)
    script.expectButton(QStringLiteral("Участок привязан к объекту\rСеть водопровода"), bOk);
  TNetSection *target = chosen == 1 ? s30 : s50;
  // Taken while the window is open, since a closed window's buttons are not visible whatever the
  // mode, and checked after the call.
  bool actionsHidden = false;
  NetworksDriver drive([&](TFormNetworks &w) {
    QCOMPARE(w.windowTitle(), QStringLiteral("Выбор участка сети"));
    QCOMPARE(w.btnSelect->text(), QStringLiteral("Выбрать"));
    actionsHidden = !w.ActionButtons.first()->isVisible() && !w.acDelete->isEnabled();
    focusNetRow(w, net);
    // Only a section can be chosen, so the button is off while a network row is current.
    QVERIFY(!w.btnSelect->isEnabled());
    focusNetRow(w, target);
    w.btnSelect->click();
    // A refused choice leaves the window open, so it is cancelled here and ViewNetworks returns
    // false.
    if (w.isVisible() && w.result() != QDialog::Accepted)
      w.btnCancel->click();
  });
  TFormNetworks w;
  VInteger base;
  // For baseSection 0 base stays unset, which stands for an object without a section.
  if (baseSection)
    base.VSet(s30->ID.VALUE);
  QCOMPARE(w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmChoose, base, base),
           accepted);
  QVERIFY(actionsHidden);
  // The pointer must agree with the return value: the chosen section when accepted, null after a
  // refusal, so a caller cannot pick up a rejected one.
  QCOMPARE(w.SelectedNetSection, accepted ? target : nullptr);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// Cancel undoes nothing: the rename stays and the window says the list changed.
void tst_Form_Networks::cancelKeepsChange() {
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите наименование сети"),
                    QStringLiteral("Канализация"));
  NetworksDriver drive([&](TFormNetworks &w) {
    focusNetRow(w, net);
    w.acRename->trigger();
    w.btnCancel->click();
  });
  TFormNetworks w;
  // The return value and Changed() differ here on purpose: a caller that looked only at the false
  // result would miss the rename.
  QVERIFY(!w.ViewNetworks(smeta->Networks.get(), TNetworksFormMode::fmEdit, {}, {}));
  QVERIFY(w.Changed());
  QCOMPARE(net->NAME.ToString(), QStringLiteral("Канализация"));
  // The new name has to be in the list's JSON as well as in the network object, so the two do not
  // drift apart.
  QCOMPARE(Json::Dump(smeta->Networks->JSON).contains(QStringLiteral("Канализация")), true);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_Networks)
#include "tst_Form_Networks.moc"
