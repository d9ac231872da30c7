// labels: db net gui
// The additional-works and related-works pages of the design-object editor, opened on their own
// by the estimate editor's actions and by their page buttons while an object is added, over the
// demo works and one related work of the base work's share besides. The seeded objects carry
// two additional works and one related work, and a base work of category 4 (written "4,0", as
// the collection names its categories), whose inter-category index is added to the demo ones.

#include "ChooseObjectPagesFixture.h"
#include "Form_Choose_Object_Coeffs.h"
#include "Form_Choose_Object_Works.h"
#include "PromptScript.h"
#include "UObjectWorks.h"

#include <QLabel>

#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <array>

using namespace ChoosePagesTest;

namespace {

// Both keys are 951, the number addWork and addModePages pass to focusWork and later expect in
// WORK_ID. CALC_METHOD 2 with VALUE 3 is what the related row of addWork_data relies on: type
// wrkWR_Method2 and a share of 3.0. Change the value here and that row has to follow.
QList<TJSON> extraRelatedWorks() {
  return {DtaTest::Record(
      QStringLiteral(R"({"ID":"951","WR_ID":"951","STATE":"1","SB":"30","PART":"0","CHAPT":"0",)"
                     R"("TAB":"0","OBJECT":"0","DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
                     R"("PARENT":"0","DOC_ID":"130","DOC_P":"9","DOC_NAME":"МУ, п. 9",)"
                     R"("NAME":"Сбор данных о сетях","S_NAME":"Сети","COMMENT":"",)"
                     R"("MET_INF":"3% от основной трудоемкости","CALC_METHOD":"2","CM":"2",)"
                     R"("REC_VER":"1","VALUE":"3"})"))};
}

// Diffic_Index 4 pairs with the "4,0" that openPage writes into the base work's RAZ; the two must
// be changed together.
QList<TJSON> extraCategories() {
  return {DtaTest::Record(QStringLiteral(
      R"({"ID":"951","Diffic_Index":"4","DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
      R"("Tarif_index":"0.800","Doc_ID":"140","Rec_Ver":"1"})"))};
}

// Any class other than wcRelated gives the additional page. The page pointer is dereferenced
// unchecked, so the chooser must already have built its pages.
TChooseWorksPage &worksPageOf(TChoose_Object &c, TWorkClass k) {
  return k == wcRelated ? *c.tabWorkRelated : *c.tabWorkAdditinal;
}

// The catalogue tree's focus on the work, as a click would put it.
void focusWork(TChooseWorksPage &p, int workId) {
  // The lookup runs on the catalogue table by the class's own key field, so the result is a table
  // row and not a position in the tree.
  const int row =
      p.Catalogue.FindRow({QLatin1String(ObjectWorks::Texts(p.Class).KeyField)}, {workId});
  QVERIFY2(row >= 0, qPrintable(QString::number(workId)));
  // IndexOfTableRow turns the table row into a tree index. The static_cast holds only while the
  // view's model is the TMemTreeModel itself; a proxy model put between them would break it.
  p.Tree->setCurrentIndex(static_cast<TMemTreeModel *>(p.Tree->model())->IndexOfTableRow(row));
}

// The row counts from zero in the grid's model, while the column is looked up by field name, so
// reordering the fields of Selected does not disturb the tests.
void focusChosen(TChooseWorksPage &p, int row) {
  p.Grid->setCurrentIndex(
      p.Grid->model()->index(row, p.Selected.FindFieldIndex(QStringLiteral("TEXT"))));
}

} // namespace

// The fixture is shared by all tests, but each test opens its own editor and chooser. Tests that
// expect a prompt put the answer into a PromptScript before the step that raises it, and check
// script.done() afterwards.
class tst_Form_Choose_Object_Works : public QObject {
  Q_OBJECT

  TChoosePagesFixture fx;

  // Opens the page through the editor's action. The editor comes back through w, and a null result
  // means that it did not open or that the action was hidden or disabled, so callers check the
  // result before using w.
  TChoose_Object *openPage(QPointer<TOBL> &w, TWorkClass k) {
    w = fx.OpenEditor(1);
    if (!w)
      return nullptr;
    // Set before the action is triggered, so the chooser opens on an object that already has its
    // category.
    w->Smeta->GetObject(0)->WBList->BaseData->R.RAZ = QStringLiteral("4,0");
    QAction *a = w->Action(k == wcRelated ? QStringLiteral("caListRelWork")
                                          : QStringLiteral("caListAddWork"));
    // Triggering a disabled QAction does nothing, so the state is checked first and reported as a
    // null page.
    if (!a->isVisible() || !a->isEnabled())
      return nullptr;
    a->trigger();
    return OpenedChooser(*w);
  }

private slots:
  void initTestCase() { fx.Start(QStringLiteral("tst_Form_Choose_Object_Works")); }
  void cleanupTestCase() { fx.Stop(); }
  // Qt Test calls this before each test function and again before each data row, so rows do not
  // depend on what an earlier one added, deleted or saved.
  void init() {
    fx.Enter({{QStringLiteral("work_related"), extraRelatedWorks()},
              {QStringLiteral("diffic_indexes"), extraCategories()}});
  }
  void cleanup() { fx.Leave(); }

