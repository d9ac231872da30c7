// labels: db net gui
// The design-object editor opened through the estimate editor's actions over the demo norms
// collection in the private MariaDB: an object added (found by the search, its indicator
// entered, saved: calculated, in the tree, the estimate modified), an object edited and taken
// out of the estimate while its window is open, an object copied and pasted.

#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"
#include "Form_Choose_Object.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UObjectClipboard.h"
#include "UPSmeta.h"
#include "UPrompts.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace CalcTest;

namespace {

constexpr int kChooseCalc = 1, kChoosePlan = 2;

const QStringList kChooseTables = {
    QStringLiteral("diffic_indexes"), QStringLiteral("zarn_obj"),
    QStringLiteral("zarn_norms"),     QStringLiteral("norms_smr"),
    QStringLiteral("cost_indexes"),   QStringLiteral("correction_factors"),
    QStringLiteral("work_additional"), QStringLiteral("work_related"),
    QStringLiteral("smr_diffic_index"), QStringLiteral("loc_objects"),
    QStringLiteral("loc_expand"),     QStringLiteral("cost_indicat")};
// The tables filled with our server's demo rows.
const QStringList kChooseDemo = {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                                 QStringLiteral("norms_smr"), QStringLiteral("cost_indexes"),
                                 QStringLiteral("diffic_indexes")};

TChoose_Object *editorOf(TOBL &w) {
  const auto all = w.findChildren<TChoose_Object *>();
  return all.isEmpty() ? nullptr : all.last();
}

} // namespace

class tst_Form_Choose_Object : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<TMemTable> dataSet;
  std::unique_ptr<TPCalcList> list;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  TPCalcSmeta *storeEntry(quint32 seed, int objects) {
    TPCalcNode &plan = *calc->PLAN;
    plan.NodeList.push_back(std::make_unique<TPCalcSmeta>(&plan));
    TPCalcSmeta *e = plan.NodeList.back().get();
    e->PID = kChoosePlan;
    e->CID = kChooseCalc;
    e->TYP = 1;
    e->NAME = QStringLiteral("Смета проекта");
    e->USER_ID.VSet(f.userId);
    e->PERMISS_VIEW = QStringLiteral("[7]");
    e->PERMISS_EDIT = QStringLiteral("[7]");
    e->INUSE.VSet(0);
    e->DATE_CALCULATION.VSet(EstimateSeed::DateCalc());
    e->DEVELOP_BEGIN.VSet(EstimateSeed::PeriodBegin());
    e->DEVELOP_END.VSet(EstimateSeed::PeriodEnd());
    e->DATE_SSR.VSet(EstimateSeed::PeriodBegin());
    if (!e->DB_Append())
      return nullptr;
    {
      EstimateSeed::TMemoryWorld world;
      TPSmeta s;
      EstimateSeed::Build(s, {.Seed = seed, .Objects = objects});
      s.AsString();
      s.GetSmetaString(lvClose);
      e->DESCRIPTION = Json::Dump(s.JCLOSE);
    }
    if (!e->DB_DescriptionUpdate() || !e->DB_LockSmeta())
      return nullptr;
    return e;
  }

  TOBL *openEditor(int objects) {
    TPCalcSmeta *e = storeEntry(7, objects);
    return e ? TOBL::EditSmeta(e, parent, [](TPCalcSmeta *) {}) : nullptr;
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_Choose_Object"));
    for (const QString &t : kChooseTables)
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : kChooseTables)
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    for (const QString &t : kChooseDemo) {
      const TJSON demo = f.control->State(QStringLiteral("ref_") + t);
      QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(t));
      QList<TJSON> rows;
      for (const TJSON &r : demo)
        rows << r;
      StoreReplicated(f, t, rows);
    }
    dataSet = std::make_unique<TMemTable>();
    TPCalcData::LayoutDataSet(*dataSet);
    list = std::make_unique<TPCalcList>(dataSet.get());
    list->List.push_back(std::make_unique<TPCalc>());
    calc = list->List.back().get();
    calc->PCalcList = list.get();
    calc->ID = kChooseCalc;
    calc->CID = kChooseCalc;
    calc->PLAN->ID = kChoosePlan;
    calc->PLAN->PID = kChooseCalc;
    calc->PLAN->CID = kChooseCalc;
    parent = new TBase_Form;
    parent->show();
    TObjectClipboard::Clear(App_Options);
  }
  void cleanup() {
    delete parent;
    parent = nullptr;
    list.reset();
    dataSet.reset();
    TObjectClipboard::Clear(App_Options);
    f.Leave();
  }

  void addSession();
  void objectFrom_data();
  void objectFrom();
  void deletedWhileOpen();
  void copyAndPaste();
};

