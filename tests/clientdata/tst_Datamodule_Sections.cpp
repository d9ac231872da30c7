// labels: db net gui
// The smaller stores of the estimating client in a scratch database: the user's own section
// templates, the remembered expansion state of trees, the users' names and id lists, the
// neighbours of a tree node on a real tree view, and calculation rows in their older layout.

#include "DtaReplicatedRows.h"
#include "FDtaLayouts.h"
#include "PromptScript.h"
#include "TestFixtures.h"
#include "UCiphers.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTreeView>

using namespace DtaTest;

namespace {

using TestFixtures::dateOf;

} // namespace

class tst_Datamodule_Sections : public QObject {
  Q_OBJECT

  TDtaFixture f;
  TDTA &dta() { return *f.dta; }

  // The stored template text of row id, deciphered.
  TSec_Sep_Loc storedTemplate(int id) {
    TSec_Sep_Loc rec;
    rec.ID = id;
    dta().Sec_Sep_Loc_Parse(
        f.Scalar(QStringLiteral("SELECT TEXT FROM sec_sep_loc WHERE ID = ?"), {id}).toString(), id,
        rec);
    return rec;
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule_Sections")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const char *t : {"sec_sep_loc", "loc_expand", "calculation_list", "loc_constr_objects",
                          "loc_contracts", "loc_customers", "loc_perfomers"})
      f.CreateFromCatalogue(QLatin1String(t));
  }
  void cleanup() { f.Leave(); }

  // A new template gets the id the database gives it and its text under that id; saving it
  // again rewrites that row only. No debug line carries the template's words.
  void secSepLocSave() {
    QVERIFY(f.Exec(QStringLiteral("ALTER TABLE sec_sep_loc AUTO_INCREMENT = 41")));
    TDebugLines lines;
    TSec_Sep_Loc other;
    other.NAME = QStringLiteral("Другой");
    other.ST = QStringLiteral("1;2");
    dta().Sec_Sep_Loc_Save(other, 1);
    TSec_Sep_Loc rec;
    rec.NAME = QStringLiteral("Разделы \"А\"");
    rec.ST = QStringLiteral("П;Р;И");
    rec.OBJ_ID = 5;
    rec.Stage = 2;
    dta().Sec_Sep_Loc_Save(rec, 1);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM sec_sep_loc")).toInt(), 2);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT ID FROM sec_sep_loc WHERE OBJECT_ID = 5")).toInt(),
             42);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT STAGE FROM sec_sep_loc WHERE ID = 42")).toInt(), 2);
    QCOMPARE(storedTemplate(42).NAME, rec.NAME);
    QCOMPARE(storedTemplate(42).ST, rec.ST);

    rec.ID = 42;
    rec.ST = QStringLiteral("П");
    dta().Sec_Sep_Loc_Save(rec, 2);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM sec_sep_loc")).toInt(), 2);
    QCOMPARE(storedTemplate(42).ST, QStringLiteral("П"));
    QCOMPARE(storedTemplate(41).NAME, QStringLiteral("Другой"));
    QVERIFY(lines.Lines.contains(QStringLiteral("---> SEC_SEP_LOC_INSERT")));
    QVERIFY(lines.Lines.contains(QStringLiteral("---> SEC_SEP_LOC_UPDATE")));
    for (const QString &l : std::as_const(lines.Lines))
      QVERIFY2(!l.contains(QStringLiteral("Разделы")) && !l.contains(QStringLiteral("П;Р")),
               qPrintable(l));
  }

  // What cannot be saved raises, and leaves the table as it was.
  void secSepLocSaveFails_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("fault");
    QTest::newRow("another mode") << 3 << QString();
    QTest::newRow("no client key") << 1 << QStringLiteral("key");
    QTest::newRow("failing update") << 1 << QStringLiteral("trigger");
  }
  void secSepLocSaveFails() {
    QFETCH(int, mode);
    QFETCH(QString, fault);
    PromptScript script;
    if (fault == QLatin1String("key"))
      f.options->Act_Identity.reset();
    if (fault == QLatin1String("trigger")) {
      QVERIFY(f.Exec(QStringLiteral(
          "CREATE TRIGGER sec_sep_loc_fail BEFORE UPDATE ON sec_sep_loc FOR EACH ROW "
          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'test'")));
      script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
    }
    TSec_Sep_Loc rec;
    rec.NAME = QStringLiteral("Т");
    QVERIFY_THROWS_EXCEPTION(TDTA::EStatementError, dta().Sec_Sep_Loc_Save(rec, mode));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM sec_sep_loc")).toInt(), 0);
    if (fault == QLatin1String("trigger"))
      QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER sec_sep_loc_fail")));
  }

  // A text that does not decode, or lacks a key, marks the template to be left out.
  void secSepParse() {
    TJSON obj;
    QVERIFY(Json::ParseObject(QStringLiteral(R"({"NAME":"Н"})"), obj) == Json::ParseResult::Ok);
    QString text;
    QVERIFY(dta().RowTextEncode(obj, 3, text));
    TSec_Sep_Loc loc;
    dta().Sec_Sep_Loc_Parse(text, 3, loc);
    QCOMPARE(loc.ID, -1);
    QVERIFY(Json::ParseObject(QStringLiteral(R"({"ST1":"а","ST3":"в","DOC_ID":"9","DOC_P":"2"})"),
                              obj) == Json::ParseResult::Ok);
    QVERIFY(dta().RowTextEncode(obj, 4, text));
    TSec_Sep sec;
    sec.ID = 4;
    dta().Sec_Sep_Parse(text, 4, sec);
    QCOMPARE(sec.ID, 4);
    QCOMPARE(sec.ST1, QStringLiteral("а"));
    QCOMPARE(sec.ST2, QString());
    QCOMPARE(sec.Doc_ID, 9);
    QCOMPARE(sec.Doc_P, 2);
    dta().Sec_Sep_Parse(text, 5, sec); // another row key
    QCOMPARE(sec.ID, -1);
  }

  // One row per tree kind, user and tree; the second write replaces the first.
  void expand() {
    const QString state = QStringLiteral("1;2;'3'");
    QVERIFY(!dta().Expand_Exists(0, 7, 12));
    QString text = QStringLiteral("unchanged");
    QVERIFY(!dta().Expand_GetValue(0, 7, 12, text));
    QCOMPARE(text, QStringLiteral("unchanged"));
    QVERIFY(dta().Expand_SetValue(0, 7, 12, QStringLiteral("first")));
    QVERIFY(dta().Expand_SetValue(0, 7, 12, state));
    QVERIFY(dta().Expand_SetValue(1, 7, 12, QStringLiteral("other kind")));
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM loc_expand WHERE TYP = 0")).toInt(), 1);
    QVERIFY(dta().Expand_GetValue(0, 7, 12, text));
    QCOMPARE(text, state);
    QVERIFY(!dta().Expand_Exists(0, 8, 12));

    // Without the table: no value, no write, and the select's failure is told once.
    QVERIFY(f.Exec(QStringLiteral("DROP TABLE loc_expand")));
    QVERIFY(!dta().Expand_GetValue(0, 7, 12, text));
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
    QVERIFY(!dta().Expand_SetValue(0, 7, 12, state));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  void users_data() {
    QTest::addColumn<QList<int>>("ids");
    QTest::addColumn<QString>("all");
    QTest::newRow("three") << QList<int>{1, 5, 7} << QStringLiteral("[1,5,7]");
    QTest::newRow("none") << QList<int>{} << QStringLiteral("[]");
  }
  void users() {
    QFETCH(QList<int>, ids);
    QFETCH(QString, all);
    for (int id : ids) {
      dta().MUsers.Append();
      dta().MUsers.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
      dta().MUsers.FieldByName(QStringLiteral("FIO")).SetAsString(QStringLiteral("Ф%1").arg(id));
      dta().MUsers.Post();
    }
    dta().MUsers.First();
    QString text;
    dta().GetAllUsers(text);
    QCOMPARE(text, all);
    dta().GetCurrentUserArray(text);
    QCOMPARE(text, QStringLiteral("[7]"));
    dta().GetUserFIO(5, text);
    QCOMPARE(text,
             ids.isEmpty() ? QStringLiteral("-# пользователь не найден #-") : QStringLiteral("Ф5"));
    dta().GetUserFIO(6, text);
    QCOMPARE(text, QStringLiteral("-# пользователь не найден #-"));
    QCOMPARE(dta().MUsers.RecNo(), ids.isEmpty() ? 0 : 1); // the look-up does not move it
  }

  // A neighbour is taken only when its value in the column is 1; the focused node's kind.
  void treeNodes_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("next");
    QTest::addColumn<bool>("found");
    QTest::addColumn<int>("rowAfter");
    // column 1 holds 1, 0, 1, 1, 2
    QTest::newRow("prev of the first") << 0 << false << false << 0;
    QTest::newRow("prev is 0") << 2 << false << false << 2;
    QTest::newRow("prev is 1") << 3 << false << true << 2;
    QTest::newRow("next is 1") << 2 << true << true << 3;
    QTest::newRow("next is 2") << 3 << true << false << 3;
    QTest::newRow("next of the last") << 4 << true << false << 4;
    QTest::newRow("next is 0") << 0 << true << false << 0;
  }
  void treeNodes() {
    QFETCH(int, row);
    QFETCH(bool, next);
    QFETCH(bool, found);
    QFETCH(int, rowAfter);
    QStandardItemModel model(0, 2);
    const QList<int> kinds = {1, 0, 1, 1, 2};
    for (int r = 0; r < kinds.size(); ++r) {
      model.appendRow({new QStandardItem(QStringLiteral("узел")), new QStandardItem()});
      model.setData(model.index(r, 1), kinds[r]);
    }
    QTreeView view;
    view.setModel(&model);
    view.show();
    QModelIndex node = model.index(row, 0);
    QCOMPARE(next ? TDTA::TreeNextNode(node, 1) : TDTA::TreePrevNode(node, 1), found);
    QCOMPARE(node.row(), rowAfter);
    QCOMPARE(node.column(), 0);
    view.setCurrentIndex(model.index(row, 0));
    QCOMPARE(DtaLayouts::FocusedNodeKind(&view, 1), kinds[row]);
    model.setData(model.index(row, 1), 5);
    QCOMPARE(DtaLayouts::FocusedNodeKind(&view, 1), 0);
  }

  // An older calculation row written and read back: the name in \u escapes in the stored text,
  // a Null creation date, the permission list in the older form, unassigned totals.
  void calculationRoundTrip() {
    f.options->Act_User.ID = 8;
    TCalculation_List_Rec rec;
    rec.TYP = 1;
    rec.CUSTOMER_ID = 3;
    rec.CONTRACT_ID = 4;
    rec.OBJECT_ID = 5;
    rec.USER_ID = 8;
    rec.PARENT_ID = 2;
    rec.DESCRIPTION = QStringLiteral("Описание \"первое\"");
    rec.NAME = QStringLiteral("Смета №1");
    rec.PRESSMARK = QStringLiteral("01-2024");
    rec.DATE_CALCULATION = dateOf(2024, 2, 1);
    rec.DATE_SSR = QDateTime(QDate(2024, 1, 15), QTime(0, 0));
    rec.PERMISS_VIEW = QStringLiteral("[3][8]");
    rec.PERMISS_EDIT = QStringLiteral("[3]");
    rec.CONTR_COST = 1234.567;
    rec.ADD_EXPENSES = 2.5;
    rec.O1 = 10.25;
    rec.T_SSR = 0.0;
    QVERIFY(dta().Calculation_Rec_Insert(rec));
    QCOMPARE(rec.ID, 1);
    QVERIFY(rec.DESCRIPTION != QStringLiteral("Описание \"первое\""));

    QString plain;
    QCOMPARE(RowDecryptRC(f.Scalar(QStringLiteral("SELECT TEXT FROM calculation_list")).toString(),
                          f.KeyIdent(), 1, plain, false),
             rOk);
    QVERIFY2(plain.contains(QStringLiteral("\\u0421\\u043c\\u0435\\u0442\\u0430")),
             qPrintable(plain));
    QVERIFY(plain.contains(QStringLiteral(R"("DATE_CREATE":"")")));
    QVERIFY(plain.contains(QStringLiteral(R"("CONTR_COST":"1234,57")")));

    TCalculation_List_Rec back;
    QVERIFY(dta().Calculation_Rec_Get(back, 1));
    QCOMPARE(back.NAME.VALUE, QStringLiteral("Смета №1"));
    QVERIFY(back.DATE_CREATE.isNull());
    QCOMPARE(back.DATE_SSR.toDate(), QDate(2024, 1, 15));
    QCOMPARE(back.DATE_CALCULATION, dateOf(2024, 2, 1));
    QCOMPARE(back.PERMISS_VIEW, QStringLiteral("[3,8]"));
    QVERIFY(back.canView);
    QVERIFY(!back.canEdit);
    QVERIFY(back.isOwner);
    QCOMPARE(back.CUSTOMER_ID, 3);
    QCOMPARE(back.PARENT_ID, 2);
    QCOMPARE(back.CONTR_COST, 1234.57);
    QCOMPARE(back.ADD_EXPENSES, 2.5);
    QVERIFY(back.O1.ASSIGN);
    QCOMPARE(back.O1.VALUE, 10.25);
    QVERIFY(back.T_SSR.ASSIGN);
    QVERIFY(!back.O2.ASSIGN);
    QVERIFY(!back.D_TOTAX.ASSIGN);

    // An update rewrites SRT, TYP and TEXT only.
    back.SRT = 9;
    back.TYP = 2;
    back.CUSTOMER_ID = 99;
    back.NAME = QStringLiteral("Вторая");
    QVERIFY(dta().Calculation_Rec_Update(back));
    QSqlQuery q(f.scratch.db);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM calculation_list")) && q.next());
    TCalculation_List_Rec again;
    dta().Parse_Calculation_data(*f.options->Act_Identity, TSqlRowRead(q), true, again);
    QCOMPARE(again.SRT, 9);
    QCOMPARE(again.TYP, 2);
    QCOMPARE(again.CUSTOMER_ID, 3);
    QCOMPARE(again.NAME.VALUE, QStringLiteral("Вторая"));
    QCOMPARE(again.DESCRIPTION, QStringLiteral("Описание \"первое\""));

    QVERIFY(!dta().Calculation_Rec_Get(again, 2));
  }

  // With texts, a calculation names its object, contract and customer as the current user may
  // see them: the names for a user in their view lists, "-# нет прав #-" for another, empty
  // for rows that are not there.
  void calculationNames_data() {
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QStringList>("names"); // object, contract, customer
    QTest::newRow("viewer") << 8 << true
                            << QStringList{QStringLiteral("Объект «А»"), QStringLiteral("Договор"),
                                           QStringLiteral("Заказчик")};
    const QString none = QStringLiteral("-# нет прав #-");
    QTest::newRow("not in the lists") << 9 << true << QStringList{none, none, none};
    QTest::newRow("rows missing") << 8 << false << QStringList{QString(), QString(), QString()};
  }
  void calculationNames() {
    QFETCH(int, user);
    QFETCH(bool, present);
    QFETCH(QStringList, names);
    PromptScript script;
    const QString view = QStringLiteral("[3,8]");
    TLoc_ConstrObjects_Rec object;
    dta().Loc_ConstrObjects_Rec_Clear(object);
    object.NAME = QStringLiteral("Объект «А»");
    object.PERMISS_VIEW = view;
    TLoc_Contracts_Rec contract;
    dta().Loc_Contracts_Rec_Clear(contract);
    contract.NAME = QStringLiteral("Договор");
    contract.PERMISS_VIEW = view;
    TLoc_Customers_Rec customer;
    dta().Loc_Customers_Rec_Clear(customer);
    customer.NAME = QStringLiteral("Заказчик");
    customer.PERMISS_VIEW = view;
    QVERIFY(dta().Loc_ConstrObjects_Rec_Insert(object));
    QVERIFY(dta().Loc_Contracts_Rec_Insert(contract));
    QVERIFY(dta().Loc_Customers_Rec_Insert(customer));

    TCalculation_List_Rec rec;
    rec.DESCRIPTION = QStringLiteral("Описание");
    rec.OBJECT_ID = present ? object.ID : 42;
    rec.CONTRACT_ID = present ? contract.ID : 42;
    rec.CUSTOMER_ID = present ? customer.ID : 42;
    QVERIFY(dta().Calculation_Rec_Insert(rec));

    f.options->Act_User.ID = user;
    QSqlQuery q(f.scratch.db);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM calculation_list")) && q.next());
    TCalculation_List_Rec read;
    dta().Parse_Calculation_data(*f.options->Act_Identity, TSqlRowRead(q), true, read);
    QCOMPARE((QStringList{read.OBJECT_TEXT, read.CONTRACT_TEXT, read.CUSTOMER_TEXT}), names);
    QCOMPARE(read.DESCRIPTION, QStringLiteral("Описание"));
    // Without texts nothing is looked up.
    TCalculation_List_Rec plain;
    dta().Parse_Calculation_data(*f.options->Act_Identity, TSqlRowRead(q), false, plain);
    QVERIFY(plain.OBJECT_TEXT.isEmpty() && plain.CONTRACT_TEXT.isEmpty());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The older record's update writes rows of the older layout, also in a table not extended
  // yet; a row of the newer layout (it has a TID) is refused and keeps its TEXT.
  void calculationUpdateLayouts_data() {
    QTest::addColumn<QString>("tid"); // the row's TID; "none": the table has no such column
    QTest::addColumn<bool>("written");
    QTest::newRow("older row") << QString() << true;
    QTest::newRow("table without the newer columns") << QStringLiteral("none") << true;
    QTest::newRow("calculation of the newer layout") << QStringLiteral("1") << false;
    QTest::newRow("estimate of the newer layout") << QStringLiteral("10") << false;
  }
  void calculationUpdateLayouts() {
    QFETCH(QString, tid);
    QFETCH(bool, written);
    if (tid == QLatin1String("none"))
      QVERIFY(f.Exec(QStringLiteral("ALTER TABLE calculation_list DROP COLUMN PID, DROP COLUMN "
                                    "CID, DROP COLUMN TID, DROP COLUMN NAME")));
    TCalculation_List_Rec rec;
    rec.NAME = QStringLiteral("Первая");
    QVERIFY(dta().Calculation_Rec_Insert(rec));
    if (!tid.isEmpty() && tid != QLatin1String("none"))
      QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET TID = ? WHERE ID = ?"),
                     {tid.toInt(), rec.ID}));
    const QString before = f.Scalar(QStringLiteral("SELECT TEXT FROM calculation_list")).toString();
    TDebugLines lines;
    rec.NAME = QStringLiteral("Вторая");
    rec.TYP = 3;
    QCOMPARE(dta().Calculation_Rec_Update(rec), written);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT TEXT FROM calculation_list")).toString() != before,
             written);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT TYP FROM calculation_list")).toInt(), written ? 3 : 0);
    QCOMPARE(lines.Lines.size(), written ? 0 : 1);
    // The same values again change nothing and still succeed.
    if (written)
      QVERIFY(dta().Calculation_Rec_Update(rec));
  }

  // A row that does not decode shows the box; an update of a missing table says False.
  void calculationFaults() {
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO calculation_list (ID, SRT, TEXT) VALUES (3, 1, "
                                  "'bm90IGEgcm93')")));
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка ра"
                                       "c"
                                       "шифровывания данных"),
                        bOk);
    TCalculation_List_Rec rec;
    QVERIFY(dta().Calculation_Rec_Get(rec, 3));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(rec.ID, 3);
    TDebugLines lines;
    QVERIFY(f.Exec(QStringLiteral("DROP TABLE calculation_list")));
    QVERIFY(!dta().Calculation_Rec_Update(rec));
    QCOMPARE(lines.Lines.size(), 1);
    QVERIFY(lines.Lines[0].startsWith(QStringLiteral("DTA.Calculation_Rec_Update :: ")));
  }
};

TESVAR_TEST_MAIN(tst_Datamodule_Sections)
#include "tst_Datamodule_Sections.moc"
