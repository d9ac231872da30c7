// labels: db net gui
// The design-object editor opened through the estimate editor's actions over the demo norms
// collection in the private MariaDB: an object added (found by the search, its indicator
// entered, saved: calculated, in the tree, the estimate modified), an object edited and taken
// out of the estimate while its window is open, an object copied and pasted.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"
#include "Form_Choose_Object.h"
#include "Form_Networks.h"
#include "Form_OBL.h"
#include "Form_TaxWeight.h"
#include "Form_VS.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UNetworks.h"
#include "UObjectClipboard.h"
#include "UPSmeta.h"
#include "UPrompts.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

using namespace CalcTest;

namespace {

constexpr int kChooseCalc = 1, kChoosePlan = 2;

// The tables filled with our server's demo rows.
const QStringList kChooseDemo = {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                                 QStringLiteral("norms_smr"), QStringLiteral("cost_indexes"),
                                 QStringLiteral("diffic_indexes")};

TChoose_Object *editorOf(TOBL &w) {
  const auto all = w.findChildren<TChoose_Object *>();
  return all.isEmpty() ? nullptr : all.last();
}

// Collection objects beside the demo ones, under the demo table "Индивидуальные дома": one of a
// collection outside 1 to 26, one of collection 3 chapter 2 table 5, a leaf with object number 0,
// and three of linear networks (a norm row chosen; a whole and a real natural indicator).
QList<TJSON> fixtureObjects() {
  const auto row = [](int id, int type, int sb, int chapt, int tab, int object,
                      const QString &name) {
    return DtaTest::Record(
        QStringLiteral(R"({"ID":"%1","OBJ_ID":"%1","PARENT_ID":"1120","TYPE":"%2","SB":"%3",)"
                       R"("CHAPT":"%4","PART":"1","TAB":"%5","OBJECT":"%6","Max_K":"1.5",)"
                       R"("NAME":"%7","S_NAME":"%7","INF":"","NAT_INDIC_ID":"3","MEASURE_ID":"4",)"
                       R"("DOC_ID":"101","REC_VER":"1","STATE":"0","PL":"90",)"
                       R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31"})")
            .arg(id)
            .arg(type)
            .arg(sb)
            .arg(chapt)
            .arg(tab)
            .arg(object)
            .arg(name));
  };
  return {row(9001, 20000, 27, 1, 1, 1, QStringLiteral("Фикстура сборника 27")),
          row(9002, 20000, 3, 2, 5, 7, QStringLiteral("Фикстура сборника 3")),
          row(9003, 20000, 1, 1, 2, 0, QStringLiteral("Фикстура без номера")),
          row(9121, 121, 1, 1, 2, 21, QStringLiteral("Фикстура сеть 121")),
          row(9110, 110, 1, 1, 2, 10, QStringLiteral("Фикстура сеть 110")),
          row(9101, 101, 1, 1, 2, 11, QStringLiteral("Фикстура сеть 101"))};
}

// Norm rows of the network objects: two to choose from for 121, one per unit for the others.
QList<TJSON> fixtureNorms() {
  const auto norm = [](int id, int object, int index, const QString &value, const QString &nzt) {
    return DtaTest::Record(
        QStringLiteral(R"({"ID":"%1","ID_NORM":"%1","OBJECT_ID":"%2","NORM_IDNT":"9-%2-",)"
                       R"("NORM_IND":"%3","NAT_IND_VAL":"%4","IND_DIF":"10.5","NZT":"%5",)"
                       R"("PARAM":"","INFO":"","STATE":"0","SRT":"%3","DOC_ID":"101",)"
                       R"("REC_VER":"1","DATE_B":"2020-01-01","DATE_E":"2099-12-31"})")
            .arg(id)
            .arg(object)
            .arg(index)
            .arg(value, nzt));
  };
  return {norm(90001, 9121, 1, QStringLiteral("2"), QStringLiteral("24.600")),
          norm(90002, 9121, 2, QStringLiteral("4"), QStringLiteral("38.200")),
          norm(90003, 9110, 1, QStringLiteral("1"), QStringLiteral("2.000")),
          norm(90004, 9101, 1, QStringLiteral("1"), QStringLiteral("2.000"))};
}

// Runs the modal windows of type W through drive; any other (the value dialogs) goes on to the
// scripted answerer.
template <class W> class ChooseDriver {
public:
  explicit ChooseDriver(std::function<void(W &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *w = qobject_cast<W *>(d);
      if (!w)
        return false;
      drive(*w);
      return true;
    });
  }
  ~ChooseDriver() { SetModalDriver({}); }
};

