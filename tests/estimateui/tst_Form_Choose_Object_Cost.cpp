// labels: db net gui
// The cost-based norm page of the design-object editor opened through the estimate editor over
// the demo norms, categories, sectors and cost indexes in the private MariaDB: a cost-based
// object chosen, its category, sector, analogue date and cost entered, saved and opened again;
// a calculation that fails; the bounds of the entries; the cost-index window; the sector list
// read at the calculation date.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "Datamodule.h"
#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"
#include "Form_Choose_Object.h"
#include "Form_OBL.h"
#include "Form_ShowIndexes.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UPSmeta.h"
#include "UPrompts.h"
#include "UStyles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

namespace {

constexpr int kCostCalc = 1, kCostPlan = 2;
// The cost-based collection object of the fixture and the demo category "Жилые здания" with
// its sectors 1 and 2.
constexpr int kCostObject = 9500, kHousing = 2;

const QStringList kCostDemo = {
    QStringLiteral("zarn_obj"),        QStringLiteral("zarn_norms"),
    QStringLiteral("norms_smr"),       QStringLiteral("cost_indexes"),
    QStringLiteral("diffic_indexes"),  QStringLiteral("smr_diffic_index"),
    QStringLiteral("smr_techn_index"), QStringLiteral("cost_indicat")};

// An object outside the collection's norm tables (type 1000), normed by an analogue's cost.
TJSON costObject() {
  return DtaTest::Record(
      QStringLiteral(R"({"ID":"%1","OBJ_ID":"%1","PARENT_ID":"1120","TYPE":"1000","SB":"27",)"
                     R"("CHAPT":"1","PART":"1","TAB":"1","OBJECT":"50","Max_K":"1.5",)"
                     R"("NAME":"Фикстура по стоимости","S_NAME":"Фикстура по стоимости","INF":"",)"
                     R"("NAT_INDIC_ID":"3","MEASURE_ID":"4","DOC_ID":"101","REC_VER":"1",)"
                     R"("STATE":"0","PL":"95","DATE_B":"2020-01-01","DATE_E":"2099-12-31"})")
          .arg(kCostObject));
}

// Categories beside the demo ones whose LIST names no sector.
QList<TJSON> costCategories() {
  const auto category = [](int id, const QString &list) {
    return DtaTest::Record(
        QStringLiteral(
            R"({"ID":"%1","ID_DI":"%1","SRT":"%1","DATE_B":"2020-01-01",)"
            R"("DATE_E":"2099-12-31","LIST":"%2","Object_Type":"Категория %1",)"
            R"("DETAIL":"","PARENT":"0","Diffic_Index":"10.0","Doc_ID":"1","Rec_Ver":"1"})")
            .arg(id)
            .arg(list));
  };
  return {category(901, QString()), category(902, QStringLiteral("1.1")),
          category(903, QStringLiteral(R"({\"ID\":1})"))};
}

// A sector valid only until the end of 2024, before the seeded calculation date.
TJSON pastSector() {
  return DtaTest::Record(
      QStringLiteral(R"({"ID":"909","ID_TI":"909","SRT":"909","DATE_B":"2020-01-01",)"
                     R"("DATE_E":"2024-12-31","Econ_Sector":"Прежний сектор",)"
                     R"("Kod_Econ_Sector":"00.00","Techn_Prop":"5","Techn_Index":"1.0",)"
                     R"("Doc_ID":"1","Rec_Ver":"1"})"));
}

TChoose_Object *costEditorOf(TOBL &w) {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const auto all = w.findChildren<TChoose_Object *>();
  return all.isEmpty() ? nullptr : all.last();
}

// The tree row of the category with this ID focused, as a click would.
void focusCategory(TChoose_Object &c, int id) {
  auto *m = static_cast<TMemTreeModel *>(c.TreeSDI->model());
  const QModelIndex i = m->FindKey(QVariant(id));
  QVERIFY2(i.isValid(), qPrintable(QString::number(id)));
  c.TreeSDI->setCurrentIndex(i);
}

void focusSector(TChoose_Object &c, int id) {
  const int row = c.M_STI.FindRow({QStringLiteral("ID")}, {QVariant(id)});
  QVERIFY2(row >= 0, qPrintable(QString::number(id)));
  c.STI_VIEW->setCurrentIndex(c.STI_VIEW->model()->index(row, 0));
}

bool sectorListHas(int id) {
  return DTA->MSTI_LIST.FindRow({QStringLiteral("ID")}, {QVariant(id)}) >= 0;
}

} // namespace

