// labels: db net gui
// The estimate editor through its real widgets over the private MariaDB: seeded estimates
// stored as entries of a calculation by the calculation-tree routines, locked as the
// calculations window locks them, opened through the entry points. A session per mode (open,
// expand, change through the estimate's editor calls, save, close, reopen), the upgrade of a
// version 1 estimate, the lock found taken at save, the save question, failed saves, a rename
// from another workplace kept at close, missing inter-category coefficients, the tax columns,
// the edges of the expand state, a new estimate and the invisible load.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"
#include "Form_Networks.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UObjectClipboard.h"
#include "UPSmeta.h"

#include <QAction>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace CalcTest;

namespace {

constexpr int kOblCalc = 1, kOblPlan = 2;

// A node of the editor's tree as object position and part: survives a reload.
struct TPlace {
  int Object = -1;
  int Index = 0;
  bool operator==(const TPlace &o) const { return Object == o.Object && Index == o.Index; }
};

QModelIndex nodeOf(TOBL &w, int object, TObjectIndex part) {
  const TPObject *o = w.Smeta->GetObject(object);
  return o ? w.TreeModel->FindKey(QVariant(qlonglong(o->GetIDByIndex(QString::number(part)))))
           : QModelIndex();
}

TPlace placeOf(TOBL &w, const QModelIndex &node) {
  const TPObject *o = w.GetObjectByClass(node);
  if (!o)
    return {};
  for (int i = 0; i < w.Smeta->ObjectsCount(); ++i)
    if (w.Smeta->GetObject(i) == o)
      return {i, w.GetIndexByClass(node)};
  return {};
}

// The parts of every object whose node is expanded, as "object:part".
QStringList expandedParts(TOBL &w) {
  QStringList out;
  for (int i = 0; i < w.Smeta->ObjectsCount(); ++i)
    for (TObjectIndex p : {oiObject, oiBaseWork, oiCoeffs, oiSections, oiAddWork, oiRelWork}) {
      const QModelIndex n = nodeOf(w, i, p);
      if (n.isValid() && w.Tree->isExpanded(n))
        out << QStringLiteral("%1:%2").arg(i).arg(int(p));
    }
  return out;
}

// Every node of a tree depth first: its depth, the texts of its cells, its status picture and its
// font, so that two models over the same rows can be compared as shown.
QStringList RowsShown(const QAbstractItemModel &m, const QModelIndex &parentNode = QModelIndex(),
                      int depth = 0) {
  QStringList out;
  for (int r = 0; r < m.rowCount(parentNode); ++r) {
    const QModelIndex node = m.index(r, 0, parentNode);
    QStringList cells{QString::number(depth)};
    for (int c = 0; c < m.columnCount(node.parent()); ++c) {
      const QModelIndex cell = node.siblingAtColumn(c);
      cells << cell.data().toString()
            << (cell.data(Qt::DecorationRole).isNull() ? QString() : QStringLiteral("icon"))
            << cell.data(Qt::FontRole).toString();
    }
    out << cells.join(QLatin1Char('|'));
    out << RowsShown(m, node, depth + 1);
  }
  return out;
}

// A closed window frees itself once the event loop comes round.
void settle() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class tst_Form_OBL : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;
  int callbacks = 0;

  TSmetaCallBack counter() {
    return [this](TPCalcSmeta *) { ++callbacks; };
  }

  // An entry of the calculation holding a seeded estimate, stored and locked by the user.
  TPCalcSmeta *storeEntry(quint32 seed, int objects, int version = 2) {
    CalcTest::TSeededEntry a{
        .PID = kOblPlan, .CID = kOblCalc, .UserID = f.userId, .Seed = seed, .Objects = objects};
    if (version != 2)
      a.AdjustClosed = [version](TJSON &closed) {
        Json::SetPair(closed, "VERSION", QString::number(version));
      };
    return CalcTest::StoreSeededEntry(*calc, a);
  }