// The editor's working object chosen as a click in the tree would.
void pickObject(TChoose_Object &c, int id) {
  c.sM_OBJ.Locate(QStringLiteral("ID"), id);
}

} // namespace

class tst_Form_Choose_Object : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  TPCalcSmeta *storeEntry(quint32 seed, int objects, int type = 1) {
    return CalcTest::StoreSeededEntry(*calc, {.PID = kChoosePlan,
                                              .CID = kChooseCalc,
                                              .UserID = f.userId,
                                              .TYP = quint8(type),
                                              .Seed = seed,
                                              .Objects = objects});
  }

  TOBL *openEditor(int objects, int type = 1) {
    TPCalcSmeta *e = storeEntry(7, objects, type);
    return e ? TOBL::EditSmeta(e, parent, [](TPCalcSmeta *) {}) : nullptr;
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_Choose_Object"));
    for (const QString &t : EditorTables())
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    for (const QString &t : kChooseDemo) {
      const TJSON demo = f.control->State(QStringLiteral("ref_") + t);
      QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(t));
      QList<TJSON> rows;
      for (const TJSON &r : demo)
        rows << r;
      if (t == QLatin1String("zarn_obj"))
        rows << fixtureObjects();
      if (t == QLatin1String("zarn_norms"))
        rows << fixtureNorms();
      StoreReplicated(f, t, rows);
    }
    calcs = std::make_unique<CalcTest::TOneCalc>(kChooseCalc, kChoosePlan);
    calc = calcs->Calc;
    parent = new TBase_Form;
    parent->show();
    TObjectClipboard::Clear(App_Options);
  }
  void cleanup() {
    delete parent;
    parent = nullptr;
    calcs.reset();
    TObjectClipboard::Clear(App_Options);
    f.Leave();
  }

  void addSession();
  void objectFrom_data();
  void objectFrom();
  void editSession_data();
  void editSession();
  void naturalIndicator_data();
  void naturalIndicator();
  void costBasedFrom_data();
  void costBasedFrom();
  void networkSection();
  void taxShown_data();
  void taxShown();
  void kobWithoutNP();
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
  QVERIFY(c->btnKoeff->isEnabled());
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
  QVERIFY(w->TreeModel->FindKey(QVariant(qlonglong(added->GetIDByIndex(QStringLiteral("1")))))
              .isValid());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A collection object is found by the search; then, where `then` names one, the tree's focus
// moves on to that row.
void tst_Form_Choose_Object::objectFrom_data() {
  QTest::addColumn<QString>("search");
  QTest::addColumn<int>("then");
  QTest::addColumn<QString>("from");
  QTest::newRow("collection 1") << QStringLiteral("Общежитие") << 0
                                << QStringLiteral("ЗАРН 1-2014, табл.1.1, п.3");
  QTest::newRow("collection 27: an individual object")
      << QStringLiteral("сборника 27") << 0 << QStringLiteral("Индивидуальный объект");
  QTest::newRow("collection 3, chapter 2, table 5, object 7")
      << QStringLiteral("сборника 3") << 0 << QStringLiteral("ЗАРН 3-2014, табл.2.5, п.7");
  QTest::newRow("object number 0 leaves the previous")
      << QStringLiteral("Общежитие") << 9003 << QStringLiteral("ЗАРН 1-2014, табл.1.1, п.3");
}