class tst_Form_Choose_Object_Cost : public QObject {
  Q_OBJECT

  CalcTest::TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  TOBL *openEditor(int objects) {
    TPCalcSmeta *e = CalcTest::StoreSeededEntry(*calc, {.PID = kCostPlan,
                                                        .CID = kCostCalc,
                                                        .UserID = f.userId,
                                                        .TYP = 1,
                                                        .Seed = 7,
                                                        .Objects = objects});
    return e ? TOBL::EditSmeta(e, parent, [](TPCalcSmeta *) {}) : nullptr;
  }

  // Add mode on the cost-based object with NP 100 entered, its page open.
  TChoose_Object *openCostPage(TOBL &w, PromptScript &script) {
    w.caAddObjectExecute();
    TChoose_Object *c = costEditorOf(w);
    if (c == nullptr)
      return nullptr;
    c->sM_OBJ.Locate(QStringLiteral("ID"), kCostObject);
    script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("100"));
    c->EditNP();
    c->btnSMR->click();
    return c->Tabs->currentWidget() == c->tabSMR ? c : nullptr;
  }

  // The category and sector chosen and applied.
  static void applySector(TChoose_Object &c, int category, int sector) {
    focusCategory(c, category);
    focusSector(c, sector);
    QVERIFY(c.btnApply->isEnabled());
    c.btnApply->click();
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_Choose_Object_Cost"));
    for (const QString &t : CalcTest::EditorTables())
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : CalcTest::EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    for (const QString &t : kCostDemo) {
      const TJSON demo = f.control->State(QStringLiteral("ref_") + t);
      QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(t));
      QList<TJSON> rows;
      for (const TJSON &r : demo)
        rows << r;
      if (t == QLatin1String("zarn_obj"))
        rows << costObject();
      if (t == QLatin1String("smr_diffic_index"))
        rows << costCategories();
      if (t == QLatin1String("smr_techn_index"))
        rows << pastSector();
      DtaTest::StoreReplicated(f, t, rows);
    }
    calcs = std::make_unique<CalcTest::TOneCalc>(kCostCalc, kCostPlan);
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

  void costSession();
  void failedCalculation();
  void categoryWithoutSectors_data();
  void categoryWithoutSectors();
  void analogueDate_data();
  void analogueDate();
  void equipmentCost_data();
  void equipmentCost();
  void indexWindow();
  void sectorsAtCalculationDate();
  void listsAsShown();
};

