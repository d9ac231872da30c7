// labels: db net
// The local directories (rows inserted, rewritten, exchanged and listed through the data module
// in a scratch database) and the shared directories (rows written by the replication's own
// converter), listed into memory tables.

#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "TestFixtures.h"

#include <QSqlQuery>

using namespace DtaTest;

namespace {

using TestFixtures::dateOf;

// A shared directory row as the server sends it.
TJSON sharedRow(int id, int dir, int pl, int typ, const QString &name) {
  return Record(QStringLiteral(R"({"ID":"%1","Dir_ID":"%2","Dir_PL":"%3","Date_B":"2020-01-01",)"
                               R"("Date_E":"2099-12-31","Typ":"%4","Parent_ID":"1","Name":"%5",)"
                               R"("SName":"%5 кр.","Val":"12","Valst":"v%1","CanEdit":"1",)"
                               R"("Rec_Ver":"3","Vis":"1"})")
                    .arg(id)
                    .arg(dir)
                    .arg(pl)
                    .arg(typ)
                    .arg(name));
}

// The memory table of a shared list.
void makeSharedTable(TMemTable &t) {
  for (const char *n : {"ID", "Parent_ID", "SRT", "Val", "Rec_ver"})
    t.AddField(QLatin1String(n), TFieldType::Integer);
  for (const char *n : {"Name", "S_Name"})
    t.AddField(QLatin1String(n), TFieldType::String, 250);
  t.AddField(QStringLiteral("Valst"), TFieldType::Memo);
  t.Open();
}

QList<int> fieldValues(TMemTable &t, const char *name) {
  QList<int> values;
  for (t.First(); !t.Eof(); t.Next())
    values << t.FieldByName(QLatin1String(name)).AsInteger();
  return values;
}

} // namespace

class tst_Datamodule_Directories : public QObject {
  Q_OBJECT

  TDtaFixture f;
  TDTA &dta() { return *f.dta; }

  TLoc_Directory_Rec localRec(int dir, int p, const QString &name, quint8 state = 1) {
    TLoc_Directory_Rec r;
    r.DIR_ID = dir;
    r.P = p;
    r.TYP = 2;
    r.PARENT = 4;
    r.NAME = name;
    r.S_NAME = name.left(3);
    r.VAL = -5;
    r.VALST = QStringLiteral("a\\b \"c\"\nd");
    r.CAN_EDIT = 1;
    r.UPD_USER = f.userId;
    r.UPD_DATE = dateOf(2024, 2, 29);
    r.STATE = state;
    return r;
  }