void tst_Form_Choose_Object::objectFrom() {
  QFETCH(QString, search);
  QFETCH(int, then);
  QFETCH(QString, from);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  c->Search(search);
  QCOMPARE(c->FoundRows.size(), 1);
  c->FindNext();
  if (then != 0) {
    pickObject(*c, then);
    QCOMPARE(c->WorkObject->OBJECT_ID.VALUE, then);
  }
  QCOMPARE(c->WorkObject->OBJECT_FROM.VALUE, from);
  // Closed without changes: the estimate keeps its objects.
  c->btnClose->click();
  QCOMPARE(w->Smeta->ObjectsCount(), 1);
  QVERIFY(!w->Modified());
}

// An object of the estimate edited and saved: the new name reaches the estimate, which is
// recalculated and modified. Without a natural indicator the save says so and still saves.
void tst_Form_Choose_Object::editSession_data() {
  QTest::addColumn<bool>("withNP");
  QTest::newRow("with NP") << true;
  QTest::newRow("without NP: told, saved") << false;
}

void tst_Form_Choose_Object::editSession() {
  QFETCH(bool, withNP);
  PromptScript script;
  QPointer<TOBL> w = openEditor(2);
  QVERIFY(w);
  TPObject *o = w->Smeta->GetObject(0);
  if (!withNP)
    o->WBList->BaseData->NP.Clear();
  const QString uid = o->UID.ToString();
  w->Tree->setCurrentIndex(w->TreeModel->index(0, 0));
  w->caEditObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  QCOMPARE(c->MODE, TChooseObjectMode::coEdit);
  QVERIFY(c->btnSave->isEnabled());
  QCOMPARE(c->NP->text().isEmpty(), !withNP);
  script.expectText(TPromptKind::Text, QStringLiteral("Наименование"), QStringLiteral("Корпус Б"));
  c->EditName();
  QCOMPARE(c->ED_NAME->text(), QStringLiteral("Корпус Б"));
  // The estimate's object is untouched until the save.
  QVERIFY(o->NAME.VALUE != QStringLiteral("Корпус Б"));
  if (!withNP)
    script.expectButton(QStringLiteral("Натуральный показатель отсутствует"), int(bOk));
  c->btnSave->click();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(w->Smeta->ObjectsCount(), 2);
  QCOMPARE(w->Smeta->GetObject(0), o);
  QCOMPARE(o->NAME.VALUE, QStringLiteral("Корпус Б"));
  QCOMPARE(o->UID.ToString(), uid);
  QCOMPARE(o->WBList->BaseData->NP.IsNull(), !withNP);
  QVERIFY(w->Modified());
  QVERIFY(editorOf(*w) == nullptr || !editorOf(*w)->isVisible());
}

// The natural indicator by the object type: a norm row chosen gives NP and the norm and the
// field is off (every network type has it off: the section gives the length); a whole number
// is asked for with the integer prompt; a real one is rounded to 2 decimals.
void tst_Form_Choose_Object::naturalIndicator_data() {
  QTest::addColumn<int>("object");
  QTest::addColumn<int>("kind"); // the prompt's kind, -1 none
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("np");
  QTest::addColumn<QString>("nzt");
  QTest::newRow("121: the chosen row's NP") << 9121 << -1 << QString() << "4"
                                            << "38,2";
  // Outside the norm rows' range: the whole-number table norm is not found.
  QTest::newRow("110: integer prompt") << 9110 << int(TPromptKind::Integer) << "12"
                                       << "12"
                                       << "";
  // The box takes two decimals as they are typed: what it holds is already rounded.
  QTest::newRow("101: 12,3456 typed is 12,34") << 9101 << int(TPromptKind::Number) << "12,3456"
                                               << "12,34"
                                               << "24,68";
}