// Refused before the indicator; then every entry calculates, the page says why there is no norm
// until the entries suffice, the object is saved cost-based, and opening it again shows its
// page on its category and sector.
void tst_Form_Choose_Object_Cost::costSession() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = costEditorOf(*w);
  QVERIFY(c);
  c->sM_OBJ.Locate(QStringLiteral("ID"), kCostObject);
  QVERIFY(c->WorkObject->SMR_FLAG);
  QVERIFY(c->btnSMR->isEnabled());
  script.expectButton(QStringLiteral("Выберите объект и задайте натуральный показатель"), int(bOk));
  c->btnSMR->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->Tabs->currentWidget(), c->tabObject);
  QVERIFY(c->btnObj->isChecked());
  QVERIFY(c->SIForm.isNull());

  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("100"));
  c->EditNP();
  c->btnSMR->click();
  QCOMPARE(c->Tabs->currentWidget(), c->tabSMR);
  QVERIFY(!c->SIForm.isNull());
  QVERIFY(c->M_SMR.RecordCount() > 0);

  applySector(*c, kHousing, 2);
  const TPObject &o = *c->WorkObject;
  QCOMPARE(o.SMR_CATEGORY_ID.VALUE, kHousing);
  QCOMPARE(o.SMR_ECON_ID.VALUE, 2);
  QCOMPARE(c->LBL_CATEGORY->text(), QStringLiteral("Жилые здания"));
  QCOMPARE(c->LBL_ECON->text(), QStringLiteral("Строительство жилых и нежилых зданий"));
  QCOMPARE(c->LBL_RAZ->text(), QStringLiteral("11,0"));
  QCOMPARE(c->LBL_PERCENT_LIMIT->text(), QStringLiteral("2%"));
  QCOMPARE(c->LBL_SMR_MESSAGE->text(),
           QStringLiteral("Укажите дату, на которую установлена стоимость объекта-аналога"));
  QVERIFY(c->LBL_SMR_NZT->text().isEmpty());

  script.expectText(TPromptKind::Date, QString(), QStringLiteral("01.06.2022"));
  c->ButtonOf(QStringLiteral("ED_DATE_SSO"))->click();
  QCOMPARE(c->ED_DATE_SSO->text(), QStringLiteral("01.06.2022"));
  QCOMPARE(c->LBL_SMR_MESSAGE->text(), QStringLiteral("Укажите сметную стоимость объекта-аналога"));
  QCOMPARE(c->LBL_INDEX_TEXT->text(),
           QStringLiteral("Индекс пересчета с 01.06.2022 на 01.01.2023"));

  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("5000"));
  c->ButtonOf(QStringLiteral("ED_SSO"))->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->ED_SSO->text(), QStringLiteral("5000"));
  QVERIFY2(c->LBL_SMR_MESSAGE->text().isEmpty(), qPrintable(c->LBL_SMR_MESSAGE->text()));
  QVERIFY(o.SMR_NZT.NotNull());
  QCOMPARE(c->LBL_SMR_NZT->text(), o.SMR_NZT.ToString());
  QVERIFY(!c->LBL_INDEX->text().isEmpty());
  QVERIFY(!c->LBL_PRICE->text().isEmpty());
  QCOMPARE(c->ToDate->text(),
           QStringLiteral("Стоимость объекта-аналога с учетом предельной доли оборудования на "
                          "01.06.2022"));
  // Without the equipment cost the object is not complete; the readiness check says so
  // quietly and is wired to nothing.
  QVERIFY(!c->IsReadyToSaveSMR());
  QVERIFY(c->btnSave->isEnabled());
  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("1000"));
  c->ButtonOf(QStringLiteral("ED_STO"))->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->ED_PERCENT->text(), QStringLiteral("20%"));
  QVERIFY(c->IsReadyToSaveSMR());
  const double nzt = o.SMR_NZT.VALUE;

  const int before = w->Smeta->ObjectsCount();
  c->btnSave->click();
  QCOMPARE(w->Smeta->ObjectsCount(), before + 1);
  TPObject *added = w->Smeta->GetObject(before);
  QVERIFY(added->SMR_FLAG);
  QCOMPARE(added->SMR_NZT.VALUE, nzt);
  QCOMPARE(added->SMR_CATEGORY_ID.VALUE, kHousing);
  QCOMPARE(added->SMR_ECON_ID.VALUE, 2);
  QCOMPARE(added->SMR_SSO.VALUE, 5000.0);
  QVERIFY(w->Modified());

  // Opened again: straight on its page, its category and sector focused.
  w->Tree->setCurrentIndex(
      w->TreeModel->FindKey(QVariant(qlonglong(added->GetIDByIndex(QStringLiteral("1"))))));
  w->caEditObjectExecute();
  TChoose_Object *e = costEditorOf(*w);
  QVERIFY(e);
  QCOMPARE(e->MODE, TChooseObjectMode::coEdit);
  QCOMPARE(e->Tabs->currentWidget(), e->tabSMR);
  QVERIFY(e->btnSMR->isChecked());
  QCOMPARE(e->M_SDI.FieldByName(QStringLiteral("ID")).AsInteger(), kHousing);
  QCOMPARE(e->M_STI.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
  QCOMPARE(e->LBL_SMR_NZT->text(), added->SMR_NZT.ToString());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A calculation that fails after one that held: the page says why and shows no result of the
// earlier one, and the working copy keeps none.
void tst_Form_Choose_Object_Cost::failedCalculation() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  applySector(*c, kHousing, 1);
  script.expectText(TPromptKind::Date, QString(), QStringLiteral("01.06.2022"));
  c->EditDateSSO();
  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("5000"));
  c->EditSSO();
  QVERIFY(!c->LBL_SMR_NZT->text().isEmpty());

  // The published indexes gone, another analogue date finds none.
  QVERIFY(f.Exec(QStringLiteral("DELETE FROM `cost_indexes`")));
  script.expectText(TPromptKind::Date, QString(), QStringLiteral("01.07.2022"));
  c->EditDateSSO();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->LBL_SMR_MESSAGE->text(),
           QStringLiteral("Расчет СМР : Ошибка: нет опубликованных индексов стоимости с "
                          "01.07.2022 по 01.01.2023"));
  QCOMPARE(c->ED_DATE_SSO->text(), QStringLiteral("01.07.2022"));
  for (QLabel *l : {c->LBL_SMR_NZT, c->LBL_INDEX, c->LBL_PRICE, c->LBL_PRICE_LIMIT})
    QVERIFY2(l->text().isEmpty(), qPrintable(l->objectName() + QStringLiteral(": ") + l->text()));
  const TPObject &o = *c->WorkObject;
  QVERIFY(o.SMR_NZT.IsNull());
  QVERIFY(o.SMR_INDEX.IsNull());
  QVERIFY(o.WBList->BaseData->R.NZT.IsNull());
  QVERIFY(!o.OBJ_CALC);
  // The readiness check refuses the object, quietly.
  QVERIFY(!c->IsReadyToSaveSMR());
  c->TryToReadySaveSMR();
  QVERIFY(!c->btnSave->isEnabled());
}

