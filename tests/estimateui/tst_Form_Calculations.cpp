// labels: db net gui
// The calculations window through its real widgets over the private MariaDB: the pickers of
// its filter, the tree after each step of a user's work (a new calculation, a new estimate, its
// parameters, rights, expenses, opening it), the opening mode by rights and stored lock, one
// editor per entry, another user's lock, rename and rights kept by what is stored here, an
// editor's save reaching its row after reloads and another filter, and the actions by role and
// by the windows registered, the reference books' menu among them.

#include "CalcTestSupport.h"
#include "Form_CalcPicker.h"
#include "Form_Calculations.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTreeView>
#include <QtTest>

using namespace CalcTest;
using namespace CalcListRules;

Q_DECLARE_METATYPE(TSmetaEditMode)

namespace {

// The tables the editor reads besides the calculation list.
const QStringList kCalcEditorTables = {
    QStringLiteral("diffic_indexes"),   QStringLiteral("zarn_obj"),
    QStringLiteral("zarn_norms"),       QStringLiteral("norms_smr"),
    QStringLiteral("cost_indexes"),     QStringLiteral("correction_factors"),
    QStringLiteral("work_additional"),  QStringLiteral("work_related"),
    QStringLiteral("smr_diffic_index"), QStringLiteral("loc_objects"),
    QStringLiteral("loc_expand"),       QStringLiteral("cost_indicat"),
    QStringLiteral("loc_settings"),     QStringLiteral("smr_techn_index")};

void settleWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The test windows, the parameters window storing the calculation as the real one does.
struct TStoringWindows : TTestWindows {
  void NewCalc(QWidget *aParent_Form, TPCalc &ACalc, TCalcCallBack CallBack) override {
    ACalc.NAME.VSet(QStringLiteral("Расчет 1"));
    QVERIFY(ACalc.DB_CreateCalc());
    TTestWindows::NewCalc(aParent_Form, ACalc, std::move(CallBack));
  }
  // The estimate parameters window renames the entry in its own copy.
  QString rename;
  void EditSmeta(QWidget *aParent_Form, TPCalcSmeta &ASmeta, TSmetaCallBack CallBack) override {
    if (!rename.isEmpty())
      ASmeta.NAME.VSet(rename);
    TTestWindows::EditSmeta(aParent_Form, ASmeta, std::move(CallBack));
  }
  // The rights window adds a viewer.
  void EditPermissions(QWidget *aParent_Form, TPCalcData &AItem, TPermissionsType AType,
                       TCalcDataCallBack CallBack) override {
    TPCalcData::PermissAdd(AItem.PERMISS_VIEW, 9);
    TTestWindows::EditPermissions(aParent_Form, AItem, AType, std::move(CallBack));
  }
};

} // namespace