  void editSession_data();
  void editSession();
  void addWork_data();
  void addWork();
  void onlyWorkDeleted();
  void addModePages();
  void objectGoneBeforeSave();
  void lockedObject_data();
  void lockedObject();
};

// A page alone: a work added under a typed name, renamed (its catalogue name stays), a seeded
// one deleted; the estimate's object changes only on the save.
void tst_Form_Choose_Object_Works::editSession_data() {
  // The class travels as an int and is turned back with TWorkClass(kind) in the test.
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("work");
  QTest::addColumn<QString>("prompt");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("catalogueName");
  QTest::newRow("additional") << int(wcAdditional) << 1
                              << "Введите название для дополнительной работы"
                              << "ДОПОЛНИТЕЛЬНЫЕ РАБОТЫ: "
                              << "Обмерные работы";
  QTest::newRow("related") << int(wcRelated) << 3 << "Введите название для сопутствуюшей работы"
                           << "СОПУТСТВУЮЩИЕ РАБОТЫ: "
                           << "Разработка специальных технических условий";
}

void tst_Form_Choose_Object_Works::editSession() {
  QFETCH(int, kind);
  QFETCH(int, work);
  QFETCH(QString, prompt);
  QFETCH(QString, caption);
  QFETCH(QString, catalogueName);
  const auto k = TWorkClass(kind);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, k);
  QVERIFY(c);
  // The estimate's own object. The page edits c->WorkObject instead, and the checks below compare
  // the two.
  TPObject *o = w->Smeta->GetObject(0);
  TChooseWorksPage &p = worksPageOf(*c, k);
  QCOMPARE(int(c->MODE), k == wcRelated ? 5 : 4);
  QCOMPARE(c->windowTitle(), caption + o->NAME.VALUE);
  // isVisibleTo asks whether the widget would show if the chooser were shown, so the check does
  // not need the window on screen.
  QVERIFY(!c->TabPanel->isVisibleTo(c));
  QCOMPARE(c->Tabs->currentWidget(), static_cast<QWidget *>(&p));
  QVERIFY(c->btnSave->isEnabled());
  const TWorkList &original = ObjectWorks::ListOf(*o, k);
  // Kept as a number, because original is a reference that reads the estimate's list live.
  const int seeded = original.Count();
  QCOMPARE(p.Selected.RecordCount(), seeded);
  QVERIFY(!p.EmptyText->isVisibleTo(c));

  focusWork(p, work);
  script.expectText(TPromptKind::Text, prompt, QStringLiteral("Работы корпуса А"));
  p.acAdd->trigger();
  const TWorkList &l = ObjectWorks::ListOf(*c->WorkObject, k);
  QCOMPARE(l.Count(), seeded + 1);
  // The new work is appended, so its index equals the old count, and it becomes the selected one.
  // The rename below relies on that and sets no focus of its own.
  QCOMPARE(p.SelectedWork(), l.GetWork(seeded));
  script.expectText(TPromptKind::Text, QStringLiteral("Новое наименование работы"),
                    QStringLiteral("Работы корпуса Б"));
  p.acRename->trigger();
  QCOMPARE(p.Selected.FieldByName(QStringLiteral("TEXT")).AsString(),
           QStringLiteral("Работы корпуса Б"));
  QCOMPARE(p.Selected.FieldByName(QStringLiteral("NAME")).AsString(), catalogueName);
  // Copied before the deletion, since index 0 of the working list holds another work afterwards.
  const QString firstName = l.GetWork(0)->NAME;
  focusChosen(p, 0);
  script.expectButton(QStringLiteral("Удалить запись?"), int(bYes));
  p.acDelete->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(l.Count(), seeded);
  QCOMPARE(p.Selected.RecordCount(), seeded);
  QVERIFY(c->WorkObject->MODIFY_FLAG);
  // One work added and one deleted leave the same count, so the count alone could not show that
  // the estimate's list was untouched; the name of its first work does.
  QCOMPARE(original.Count(), seeded);
  QCOMPARE(original.GetWork(0)->NAME, firstName);
  QVERIFY(!w->Modified());

  c->btnSave->click();
  // With two additional works seeded, the list grows to three and drops its first, so the new work
  // moves from index 2 to 1, which is seeded - 1. With one related work it moves from 1 to 0.
  const TWorkList &saved = ObjectWorks::ListOf(*o, k);
  QCOMPARE(saved.Count(), seeded);
  QCOMPARE(saved.GetWork(seeded - 1)->NAME, QStringLiteral("Работы корпуса Б"));
  QCOMPARE(saved.GetWork(seeded - 1)->CATNAME, catalogueName);
  QCOMPARE(saved.GetWork(seeded - 1)->WORK_ID, work);
  QVERIFY(w->Modified());
}