// The seeded estimate's objects are not in the demo collection: nothing is located, the tree
// stays collapsed; the object is found by the search, its indicator entered, and saved.
void tst_Form_Choose_Object::addSession() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(2);
  QVERIFY(w);
  QVERIFY(w->Action(QStringLiteral("caAddObject"))->isVisible());
  DtaTest::TDebugLines lines;
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  QVERIFY(lines.Lines.contains(QStringLiteral("---> OBJECT IS NOT LOCATE")));
  QCOMPARE(c->windowTitle(), QStringLiteral("Обекты проектирования"));
  QVERIFY(!c->btnKoeff->isEnabled());
  // The working copy lives in the scratch estimate, which calculates under the estimate's own
  // parameters.
  QCOMPARE(c->WorkObject->Options(), w->Smeta->Options.get());

  c->Search(QStringLiteral("общежитие"));
  QCOMPARE(c->FoundRows.size(), 1);
  c->FindNext();
  QCOMPARE(c->WorkObject->OBJECT_ID.VALUE, 1113);
  QCOMPARE(c->WorkObject->OBJECT_FROM.VALUE, QStringLiteral("ЗАРН 1-2014, табл.1.1, п.3"));
  QCOMPARE(c->ED_NAME->text(), c->WorkObject->NAME.VALUE);
  QVERIFY(!c->WorkObject->NAME.VALUE.isEmpty());

  script.expectText(TPromptKind::Integer, QStringLiteral("Значение"), QStringLiteral("150"));
  c->EditNP();
  QCOMPARE(c->NP->text(), QStringLiteral("150"));
  QVERIFY(c->WorkObject->MODIFY_FLAG);
  QVERIFY(!c->ED_NZT->text().isEmpty());

  // Another object after a change: "No" keeps the chosen one.
  script.expectButton(QStringLiteral("Сменить объект"), int(bNo));
  c->Search(QStringLiteral("Жилой дом"));
  c->FindNext();
  QCOMPARE(c->WorkObject->OBJECT_ID.VALUE, 1113);

  const int before = w->Smeta->ObjectsCount();
  QVERIFY(!w->Modified());
  c->btnSave->click();
  QCOMPARE(w->Smeta->ObjectsCount(), before + 1);
  const TPObject *added = w->Smeta->GetObject(before);
  QCOMPARE(added->OBJECT_ID.VALUE, 1113);
  QCOMPARE(added->WBList->BaseData->NP.VALUE, 150.0);
  QVERIFY(added->UID.NotNull());
  QCOMPARE(w->Smeta->GetObjectByUID(added->UID.ToString()), added);
  QVERIFY(added->R.NZTTOTAL.NotNull());
  QVERIFY(w->Modified());
  QVERIFY(w->TreeModel->FindKey(QVariant(qlonglong(added->GetIDByIndex(QStringLiteral("1"))))).isValid());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_Choose_Object::objectFrom_data() {
  QTest::addColumn<QString>("search");
  QTest::addColumn<QString>("from");
  QTest::newRow("collection 1") << QStringLiteral("Общежитие") << QStringLiteral("ЗАРН 1-2014, табл.1.1, п.3");
}

void tst_Form_Choose_Object::objectFrom() {
  QFETCH(QString, search);
  QFETCH(QString, from);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  c->Search(search);
  c->FindNext();
  QCOMPARE(c->WorkObject->OBJECT_FROM.VALUE, from);
  // Closed without changes: the estimate keeps its objects.
  c->btnClose->click();
  QCOMPARE(w->Smeta->ObjectsCount(), 1);
  QVERIFY(!w->Modified());
}

// The estimate drops the object while its window is open: the save is refused and nothing of
// the estimate changes.
void tst_Form_Choose_Object::deletedWhileOpen() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(2);
  QVERIFY(w);
  w->Tree->setCurrentIndex(w->TreeModel->index(0, 0));
  w->caEditObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  QCOMPARE(c->MODE, TChooseObjectMode::coEdit);
  w->Smeta->List.erase(w->Smeta->List.begin());
  const QString kept = w->Smeta->GetSmetaString(lvClose);
  script.expectButton(QStringLiteral("Объект удален"), int(bOk));
  c->btnSave->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(w->Smeta->ObjectsCount(), 1);
  QCOMPARE(w->Smeta->GetSmetaString(lvClose), kept);
  QVERIFY(!w->Modified());
}

// Paste is off before the first copy; the pasted object comes without its indicator and
// network and is added as a new object; a second copy replaces the first.
void tst_Form_Choose_Object::copyAndPaste() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(2);
  QVERIFY(w);
  w->Tree->setCurrentIndex(w->TreeModel->index(0, 0));
  w->TreeSelectionChanged();
  QVERIFY(!w->ActionOn(QStringLiteral("caPasteObject")));
  const TPObject *first = w->Smeta->GetObject(0);
  script.expectButton(QStringLiteral("скопирован в буфер обмена"), int(bOk));
  w->caCopyObjectExecute();
  QVERIFY(w->ActionOn(QStringLiteral("caPasteObject")));
  QCOMPARE(TObjectClipboard::Copied(App_Options)->NAME.VALUE, first->NAME.VALUE);

  w->Tree->setCurrentIndex(w->TreeModel->index(1, 0));
  script.expectButton(QStringLiteral("скопирован в буфер обмена"), int(bOk));
  w->caCopyObjectExecute();
  const TPObject *second = w->Smeta->GetObject(1);
  QCOMPARE(TObjectClipboard::Copied(App_Options)->NAME.VALUE, second->NAME.VALUE);

  w->caPasteObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  QCOMPARE(c->MODE, TChooseObjectMode::coPaste);
  QVERIFY(c->WorkObject->WBList->BaseData->NP.IsNull());
  c->btnSave->click();
  QCOMPARE(w->Smeta->ObjectsCount(), 3);
  const TPObject *pasted = w->Smeta->GetObject(2);
  QCOMPARE(pasted->NAME.VALUE, second->NAME.VALUE);
  QVERIFY(pasted->UID.VALUE != second->UID.VALUE);
  QVERIFY(pasted->NET_SECTION_ID.IsNull());
  QVERIFY(w->Modified());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_Choose_Object)
#include "tst_Form_Choose_Object.moc"