class tst_Form_Calculations : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<CalculationsWindow> w;
  int objectA = 0, objectB = 0;

  // A construction object (every user sees every object).
  int addObject(const QString &name, const QString &view) {
    TLoc_ConstrObjects_Rec o;
    o.NAME = name;
    o.TYP = 2;
    o.PERMISS_VIEW = o.PERMISS_EDIT = view;
    return f.dta->Loc_ConstrObjects_Rec_Insert(o) ? o.ID : 0;
  }

  // A calculation of the object with one plan entry, both the current user's; the entry's
  // stored NAME then given the rights and lock the case needs.
  struct TSeed {
    int Calc = 0, Entry = 0;
  };
  TSeed seed(int objectId, const QString &entryName = QStringLiteral("Смета 1")) {
    TSeed s;
    TPCalc calc;
    calc.OBJECT_ID = objectId;
    calc.USER_ID.VSet(f.userId);
    calc.NAME.VSet(QStringLiteral("Расчет объекта"));
    if (!calc.DB_CreateCalc())
      return s;
    calc.PLAN->ID = calc.ID + 1;
    TPCalcSmeta &e =
        *calc.PLAN->NodeList.emplace_back(std::make_unique<TPCalcSmeta>(calc.PLAN.get()));
    e.PID = calc.PLAN->ID;
    e.CID = calc.CID;
    e.TYP = 1;
    e.NAME.VSet(entryName);
    e.USER_ID.VSet(f.userId);
    e.PERMISS_VIEW.VSet(QStringLiteral("[7]"));
    e.PERMISS_EDIT.VSet(QStringLiteral("[7]"));
    e.INUSE.VSet(0);
    e.DATE_CALCULATION.VSet(TextFormat::today());
    if (!e.DB_Append())
      return s;
    s.Calc = calc.ID;
    s.Entry = e.ID;
    return s;
  }
  // The stored NAME of a row rewritten as another workplace writes it.
  void storeName(int id, const QString &name, const QString &view, const QString &edit,
                 int inUse) {
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = ? WHERE ID = ?"),
                   {f.Enciphered(TCalcFixture::NameText(name, f.userId, view, edit, inUse), id),
                    id}));
  }
  TJSON storedName(int id) { return f.DecipheredObject(QStringLiteral("NAME"), id); }
  QString nameKey(int id, const char *key) {
    return Json::MemberText(storedName(id), key).value_or(QString());
  }

  // The window on the object, focused on the row.
  void show(int objectId, int focus = 0) {
    w = std::make_unique<CalculationsWindow>();
    w->show();
    w->ChangeFilter(clfObject, objectId, QStringLiteral("Объект"));
    if (focus > 0)
      QVERIFY(w->FocusRow(focus));
    w->UpdateActions();
  }
  // The names of the tree's rows in their order, a level shown by indentation.
  QStringList treeRows() {
    QStringList rows;
    std::function<void(const QModelIndex &, int)> walk = [&](const QModelIndex &parent,
                                                             int depth) {
      for (int r = 0; r < w->Model->rowCount(parent); ++r) {
        const QModelIndex i = w->Model->index(r, 0, parent);
        rows << QString(depth * 2, u' ') +
                    w->Model->index(r, w->DataSet.FindFieldIndex(QStringLiteral("NAME")), parent)
                        .data()
                        .toString();
        walk(i, depth + 1);
      }
    };
    walk(QModelIndex(), 0);
    return rows;
  }
  QVariant rowValue(int id, const char *field) {
    const int row = w->DataSet.FindRow({QStringLiteral("ID")}, {id});
    return row < 0 ? QVariant()
                   : w->DataSet.CellValue(row, w->DataSet.FindFieldIndex(QLatin1String(field)));
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_Calculations"));
    for (const QString &t : kCalcEditorTables)
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : kCalcEditorTables)
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    objectA = addObject(QStringLiteral("Объект А"), QStringLiteral("[7]"));
    objectB = addObject(QStringLiteral("Объект Б"), QStringLiteral("[3]"));
    QVERIFY(objectA > 0 && objectB > 0);
  }
  void cleanup() {
    if (w) {
      // Editors left open close without questions: nothing in them was changed.
      w->close();
      w.reset();
    }
    settleWindows();
    f.Leave();
  }

  void pickers();
  void userSession();
  void opening_data();
  void opening();
  void oneEditorPerEntry();
  void anotherUsersLockRenameAndRights();
  void editorSaveReachesItsRow();
  void actionsByRole_data();
  void actionsByRole();
  void refBooks();
};