// A work added from the catalogue: nothing for an empty or a cancelled name; a share of the
// base work (method 2) is calculated at once, any other left for its calculator.
void tst_Form_Choose_Object_Works::addWork_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("work");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("type"); // the work's type, -1 nothing added
  QTest::addColumn<double>("share");
  // Each refusal is tested apart from the other: here the prompt is accepted with an empty name,
  // in the next row a good name is cancelled.
  QTest::newRow("empty name") << int(wcAdditional) << 1 << "" << true << -1 << 0.0;
  QTest::newRow("cancelled") << int(wcAdditional) << 1 << "Обмеры" << false << -1 << 0.0;
  // A share of 0.0 stands for a work that must stay uncalculated; addWork picks its checks by it.
  QTest::newRow("method 1: uncalculated")
      << int(wcAdditional) << 1 << "Обмеры" << true << int(wrkWA) << 0.0;
  QTest::newRow("method 2: calculated at once")
      << int(wcAdditional) << 2 << "Демонстрация" << true << int(wrkWA_Method2) << 10.0;
  QTest::newRow("related, method 2: calculated at once")
      << int(wcRelated) << 951 << "Сети" << true << int(wrkWR_Method2) << 3.0;
}

void tst_Form_Choose_Object_Works::addWork() {
  QFETCH(int, kind);
  QFETCH(int, work);
  QFETCH(QString, name);
  QFETCH(bool, ok);
  QFETCH(int, type);
  QFETCH(double, share);
  const auto k = TWorkClass(kind);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, k);
  QVERIFY(c);
  TChooseWorksPage &p = worksPageOf(*c, k);
  const TWorkList &l = ObjectWorks::ListOf(*c->WorkObject, k);
  const int before = l.Count();
  focusWork(p, work);
  // Created before the work is added, so that the lines gathered meanwhile can go into the failure
  // message of the is_Calculated check.
  DtaTest::TDebugLines lines;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите название"), name, ok);
  p.acAdd->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  // A refused name must leave the list, the grid's table and the modified flag as they were.
  if (type < 0) {
    QCOMPARE(l.Count(), before);
    QCOMPARE(p.Selected.RecordCount(), before);
    QVERIFY(!c->WorkObject->MODIFY_FLAG);
    return;
  }
  QCOMPARE(l.Count(), before + 1);
  const TWork &added = *l.GetWork(before);
  QCOMPARE(int(added.WorkType), type);
  QCOMPARE(added.NAME, name);
  QCOMPARE(added.WORK_ID, work);
  QVERIFY2(added.is_Calculated() == (share != 0), qPrintable(lines.Lines.join(u'\n')));
  if (share != 0) {
    // The expected figure comes from the base work's own NZT, so the demo prices may change: a
    // base of 1000 with a share of 3 gives 30. The null check comes first because a share needs a
    // base to be taken from.
    const VDouble baseNZT = c->WorkObject->WBList->R.NZT;
    QVERIFY(baseNZT.NotNull());
    QCOMPARE(added.R.NZT.VALUE, RoundDigits(2, baseNZT.VALUE * share / 100));
  }
  QVERIFY(c->WorkObject->MODIFY_FLAG);
}

// The only related work deleted: the grid says it has none.
void tst_Form_Choose_Object_Works::onlyWorkDeleted() {
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, wcRelated);
  QVERIFY(c);
  TChooseWorksPage &p = worksPageOf(*c, wcRelated);
  // The test needs exactly one chosen work to start from. The record added by init goes to the
  // catalogue and does not raise this count.
  QCOMPARE(p.Selected.RecordCount(), 1);
  focusChosen(p, 0);
  script.expectButton(QStringLiteral("Удалить запись?"), int(bYes));
  p.acDelete->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(p.Selected.RecordCount(), 0);
  QVERIFY(p.EmptyText->isVisibleTo(c));
  QCOMPARE(p.EmptyText->text(), QStringLiteral("Нет выбранных работ"));
}