  // A local row with the id and sort position given, its TEXT made by the module.
  void putLocal(int id, int srt, TLoc_Directory_Rec r) {
    r.ID = id;
    r.SRT = srt;
    QString text;
    dta().Loc_Directory_Rec_ToText(r, text);
    QVERIFY(!text.isEmpty());
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_directory (ID, DIR_ID, P, SRT, TEXT) "
                                  "VALUES (?, ?, ?, ?, ?)"),
                   {id, r.DIR_ID, r.P, srt, text}));
  }

  int srtOf(int id) {
    return f.Scalar(QStringLiteral("SELECT SRT FROM loc_directory WHERE ID = ?"), {id}).toInt();
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule_Directories")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("directory"));
    QVERIFY(f.Exec(QStringLiteral("DROP TRIGGER IF EXISTS loc_directory_refuse")));
    QVERIFY(f.Exec(QStringLiteral("DROP TABLE IF EXISTS loc_directory_away")));
  }
  void cleanup() { f.Leave(); }

  // New rows go last with new ids; every field, quotes, backslashes and Cyrillic included,
  // reads back through a list; an update rewrites the sort position and the text.
  void insertUpdateList() {
    TLoc_Directory_Rec a = localRec(3, 0, QStringLiteral("Должность \"главный\" \\ инженер"));
    TLoc_Directory_Rec b = localRec(3, 0, QStringLiteral("Регион"));
    TDebugLines shown(true);
    QVERIFY(dta().Loc_Directory_Rec_Insert(a));
    // The viewer shows the statement, never the row's names.
    QVERIFY(shown.Viewer.join(u' ').contains(QStringLiteral("INSERT INTO loc_directory")));
    QVERIFY(!shown.Viewer.join(u' ').contains(QStringLiteral("Должность")));
    QVERIFY(dta().Loc_Directory_Rec_Insert(b));
    QCOMPARE(a.ID, 1);
    QCOMPARE(a.SRT, 1);
    QCOMPARE(b.ID, 2);
    QCOMPARE(b.SRT, 2);

    b.SRT = 0;
    b.NAME = QStringLiteral("Район");
    QVERIFY(dta().Loc_Directory_Rec_Update(b));

    TMemTable &t = dta().MLocDir;
    dta().Loc_Directory_List(3, t);
    QCOMPARE(fieldValues(t, "ID"), (QList<int>{2, 1}));
    t.First();
    QCOMPARE(t.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Район"));
    t.Next();
    TLoc_Directory_Rec back;
    dta().Loc_Directory_Rec_Get(t, back);
    QCOMPARE(back.ID, 1);
    QCOMPARE(back.DIR_ID, 3);
    QCOMPARE(back.SRT, 1);
    QCOMPARE(back.TYP, a.TYP);
    QCOMPARE(back.PARENT, a.PARENT);
    QCOMPARE(back.NAME, a.NAME);
    QCOMPARE(back.S_NAME, a.S_NAME);
    QCOMPARE(back.VAL, -5);
    QCOMPARE(back.VALST, a.VALST);
    QCOMPARE(back.CAN_EDIT, quint8(1));
    QCOMPARE(back.UPD_USER, f.userId);
    QCOMPARE(back.UPD_DATE, dateOf(2024, 2, 29));
    QCOMPARE(back.STATE, quint8(1));

    // The stored text is the row's enciphered JSON, never the names in clear.
    const QString stored =
        f.Scalar(QStringLiteral("SELECT TEXT FROM loc_directory WHERE ID = 1")).toString();
    QVERIFY(!stored.contains(QStringLiteral("Должность")));
  }

  // An insert that cannot be made stores nothing and leaves the record as it was.
  void insertRefused_data() {
    QTest::addColumn<QString>("breakWith");
    QTest::addColumn<QString>("box");
    QTest::newRow("no table to allocate from")
        << QStringLiteral("RENAME TABLE loc_directory TO loc_directory_away")
        << QStringLiteral("Ошибка обновления индекса сортировки");
    QTest::newRow("insert refused")
        << QStringLiteral("CREATE TRIGGER loc_directory_refuse BEFORE INSERT ON loc_directory "
                          "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'")
        << QStringLiteral("Ошибка выполнения запроса");
  }
  void insertRefused() {
    QFETCH(QString, breakWith);
    QFETCH(QString, box);
    putLocal(1, 1, localRec(3, 0, QStringLiteral("есть")));
    QVERIFY(f.Exec(breakWith));
    TLoc_Directory_Rec r = localRec(3, 0, QStringLiteral("новый"));
    r.ID = 77;
    r.SRT = 78;
    PromptScript script;
    script.expectButton(box, bOk);
    const bool ok = dta().Loc_Directory_Rec_Insert(r);
    QVERIFY2(script.done(), qPrintable(script.report()));
    if (breakWith.startsWith(QLatin1String("RENAME")))
      QVERIFY(f.Exec(QStringLiteral("RENAME TABLE loc_directory_away TO loc_directory")));
    QVERIFY(!ok);
    QCOMPARE(r.ID, 77);
    QCOMPARE(r.SRT, 78);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM loc_directory")).toInt(), 1);
  }

  // Two rows exchange their sort positions, both or neither.
  void move_data() {
    QTest::addColumn<bool>("refuseSecond");
    QTest::newRow("exchanged") << false;
    QTest::newRow("second update refused") << true;
  }
  void move() {
    QFETCH(bool, refuseSecond);
    putLocal(5, 3, localRec(1, 0, QStringLiteral("пять")));
    putLocal(9, 4, localRec(1, 0, QStringLiteral("девять")));
    PromptScript script;
    if (refuseSecond) {
      QVERIFY(f.Exec(QStringLiteral(
          "CREATE TRIGGER loc_directory_refuse BEFORE UPDATE ON loc_directory FOR EACH ROW "
          "BEGIN IF NEW.ID = 9 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; "
          "END IF; END")));
      script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
    }
    QCOMPARE(dta().Loc_Directory_Move(5, 3, 9, 4), !refuseSecond);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(srtOf(5), refuseSecond ? 3 : 4);
    QCOMPARE(srtOf(9), refuseSecond ? 4 : 3);
  }

  // The plain list appends to what its target holds; the list by parent always starts empty.
  // Deleted rows are never listed; a row whose text does not decode is listed with its columns.
  void lists_data() {
    QTest::addColumn<bool>("byParent");
    QTest::newRow("by directory") << false;
    QTest::newRow("by parent") << true;
  }
  void lists() {
    QFETCH(bool, byParent);
    putLocal(1, 30, localRec(2, 7, QStringLiteral("первый")));
    putLocal(2, 10, localRec(2, 7, QStringLiteral("удалённый"), 2));
    putLocal(3, 20, localRec(2, 7, QStringLiteral("второй")));
    putLocal(4, 5, localRec(2, 8, QStringLiteral("другой родитель")));
    putLocal(5, 1, localRec(6, 7, QStringLiteral("другой справочник")));
    StoreUndecodable(f, QStringLiteral("loc_directory"), QStringLiteral("ID, DIR_ID, P, SRT"),
                     {6, 2, 7, 25});

    TMemTable &t = dta().MLocDir;
    const QList<int> once = byParent ? QList<int>{3, 6, 1} : QList<int>{4, 3, 6, 1};
    for (int pass = 1; pass <= 2; ++pass) {
      PromptScript script;
      script.expectButton(QStringLiteral("[Parse_loc_directory_data] Ошибка распаковки данных"),
                          bOk);
      if (byParent)
        dta().Loc_Directory_ListByParent(2, 7, t);
      else
        dta().Loc_Directory_List(2, t);
      QVERIFY2(script.done(), qPrintable(script.report()));
      QCOMPARE(fieldValues(t, "ID"), byParent || pass == 1 ? once : once + once);
      QVERIFY(!t.ControlsDisabled());
    }
    QVERIFY(t.Locate(QStringLiteral("ID"), 6));
    QCOMPARE(t.FieldByName(QStringLiteral("DIR_ID")).AsInteger(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("P")).AsInteger(), 7);
    QCOMPARE(t.FieldByName(QStringLiteral("SRT")).AsInteger(), 25);
    QCOMPARE(t.FieldByName(QStringLiteral("NAME")).AsString(), QString());
    // The damaged row's id goes to the log; no deciphered name ever does.
    QVERIFY(f.LogText().contains(QStringLiteral("ID = 6")));
    QVERIFY(!f.LogText().contains(QStringLiteral("первый")));
  }

  // A list by parent without rows still empties its target.
  void listByParentEmpty() {
    TMemTable &t = dta().MLocDir;
    putLocal(1, 1, localRec(2, 7, QStringLiteral("первый")));
    dta().Loc_Directory_ListByParent(2, 7, t);
    QCOMPARE(t.RecordCount(), 1);
    dta().Loc_Directory_ListByParent(2, 99, t);
    QCOMPARE(t.RecordCount(), 0);
  }

  // The shared list: rows of the directory in SRT order without Typ 0 rows; a row that does not
  // decode is not listed; a directory without rows says so and leaves the target as it was.
  void sharedList() {
    StoreReplicated(f, QStringLiteral("directory"),
                    {sharedRow(1, 9, 0, 0, QStringLiteral("Должности")),
                     sharedRow(2, 9, 2, 1, QStringLiteral("Главный инженер")),
                     sharedRow(3, 9, 1, 1, QStringLiteral("Директор")),
                     sharedRow(4, 5, 1, 1, QStringLiteral("Другой"))});
    StoreUndecodable(f, QStringLiteral("directory"), QStringLiteral("ID, Dir_ID, SRT"), {5, 9, 3});
    TMemTable t;
    makeSharedTable(t);
    {
      PromptScript script;
      script.expectButton(QStringLiteral("[Parse_directory_data] Ошибка распаковки данных"), bOk);
      dta().Directory_List(9, t);
      QVERIFY2(script.done(), qPrintable(script.report()));
    }
    QCOMPARE(fieldValues(t, "ID"), (QList<int>{3, 2}));
    t.First();
    TDirectory_Rec r;
    dta().Directory_DataSet_ToRec(t, r);
    QCOMPARE(r.ID, 3);
    QCOMPARE(r.PARENT, 1);
    QCOMPARE(r.Dir_PL, 1);
    QCOMPARE(r.Name, QStringLiteral("Директор"));
    QCOMPARE(r.S_Name, QStringLiteral("Директор кр."));
    QCOMPARE(r.Val, 12);
    QCOMPARE(r.ValSt, QStringLiteral("v3"));
    QCOMPARE(r.Rec_Ver, 3);

    PromptScript script;
    script.expectButton(QStringLiteral("Справочник пуст"), bOk);
    dta().Directory_List(77, t);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(fieldValues(t, "ID"), (QList<int>{3, 2}));
  }

  // One shared row by its id alone; an id no row has gives ID -1 and an empty Name and leaves
  // the rest of the record.
  void sharedRecGet() {
    StoreReplicated(f, QStringLiteral("directory"),
                    {sharedRow(2, 9, 2, 1, QStringLiteral("Главный инженер"))});
    TDirectory_Rec r;
    dta().Directory_Rec_Get(1, 2, r);
    QCOMPARE(r.ID, 2);
    QCOMPARE(r.Dir_ID, 9);
    QCOMPARE(r.Typ, 1);
    QCOMPARE(r.Name, QStringLiteral("Главный инженер"));
    QCOMPARE(r.Vis, quint8(1));
    dta().Directory_Rec_Get(9, 42, r);
    QCOMPARE(r.ID, -1);
    QCOMPARE(r.Name, QString());
    QCOMPARE(r.S_Name, QStringLiteral("Главный инженер кр."));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_Datamodule_Directories)
#include "tst_Datamodule_Directories.moc"