// Every object is offered (one the user may not view too); a contract or customer only when
// the user may view it. The chosen row becomes the filter.
void tst_Form_Calculations::pickers() {
  TLoc_Contracts_Rec mine, foreign;
  mine.NAME = QStringLiteral("Договор свой");
  mine.PERMISS_VIEW = mine.PERMISS_EDIT = QStringLiteral("[7]");
  foreign.NAME = QStringLiteral("Договор чужой");
  foreign.PERMISS_VIEW = foreign.PERMISS_EDIT = QStringLiteral("[3]");
  QVERIFY(f.dta->Loc_Contracts_Rec_Insert(mine) && f.dta->Loc_Contracts_Rec_Insert(foreign));
  TLoc_Customers_Rec customer, hidden;
  customer.NAME = QStringLiteral("Заказчик свой");
  customer.PERMISS_VIEW = customer.PERMISS_EDIT = QStringLiteral("[7]");
  hidden.NAME = QStringLiteral("Заказчик чужой");
  hidden.PERMISS_VIEW = hidden.PERMISS_EDIT = QStringLiteral("[3]");
  QVERIFY(f.dta->Loc_Customers_Rec_Insert(customer) && f.dta->Loc_Customers_Rec_Insert(hidden));
  const TSeed s = seed(objectB);
  QVERIFY(s.Entry > 0);

  w = std::make_unique<CalculationsWindow>();
  w->show();
  QStringList offered;
  QString take;
  SetModalDriver([&](QDialog *d) {
    auto *picker = qobject_cast<TCalcPicker *>(d);
    if (!picker)
      return false;
    offered.clear();
    for (int r = 0; r < picker->RowCount(); ++r)
      offered << picker->RowName(r);
    for (int r = 0; r < picker->RowCount(); ++r)
      if (picker->RowName(r).contains(take)) {
        picker->Focus(picker->RowName(r));
        picker->Choose();
        return true;
      }
    picker->reject();
    return true;
  });
  const auto pick = [&](int kind, const QString &name) {
    w->cbFilter->setCurrentIndex(kind);
    take = name;
    return w->PickFilter();
  };
  const bool object = pick(clfObject, QStringLiteral("Объект Б"));
  const QStringList objects = offered;
  const int calculations = w->List.List.size();
  const QString shown = w->edFilter->text();
  const bool contract = pick(clfContract, QStringLiteral("Договор чужой"));
  const QStringList contracts = offered;
  const bool customerTaken = pick(clfCustomer, QStringLiteral("Заказчик свой"));
  const QStringList customers = offered;
  SetModalDriver({});
  QVERIFY(object);
  QCOMPARE(objects, QStringList({QStringLiteral("Объект А"), QStringLiteral("Объект Б")}));
  QCOMPARE(calculations, 1);
  QCOMPARE(shown, QStringLiteral("Объект Б"));
  QVERIFY(!contract);
  QCOMPARE(contracts.size(), 1);
  QVERIFY(contracts.first().contains(QStringLiteral("Договор свой")));
  QVERIFY(customerTaken);
  QCOMPARE(customers.size(), 1);
  QCOMPARE(w->List.FILTER, clfCustomer);
  QCOMPARE(w->List.FILTER_ID, customer.ID);
}

// A user's work, the tree checked after each step.
void tst_Form_Calculations::userSession() {
  TStoringWindows windows;
  show(objectA);
  QCOMPARE(treeRows(), QStringList());
  QVERIFY(w->Action(TAction::NewCalc)->isEnabled());
  QVERIFY(!w->Action(TAction::OpenSmeta)->isEnabled());

  w->Action(TAction::NewCalc)->trigger();
  QCOMPARE(treeRows(), QStringList({QStringLiteral("Расчет 1"), QStringLiteral("  Плановые сметы"),
                                    QStringLiteral("  Исполнительные сметы")}));
  TPCalc *calc = w->FocusedCalc();
  QVERIFY(calc);
  QCOMPARE(f.Scalar(QStringLiteral("SELECT OBJECT_ID FROM calculation_list WHERE ID = ?"),
                    {calc->ID})
               .toInt(),
           objectA);
  QCOMPARE(w->FocusedID(), calc->ID);
  QCOMPARE(windows.lastParent, static_cast<QWidget *>(w.get()));

  w->Action(TAction::NewSmeta)->trigger();
  TPCalcSmeta *entry = w->FocusedEntry();
  QVERIFY(entry);
  const int entryId = entry->ID;
  QCOMPARE(f.Scalar(QStringLiteral("SELECT TID FROM calculation_list WHERE ID = ?"), {entryId})
               .toInt(),
           10);
  QCOMPARE(f.Scalar(QStringLiteral("SELECT PID FROM calculation_list WHERE ID = ?"), {entryId})
               .toInt(),
           w->FocusedCalc()->PLAN->ID);
  // The entry is stored with its calculation's object: it goes when the object does.
  QCOMPARE(f.Scalar(QStringLiteral("SELECT OBJECT_ID FROM calculation_list WHERE ID = ?"),
                    {entryId})
               .toInt(),
           objectA);
  QCOMPARE(treeRows().size(), 4);
  // The engine reads its first, empty estimate back.
  {
    TPSmeta smeta;
    QVERIFY(smeta.ParseSmeta(f.Deciphered(QStringLiteral("DESCRIPTION"), entryId)));
    QCOMPARE(smeta.ObjectsCount(), 0);
  }

  windows.rename = QStringLiteral("Смета изысканий");
  w->Action(TAction::SmetaParams)->trigger();
  QCOMPARE(nameKey(entryId, "NAME"), QStringLiteral("Смета изысканий"));
  QCOMPARE(treeRows(), QStringList({QStringLiteral("Расчет 1"), QStringLiteral("  Плановые сметы"),
                                    QStringLiteral("    Смета изысканий"),
                                    QStringLiteral("  Исполнительные сметы")}));
  QCOMPARE(w->FocusedID(), entryId);

  w->Action(TAction::Permissions)->trigger();
  QCOMPARE(nameKey(entryId, "PERMISS_VIEW"), QStringLiteral("[7,9]"));

  QVERIFY(w->FocusRow(w->FocusedCalc()->ID));
  w->UpdateActions();
  w->Action(TAction::NotNorm)->trigger();
  QVERIFY(windows.calls.last().startsWith(QStringLiteral("NotNorm ")));
  w->Action(TAction::CalcParams)->trigger();
  QVERIFY(windows.calls.last().startsWith(QStringLiteral("EditCalc ")));

  QVERIFY(w->FocusRow(entryId));
  w->UpdateActions();
  w->Action(TAction::OpenSmeta)->trigger();
  QPointer<TOBL> editor = w->EditorOf(entryId);
  QVERIFY(editor);
  QCOMPARE(editor->SEMode, semEdit);
  QCOMPARE(rowValue(entryId, "INUSE").toInt(), f.userId);
  editor->close();
  settleWindows();
  QVERIFY(!editor);
  QCOMPARE(nameKey(entryId, "INUSE"), QStringLiteral("0"));
  QCOMPARE(rowValue(entryId, "INUSE").toInt(), 0);
}