// Add mode: a work page before the natural indicator is refused for the objects page; after it,
// the works and a coefficient chosen travel with the new object into the estimate.
void tst_Form_Choose_Object_Works::addModePages() {
  PromptScript script;
  QPointer<TOBL> w = fx.OpenEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = OpenedChooser(*w);
  QVERIFY(c);
  c->Search(QStringLiteral("общежитие"));
  c->FindNext();
  // The button is enabled even without the indicator; the refusal comes only on the click, as a
  // message.
  QVERIFY(c->btnAddWork->isEnabled());
  script.expectButton(QStringLiteral("Выберите объект и задайте натуральный показатель"), int(bOk));
  c->btnAddWork->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  // After the refusal the objects page stays current and its button is the checked one, so buttons
  // and pages agree.
  QCOMPARE(c->Tabs->currentWidget(), c->tabObject);
  QVERIFY(c->btnObj->isChecked());

  // With the indicator given, the same click that was refused above now opens the page.
  script.expectText(TPromptKind::Integer, QStringLiteral("Значение"), QStringLiteral("150"));
  c->EditNP();
  c->btnAddWork->click();
  TChooseWorksPage &a = worksPageOf(*c, wcAdditional);
  QCOMPARE(c->Tabs->currentWidget(), static_cast<QWidget *>(&a));
  // Works 2 and 951 are both of method 2, so they are calculated on adding and no calculator has
  // to be run here.
  focusWork(a, 2);
  script.expectText(TPromptKind::Text, QStringLiteral("Введите название"),
                    QStringLiteral("Демонстрация"));
  a.acAdd->trigger();
  c->btnRelWork->click();
  TChooseWorksPage &r = worksPageOf(*c, wcRelated);
  QCOMPARE(c->Tabs->currentWidget(), static_cast<QWidget *>(&r));
  focusWork(r, 951);
  script.expectText(TPromptKind::Text, QStringLiteral("Введите название"), QStringLiteral("Сети"));
  r.acAdd->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));

  // Taken before the save, because the new object is appended and this count becomes its index.
  const int count = w->Smeta->ObjectsCount();
  c->btnSave->click();
  QCOMPARE(w->Smeta->ObjectsCount(), count + 1);
  const TPObject *added = w->Smeta->GetObject(count);
  QCOMPARE(added->WAList->Count(), 1);
  QCOMPARE(added->WAList->GetWork(0)->NAME, QStringLiteral("Демонстрация"));
  QVERIFY(added->WAList->GetWork(0)->is_Calculated());
  QCOMPARE(added->WRList->Count(), 1);
  QCOMPARE(added->WRList->GetWork(0)->WORK_ID, 951);
  QVERIFY(added->WAList->R.NZT.VALUE > 0);
}

// The estimate drops the object while its works page is open: the save is refused.
void tst_Form_Choose_Object_Works::objectGoneBeforeSave() {
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, wcAdditional);
  QVERIFY(c);
  // Erased straight from the list, without the editor's own delete action, so the estimate is not
  // marked as modified by the removal. The final check can then show that the refused save did not
  // mark it either.
  w->Smeta->List.erase(w->Smeta->List.begin());
  script.expectButton(QStringLiteral("Объект удален"), int(bOk));
  c->btnSave->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(w->Smeta->ObjectsCount(), 0);
  QVERIFY(!w->Modified());
}

// A locked object's coefficients and works are not opened.
void tst_Form_Choose_Object_Works::lockedObject_data() {
  // The number is an index into the actions array in lockedObject, so the rows and the array must
  // keep the same order.
  QTest::addColumn<int>("action");
  QTest::newRow("coefficients") << 0;
  QTest::newRow("additional works") << 1;
  QTest::newRow("related works") << 2;
}

void tst_Form_Choose_Object_Works::lockedObject() {
  QFETCH(int, action);
  PromptScript script;
  QPointer<TOBL> w = fx.OpenEditor(1);
  QVERIFY(w);
  w->Smeta->GetObject(0)->Set_ST_Locked();
  script.expectButton(QStringLiteral("Объект заблокирован"), int(bOk));
  // The handlers are called directly through member pointers, so the refusal is tested in the
  // handlers themselves, whatever state their menu actions are in.
  const std::array<void (TOBL::*)(), 3> actions = {
      &TOBL::caEditCoeffExecute, &TOBL::caListAddWorkExecute, &TOBL::caListRelWorkExecute};
  ((*w).*actions[std::size_t(action)])();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(OpenedChooser(*w) == nullptr);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in this .cpp and
// not in a header.
TESVAR_TEST_MAIN(tst_Form_Choose_Object_Works)
#include "tst_Form_Choose_Object_Works.moc"