void tst_Form_Choose_Object_Cost::categoryWithoutSectors_data() {
  QTest::addColumn<int>("category");
  QTest::newRow("LIST empty") << 901;
  QTest::newRow("LIST not JSON") << 902;
  QTest::newRow("LIST an object") << 903;
}

// No sector to choose: the grid stays empty and "Применить" off, also after a category that had.
void tst_Form_Choose_Object_Cost::categoryWithoutSectors() {
  QFETCH(int, category);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  focusCategory(*c, kHousing);
  QCOMPARE(c->STI_VIEW->model()->rowCount(), 2);
  QVERIFY(c->btnApply->isEnabled());
  focusCategory(*c, category);
  QCOMPARE(c->STI_VIEW->model()->rowCount(), 0);
  QVERIFY(!c->btnApply->isEnabled());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_Choose_Object_Cost::analogueDate_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("stored");
  QTest::newRow("before the calculation date") << "01.06.2022"
                                               << "01.06.2022";
  QTest::newRow("after it: the calculation date") << "01.03.2025"
                                                  << "15.01.2025";
}

void tst_Form_Choose_Object_Cost::analogueDate() {
  QFETCH(QString, chosen);
  QFETCH(QString, stored);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  script.expectText(TPromptKind::Date, QString(), chosen);
  c->ButtonOf(QStringLiteral("ED_DATE_SSO"))->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->WorkObject->SMR_DATE_SSO.ToString(), stored);
  QCOMPARE(c->ED_DATE_SSO->text(), stored);
}

// The equipment cost against the analogue cost; a refused one changes nothing. An accepted one
// gives the share shown.
void tst_Form_Choose_Object_Cost::equipmentCost_data() {
  QTest::addColumn<QString>("analogue"); // empty: none entered
  QTest::addColumn<QString>("equipment");
  QTest::addColumn<bool>("accepted");
  QTest::addColumn<QString>("percent");
  QTest::newRow("equal to the analogue cost") << "2000"
                                              << "2000" << true << "100%";
  QTest::newRow("below it") << "2000"
                            << "500" << true << "25%";
  QTest::newRow("above it") << "2000"
                            << "2000,01" << false << "";
  QTest::newRow("no analogue cost") << ""
                                    << "1" << false << "";
  QTest::newRow("analogue cost 0 refused first") << "0"
                                                 << "1" << false << "";
}

void tst_Form_Choose_Object_Cost::equipmentCost() {
  QFETCH(QString, analogue);
  QFETCH(QString, equipment);
  QFETCH(bool, accepted);
  QFETCH(QString, percent);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  if (!analogue.isEmpty()) {
    script.expectText(TPromptKind::Number, QStringLiteral("Значение"), analogue);
    if (analogue == QLatin1String("0"))
      script.expectButton(QStringLiteral("Значение должно быть положительным"), int(bOk));
    c->ButtonOf(QStringLiteral("ED_SSO"))->click();
  }
  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), equipment);
  if (!accepted)
    script.expectButton(QStringLiteral("Стоимость технологического оборудования не может быть "
                                       "больше стоимости объекта-аналога"),
                        int(bOk));
  c->ButtonOf(QStringLiteral("ED_STO"))->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TPObject &o = *c->WorkObject;
  QCOMPARE(o.SMR_STO.NotNull(), accepted);
  QCOMPARE(c->ED_STO->text().isEmpty(), !accepted);
  QCOMPARE(c->ED_PERCENT->text(), percent);
  if (analogue == QLatin1String("0"))
    QVERIFY(o.SMR_SSO.IsNull());
}