// The opening mode by the user's rights and the stored lock.
void tst_Form_Calculations::opening_data() {
  QTest::addColumn<QString>("view");
  QTest::addColumn<QString>("edit");
  QTest::addColumn<int>("storedLock");
  QTest::addColumn<bool>("unreadable");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<TSmetaEditMode>("mode");
  QTest::addColumn<int>("lockAfter");
  QTest::newRow("free: lock taken") << "[7]" << "[7]" << 0 << false << true << semEdit << 7;
  QTest::newRow("own lock") << "[7]" << "[7]" << 7 << false << true << semEdit << 7;
  QTest::newRow("another user's lock") << "[7]" << "[7]" << 3 << false << true << semLimited << 3;
  QTest::newRow("unreadable lock") << "[7]" << "[7]" << 0 << true << true << semLimited << -1;
  QTest::newRow("view right only") << "[7]" << "[3]" << 0 << false << true << semReadOnly << 0;
  QTest::newRow("no right") << "[3]" << "[3]" << 0 << false << false << semReadOnly << 0;
}

void tst_Form_Calculations::opening() {
  QFETCH(QString, view);
  QFETCH(QString, edit);
  QFETCH(int, storedLock);
  QFETCH(bool, unreadable);
  QFETCH(bool, enabled);
  QFETCH(TSmetaEditMode, mode);
  QFETCH(int, lockAfter);
  const TSeed s = seed(objectA);
  QVERIFY(s.Entry > 0);
  storeName(s.Entry, QStringLiteral("Смета 1"), view, edit, storedLock);
  show(objectA, s.Entry);
  QCOMPARE(w->Action(TAction::OpenSmeta)->isEnabled(), enabled);
  if (!enabled)
    return;
  if (unreadable)
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = 'не шифр' WHERE ID = ?"),
                   {s.Entry}));
  w->OpenSmeta();
  TOBL *editor = w->EditorOf(s.Entry);
  QVERIFY(editor);
  QCOMPARE(editor->SEMode, mode);
  if (lockAfter >= 0)
    QCOMPARE(nameKey(s.Entry, "INUSE").toInt(), lockAfter);
  // Only the lock's own holder releases it when his editor closes.
  editor->close();
  settleWindows();
  if (lockAfter >= 0)
    QCOMPARE(nameKey(s.Entry, "INUSE").toInt(), mode == semEdit ? 0 : lockAfter);
}