void tst_Form_Choose_Object::naturalIndicator() {
  QFETCH(int, object);
  QFETCH(int, kind);
  QFETCH(QString, entry);
  QFETCH(QString, np);
  QFETCH(QString, nzt);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  pickObject(*c, object);
  QCOMPARE(c->WorkObject->OBJECT_TYPE, object - 9000);
  QVERIFY(!c->NP->isEnabled());
  QVERIFY(!c->ButtonOf(QStringLiteral("NP"))->isEnabled());
  QVERIFY(c->NetworkPanel->isVisibleTo(c));
  QVERIFY(c->NView->model()->rowCount() > 0);
  if (kind < 0) {
    // The row the grid stands on after loading is clicked, as a user picks the highlighted
    // row; the indicator's own prompt then asks nothing.
    const QModelIndex row = c->NView->model()->index(1, c->NView->horizontalHeader()->logicalIndexAt(0));
    QCOMPARE(c->NView->currentIndex().row(), 1);
    QTest::mouseClick(c->NView->viewport(), Qt::LeftButton, {}, c->NView->visualRect(row).center());
    c->EditNP();
  } else {
    script.expectText(TPromptKind(kind), QStringLiteral("Значение"), entry);
    c->EditNP();
  }
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->NP->text(), np);
  QCOMPARE(c->ED_NZT->text(), nzt);
}

// Capital repair takes the cost-based method when the indicator is entered from 06.02.2023
// only; before, the indicator's norm stands.
void tst_Form_Choose_Object::costBasedFrom_data() {
  QTest::addColumn<int>("day");
  QTest::addColumn<bool>("costBased");
  QTest::newRow("05.02.2023: method kept") << 5 << false;
  QTest::newRow("06.02.2023: cost-based, results cleared") << 6 << true;
}

void tst_Form_Choose_Object::costBasedFrom() {
  QFETCH(int, day);
  QFETCH(bool, costBased);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->Smeta->Options->DATECALC = EstimateSeed::Ymd(2023, 2, day);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  c->Search(QStringLiteral("Общежитие"));
  c->FindNext();
  ChooseDriver<TVSSelect> pick([](TVSSelect &d) {
    // "Капитальный ремонт" is construction type 2 (vsRenewal).
    const int row = d.VS.FindRow({QStringLiteral("ID")}, {int(vsRenewal)});
    d.FLT->setCurrentIndex(d.FLT->model()->index(row, 1));
    d.btnSelect->click();
  });
  c->EditConstructionType();
  QCOMPARE(c->ED_Construction_Type->text(), QStringLiteral("Капитальный ремонт"));
  script.expectText(TPromptKind::Integer, QStringLiteral("Значение"), QStringLiteral("150"));
  c->EditNP();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TPObject &o = *c->WorkObject;
  QCOMPARE(o.WBList->BaseData->NP.VALUE, 150.0);
  QCOMPARE(o.SMR_FLAG, costBased);
  QCOMPARE(o.OBJ_CALC, !costBased);
  QCOMPARE(o.WBList->BaseData->R.NZT.IsNull(), costBased);
  QCOMPARE(o.R.NZTTOTAL.IsNull(), costBased);
  QCOMPARE(c->ED_NZT->text().isEmpty(), costBased);
}