  QString storedDescription(const TPCalcSmeta &e) {
    return f.Deciphered(QStringLiteral("DESCRIPTION"), e.ID);
  }
  int inUse(int id) {
    return Json::MemberText(f.DecipheredObject(QStringLiteral("NAME"), id), "INUSE")
        .value_or(QString())
        .toInt();
  }
  bool expandStored(int id) {
    return f.Scalar(QStringLiteral("SELECT COUNT(*) FROM loc_expand WHERE TYP = 0 AND USER_ID = ? "
                                   "AND TREE_ID = ?"),
                    {f.userId, id})
               .toInt() == 1;
  }

  // A change made as the design-object editor makes it, through the estimate's editor calls:
  // the first object's first coefficient is taken out.
  void deleteCoefficient(TOBL &w) {
    TPSmeta &s = *w.Smeta;
    TPObject &o = *s.GetObject(0);
    s.fOBL_ExpandsSave();
    auto &coeffs = o.WBList->CoeffList->List;
    coeffs.erase(coeffs.begin());
    o.WBList->Calculate();
    o.Calculate();
    s.Calculate();
    s.RedrawObject(o, o.GetIDByIndex(QStringLiteral("4")));
    s.fOBL_SetModified();
    s.fOBL_DoSummary();
    s.fOBL_ExpandsRestore();
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_OBL"));
    for (const QString &t : EditorTables())
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    calcs = std::make_unique<CalcTest::TOneCalc>(kOblCalc, kOblPlan);
    calc = calcs->Calc;
    calc->CUSTOMER_ID = 3;
    calc->CONTRACT_ID = 2;
    calc->OBJECT_ID = 1;
    calc->OBJECT_TEXT = QStringLiteral("Объект строительства");
    parent = new TBase_Form;
    parent->show();
    callbacks = 0;
    TObjectClipboard::Clear(App_Options);
  }
  void cleanup() {
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
  }

  void editSession();
  void limitedAndReadOnly_data();
  void limitedAndReadOnly();
  void version1_data();
  void version1();
  void saveFindsAnotherUsersLock();
  void saveQuestion();
  void saveFails_data();
  void saveFails();
  void renameElsewhereSurvivesClose();
  void interCategoryCoefficientsMissing();
  void taxColumns_data();
  void taxColumns();
  void expandEdges();
  void newAndInvisible();
  void networks_data();
  void networks();
  void redrawOneObject_data();
  void redrawOneObject();
};