void tst_Form_Calculations::oneEditorPerEntry() {
  const TSeed s = seed(objectA);
  show(objectA, s.Entry);
  w->OpenSmeta();
  QPointer<TOBL> first = w->EditorOf(s.Entry);
  QVERIFY(first);
  w->Reload();
  QVERIFY(w->FocusRow(s.Entry));
  w->OpenSmeta();
  QCOMPARE(w->EditorOf(s.Entry), first.data());
  QCOMPARE(w->EditorCount(), 1);
  // Closing the window closes its editor first.
  w->close();
  settleWindows();
  QVERIFY(!first);
  QCOMPARE(nameKey(s.Entry, "INUSE"), QStringLiteral("0"));
}

// What another workplace stored meanwhile survives what is stored here.
void tst_Form_Calculations::anotherUsersLockRenameAndRights() {
  TStoringWindows windows;
  const TSeed s = seed(objectA);
  show(objectA, s.Entry);
  // He takes the entry and renames it after our tree was drawn.
  storeName(s.Entry, QStringLiteral("Его название"), QStringLiteral("[7,3]"),
            QStringLiteral("[7,3]"), 3);

  // Rights stored here keep his lock and his name.
  w->Permissions();
  QCOMPARE(nameKey(s.Entry, "INUSE"), QStringLiteral("3"));
  QCOMPARE(nameKey(s.Entry, "NAME"), QStringLiteral("Его название"));
  QCOMPARE(nameKey(s.Entry, "PERMISS_VIEW"), QStringLiteral("[7,9]"));

  // Parameters of an entry he holds are refused, naming him.
  QVERIFY(w->FocusRow(s.Entry));
  windows.rename = QStringLiteral("Наше название");
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Сидоров С.С."), bOk);
    w->SmetaParams();
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QCOMPARE(nameKey(s.Entry, "NAME"), QStringLiteral("Его название"));

  // He lets go and renames once more; our taking the lock keeps his name.
  storeName(s.Entry, QStringLiteral("Последнее название"), QStringLiteral("[7]"),
            QStringLiteral("[7]"), 0);
  QVERIFY(w->FocusRow(s.Entry));
  w->OpenSmeta();
  QVERIFY(w->EditorOf(s.Entry));
  QCOMPARE(w->EditorOf(s.Entry)->SEMode, semEdit);
  QCOMPARE(nameKey(s.Entry, "NAME"), QStringLiteral("Последнее название"));
  QCOMPARE(nameKey(s.Entry, "INUSE"), QStringLiteral("7"));
}

// An editor's save reaches its row however the window's list changed meanwhile.
void tst_Form_Calculations::editorSaveReachesItsRow() {
  const TSeed s = seed(objectA);
  const TSeed other = seed(objectB, QStringLiteral("Смета Б"));
  // Texts without the last writer, so that a row shows whether a save reached it.
  const auto bareText = [&](int id) {
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET TEXT = ? WHERE ID = ?"),
                   {f.Enciphered(QStringLiteral(R"({"STATUS":"","TYP":"1"})"), id), id}));
  };
  bareText(s.Entry);
  bareText(other.Entry);
  show(objectA, s.Entry);
  w->OpenSmeta();
  QPointer<TOBL> editor = w->EditorOf(s.Entry);
  QVERIFY(editor);
  QCOMPARE(rowValue(s.Entry, "UPD_USER"), QVariant());

  // Another filter: the save is stored by id; no row of this list shows it.
  w->ChangeFilter(clfObject, objectB, QStringLiteral("Объект Б"));
  QVERIFY(editor->SaveSmeta());
  QCOMPARE(rowValue(other.Entry, "UPD_USER"), QVariant());
  QCOMPARE(f.DecipheredObject(QStringLiteral("TEXT"), s.Entry).value("UPD_USER", std::string()),
           std::string("7"));

  // Back, and reloaded: the next save redraws the row of the new list.
  w->ChangeFilter(clfObject, objectA, QStringLiteral("Объект А"));
  w->Reload();
  QVERIFY(w->ListEntry(s.Entry));
  bareText(s.Entry);
  w->Reload();
  QCOMPARE(rowValue(s.Entry, "UPD_USER"), QVariant());
  QVERIFY(editor->SaveSmeta());
  QCOMPARE(rowValue(s.Entry, "UPD_USER").toInt(), f.userId);
}

