// labels: db net gui
// The data module's row access against the private MariaDB server, in the client tables our
// server's catalogue creates: new ids and sort positions, the one insert helper (a failed
// allocation, two connections inserting at once), bound values, the table list, the query
// helpers' error boxes, the request viewer and log window through their real windows, and the
// merge of icon lists.

#include "DtaTestSupport.h"
#include "FDtaReporter.h"
#include "Form_LOG.h"
#include "PromptScript.h"
#include "RequestForm_Unit.h"

#include <QPixmap>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTest>
#include <QThread>

#include <thread>

namespace {
QIcon colourIcon(Qt::GlobalColor colour) {
  QPixmap p(24, 24);
  p.fill(colour);
  return QIcon(p);
}
TImageList icons(int n, Qt::GlobalColor colour) {
  TImageList list;
  for (int i = 0; i < n; ++i)
    list << colourIcon(colour);
  return list;
}
} // namespace

class tst_Datamodule : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;

  int count(const QString &table) {
    return f.Scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`").arg(table)).toInt();
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // MAX + 1 of the column over the whole table; 1 on an empty table.
  void newIdAndSrt_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<QList<int>>("existing");
    QTest::addColumn<int>("expected");
    QTest::newRow("ID, empty table") << "ID" << QList<int>{} << 1;
    QTest::newRow("ID after 41") << "ID" << QList<int>{41} << 42;
    QTest::newRow("ID, largest not last") << "ID" << QList<int>{3, 41, 7} << 42;
    QTest::newRow("SRT, empty table") << "SRT" << QList<int>{} << 1;
    QTest::newRow("SRT after 41") << "SRT" << QList<int>{41} << 42;
  }
  void newIdAndSrt() {
    QFETCH(QString, column);
    QFETCH(QList<int>, existing);
    QFETCH(int, expected);
    // Ids and sort positions of different sizes, so that each is read from its own column.
    for (int v : existing)
      QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_directory (ID, SRT) VALUES (?, ?)"),
                     {column == QLatin1String("ID") ? v : v + 1000,
                      column == QLatin1String("SRT") ? v : v + 1000}));
    PromptScript script;
    const int got = column == QLatin1String("ID")
                        ? f.dta->GetNewID(QStringLiteral("loc_directory"))
                        : f.dta->GetNewSRT(QStringLiteral("loc_directory"));
    QCOMPARE(got, expected);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Only the client tables, written in lower case, reach a statement; nothing else runs.
  void unknownTable_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("another table") << "mysql.user";
    QTest::newRow("upper case") << "LOC_DIRECTORY";
    QTest::newRow("statement in the name") << "loc_directory`; DROP TABLE `loc_settings";
    QTest::newRow("empty") << "";
  }
  void unknownTable() {
    QFETCH(QString, table);
    PromptScript script;
    for (int i = 0; i < 3; ++i)
      script.expectButton(QStringLiteral("Ошибка обновления индекса сортировки"), bOk);
    QCOMPARE(f.dta->GetNewID(table), 0);
    QCOMPARE(f.dta->GetNewSRT(table), 0);
    TDTA::TNewRow row;
    QVERIFY(!f.dta->InsertNewRow(
        table, true, QStringLiteral("INSERT INTO loc_directory (ID) VALUES (?)"),
        [](const TDTA::TNewRow &r) { return QVariantList{r.ID}; }, row));
    QVERIFY(!f.dta->UpdateSRT(table, 1, 2));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.Scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'loc_settings'"))
                 .toInt(),
             1);
    QCOMPARE(count(QStringLiteral("loc_directory")), 0);
  }

  // An account that may insert but not read: the id cannot be allocated, so nothing is
  // inserted (an insert with id 0 would have gone through).
  void failedAllocation() {
    const QString db = f.scratch.db.databaseName();
    const QString user = QStringLiteral("dta_insert_only");
    const QString password = QStringLiteral("Ins3rt-only");
    for (const QString &host : {QStringLiteral("%"), QStringLiteral("localhost")}) {
      f.Exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(user, host));
      QVERIFY(f.Exec(
          QStringLiteral("CREATE USER '%1'@'%2' IDENTIFIED BY '%3'").arg(user, host, password)));
      QVERIFY(f.Exec(
          QStringLiteral("GRANT INSERT ON `%1`.`loc_settings` TO '%2'@'%3'").arg(db, user, host)));
    }
    QVERIFY(f.dta->Loc_Settings_Load());
    QSqlDatabase limited = QSqlDatabase::cloneDatabase(f.scratch.db, QStringLiteral("limited"));
    limited.setUserName(user);
    limited.setPassword(password);
    QVERIFY2(limited.open(), qPrintable(limited.lastError().text()));
    f.options->SetLoc_Connection(limited);

    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка обновления индекса сортировки"), bOk);
    QVERIFY(!f.dta->SetParValue(QStringLiteral("Name"), QStringLiteral("value")));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.dta->M_Loc_Settings.RecordCount(), 0);

    f.options->SetLoc_Connection(f.scratch.db);
    limited.close();
    limited = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("limited"));
    for (const QString &host : {QStringLiteral("%"), QStringLiteral("localhost")})
      f.Exec(QStringLiteral("DROP USER IF EXISTS '%1'@'%2'").arg(user, host));
    QCOMPARE(count(QStringLiteral("loc_settings")), 0);
  }

  // Another client's transaction takes the next id first and commits while ours waits on it:
  // ours meets the duplicate key and stores its row under the id after.
  void twoConnectionsInsertingAtOnce() {
    const QString database = f.scratch.db.databaseName();
    QSemaphore inserted, finished;
    QString otherError;
    std::thread other([&] {
      {
        QString why;
        QSqlDatabase db = TestDb::open(QStringLiteral("other_client"), database, &why);
        QSqlQuery q(db);
        bool ok = db.isOpen() && db.transaction() &&
                  q.exec(QStringLiteral("SELECT COALESCE(MAX(ID), 0) + 1 FROM loc_settings")) &&
                  q.next();
        const QVariant id = ok ? q.value(0) : QVariant();
        ok = ok && q.prepare(QStringLiteral("INSERT INTO loc_settings (ID, ID_User, TEXT) "
                                            "VALUES (?, 99, 'other')"));
        if (ok) {
          q.addBindValue(id);
          if (!q.exec())
            otherError = q.lastError().text();
        } else {
          otherError = why + db.lastError().text();
        }
        inserted.release();
        QThread::msleep(700);
        db.commit();
        db.close();
      }
      QSqlDatabase::removeDatabase(QStringLiteral("other_client"));
      finished.release();
    });
    inserted.acquire();
    PromptScript script;
    const bool stored = f.dta->SetParValue(QStringLiteral("Concurrent"), QStringLiteral("ours"));
    finished.acquire();
    other.join();
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    QVERIFY(stored);
    QVERIFY2(script.done(), qPrintable(script.report()));

    QCOMPARE(f.Scalar(QStringLiteral("SELECT ID_User FROM loc_settings WHERE ID = 1")).toInt(), 99);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT ID_User FROM loc_settings WHERE ID = 2")).toInt(),
             f.userId);
    QCOMPARE(f.dta->M_Loc_Settings.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    // The row is enciphered with the id it was finally stored under.
    TJSON obj;
    QVERIFY(f.dta->RowTextDecode(
        f.Scalar(QStringLiteral("SELECT TEXT FROM loc_settings WHERE ID = 2")).toString(), 2, obj));
    QCOMPARE(JsonToText(obj, QStringLiteral("PAR_VAL")), QStringLiteral("ours"));
  }

  // Values travel bound: what a text holds reaches the table and comes back as it was.
  void valuesKeptAsWritten_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("double quotes") << "say \"hello\"";
    QTest::newRow("backslashes") << "C:\\Temp\\new\\\\x \\\"";
    QTest::newRow("single quote and comment") << "it's'); DROP TABLE loc_settings; --";
    QTest::newRow("Cyrillic") << "Ширина колонки «Наименование» — ёЁ";
    QTest::newRow("line breaks") << "first\r\nsecond\rthird";
    QTest::newRow("empty") << "";
  }
  void valuesKeptAsWritten() {
    QFETCH(QString, value);
    PromptScript script;
    QVERIFY(f.dta->SetParValue(value + QStringLiteral("#name"), value));
    // Another client's module reads what this one stored.
    TDTA reader(*f.options);
    QVERIFY(reader.Loc_Settings_Load());
    QString back;
    reader.GetParValue(value + QStringLiteral("#name"), back);
    QCOMPARE(back, value);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(count(QStringLiteral("loc_settings")), 1);
  }

  // A failing select: the box names the statement, the general query is left closed (its
  // earlier result is gone too); a failing write the same, with False.
  void failingStatements() {
    QVERIFY(f.dta->OpenSQL(QStringLiteral("SELECT ? AS A"), {5}));
    QVERIFY(f.dta->Query->next());
    QCOMPARE(f.dta->Query->value(0).toInt(), 5);

    const QString bad = QStringLiteral("SELECT * FROM no_such_table WHERE ID = ?");
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка выполнения запроса\r") + bad, bOk);
    script.expectButton(QStringLiteral("Ошибка выполнения запроса\rUPDATE no_such_table"), bOk);
    QVERIFY(!f.dta->OpenSQL(bad, {1}));
    QVERIFY(!f.dta->Query->isActive());
    QVERIFY(!f.dta->Query->next());
    QVERIFY(!f.dta->ExecSQL(QStringLiteral("UPDATE no_such_table SET A = 1"), {}));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A value that looks like SQL is only a value.
  void boundSelect() {
    PromptScript script;
    QVERIFY(f.dta->SetParValue(QStringLiteral("A"), QStringLiteral("1")));
    QVERIFY(f.dta->OpenSQL(QStringLiteral("SELECT COUNT(*) FROM loc_settings WHERE ID_User = ?"),
                           {QStringLiteral("0 OR 1 = 1")}));
    QVERIFY(f.dta->Query->next());
    QCOMPARE(f.dta->Query->value(0).toInt(), 0);
    QVERIFY(f.dta->ExecSQL(QStringLiteral("INSERT INTO loc_directory (ID, SRT) VALUES (?, ?)"),
                           {77, 3}));
    QVERIFY(f.dta->ExecSQL(QStringLiteral("INSERT INTO loc_directory (ID, SRT) VALUES (?, ?)"),
                           {78, 4}));
    // The command deletes on a query of its own while a caller walks the general query.
    QVERIFY(f.dta->OpenSQL(QStringLiteral("SELECT ID FROM loc_directory ORDER BY ID")));
    QVERIFY(f.dta->Query->next());
    QVERIFY(f.dta->RUN.Execute(QStringLiteral("DELETE FROM loc_directory WHERE ID = ?"),
                               {QStringLiteral("0 OR 1 = 1")}));
    QVERIFY(f.dta->RUN.Execute(QStringLiteral("DELETE FROM loc_directory WHERE ID = ?"), {78}));
    QCOMPARE(f.dta->Query->value(0).toInt(), 77);
    QVERIFY(f.dta->Query->next());
    QCOMPARE(f.dta->Query->value(0).toInt(), 78);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT GROUP_CONCAT(ID) FROM loc_directory")).toString(),
             QStringLiteral("77"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // UpdateSRT writes the row's position and shows its statement in the log window.
  void updateSrtAndDebugLine() {
    TLOG logWindow;
    SetDTAReporter(DTAWindowReporter());
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_directory (ID, SRT) VALUES (5, 3), (9, 4)")));
    PromptScript script;
    QVERIFY(f.dta->UpdateSRT(QStringLiteral("loc_directory"), 5, 8));
    SetDTAReporter(nullptr);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT SRT FROM loc_directory WHERE ID = 5")).toInt(), 8);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT SRT FROM loc_directory WHERE ID = 9")).toInt(), 4);
    QCOMPARE(logWindow.Text->toPlainText(),
             QStringLiteral("SQL = UPDATE loc_directory SET SRT = 8 WHERE ID = 5"));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // The request viewer shows the text cut at every CR, only while it is visible.
  void showRequest() {
    TRequestForm viewer;
    RequestForm = &viewer;
    SetDTAReporter(DTAWindowReporter());
    viewer.Responce_Memo->setPlainText(QStringLiteral("before"));
    f.dta->ShowRequest(QStringLiteral("a\rb\r"));
    QCOMPARE(viewer.Responce_Memo->toPlainText(), QStringLiteral("before"));
    viewer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&viewer));
    f.dta->ShowRequest(QStringLiteral("a\rb\r"));
    QCOMPARE(viewer.Responce_Memo->document()->blockCount(), 3);
    QCOMPARE(viewer.Responce_Memo->toPlainText(), QStringLiteral("a\nb\n"));
    SetDTAReporter(nullptr);
    RequestForm = nullptr;
  }

  // The organisation's users come through the loader the program body registers; the client's
  // list keeps no password column.
  void loadUsers() {
    QVERIFY(!f.dta->LoadUsers());
    int calls = 0;
    TOperationResult answer = rOk;
    SetUsersLoader([&](TMemTable &users) {
      ++calls;
      users.AddField(QStringLiteral("ID"), TFieldType::Integer);
      users.AddField(QStringLiteral("FIO"), TFieldType::String);
      users.AddField(QStringLiteral("PWD"), TFieldType::String);
      users.AddField(QStringLiteral("Pwd_E"), TFieldType::String);
      users.AddField(QStringLiteral("DATE_CR"), TFieldType::Date);
      users.Open();
      for (int id : {10, 11}) {
        users.Append();
        users.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
        users.FieldByName(QStringLiteral("FIO")).SetAsString(QStringLiteral("Иванов %1").arg(id));
        users.FieldByName(QStringLiteral("PWD")).SetAsString(QStringLiteral("secret"));
        users.FieldByName(QStringLiteral("Pwd_E")).SetAsString(QStringLiteral("c2VjcmV0"));
        users.FieldByName(QStringLiteral("DATE_CR")).SetAsDateTime(45000);
        users.Post();
      }
      return answer;
    });
    QVERIFY(f.dta->LoadUsers());
    TMemTable &u = f.dta->MUsers;
    QCOMPARE(u.RecordCount(), 2);
    QVERIFY(!u.FindField(QStringLiteral("PWD")).IsValid());
    QVERIFY(!u.FindField(QStringLiteral("PWD_E")).IsValid());
    QVERIFY(u.Locate(QStringLiteral("ID"), 11));
    QCOMPARE(u.FieldByName(QStringLiteral("FIO")).AsString(), QStringLiteral("Иванов 11"));
    QCOMPARE(u.FieldByName(QStringLiteral("DATE_CR")).AsDateTime(), 45000.0);
    // A failing loader leaves the list as it was.
    answer = rError;
    QVERIFY(!f.dta->LoadUsers());
    QCOMPARE(calls, 2);
    QCOMPARE(u.RecordCount(), 2);
    SetUsersLoader({});
  }

  // The icons of the second list start at index 201 unless the first ones already reach past.
  void mergeImages_data() {
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("secondStart");
    QTest::newRow("empty target, 3 images") << 0 << 3 << 201;
    QTest::newRow("5 + 3") << 5 << 3 << 201;
    QTest::newRow("k + m = 200") << 150 << 50 << 201;
    QTest::newRow("k + m = 201") << 150 << 51 << 201;
    QTest::newRow("k + m > 201") << 190 << 20 << 210;
    QTest::newRow("no images, empty target") << 0 << 0 << 201;
    QTest::newRow("no images, 10 in target") << 10 << 0 << 201;
  }
  void mergeImages() {
    QFETCH(int, target);
    QFETCH(int, images);
    QFETCH(int, secondStart);
    TImageList aTarget = icons(target, Qt::red);
    const TImageList aImages = icons(images, Qt::green);
    const TImageList aImages2 = icons(2, Qt::blue);
    f.dta->MergeImages(aImages, aImages2, aTarget);
    QCOMPARE(int(aTarget.size()), secondStart + 2);
    QCOMPARE(aTarget[secondStart].cacheKey(), aImages2[0].cacheKey());
    QCOMPARE(aTarget[secondStart + 1].cacheKey(), aImages2[1].cacheKey());
    for (int i = 0; i < images; ++i)
      QCOMPARE(aTarget[target + i].cacheKey(), aImages[i].cacheKey());
    // The gap holds copies of the first image, or empty images when there is none.
    for (int i = target + images; i < secondStart; ++i) {
      if (images > 0)
        QCOMPARE(aTarget[i].cacheKey(), aImages[0].cacheKey());
      else
        QVERIFY(aTarget[i].isNull());
    }
  }
};

TESVAR_TEST_MAIN(tst_Datamodule)
#include "tst_Datamodule.moc"