void tst_Form_OBL::editSession() {
  TPCalcSmeta *e = storeEntry(5, 3);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  QCOMPARE(w->SEMode, semEdit);
  QCOMPARE(w->windowTitle(), QStringLiteral("Смета проекта (дата расчета : 15.01.2025)"));
  QVERIFY(!w->Modified());
  QVERIFY(!w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  QCOMPARE(w->TreeModel->rowCount(), 3);

  // Branches opened by the user, the cursor on the first object's first coefficient.
  for (auto [obj, part] : {std::pair{0, oiObject}, {0, oiBaseWork}, {0, oiCoeffs}, {1, oiAddWork}})
    w->Tree->expand(nodeOf(*w, obj, part));
  const QStringList opened = expandedParts(*w);
  QCOMPARE(opened, QStringList({"0:1", "0:2", "0:4", "1:9"}));
  w->Tree->setCurrentIndex(w->TreeModel->index(0, 0, nodeOf(*w, 0, oiCoeffs)));
  QCOMPARE(w->RowOf(w->Tree->currentIndex()).CLASS, QStringLiteral("K"));
  QVERIFY(w->ActionOn(QStringLiteral("caEditCoeff")));

  const int coeffsBefore = int(w->Smeta->GetObject(0)->WBList->CoeffList->List.size());
  deleteCoefficient(*w);
  // The same branches, the cursor on the coefficient list.
  QCOMPARE(expandedParts(*w), opened);
  QCOMPARE(placeOf(*w, w->Tree->currentIndex()), (TPlace{0, oiCoeffs}));
  QCOMPARE(w->RowOf(w->Tree->currentIndex()).CLASS, QStringLiteral("N"));
  QVERIFY(w->Modified());
  QVERIFY(w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());

  w->Action(QStringLiteral("acSaveSmeta"))->trigger();
  QVERIFY(!w->Modified());
  QVERIFY(!w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  QCOMPARE(callbacks, 1);
  QCOMPARE(storedDescription(*e), e->DESCRIPTION);
  const TJSON text = f.DecipheredObject(QStringLiteral("TEXT"), e->ID);
  QCOMPARE(Json::MemberText(text, "STATUS").value_or(QString()), e->STATUS.ToString());
  QCOMPARE(Json::MemberText(text, "T4").value_or(QString()), e->T4.ToString());
  QVERIFY(!e->T4.ToString().isEmpty());

  const TPlace top = placeOf(*w, w->Tree->indexAt(QPoint(0, 0)));
  w->close();
  settle();
  QVERIFY(!w); // closed without a question, freed
  QCOMPARE(callbacks, 2);
  QCOMPARE(inUse(e->ID), 0);
  QVERIFY(expandStored(e->ID));
  const TJSON name = f.DecipheredObject(QStringLiteral("NAME"), e->ID);
  QCOMPARE(Json::MemberText(name, "STATUS").value_or(QString()), e->STATUS.ToString());

  // Reopened: the estimate as saved, the same branches, top row and cursor.
  QVERIFY(e->DB_LockSmeta());
  w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  QCOMPARE(int(w->Smeta->GetObject(0)->WBList->CoeffList->List.size()), coeffsBefore - 1);
  QCOMPARE(expandedParts(*w), opened);
  QCOMPARE(placeOf(*w, w->Tree->currentIndex()), (TPlace{0, oiCoeffs}));
  QCOMPARE(placeOf(*w, w->Tree->indexAt(QPoint(0, 0))), top);
  w->close();
  settle();
  QVERIFY(!w);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::limitedAndReadOnly_data() {
  QTest::addColumn<bool>("readOnly");
  QTest::newRow("limited") << false;
  QTest::newRow("read-only") << true;
}

// Changes never reach the database: the save stays off, closing asks nothing, leaves the lock
// to its holder and stores nothing.
void tst_Form_OBL::limitedAndReadOnly() {
  QFETCH(bool, readOnly);
  TPCalcSmeta *e = storeEntry(6, 2);
  QVERIFY(e);
  const QString stored = storedDescription(*e);
  PromptScript script;
  QPointer<TOBL> w = readOnly ? TOBL::ViewSmeta(e, parent, counter())
                              : TOBL::EditSmetaLimited(e, parent, counter());
  QVERIFY(w);
  QVERIFY(w->windowTitle().endsWith(readOnly ? QStringLiteral(" [только для чтения]")
                                             : QStringLiteral(" [ограниченное редактирование]")));
  w->Tree->setCurrentIndex(nodeOf(*w, 0, oiObject));
  QCOMPARE(w->ActionOn(QStringLiteral("caEditObject")), !readOnly);
  QCOMPARE(w->ActionOn(QStringLiteral("caAddObject")), !readOnly);
  QVERIFY(w->Action(QStringLiteral("acClose"))->isEnabled());
  w->Tree->expand(nodeOf(*w, 0, oiObject));
  deleteCoefficient(*w);
  QVERIFY(w->Modified());
  QVERIFY(!w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  w->close();
  settle();
  QVERIFY(!w);
  QCOMPARE(storedDescription(*e), stored);
  QCOMPARE(inUse(e->ID), f.userId);
  QVERIFY(!expandStored(e->ID));
  QCOMPARE(callbacks, 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::version1_data() {
  QTest::addColumn<bool>("edit");
  QTest::newRow("edit") << true;
  QTest::newRow("view") << false;
}

void tst_Form_OBL::version1() {
  QFETCH(bool, edit);
  TPCalcSmeta *e = storeEntry(7, 2, 1);
  QVERIFY(e);
  PromptScript script;
  if (edit)
    script.expectButton("Версия сметы изменена. Требуется перерасчет...", bOk)
        .expectButton("Проверьте льготы по НДС.", bOk);
  else
    script.expectButton("Необходимо загрузить смету в режиме редактирования для обновления", bOk);
  QPointer<TOBL> w =
      edit ? TOBL::EditSmeta(e, parent, counter()) : TOBL::ViewSmeta(e, parent, counter());
  QVERIFY(w);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(w->Modified(), edit);
  QCOMPARE(w->Action(QStringLiteral("acSaveSmeta"))->isEnabled(), edit);
  for (const auto &o : w->Smeta->List) {
    const TBaseData &bd = *o->WBList->BaseData;
    if (edit) {
      QCOMPARE(bd.TAXPERCENT.ToString(), QStringLiteral("0"));
      QVERIFY(bd.NPP.IsNull());
      for (const auto &work : o->WAList->List)
        QCOMPARE(double(work->R.TAX), 0.0);
    }
  }
  if (edit) {
    script.expectButton("В смете есть изменения. Сохранить?", bNo);
    w->close();
    settle();
    QVERIFY(!w);
  } else {
    w->close();
    settle();
    QVERIFY(!w);
  }
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::saveFindsAnotherUsersLock() {
  TPCalcSmeta *e = storeEntry(8, 2);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  const QString stored = storedDescription(*e);
  deleteCoefficient(*w);
  // Another user took the entry meanwhile.
  QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = ? WHERE ID = ?"),
                 {f.Enciphered(TCalcFixture::NameText(QStringLiteral("Смета проекта"), f.userId,
                                                      QStringLiteral("[7,3]"),
                                                      QStringLiteral("[7,3]"), f.otherId),
                               e->ID),
                  e->ID}));
  script.expectButton("Смета редактируется владельцем.\rСохранение в базу данных невозможно. "
                      "\r\rСмета переведена в режим ограниченного редактирования. ",
                      bOk);
  QVERIFY(!w->SaveSmeta());
  QCOMPARE(w->SEMode, semLimited);
  QVERIFY(w->Modified());
  w->close(); // no question, no release
  settle();
  QVERIFY(!w);
  QCOMPARE(inUse(e->ID), f.otherId);
  QCOMPARE(storedDescription(*e), stored);
  QCOMPARE(callbacks, 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// Closed without a button the question keeps the window as Cancel does; No discards.
void tst_Form_OBL::saveQuestion() {
  TPCalcSmeta *e = storeEntry(9, 2);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  const QString stored = storedDescription(*e);
  deleteCoefficient(*w);
  const QString question = QStringLiteral("В смете есть изменения. Сохранить?");
  script.expectButton(question, bNil).expectButton(question, bCancel).expectButton(question, bNo);
  w->close();
  settle();
  QVERIFY(w && w->isVisible() && w->Modified());
  QCOMPARE(inUse(e->ID), f.userId);
  w->close();
  settle();
  QVERIFY(w && w->isVisible());
  w->close();
  settle();
  QVERIFY(!w);
  QCOMPARE(storedDescription(*e), stored);
  QCOMPARE(inUse(e->ID), 0);
  QCOMPARE(callbacks, 1); // the close's
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::saveFails_data() {
  QTest::addColumn<bool>("deleted");
  QTest::newRow("the TEXT write fails") << false;
  QTest::newRow("the entry deleted meanwhile") << true;
}

// Nothing of the save is kept: DESCRIPTION as it was, the entry's figures as they were, the
// estimate still modified; the question then saves nothing either.
void tst_Form_OBL::saveFails() {
  QFETCH(bool, deleted);
  TPCalcSmeta *e = storeEntry(10, 2);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  const QString stored = storedDescription(*e);
  deleteCoefficient(*w);
  const QString description = e->DESCRIPTION;
  const QString total = e->T4.ToString();
  if (deleted)
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM calculation_list WHERE ID = ?"), {e->ID}));
  else
    QVERIFY(f.Exec(QStringLiteral(
        "CREATE TRIGGER calc_test_fail BEFORE UPDATE ON calculation_list FOR EACH ROW BEGIN IF "
        "NOT (NEW.TEXT <=> OLD.TEXT) THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test "
        "failure'; END IF; END")));
  script.expectButton("Ошибка сохранения сметы ", bOk);
  w->Action(QStringLiteral("acSaveSmeta"))->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(w->Modified());
  QVERIFY(w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  QCOMPARE(e->DESCRIPTION, description);
  QCOMPARE(e->T4.ToString(), total);
  QCOMPARE(callbacks, 0);
  if (!deleted)
    QCOMPARE(storedDescription(*e), stored);
  script.expectButton("В смете есть изменения. Сохранить?", bNo);
  w->close();
  settle();
  QVERIFY(!w);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A rename and new rights stored from another workplace while the editor was open stay when
// the editor releases its lock.
void tst_Form_OBL::renameElsewhereSurvivesClose() {
  TPCalcSmeta *e = storeEntry(11, 1);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  QString why;
  QSqlDatabase second =
      TestDb::open(QStringLiteral("tst_Form_OBL_second"), f.scratch.db.databaseName(), &why);
  QVERIFY2(second.isOpen(), qPrintable(why));
  {
    QSqlQuery q(second);
    q.prepare(QStringLiteral("UPDATE calculation_list SET NAME = ? WHERE ID = ?"));
    q.addBindValue(f.Enciphered(TCalcFixture::NameText(QStringLiteral("Смета (уточнённая)"),
                                                       f.userId, QStringLiteral("[7,3]"),
                                                       QStringLiteral("[3]"), f.userId, 10),
                                e->ID));
    q.addBindValue(e->ID);
    QVERIFY(q.exec());
  }
  w->close();
  settle();
  QVERIFY(!w);
  const TJSON name = f.DecipheredObject(QStringLiteral("NAME"), e->ID);
  QCOMPARE(Json::MemberText(name, "NAME").value_or(QString()),
           QStringLiteral("Смета (уточнённая)"));
  QCOMPARE(Json::Dump(*Json::Member(name, "PERMISS_EDIT")), QStringLiteral("[3]"));
  QCOMPARE(inUse(e->ID), 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::interCategoryCoefficientsMissing() {
  TPCalcSmeta *e = storeEntry(12, 1);
  QVERIFY(e);
  DtaTest::StoreUndecodable(f, QStringLiteral("diffic_indexes"),
                            QStringLiteral("ID, DATE_B, DATE_E"),
                            {1, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
  PromptScript script;
  script.expectButton("[TDTA.LoadRazIndexes] Ошибка расшифровки данных", bOk)
      .expectButton("Межразрядные коэффициенты не загружены", bOk);
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  settle();
  QVERIFY(!w);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(inUse(e->ID), 0);
  QCOMPARE(parent->getChild_Forms().size(), 0);
}

void tst_Form_OBL::taxColumns_data() {
  QTest::addColumn<quint32>("seed");
  QTest::newRow("seed 1") << 1u;
  QTest::newRow("seed 2") << 2u;
}

void tst_Form_OBL::taxColumns() {
  QFETCH(quint32, seed);
  TPCalcSmeta *e = storeEntry(seed, 1);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::ViewSmeta(e, parent, counter());
  QVERIFY(w);
  const bool usn = w->Smeta->Options->USN_FLAG;
  const auto column = [&](const char *field) { return w->OL.FindFieldIndex(QLatin1String(field)); };
  const auto caption = [&](const char *field) {
    return w->TreeModel->headerData(column(field), Qt::Horizontal).toString();
  };
  QCOMPARE(caption("TAXSUM"), usn ? QStringLiteral("Сумма УСН") : QStringLiteral("Сумма НДС"));
  QCOMPARE(caption("TAXPRICE"),
           usn ? QStringLiteral("Договорная цена с УСН") : QStringLiteral("Договорная цена с НДС"));
  for (const char *f : {"TAX", "TAXFREE", "TOTAX"})
    QCOMPARE(w->Tree->isColumnHidden(column(f)), usn);
  QVERIFY(!w->Tree->isColumnHidden(column("TAXSUM")));
  w->close();
  settle();
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// A stored state that names an object no longer there, lacks one added since, or holds a letter.
void tst_Form_OBL::expandEdges() {
  TPCalcSmeta *e = storeEntry(13, 3);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::ViewSmeta(e, parent, counter());
  QVERIFY(w);
  const QString uid0 = w->Smeta->GetObject(0)->UID.ToString();
  const QString uid1 = w->Smeta->GetObject(1)->UID.ToString();
  // The third object has no pair; an unknown UID is passed over; the cursor and top row follow.
  w->ExpandedNodes = QStringLiteral(R"({"EXPANDS":{"1":"111111","%1":"110000","%2":"100000"},)"
                                    R"("CURSOR_UID":"%2","CURSOR_INDEX":"9"})")
                         .arg(uid0, uid1);
  w->Tree->expand(nodeOf(*w, 2, oiObject));
  w->RestoreNodeExp();
  QCOMPARE(expandedParts(*w), QStringList({"0:1", "0:2", "1:1", "2:1"}));
  QCOMPARE(placeOf(*w, w->Tree->currentIndex()), (TPlace{1, oiAddWork}));

  // A letter: applied up to it, then nothing more, cursor and top not restored.
  w->Tree->collapseAll();
  w->Tree->setCurrentIndex(QModelIndex());
  w->ExpandedNodes = QStringLiteral(R"({"EXPANDS":{"%1":"11x1","%2":"100000"},)"
                                    R"("CURSOR_UID":"%2","CURSOR_INDEX":"9"})")
                         .arg(uid0, uid1);
  w->RestoreNodeExp();
  QCOMPARE(expandedParts(*w), QStringList({"0:1", "0:2"}));
  QCOMPARE(placeOf(*w, w->Tree->currentIndex()), (TPlace{0, oiObject}));
  w->close();
  settle();

  // Without rows there is neither a cursor nor a top row.
  TPCalcSmeta *empty = storeEntry(14, 0);
  QVERIFY(empty);
  w = TOBL::ViewSmeta(empty, parent, counter());
  QVERIFY(w);
  QCOMPARE(w->ShowObjectNodes(), QStringLiteral(R"({"EXPANDS":{}})"));
  w->close();
  settle();
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::newAndInvisible() {
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmetaNew(2, parent);
  QVERIFY(w);
  QCOMPARE(w->SEMode, semLimited);
  const QString today = TextFormat::dateText(TextFormat::today());
  QCOMPARE(w->windowTitle(), QStringLiteral("Новая смета (%1) (дата расчета : %1) "
                                            "[ограниченное редактирование]")
                                 .arg(today));
  QCOMPARE(w->WorkSmeta->TYP, quint8(2));
  QCOMPARE(w->WorkSmeta->USER_ID.VALUE, f.userId);
  QCOMPARE(w->Smeta->ObjectsCount(), 0);
  QVERIFY(!w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  QVERIFY(w->ActionOn(QStringLiteral("caAddObject")));
  QVERIFY(!w->WorkSmeta->DESCRIPTION.isEmpty());

  TPCalcSmeta *e = storeEntry(15, 2);
  QVERIFY(e);
  QCOMPARE(w->EditSmetaInvisible(nullptr), nullptr);
  TPSmeta *model = w->EditSmetaInvisible(e);
  QVERIFY(model);
  QCOMPARE(model->ObjectsCount(), 2);
  QVERIFY(model->fOBL == nullptr);
  QVERIFY(!w->Modified());
  w->close();
  settle();
  QVERIFY(!w);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

void tst_Form_OBL::networks_data() {
  QTest::addColumn<bool>("rename");
  QTest::addColumn<bool>("done");
  QTest::newRow("renamed, cancelled") << true << false;
  QTest::newRow("renamed, done") << true << true;
  QTest::newRow("nothing changed, done") << false << true;
}

// The list is edited in place, so a change closed with "Отмена" is the estimate's as well: the
// estimate is modified whichever button closed the window, and only when something changed.
void tst_Form_OBL::networks() {
  QFETCH(bool, rename);
  QFETCH(bool, done);
  TPCalcSmeta *e = storeEntry(8, 2);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  TNet *net = w->Smeta->Networks->Append();
  net->NAME.VSet(QStringLiteral("Теплосеть"));
  net->LENGTH.VSet(10.0);
  if (rename)
    script.expectText(TPromptKind::Text, QStringLiteral("Введите наименование сети"),
                      QStringLiteral("Газопровод"));
  SetModalDriver([&](QDialog *d) {
    auto *f = qobject_cast<TFormNetworks *>(d);
    if (!f)
      return false;
    f->Data.MNet.Locate(QStringLiteral("ID"), qlonglong(reinterpret_cast<quintptr>(net)));
    if (rename)
      f->acRename->trigger();
    (done ? f->btnSelect : f->btnCancel)->click();
    return true;
  });
  QVERIFY(w->Action(QStringLiteral("acNetworks"))->isVisible());
  w->Action(QStringLiteral("acNetworks"))->trigger();
  SetModalDriver({});
  QCOMPARE(w->Modified(), rename);
  QCOMPARE(net->NAME.ToString(),
           rename ? QStringLiteral("Газопровод") : QStringLiteral("Теплосеть"));
  if (rename)
    script.expectButton(QStringLiteral("В смете есть изменения. Сохранить?"), bNo);
  w->close();
  settle();
  QVERIFY(!w);
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// One object changed as the design-object editor changes it and redrawn alone: the views hear of
// that object's rows only, the other objects' nodes, branches and the cursor stay, and the tree
// table holds what a whole redraw writes.
void tst_Form_OBL::redrawOneObject_data() {
  QTest::addColumn<QString>("change");
  QTest::newRow("coefficient taken out") << "coefficient";
  QTest::newRow("works taken out") << "works out";
  QTest::newRow("works put back") << "works back";
  QTest::newRow("object deleted") << "deleted";
  QTest::newRow("object added last") << "added";
}

void tst_Form_OBL::redrawOneObject() {
  QFETCH(QString, change);
  TPCalcSmeta *e = storeEntry(21, 4);
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, counter());
  QVERIFY(w);
  TPSmeta &s = *w->Smeta;
  TPObject *o = s.GetObject(1);
  std::vector<std::unique_ptr<TWork>> works;
  std::swap(works, o->WAList->List);
  QVERIFY(!works.empty());
  // The editor's sequence around a change to the object.
  const auto redrawn = [&s](TPObject &object, const std::function<void()> &AChange) {
    s.fOBL_ExpandsSave();
    AChange();
    object.WBList->Calculate();
    object.WAList->Calculate();
    object.Calculate();
    s.Calculate();
    s.RedrawObject(object, object.GetIDByIndex(QString::number(oiObject)));
    s.fOBL_SetModified();
    s.fOBL_DoSummary();
    s.fOBL_ExpandsRestore();
  };
  if (change != QLatin1String("works back"))
    std::swap(works, o->WAList->List); // the works stay where they were
  else
    redrawn(*o, [] {});

  w->Tree->expandAll();
  w->Tree->collapse(nodeOf(*w, 2, oiCoeffs));
  w->Tree->setCurrentIndex(nodeOf(*w, 3, oiBaseWork));
  const QStringList opened = expandedParts(*w);
  // Every node of the other objects, to be found again on its own row.
  std::vector<std::pair<QPersistentModelIndex, QVariant>> others;
  const std::function<void(const QModelIndex &)> keep = [&](const QModelIndex &parentNode) {
    for (int r = 0; r < w->TreeModel->rowCount(parentNode); ++r) {
      const QModelIndex node = w->TreeModel->index(r, 0, parentNode);
      if (w->GetObjectByClass(node) != o)
        others.emplace_back(node, w->RowOf(node).ID);
      keep(node);
    }
  };
  keep(QModelIndex());
  QVERIFY(others.size() > 40);

  TMemTreeModel *model = w->TreeModel;
  QSignalSpy resets(model, &QAbstractItemModel::modelReset);
  QSignalSpy layouts(model, &QAbstractItemModel::layoutChanged);
  QSignalSpy moved(model, &QAbstractItemModel::rowsMoved);
  QStringList told; // what the views heard, by the object of the rows
  const auto objectOf = [&](const QModelIndex &node) {
    const TPObject *of = w->GetObjectByClass(node);
    for (int i = 0; i < s.ObjectsCount(); ++i)
      if (s.GetObject(i) == of)
        return i;
    return -1;
  };
  QObject::connect(model, &QAbstractItemModel::rowsInserted, w.data(),
                   [&](const QModelIndex &p, int first) {
                     told << QStringLiteral("inserted %1").arg(objectOf(model->index(first, 0, p)));
                   });
  // Rows about to go have no row of the table any more: they are known by their parent.
  QObject::connect(
      model, &QAbstractItemModel::rowsAboutToBeRemoved, w.data(),
      [&](const QModelIndex &p) { told << QStringLiteral("removed %1").arg(objectOf(p)); });
  QObject::connect(model, &QAbstractItemModel::dataChanged, w.data(), [&](const QModelIndex &from) {
    told << QStringLiteral("changed %1").arg(objectOf(from));
  });

  TPObject *changed = o;
  if (change == QLatin1String("coefficient")) {
    redrawn(*o, [o] {
      auto &coeffs = o->WBList->CoeffList->List;
      coeffs.erase(coeffs.begin());
    });
  } else if (change.startsWith(QLatin1String("works"))) {
    redrawn(*o, [&] { std::swap(works, o->WAList->List); });
  } else if (change == QLatin1String("deleted")) {
    redrawn(*o, [o] { o->Set_ST_Deleted(); });
  } else {
    auto copy = std::make_unique<TPObject>(&s);
    copy->CopyFrom(*s.GetObject(0));
    copy->UID = s.NewObjectUID();
    changed = copy.get();
    s.Add(std::move(copy));
    redrawn(*changed, [] {});
  }
  const int at = changed == o ? 1 : s.ObjectsCount() - 1;
  QCOMPARE(resets.count(), 0);
  QCOMPARE(layouts.count(), 0);
  QCOMPARE(moved.count(), 0);
  QVERIFY(!told.isEmpty());
  for (const QString &heard : std::as_const(told))
    QCOMPARE(heard.section(QLatin1Char(' '), 1).toInt(), at);
  for (const auto &[node, id] : others) {
    QVERIFY(node.isValid());
    QCOMPARE(w->RowOf(node).ID, id);
    if (!id.isNull())
      QCOMPARE(QModelIndex(node), model->FindKey(id));
  }
  const auto withoutChanged = [at](QStringList parts) {
    parts.removeIf([at](const QString &p) { return p.startsWith(QString::number(at) + u':'); });
    return parts;
  };
  QCOMPARE(withoutChanged(expandedParts(*w)), withoutChanged(opened));
  QCOMPARE(placeOf(*w, w->Tree->currentIndex()), (TPlace{3, oiBaseWork}));

  // The rows are those a whole redraw writes, and so is the tree.
  std::vector<QList<QVariant>> rows;
  for (int r = 0; r < w->OL.RecordCount(); ++r)
    rows.push_back(w->OL.RowValues(r));
  TOBLTreeModel fresh(&w->OL);
  const QStringList shown = RowsShown(*model);
  QCOMPARE(shown, RowsShown(fresh));
  s.Redraw();
  QCOMPARE(w->OL.RecordCount(), int(rows.size()));
  for (int r = 0; r < w->OL.RecordCount(); ++r)
    QVERIFY2(w->OL.RowValues(r) == rows[size_t(r)], qPrintable(QString::number(r)));
  QCOMPARE(RowsShown(*model), shown);

  w->SetModified(false);
  w->close();
  settle();
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_OBL)
#include "tst_Form_OBL.moc"