void tst_Form_Calculations::actionsByRole_data() {
  QTest::addColumn<QString>("calcView");
  QTest::addColumn<QString>("calcEdit");
  QTest::addColumn<QString>("entryView");
  QTest::addColumn<QString>("entryEdit");
  QTest::addColumn<bool>("registered");
  QTest::addColumn<QStringList>("onCalc");
  QTest::addColumn<QStringList>("onEntry");
  const QString nc = Caption(TAction::NewCalc), cp = Caption(TAction::CalcParams),
                nn = Caption(TAction::NotNorm), pr = Caption(TAction::Permissions),
                ns = Caption(TAction::NewSmeta), sp = Caption(TAction::SmetaParams),
                op = Caption(TAction::OpenSmeta);
  QTest::newRow("owner") << "[7]" << "[7]" << "[7]" << "[7]" << true
                         << QStringList{nc, cp, nn, pr, ns}
                         << QStringList{nc, cp, nn, pr, ns, sp, op};
  QTest::newRow("editor") << "[3,7]" << "[3,7]" << "[3,7]" << "[3,7]" << true
                          << QStringList{nc, cp, nn, pr, ns}
                          << QStringList{nc, cp, nn, pr, ns, sp, op};
  QTest::newRow("viewer") << "[3,7]" << "[3]" << "[3,7]" << "[3]" << true << QStringList{nc, cp}
                          << QStringList{nc, cp, op};
  QTest::newRow("stranger") << "[3]" << "[3]" << "[3]" << "[3]" << true << QStringList{nc}
                            << QStringList{nc};
  QTest::newRow("owner, no window registered")
      << "[7]" << "[7]" << "[7]" << "[7]" << false << QStringList{} << QStringList{op};
}

void tst_Form_Calculations::actionsByRole() {
  QFETCH(QString, calcView);
  QFETCH(QString, calcEdit);
  QFETCH(QString, entryView);
  QFETCH(QString, entryEdit);
  QFETCH(bool, registered);
  QFETCH(QStringList, onCalc);
  QFETCH(QStringList, onEntry);
  std::unique_ptr<TTestWindows> windows;
  if (registered)
    windows = std::make_unique<TTestWindows>();
  const TSeed s = seed(objectA);
  storeName(s.Calc, QStringLiteral("Расчет"), calcView, calcEdit, 0);
  storeName(s.Entry, QStringLiteral("Смета"), entryView, entryEdit, 0);
  const auto on = [this] {
    QStringList list;
    for (int i = 0; i < ActionCount; ++i)
      if (w->Action(TAction(i))->isEnabled())
        list << Caption(TAction(i));
    return list;
  };
  show(objectA, s.Calc);
  QCOMPARE(on(), onCalc);
  QVERIFY(w->FocusRow(s.Entry));
  QCOMPARE(on(), onEntry);
  for (int i = 0; i < RefBookCount; ++i)
    QVERIFY(!w->RefBookAction(TRefBook(i))->isEnabled());
}

// A book's entry is enabled by its opener and opens one window; a second click brings it
// forward.
void tst_Form_Calculations::refBooks() {
  for (int i = 0; i < RefBookCount; ++i) {
    int opened = 0;
    SetRefBookOpener(TRefBook(i), [&opened](TBase_Form *parent) {
      ++opened;
      auto *book = new TBase_Form(parent);
      book->setAttribute(Qt::WA_DeleteOnClose);
      book->show();
      return book;
    });
    show(objectA);
    QAction *a = w->RefBookAction(TRefBook(i));
    QVERIFY(a->isEnabled());
    a->trigger();
    a->trigger();
    SetRefBookOpener(TRefBook(i), {});
    QCOMPARE(opened, 1);
    w->UpdateActions();
    QVERIFY(!a->isEnabled());
    w.reset();
  }
}

TESVAR_TEST_MAIN(tst_Form_Calculations)
#include "tst_Form_Calculations.moc"