// The index window: made once with the page, written and shown on the estimate's indexes.
void tst_Form_Choose_Object_Cost::indexWindow() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  QPointer<TShowIndexes> si = c->SIForm;
  QVERIFY(si);
  applySector(*c, kHousing, 1);
  script.expectText(TPromptKind::Date, QString(), QStringLiteral("01.06.2022"));
  c->EditDateSSO();
  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("5000"));
  c->EditSSO();
  script.expectText(TPromptKind::Window, QStringLiteral("Индекс пересчета"), QString());
  c->btnShowIndexes->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const QStringList info = si->Info->toPlainText().split(u'\n');
  QCOMPARE(info.size(), 3);
  QCOMPARE(info[0],
           QStringLiteral("Индекс пересчета сметной стоимости строительства объекта аналога"));
  QCOMPARE(info[1], QStringLiteral("c 01.06.2022 по 01.01.2023"));
  QCOMPARE(info[2], c->WorkObject->SMR_FORMULA_INDEX.VALUE + QStringLiteral(" = ") +
                        c->WorkObject->SMR_INDEX.ToString());
  // June to December 2022.
  QCOMPARE(si->IndexesView->model()->rowCount(), 7);
  QCOMPARE(si->windowTitle(), QStringLiteral("ShowIndexes"));

  // Back to the objects page and in again: the same window.
  c->btnObj->click();
  c->btnSMR->click();
  QCOMPARE(c->SIForm.data(), si.data());
  // It goes with the editor.
  c->btnClose->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(si.isNull());
}

// The sector list follows the estimate's calculation date.
void tst_Form_Choose_Object_Cost::sectorsAtCalculationDate() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  QVERIFY(sectorListHas(1));
  QVERIFY(!sectorListHas(909));
  w->Smeta->SetDateCalc(EstimateSeed::Ymd(2024, 6, 1));
  QVERIFY(sectorListHas(909));
  QVERIFY(sectorListHas(1));
  QCOMPARE(DTA->MSTI_LIST.FieldByName(QStringLiteral("SECTOR")).AsString().isEmpty(), false);
  w->Smeta->SetDateCalc(EstimateSeed::DateCalc());
  QVERIFY(!sectorListHas(909));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// The page's lists as the user sees them: a category with categories under it in the client's
// parent-row style, the others plain; the norms' cost and labour cost as money texts.
void tst_Form_Choose_Object_Cost::listsAsShown() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TChoose_Object *c = openCostPage(*w, script);
  QVERIFY(c);
  const TcxStyle kept = DTA->stParent;
  DTA->stParent.Color = QColor(210, 225, 245);
  DTA->stParent.Font = QFont(QStringLiteral("Sans"), 9, QFont::Bold);
  DTA->stParent.AssignedValues = svColor | svFont;
  const QAbstractItemModel *tree = c->TreeSDI->model();
  const auto category = [&](int id) {
    return static_cast<const TMemTreeModel *>(tree)->FindKey(QVariant(id), 0);
  };
  QVERIFY(tree->hasChildren(category(1)));
  QCOMPARE(category(1).data(Qt::BackgroundRole).value<QColor>(), QColor(210, 225, 245));
  QVERIFY(category(1).data(Qt::FontRole).value<QFont>().bold());
  QVERIFY(!tree->hasChildren(category(kHousing)));
  QVERIFY(!category(kHousing).data(Qt::BackgroundRole).isValid());
  QVERIFY(!category(kHousing).data(Qt::FontRole).isValid());
  DTA->stParent = kept;
  // The two shown columns under their captions, not their field names.
  QStringList captions;
  for (int col = 0; col < tree->columnCount(); ++col)
    if (!c->TreeSDI->isColumnHidden(col))
      captions << tree->headerData(col, Qt::Horizontal).toString();
  QCOMPARE(captions, (QStringList{QStringLiteral("Наименование объекта проектирования"),
                                  QStringLiteral("Разряд сложн-ти проект. работ")}));

  // The norms valid at the calculation date: 1 180 and 40,5 among them.
  const int row = c->M_SMR.FindRow({QStringLiteral("ID")}, {QVariant(8)});
  QVERIFY(row >= 0);
  const QAbstractItemModel *norms = c->SMR_NORMS_VIEW->model();
  const auto shown = [&](const char *field) {
    return norms->index(row, c->M_SMR.FindFieldIndex(QLatin1String(field))).data().toString();
  };
  const QString nbsp(QChar(0x00A0));
  QCOMPARE(shown("RCOST"), QStringLiteral("1") + nbsp + QStringLiteral("180,00"));
  QCOMPARE(shown("RNZT"), QStringLiteral("40,50"));
  QCOMPARE(shown("DATE_SMR"), QStringLiteral("01.01.2023"));
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_Choose_Object_Cost)
#include "tst_Form_Choose_Object_Cost.moc"