// A section of 125,5 chosen for a network object: it becomes the NP, the norm follows at once,
// and the fields show the network's name and whole length.
void tst_Form_Choose_Object::networkSection() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  TNet *net = w->Smeta->Networks->Append();
  net->NAME.VSet(QStringLiteral("Водопровод"));
  net->LENGTH.VSet(300.0);
  TNetSection *section = net->Append(125.5);
  section->NAME.VSet(QStringLiteral("Участок 1"));
  net->ReCalcDigits();
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  pickObject(*c, 9101);
  QVERIFY(c->NetworkPanel->isVisibleTo(c));
  ChooseDriver<TFormNetworks> choose([section](TFormNetworks &d) {
    d.Data.MNet.Locate(QStringLiteral("ID"), qlonglong(reinterpret_cast<quintptr>(section)));
    auto *m = static_cast<TMemTreeModel *>(d.Tree->model());
    d.Tree->setCurrentIndex(m->IndexOfTableRow(d.Data.MNet.Row()));
    d.btnSelect->click();
  });
  c->EditNetwork();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TPObject &o = *c->WorkObject;
  QCOMPARE(o.WBList->BaseData->NP.VALUE, 125.5);
  QCOMPARE(o.NET_SECTION_ID.VALUE, section->ID.VALUE);
  QCOMPARE(o.NET_ID.VALUE, net->ID.VALUE);
  QCOMPARE(c->NP->text(), QStringLiteral("125,5"));
  QCOMPARE(c->ED_NZT->text(), QStringLiteral("251"));
  QVERIFY(o.OBJ_CALC);
  QCOMPARE(c->NetworkName->text(), QStringLiteral("Водопровод"));
  QCOMPARE(c->NetLength->text(), QStringLiteral("300"));
  QVERIFY(o.MODIFY_FLAG);
}

// The VAT field after the exemption dialog: an exempt share, or an exempt indicator of the NP.
void tst_Form_Choose_Object::taxShown_data() {
  QTest::addColumn<bool>("share");
  QTest::addColumn<QString>("entry");
  QTest::addColumn<QString>("shown");
  QTest::newRow("exempt share 25") << true << "25"
                                   << "25%";
  QTest::newRow("NPP 40 of NP 100") << false << "40"
                                    << "40%";
}

void tst_Form_Choose_Object::taxShown() {
  QFETCH(bool, share);
  QFETCH(QString, entry);
  QFETCH(QString, shown);
  PromptScript script;
  QPointer<TOBL> w = openEditor(1);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  c->Search(QStringLiteral("Общежитие"));
  c->FindNext();
  script.expectText(TPromptKind::Integer, QStringLiteral("Значение"), QStringLiteral("100"));
  c->EditNP();
  script.expectText(TPromptKind::Number,
                    share ? QStringLiteral("Доля льготного налогобложения")
                          : QStringLiteral("Значение натурального показателя (льготн.)"),
                    entry);
  ChooseDriver<TTaxWeight> tax([share](TTaxWeight &d) {
    (share ? d.ED_PERCENT_Button : d.ED_NPP_Button)->trigger();
    d.btnSave->click();
  });
  c->WorkObject->MODIFY_FLAG = false;
  c->EditTax();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(c->ED_NPP->text(), shown);
  QVERIFY(c->WorkObject->MODIFY_FLAG);
}

// The volume-coefficient indicator of a collection 18 object (a survey estimate) entered with
// no NP becomes the NP too, and the norm follows.
void tst_Form_Choose_Object::kobWithoutNP() {
  PromptScript script;
  QPointer<TOBL> w = openEditor(1, 2);
  QVERIFY(w);
  w->caAddObjectExecute();
  TChoose_Object *c = editorOf(*w);
  QVERIFY(c);
  c->Search(QStringLiteral("Водопровод"));
  c->FindNext();
  QCOMPARE(c->WorkObject->SB, 18);
  QVERIFY(c->OBS_Panel->isVisibleTo(c));
  QVERIFY(c->WorkObject->WBList->BaseData->NP.IsNull());
  script.expectText(TPromptKind::Number, QStringLiteral("Значение"), QStringLiteral("5"));
  c->EditKOB();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TBaseData &bd = *c->WorkObject->WBList->BaseData;
  QCOMPARE(bd.KOB_NP.VALUE, 5.0);
  QCOMPARE(bd.NP.VALUE, 5.0);
  QCOMPARE(c->NP->text(), QStringLiteral("5"));
  QCOMPARE(c->edKOB_NP->text(), QStringLiteral("5"));
  QVERIFY(!c->edKOB->text().isEmpty());
  QVERIFY(!c->ED_NZT->text().isEmpty());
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
