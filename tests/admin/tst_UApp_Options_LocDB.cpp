// labels: db net
// The local database routines of the options object against the private MariaDB server and our
// web API server: the module's database, account and grants made from nothing with the
// server's administrative account; that account unavailable; every table of the catalogue
// checked, created, registered and loaded from an empty database, then checked again with
// nothing to do; a structure version that adds a column (the templates' position among them),
// and one that adds an index; server statements of the wrong kind refused; the reload decisions
// (a table never loaded, a newer local version, rows missing locally); a reload that fails
// half-way or under a wrong key keeping the old rows; an empty server table; a record count that
// does not read; a cascading foreign key and an engine that cannot roll back kept out. Also the
// statement checks on their own, the statements they let through run on the server.
//
// The module's database name is fixed ("Tesvar_Local"): this program drops it and the module
// account before it starts and when it ends, and the net tests never run side by side.

#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "LocDBTestSupport.h"
#include "MemTable.h"
#include "PromptScript.h"

using namespace WebApiTest;

namespace {
const QString kModuleUser = QStringLiteral("Tesvar_Loc_Admin");
} // namespace

class tst_UApp_Options_LocDB : public QObject, LocDBTest::TLocalDbFixture {
  Q_OBJECT

  TMemTable *MLTS = nullptr;

  QVariant adminValue(const QString &sql) {
    QSqlQuery q(admin());
    if (!q.exec(sql) || !q.next())
      return {};
    return q.value(0);
  }
  int rowsIn(const QString &table) {
    return adminValue(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.") + table).toInt();
  }
  bool columnExists(const QString &table, const QString &column) {
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT 1 FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                             "'tesvar_local' AND TABLE_NAME = ? AND COLUMN_NAME = ?"));
    q.addBindValue(table);
    q.addBindValue(column);
    return q.exec() && q.next();
  }
  bool indexExists(const QString &table, const QString &index) {
    QSqlQuery q(admin());
    q.prepare(QStringLiteral("SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = "
                             "'tesvar_local' AND TABLE_NAME = ? AND INDEX_NAME = ?"));
    q.addBindValue(table);
    q.addBindValue(index);
    return q.exec() && q.next();
  }
  // The database and account made as the module makes them (its box answered).
  void create() {
    PromptScript script;
    script.expectButton(QStringLiteral("успешно завершено"), bOk);
    QCOMPARE(options->Local_DB_Create(), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A check of every table that must succeed without a prompt.
  void validate() {
    // The caller (the database window) reads the states first.
    dtaca->Load_Loc_Tables_State(nullptr, false);
    PromptScript script;
    const TOperationResult r = options->Local_DB_Validate(*MLTS);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
    QVERIFY2(r == rOk, qPrintable(logText()));
  }

  // The catalogue's entry of a table as the server holds it now.
  TJSON catalogue() { return control->State(QStringLiteral("loc_tables")); }
  TJSON *entry(TJSON &cat, const QString &table) {
    for (TJSON &e : cat)
      if (Json::MemberText(e, QStringLiteral("Table_Name")).value_or(QString()) == table)
        return &e;
    return nullptr;
  }
  void putCatalogue(const TJSON &cat) {
    const TJSON answer = control->Request("POST", QStringLiteral("state/loc_tables"), cat);
    QVERIFY2(Json::Member(answer, QStringLiteral("ok")) &&
                 Json::Member(answer, QStringLiteral("ok"))->get<bool>(),
             "the server did not take the catalogue");
  }
  void putRecords(const QString &table, const TJSON &records) {
    const TJSON answer = control->Request("POST", QStringLiteral("state/ref_") + table, records);
    QVERIFY2(Json::Member(answer, QStringLiteral("ok")) &&
                 Json::Member(answer, QStringLiteral("ok"))->get<bool>(),
             "the server did not take the records");
  }
  // The catalogue entry's value.
  QString catalogueValue(const QString &table, const QString &key) {
    TJSON cat = catalogue();
    const TJSON *e = entry(cat, table);
    return e ? Json::MemberText(*e, key).value_or(QString()) : QString();
  }
  // The state row of a table as MLTS holds it (after a fresh read).
  int stateValue(const QString &table, const char *field) {
    WebCLD->Load_Loc_Tables_State(*MLTS);
    for (int row = 0; row < MLTS->RecordCount(); ++row) {
      MLTS->SetRow(row);
      if (MLTS->FieldByName(QStringLiteral("TAble_Name")).AsString() == table)
        return MLTS->FieldByName(QString::fromLatin1(field)).AsInteger();
    }
    return -1;
  }
  // The catalogue's description of one table, as the check gets it.
  TLocTable catalogueTable(const QString &table) {
    if (!WebCLD->GetLocTableList(*options->Act_Identity, false) || !WebCLD->LocTables)
      return {};
    TMemTable &t = *WebCLD->LocTables;
    for (int row = 0; row < t.RecordCount(); ++row) {
      t.SetRow(row);
      const TLocTable LT = WebCLD->Loc_Tables_Get(t);
      if (LT.Table_Name == table)
        return LT;
    }
    return {};
  }
  // A table brought up to date from scratch, then the log emptied.
  void freshDatabase() {
    dropAll();
    create();
    validate();
    log->LOG.clear();
  }

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void statementChecks_data();
  void statementChecks();

  void createFromNothing();
  void rootUnavailable();
  void validateFromEmptyThenNothingToDo();
  void structureVersionAddsColumn_data();
  void structureVersionAddsColumn();
  void structureVersionAddsIndex_data();
  void structureVersionAddsIndex();
  void templatesGetTheirPosition();
  void wrongKindOfStatementRefused_data();
  void wrongKindOfStatementRefused();
  void foreignKeyCascadeNeverAdded();
  void otherEngineReported();
  void unknownTableLeftAlone_data();
  void unknownTableLeftAlone();
  void reloadDecisions();
  void undecipherableRegistrationReplaced();
  void serverFailsHalfWay();
  void wrongKeyEmptiesNothing();
  void emptyServerTable();
  void unreadableCount_data();
  void unreadableCount();
};

void tst_UApp_Options_LocDB::initTestCase() {
  Start(QStringLiteral("localdb_admin"));
}

void tst_UApp_Options_LocDB::cleanupTestCase() {
  Stop();
}

void tst_UApp_Options_LocDB::init() {
  Enter();
  if (QTest::currentTestFailed())
    return;
  QVERIFY2(options->gLocDB, "Init made no norms store");
  MLTS = &dtaca->MLocTables;
}

void tst_UApp_Options_LocDB::cleanup() {
  Leave();
}

// ---- the statements a server may send ----

void tst_UApp_Options_LocDB::statementChecks_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<bool>("create");
  QTest::addColumn<bool>("add");
  QTest::addColumn<QStringList>("indexes"); // added by a statement that adds nothing else
  const char *create = "CREATE TABLE `measure` (ID INT NOT NULL, TEXT LONGTEXT, "
                       "PRIMARY KEY (ID)) ENGINE=InnoDB DEFAULT CHARSET=utf8";
  QTest::newRow("creation of the table") << create << true << false << QStringList();
  QTest::newRow("creation with a closing semicolon")
      << QString::fromLatin1(create) + QStringLiteral(";  ") << true << false << QStringList();
  QTest::newRow("creation unquoted, if not exists")
      << "create table if not exists measure (ID int, NAME varchar(10) default 'a;b')" << true
      << false << QStringList();
  QTest::newRow("creation of another table")
      << "CREATE TABLE `ni` (ID INT, PRIMARY KEY (ID))" << false << false << QStringList();
  QTest::newRow("second statement")
      << QString::fromLatin1(create) + QStringLiteral("; DROP TABLE ni") << false << false
      << QStringList();
  QTest::newRow("creation filled from a query")
      << "CREATE TABLE measure (ID INT) SELECT ID FROM ni" << false << false << QStringList();
  QTest::newRow("creation like another")
      << "CREATE TABLE measure LIKE ni" << false << false << QStringList();
  QTest::newRow("comment hiding a statement")
      << "CREATE TABLE measure (ID INT) /* x */" << false << false << QStringList();
  QTest::newRow("unclosed quote") << "CREATE TABLE measure (ID INT DEFAULT 'x)" << false << false
                                  << QStringList();
  QTest::newRow("adding a column") << "ALTER TABLE `measure` ADD COLUMN `V2` INT NULL DEFAULT NULL"
                                   << false << true << QStringList();
  QTest::newRow("adding two columns")
      << "alter table measure add column A int, add B varchar(10) default 'x,y'" << false << true
      << QStringList();
  QTest::newRow("adding and dropping") << "ALTER TABLE measure ADD COLUMN A INT, DROP COLUMN NAME"
                                       << false << false << QStringList();
  QTest::newRow("adding to another table")
      << "ALTER TABLE ni ADD COLUMN A INT" << false << false << QStringList();
  QTest::newRow("dropping a column")
      << "ALTER TABLE measure DROP COLUMN NAME" << false << false << QStringList();
  QTest::newRow("renaming") << "ALTER TABLE measure RENAME TO ni" << false << false
                            << QStringList();
  QTest::newRow("other statement") << "DROP TABLE measure" << false << false << QStringList();
  QTest::newRow("empty") << "" << false << false << QStringList();
  QTest::newRow("adding an index") << "ALTER TABLE `measure` ADD INDEX `SRT` (`SRT`)" << false
                                   << true << QStringList{QStringLiteral("SRT")};
  QTest::newRow("adding two keys, one if not exists")
      << "alter table measure add key A (SRT, ID), ADD INDEX IF NOT EXISTS `B` (`NAME`);" << false
      << true << QStringList{QStringLiteral("A"), QStringLiteral("B")};
  QTest::newRow("adding a column and its index")
      << "ALTER TABLE measure ADD COLUMN A INT, ADD INDEX A (A)" << false << true << QStringList();
  QTest::newRow("adding a unique key")
      << "ALTER TABLE measure ADD UNIQUE KEY A (ID)" << false << true << QStringList();
  QTest::newRow("adding an index to another table")
      << "ALTER TABLE ni ADD INDEX A (ID)" << false << false << QStringList();
  QTest::newRow("adding an index and dropping")
      << "ALTER TABLE measure ADD INDEX A (ID), DROP COLUMN NAME" << false << false
      << QStringList();

  // What may tie the table to another, check every later write, or keep its rows where a reload
  // cannot roll back.
  QTest::newRow("a column and a foreign key with cascade")
      << "ALTER TABLE measure ADD X INT, ADD FOREIGN KEY (X) REFERENCES loc_settings(ID) ON "
         "DELETE CASCADE"
      << false << false << QStringList();
  QTest::newRow("a named foreign key")
      << "ALTER TABLE measure ADD CONSTRAINT fk FOREIGN KEY (SRT) REFERENCES ni (ID)" << false
      << false << QStringList();
  QTest::newRow("a column referring to another table")
      << "ALTER TABLE measure ADD COLUMN X INT NULL REFERENCES ni(ID)" << false << false
      << QStringList();
  QTest::newRow("a column with a check")
      << "ALTER TABLE measure ADD COLUMN X INT CHECK (X > 0)" << false << false << QStringList();
  QTest::newRow("a column with a named check")
      << "ALTER TABLE measure ADD COLUMN X INT, ADD CONSTRAINT c CHECK (ID < 0)" << false << false
      << QStringList();
  QTest::newRow("a check alone") << "ALTER TABLE measure ADD CHECK (ID < 0)" << false << false
                                 << QStringList();
  QTest::newRow("a unique constraint")
      << "ALTER TABLE measure ADD CONSTRAINT u UNIQUE (ID)" << false << false << QStringList();
  QTest::newRow("a partition")
      << "ALTER TABLE measure ADD PARTITION (PARTITION p1 VALUES LESS THAN (10))" << false << false
      << QStringList();
  QTest::newRow("a primary key") << "ALTER TABLE measure ADD PRIMARY KEY (ID)" << false << false
                                 << QStringList();
  QTest::newRow("a full-text index")
      << "ALTER TABLE measure ADD FULLTEXT INDEX F (TEXT)" << false << false << QStringList();
  QTest::newRow("an index on an expression")
      << "ALTER TABLE measure ADD INDEX A ((ID + 1))" << false << false << QStringList();
  QTest::newRow("an index on another table's column")
      << "ALTER TABLE measure ADD INDEX A (ni.ID)" << false << false << QStringList();
  QTest::newRow("columns in parentheses")
      << "ALTER TABLE measure ADD COLUMN (A INT, B INT)" << false << false << QStringList();
  QTest::newRow("a column and another engine")
      << "ALTER TABLE measure ADD COLUMN A INT, ENGINE=MyISAM" << false << false << QStringList();
  QTest::newRow("a column without a type")
      << "ALTER TABLE measure ADD COLUMN A" << false << false << QStringList();
  QTest::newRow("a column and an empty clause")
      << "ALTER TABLE measure ADD COLUMN A INT," << false << false << QStringList();
  QTest::newRow("the words only quoted")
      << "ALTER TABLE measure ADD COLUMN `A` VARCHAR(40) NULL DEFAULT 'REFERENCES ni, CHECK (1)', "
         "ADD INDEX `A` (`A`(5) DESC) USING BTREE COMMENT 'FOREIGN KEY'"
      << false << true << QStringList();
  QTest::newRow("columns of several types")
      << "ALTER TABLE measure ADD COLUMN IF NOT EXISTS A DECIMAL(10, 2) NOT NULL DEFAULT 0 AFTER "
         "SRT, ADD B ENUM('x', 'y') NULL, ADD C DATETIME NULL FIRST"
      << false << true << QStringList();
  QTest::newRow("a unique index without a name")
      << "ALTER TABLE measure ADD UNIQUE (SRT, ID)" << false << true << QStringList();
  QTest::newRow("creation with a foreign key")
      << "CREATE TABLE measure (ID INT, X INT, PRIMARY KEY (ID), FOREIGN KEY (X) REFERENCES "
         "ni(ID) ON DELETE CASCADE) ENGINE=InnoDB"
      << false << false << QStringList();
  QTest::newRow("creation with a column referring to another table")
      << "CREATE TABLE measure (ID INT REFERENCES ni(ID))" << false << false << QStringList();
  QTest::newRow("creation with a check")
      << "CREATE TABLE measure (ID INT, CHECK (ID > 0))" << false << false << QStringList();
  QTest::newRow("creation with a named constraint")
      << "CREATE TABLE measure (ID INT, CONSTRAINT u UNIQUE (ID))" << false << false
      << QStringList();
  QTest::newRow("creation in MyISAM")
      << "CREATE TABLE measure (ID INT) ENGINE=MyISAM" << false << false << QStringList();
  QTest::newRow("creation in memory")
      << "CREATE TABLE measure (ID INT) ENGINE = MEMORY" << false << false << QStringList();
  QTest::newRow("creation of a federated table")
      << "CREATE TABLE measure (ID INT) ENGINE=FEDERATED CONNECTION='mysql://u@elsewhere/db/t'"
      << false << false << QStringList();
  QTest::newRow("creation with a connection")
      << "CREATE TABLE measure (ID INT) CONNECTION='mysql://u@elsewhere/db/t'" << false << false
      << QStringList();
  QTest::newRow("creation with a data folder")
      << "CREATE TABLE measure (ID INT) DATA DIRECTORY='/tmp'" << false << false << QStringList();
  QTest::newRow("creation partitioned")
      << "CREATE TABLE measure (ID INT) ENGINE=InnoDB PARTITION BY HASH(ID)" << false << false
      << QStringList();
  QTest::newRow("creation with a counter start")
      << "CREATE TABLE measure (ID INT) AUTO_INCREMENT=5" << false << false << QStringList();
  QTest::newRow("creation with the engine quoted")
      << "CREATE TABLE measure (ID INT) ENGINE='MyISAM'" << false << false << QStringList();
  QTest::newRow("creation replacing the table")
      << "CREATE OR REPLACE TABLE measure (ID INT)" << false << false << QStringList();
  QTest::newRow("temporary creation")
      << "CREATE TEMPORARY TABLE measure (ID INT)" << false << false << QStringList();
  QTest::newRow("creation with every option allowed")
      << "CREATE TABLE measure (ID INT NOT NULL, NAME VARCHAR(20) DEFAULT 'FOREIGN KEY, CHECK', "
         "PRIMARY KEY (ID), UNIQUE KEY N (NAME)) ENGINE InnoDB, ROW_FORMAT=DYNAMIC DEFAULT "
         "CHARACTER SET = utf8mb4 COLLATE utf8mb4_general_ci"
      << true << false << QStringList();
  QTest::newRow("creation without an engine")
      << "CREATE TABLE measure (ID INT, PRIMARY KEY (ID)) DEFAULT CHARSET=utf8mb4" << true << false
      << QStringList();
}

void tst_UApp_Options_LocDB::statementChecks() {
  QFETCH(QString, sql);
  QFETCH(bool, create);
  QFETCH(bool, add);
  QFETCH(QStringList, indexes);
  QCOMPARE(LocDBStatements::IsCreateTableOf(sql, QStringLiteral("measure")), create);
  QCOMPARE(LocDBStatements::IsAddColumnsOf(sql, QStringLiteral("measure")), add);
  QCOMPARE(LocDBStatements::AddedIndexes(sql, QStringLiteral("measure")), indexes);
  if (!create && !add)
    return;

  // What the check lets through runs on the server under the module account, and leaves an
  // InnoDB table.
  this->create();
  QCOMPARE(options->Local_DB_Connect(), rOk);
  adminExec(QStringLiteral("DROP TABLE IF EXISTS tesvar_local.measure"));
  QSqlQuery q(options->Loc_Connection());
  QVERIFY(q.exec(QStringLiteral("SELECT @@SESSION.default_storage_engine")) && q.next());
  QCOMPARE(q.value(0).toString(), QStringLiteral("InnoDB"));
  if (add)
    QVERIFY2(
        q.exec(QStringLiteral("CREATE TABLE measure (ID INT NOT NULL, SRT INT NOT NULL "
                              "DEFAULT 0, NAME VARCHAR(50), TEXT LONGTEXT, PRIMARY KEY (ID))")),
        qPrintable(q.lastError().text()));
  QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
  QCOMPARE(adminValue(QStringLiteral("SELECT ENGINE FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = 'tesvar_local' AND TABLE_NAME = 'measure'"))
               .toString(),
           QStringLiteral("InnoDB"));
  adminExec(QStringLiteral("DROP TABLE tesvar_local.measure"));
}

// ---- database, account and grants ----

void tst_UApp_Options_LocDB::createFromNothing() {
  dropAll();
  // A password that only a properly quoted literal keeps whole.
  const QString password = QStringLiteral("a'b\\c\"d; --e");
  options->Act_Identity->PWD = password;
  options->LocDB.USER_PASSW = password;

  QCOMPARE(options->Local_DB_Exist(QStringLiteral("Tesvar_Local")), rNotFound);
  create();
  QVERIFY(!options->Loc_Connection().isOpen());
  QCOMPARE(options->Local_DB_Exist(QStringLiteral("Tesvar_Local")), rOk);

  // The account exists for the local hosts only, with exactly the module's grants.
  QSqlQuery q(admin());
  QVERIFY(q.exec(QStringLiteral("SELECT Host FROM mysql.user WHERE User = 'Tesvar_Loc_Admin' "
                                "ORDER BY Host")));
  QStringList hosts;
  while (q.next())
    hosts << q.value(0).toString();
  QCOMPARE(hosts, QStringList({QStringLiteral("127.0.0.1"), QStringLiteral("localhost")}));
  QVERIFY(q.exec(QStringLiteral("SHOW GRANTS FOR 'Tesvar_Loc_Admin'@'127.0.0.1'")));
  QString grants;
  while (q.next())
    grants += q.value(0).toString() + u'\n';
  for (const char *privilege : {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "INDEX", "ALTER"})
    QVERIFY2(grants.contains(QString::fromLatin1(privilege)), qPrintable(grants));
  QVERIFY2(!grants.contains(QStringLiteral("DROP")) && !grants.contains(QStringLiteral("ALL")),
           qPrintable(grants));
  QVERIFY2(grants.contains(QStringLiteral("`tesvar_local`.*")), qPrintable(grants));
  // The password never reached the log.
  QVERIFY(!logText().contains(QStringLiteral("a'b")));

  // The module account connects with that password, in its own session mode.
  options->LocDB.DBPath.clear();
  QCOMPARE(options->Local_DB_Connect(), rOk);
  QVERIFY(!options->LocDB.DBPath.isEmpty());
  QSqlQuery m(options->Loc_Connection());
  QVERIFY(m.exec(QStringLiteral("SELECT CURRENT_USER(), @@SESSION.sql_mode")) && m.next());
  QVERIFY(m.value(0).toString().startsWith(kModuleUser + u'@'));
  QVERIFY(m.value(1).toString().contains(QStringLiteral("STRICT_ALL_TABLES")));
  QVERIFY(logText().contains(QStringLiteral("Сервер доступен")));

  // Made again over what exists: nothing fails.
  create();
  dropAll();
}

void tst_UApp_Options_LocDB::rootUnavailable() {
  options->LocDB_Root.USER_PASSW = QStringLiteral("not the password");
  {
    // Only the connection's box: the test of existence says nothing of its own.
    PromptScript script;
    script.expectButton(QStringLiteral("Сервер не доступен"), bClose);
    QCOMPARE(options->Local_DB_Exist(QStringLiteral("Tesvar_Local")), rUndefine);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Сервер не доступен"), bClose);
    QCOMPARE(options->Local_DB_Create(), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QVERIFY(!options->Loc_Connection().isOpen());
  QVERIFY(logText().contains(QStringLiteral("Error : ")));
  QVERIFY(!logText().contains(QStringLiteral("not the password")));
  QVERIFY(adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE "
                                    "SCHEMA_NAME = 'tesvar_local'"))
              .toInt() == 0);
}

// ---- the table check ----

void tst_UApp_Options_LocDB::validateFromEmptyThenNothingToDo() {
  dropAll();
  create();
  validate();

  // Every table of the catalogue exists and is registered; the replicated ones hold the
  // server's rows, except the one that is never loaded.
  TJSON cat = catalogue();
  QVERIFY(cat.is_array() && !cat.empty());
  int tables = 0;
  for (const TJSON &e : cat) {
    const QString name = Json::MemberText(e, QStringLiteral("Table_Name")).value_or(QString());
    const QString type = Json::MemberText(e, QStringLiteral("Table_Type")).value_or(QString());
    if (type != QLatin1String("1") && type != QLatin1String("2"))
      continue;
    ++tables;
    QVERIFY2(adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = 'tesvar_local' AND TABLE_NAME = '") +
                        name + u'\'')
                     .toInt() == 1,
             qPrintable(name));
    QVERIFY2(stateValue(name, "Table_State") >= 1, qPrintable(name));
    if (type == QLatin1String("2")) {
      const TJSON records = control->State(QStringLiteral("ref_") + name);
      const int expected = Json::MemberText(e, QStringLiteral("Upd_Rec")).value_or(QString()) ==
                                   QLatin1String("NotDownload")
                               ? 0
                               : int(records.size());
      QCOMPARE(rowsIn(name), expected);
      QCOMPARE(stateValue(name, "Load_Rec"), expected);
      if (expected > 0)
        QCOMPARE(stateValue(name, "Table_State"), 5);
    }
  }
  QCOMPARE(
      int(adminValue(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.loc_tables_state")).toInt()),
      tables);
  // The table never loaded says so.
  QVERIFY(logText().contains(QStringLiteral("Загрузка данных таблицы не производится...")));

  // Again: nothing to create, register or load.
  log->LOG.clear();
  validate();
  const QString second = logText();
  QVERIFY2(!second.contains(QStringLiteral("Создание таблицы")), qPrintable(second));
  QVERIFY2(!second.contains(QStringLiteral("Регистрация таблицы")), qPrintable(second));
  QVERIFY2(!second.contains(QStringLiteral("Загрузка таблицы:")), qPrintable(second));
  QVERIFY(second.contains(QStringLiteral("Версии данных совпадают")));
  QCOMPARE(
      int(adminValue(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.loc_tables_state")).toInt()),
      tables);

  // A new item of directory 10 on the server: the directory table is reloaded and directory 10
  // in memory follows it.
  TJSON directory = control->State(QStringLiteral("ref_directory"));
  QVERIFY(directory.is_array() && !directory.empty());
  TJSON item = directory.front();
  Json::SetPair(item, QStringLiteral("ID"), QStringLiteral("100001"));
  Json::SetPair(item, QStringLiteral("Dir_ID"), QStringLiteral("10"));
  Json::SetPair(item, QStringLiteral("Typ"), QStringLiteral("1"));
  Json::SetPair(item, QStringLiteral("Val"), QStringLiteral("77"));
  Json::SetPair(item, QStringLiteral("SName"), QStringLiteral("Гл. 77"));
  directory.push_back(item);
  putRecords(QStringLiteral("directory"), directory);
  QVERIFY(ET);
  QVERIFY(!ET->GetDir10ShortName(77).ASSIGN);
  log->LOG.clear();
  validate();
  QVERIFY(logText().contains(QStringLiteral("Загрузка таблицы: directory")));
  const VString shortName = ET->GetDir10ShortName(77);
  QVERIFY(shortName.ASSIGN);
  QCOMPARE(shortName.VGet(), QStringLiteral("Гл. 77"));
}

void tst_UApp_Options_LocDB::structureVersionAddsColumn_data() {
  QTest::addColumn<bool>("migration"); // a calculation-list migration registered
  QTest::newRow("migration pending") << false;
  QTest::newRow("migration registered") << true;
}

void tst_UApp_Options_LocDB::structureVersionAddsColumn() {
  QFETCH(bool, migration);
  freshDatabase();
  // The server raises measure's structure version and lists new columns with their statements,
  // one plain, one announcing new values, one asking for the calculation-list migration.
  TJSON cat = catalogue();
  TJSON *m = entry(cat, QStringLiteral("measure"));
  QVERIFY(m);
  const int structVer =
      Json::MemberText(*m, QStringLiteral("Struct_Ver")).value_or(QString()).toInt();
  Json::SetPair(*m, QStringLiteral("Struct_Ver"), QString::number(structVer + 1));
  const QList<QPair<QString, QString>> columns = {
      {QStringLiteral("EXTRA_V9"), QString()},
      {QStringLiteral("EXTRA_TYP"), QStringLiteral("Upd_ZarnObj_Typ")},
      {QStringLiteral("EXTRA_CL"), QStringLiteral("CL_all_v2")}};
  for (const auto &[name, tag] : columns) {
    TJSON column = TJSON::object();
    Json::SetPair(column, QStringLiteral("COL_NAME"), name);
    Json::SetPair(column, QStringLiteral("ACTION"), QStringLiteral("CREATE#") + tag);
    Json::SetPair(column, QStringLiteral("SQL"),
                  QStringLiteral("ALTER TABLE `measure` ADD COLUMN `") + name +
                      QStringLiteral("` INT NULL"));
    (*m)["Columns_List"].push_back(column);
  }
  putCatalogue(cat);
  int migrations = 0;
  if (migration)
    localDB->SetCalcListMigration([&migrations] {
      ++migrations;
      return rOk;
    });

  const int rows = rowsIn(QStringLiteral("measure"));
  validate();
  localDB->SetCalcListMigration({});
  for (const auto &column : columns) {
    QVERIFY2(columnExists(QStringLiteral("measure"), column.first), qPrintable(column.first));
    QVERIFY(logText().contains(QStringLiteral("Создание поля: ") + column.first));
  }
  QVERIFY(logText().contains(QStringLiteral("Обновление структуры успешно завершено")));
  QVERIFY(logText().contains(QStringLiteral("Обновление значений поля: EXTRA_TYP")));
  QVERIFY(logText().contains(QStringLiteral("Обновление данных таблицы calculation_list")));
  QCOMPARE(migrations, migration ? 1 : 0);
  QCOMPARE(logText().contains(QStringLiteral("ожидает выполнения")), !migration);
  // The columns that were there already are left alone; the data stay.
  QVERIFY(!logText().contains(QStringLiteral("Создание поля: ID")));
  QCOMPARE(rowsIn(QStringLiteral("measure")), rows);
}

// The look-ups of a coefficient, an additional and a related work by its id: a new database gets
// their indexes from the creation statement, one made before gets them from the structure
// update, whose entry names a column that is there already.
void tst_UApp_Options_LocDB::structureVersionAddsIndex_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("index");
  QTest::newRow("correction factors") << "correction_factors"
                                      << "KOEFF_ID";
  QTest::newRow("additional works") << "work_additional"
                                    << "WA_ID";
  QTest::newRow("related works") << "work_related"
                                 << "WR_ID";
}

void tst_UApp_Options_LocDB::structureVersionAddsIndex() {
  QFETCH(QString, table);
  QFETCH(QString, index);
  freshDatabase();
  QVERIFY(indexExists(table, index));
  QVERIFY(!logText().contains(QStringLiteral("Создание индекса")));

  // A database made before the index: the catalogue's next structure version brings it.
  adminExec(QStringLiteral("ALTER TABLE tesvar_local.") + table + QStringLiteral(" DROP INDEX ") +
            index);
  TJSON cat = catalogue();
  TJSON *m = entry(cat, table);
  QVERIFY(m);
  const int structVer =
      Json::MemberText(*m, QStringLiteral("Struct_Ver")).value_or(QString()).toInt();
  Json::SetPair(*m, QStringLiteral("Struct_Ver"), QString::number(structVer + 1));
  putCatalogue(cat);
  const int rows = rowsIn(table);
  validate();
  QVERIFY2(indexExists(table, index), qPrintable(logText()));
  QVERIFY(logText().contains(QStringLiteral("Создание индекса: ") + index));
  QVERIFY(logText().contains(QStringLiteral("Обновление структуры успешно завершено")));
  QCOMPARE(rowsIn(table), rows);

  // Checked again, the index that exists is left alone.
  log->LOG.clear();
  validate();
  QVERIFY(!logText().contains(QStringLiteral("Создание индекса")));
  QVERIFY(!logText().contains(QStringLiteral("Ошибка обновления структуры")));
}

// A database made from the catalogue before `templates` had its position column: the template
// library sorts and reorders by SRT, so the catalogue's structure version brings the column to
// it, leaving the stored templates as they were.
void tst_UApp_Options_LocDB::templatesGetTheirPosition() {
  const TJSON current = catalogue();
  TJSON older = current;
  TJSON *t = entry(older, QStringLiteral("templates"));
  QVERIFY(t);
  const int structVer =
      Json::MemberText(*t, QStringLiteral("Struct_Ver")).value_or(QString()).toInt();
  QVERIFY(structVer > 1);
  Json::SetPair(*t, QStringLiteral("Struct_Ver"), QString::number(structVer - 1));
  QString create = Json::MemberText(*t, QStringLiteral("Create_SQL")).value_or(QString());
  const QString column = QStringLiteral(", `SRT` INT NOT NULL DEFAULT 0");
  QVERIFY(create.contains(column));
  Json::SetPair(*t, QStringLiteral("Create_SQL"), create.remove(column));
  (*t)["Columns_List"] = TJSON::array();
  putCatalogue(older);
  freshDatabase();
  QVERIFY(!columnExists(QStringLiteral("templates"), QStringLiteral("SRT")));
  adminExec(QStringLiteral("INSERT INTO tesvar_local.templates (NAME, TYPE, GRP) VALUES "
                           "('Шаблон', 1, '1')"));

  putCatalogue(current);
  validate();
  QVERIFY2(columnExists(QStringLiteral("templates"), QStringLiteral("SRT")), qPrintable(logText()));
  QVERIFY(logText().contains(QStringLiteral("Создание поля: SRT")));
  QVERIFY(logText().contains(QStringLiteral("Обновление структуры успешно завершено")));
  QCOMPARE(stateValue(QStringLiteral("templates"), "Struct_Ver"), structVer);
  QCOMPARE(adminValue(QStringLiteral("SELECT CONCAT(NAME, ':', SRT) FROM tesvar_local.templates"))
               .toString(),
           QStringLiteral("Шаблон:0"));

  // Checked again: the structure version was recorded, nothing is added.
  log->LOG.clear();
  validate();
  QVERIFY(!logText().contains(QStringLiteral("Изменилась версия структуры")));
  QVERIFY(!logText().contains(QStringLiteral("Создание поля")));
  QVERIFY(!logText().contains(QStringLiteral("Ошибка обновления структуры")));
}

void tst_UApp_Options_LocDB::wrongKindOfStatementRefused_data() {
  QTest::addColumn<QString>("kind"); // "create" or "alter"
  QTest::addColumn<QString>("sql");
  QTest::newRow("creation followed by a drop")
      << "create"
      << "CREATE TABLE `ni` (ID INT, PRIMARY KEY (ID)); DROP TABLE `measure`";
  QTest::newRow("creation of another table")
      << "create"
      << "CREATE TABLE `templates_x` (ID INT, PRIMARY KEY (ID))";
  QTest::newRow("a drop for a creation") << "create"
                                         << "DROP TABLE `measure`";
  QTest::newRow("a column dropped") << "alter"
                                    << "ALTER TABLE `measure` DROP COLUMN `TEXT`";
  QTest::newRow("a column added to another table")
      << "alter"
      << "ALTER TABLE `ni` ADD COLUMN `EXTRA_V9` INT NULL";
  QTest::newRow("a column with a foreign key deleting with the other table")
      << "alter"
      << "ALTER TABLE `measure` ADD COLUMN `EXTRA_V9` INT NULL, ADD FOREIGN KEY (`EXTRA_V9`) "
         "REFERENCES `ni` (`ID`) ON DELETE CASCADE";
  QTest::newRow("a column with a check refusing every write")
      << "alter"
      << "ALTER TABLE `measure` ADD COLUMN `EXTRA_V9` INT NULL, ADD CONSTRAINT `c` CHECK (`ID` < "
         "0)";
  QTest::newRow("a column with a partition")
      << "alter"
      << "ALTER TABLE `measure` ADD COLUMN `EXTRA_V9` INT NULL, ADD PARTITION (PARTITION p9 VALUES "
         "LESS THAN (10))";
  QTest::newRow("creation with a foreign key deleting with the other table")
      << "create"
      << "CREATE TABLE `ni` (`ID` INT NOT NULL, `SRT` INT NOT NULL DEFAULT 0, `TEXT` LONGTEXT, "
         "PRIMARY KEY (`ID`), FOREIGN KEY (`SRT`) REFERENCES `measure` (`ID`) ON DELETE CASCADE) "
         "ENGINE=InnoDB";
  QTest::newRow("creation in an engine that cannot roll back")
      << "create"
      << "CREATE TABLE `ni` (`ID` INT NOT NULL, `SRT` INT NOT NULL DEFAULT 0, `TEXT` LONGTEXT, "
         "PRIMARY KEY (`ID`)) ENGINE=MyISAM";
  QTest::newRow("creation of a table whose rows live elsewhere")
      << "create"
      << "CREATE TABLE `ni` (`ID` INT NOT NULL, PRIMARY KEY (`ID`)) ENGINE=FEDERATED "
         "CONNECTION='mysql://tesvar@elsewhere:3306/db/ni'";
}

void tst_UApp_Options_LocDB::wrongKindOfStatementRefused() {
  QFETCH(QString, kind);
  QFETCH(QString, sql);
  freshDatabase();
  const int measureRows = rowsIn(QStringLiteral("measure"));
  TJSON cat = catalogue();
  if (kind == QLatin1String("create")) {
    // The table is gone locally and the server's statement to make it is not one.
    adminExec(QStringLiteral("DROP TABLE tesvar_local.ni"));
    TJSON *e = entry(cat, QStringLiteral("ni"));
    QVERIFY(e);
    Json::SetPair(*e, QStringLiteral("Create_SQL"), sql);
    putCatalogue(cat);
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка создания таблицы: ni"), bClose);
    QCOMPARE(options->Local_DB_Validate(*MLTS), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                      "TABLE_SCHEMA = 'tesvar_local' AND TABLE_NAME = 'ni'"))
                .toInt() == 0);
  } else {
    TJSON *m = entry(cat, QStringLiteral("measure"));
    QVERIFY(m);
    const int structVer =
        Json::MemberText(*m, QStringLiteral("Struct_Ver")).value_or(QString()).toInt();
    Json::SetPair(*m, QStringLiteral("Struct_Ver"), QString::number(structVer + 1));
    // A data version raised too: the reload that would follow is skipped.
    const int tableVer =
        Json::MemberText(*m, QStringLiteral("Table_Ver")).value_or(QString()).toInt();
    Json::SetPair(*m, QStringLiteral("Table_Ver"), QString::number(tableVer + 1));
    TJSON column = TJSON::object();
    Json::SetPair(column, QStringLiteral("COL_NAME"), QStringLiteral("EXTRA_V9"));
    Json::SetPair(column, QStringLiteral("ACTION"), QStringLiteral("CREATE#"));
    Json::SetPair(column, QStringLiteral("SQL"), sql);
    (*m)["Columns_List"].push_back(column);
    putCatalogue(cat);
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка обновления структуры таблицы: measure"), bClose);
    // Reported, and the other tables are still checked.
    QCOMPARE(options->Local_DB_Validate(*MLTS), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(!columnExists(QStringLiteral("measure"), QStringLiteral("EXTRA_V9")));
    QVERIFY(!columnExists(QStringLiteral("ni"), QStringLiteral("EXTRA_V9")));
    QVERIFY(columnExists(QStringLiteral("measure"), QStringLiteral("TEXT")));
    QVERIFY(logText().contains(QStringLiteral("отменена: структура таблицы не обновлена")));
    QVERIFY(logText().contains(QStringLiteral("Таблица: zarn_texts")));
    // Not reloaded; the state says it waits (the old version stays, so the next check tries).
    QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 1);
    QCOMPARE(stateValue(QStringLiteral("measure"), "Table_Ver"), tableVer);
  }
  QVERIFY(logText().contains(QStringLiteral("Команда сервера отклонена")));
  QCOMPARE(rowsIn(QStringLiteral("measure")), measureRows);
}

// The server ties the client's own calculation list to measure with a cascading foreign key: were
// it taken, the next reload of measure (its DELETE) would empty the list.
void tst_UApp_Options_LocDB::foreignKeyCascadeNeverAdded() {
  freshDatabase();
  adminExec(QStringLiteral("INSERT INTO tesvar_local.calculation_list (ID, SRT, TEXT) VALUES "
                           "(1, 1, 'a'), (2, 2, 'b'), (3, 3, 'c')"));
  TJSON cat = catalogue();
  TJSON *list = entry(cat, QStringLiteral("calculation_list"));
  QVERIFY(list);
  const int structVer =
      Json::MemberText(*list, QStringLiteral("Struct_Ver")).value_or(QString()).toInt();
  Json::SetPair(*list, QStringLiteral("Struct_Ver"), QString::number(structVer + 1));
  TJSON column = TJSON::object();
  Json::SetPair(column, QStringLiteral("COL_NAME"), QStringLiteral("MEASURE_ID"));
  Json::SetPair(column, QStringLiteral("ACTION"), QStringLiteral("CREATE#"));
  Json::SetPair(column, QStringLiteral("SQL"),
                QStringLiteral("ALTER TABLE `calculation_list` ADD COLUMN `MEASURE_ID` INT NULL, "
                               "ADD FOREIGN KEY (`MEASURE_ID`) REFERENCES `measure` (`ID`) ON "
                               "DELETE CASCADE"));
  (*list)["Columns_List"].push_back(column);
  putCatalogue(cat);
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка обновления структуры таблицы: calculation_list"),
                        bClose);
    QCOMPARE(options->Local_DB_Validate(*MLTS), rOk);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  QVERIFY(logText().contains(QStringLiteral("Команда сервера отклонена")));
  QCOMPARE(adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.REFERENTIAL_"
                                     "CONSTRAINTS WHERE CONSTRAINT_SCHEMA = 'tesvar_local'"))
               .toInt(),
           0);
  // Every row of the list pointing at a measure, had the column come.
  if (columnExists(QStringLiteral("calculation_list"), QStringLiteral("MEASURE_ID")))
    adminExec(QStringLiteral("UPDATE tesvar_local.calculation_list SET MEASURE_ID = (SELECT "
                             "MIN(ID) FROM tesvar_local.measure)"));

  // An ordinary reload of measure leaves the list alone.
  TLocTable LT = catalogueTable(QStringLiteral("measure"));
  QVERIFY(LT.Rec_Count > 0);
  WebCLD->Load_Loc_Tables_State(*MLTS);
  {
    PromptScript script;
    QCOMPARE(options->Local_DB_Validate_Table(*MLTS, LT, true), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QCOMPARE(rowsIn(QStringLiteral("measure")), LT.Rec_Count);
  QCOMPARE(rowsIn(QStringLiteral("calculation_list")), 3);
}

// A replicated table kept in an engine that cannot roll back: reported at every check, and
// never reloaded, since a failed reload would lose its rows.
void tst_UApp_Options_LocDB::otherEngineReported() {
  freshDatabase();
  adminExec(QStringLiteral("ALTER TABLE tesvar_local.ni ENGINE=MyISAM"));
  const int rows = rowsIn(QStringLiteral("ni"));
  QVERIFY(rows > 0);
  const int localVer = stateValue(QStringLiteral("ni"), "Table_Ver");
  TJSON cat = catalogue();
  TJSON *e = entry(cat, QStringLiteral("ni"));
  QVERIFY(e);
  Json::SetPair(*e, QStringLiteral("Table_Ver"), QString::number(localVer + 1));
  putCatalogue(cat);
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Таблица ni хранится не в InnoDB (MyISAM)"), bClose);
    QCOMPARE(options->Local_DB_Validate(*MLTS), rOk);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  QVERIFY(logText().contains(QStringLiteral("отменена: таблица хранится не в InnoDB")));
  QVERIFY(!logText().contains(QStringLiteral("Загрузка таблицы: ni")));
  QCOMPARE(rowsIn(QStringLiteral("ni")), rows);
  QCOMPARE(stateValue(QStringLiteral("ni"), "Table_State"), 1);
  QCOMPARE(stateValue(QStringLiteral("ni"), "Table_Ver"), localVer);
  // The tables after it were still checked.
  QVERIFY(logText().contains(QStringLiteral("Таблица: zarn_texts")));
}

void tst_UApp_Options_LocDB::unknownTableLeftAlone_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("a table this module does not know") << "measure_new";
  QTest::newRow("a name that is no identifier") << "measure`; DROP TABLE `ni";
}

void tst_UApp_Options_LocDB::unknownTableLeftAlone() {
  QFETCH(QString, name);
  freshDatabase();
  // The server's catalogue names a table the module does not know, before the ones it does.
  TJSON cat = catalogue();
  TJSON *m = entry(cat, QStringLiteral("measure"));
  QVERIFY(m);
  TJSON odd = *m;
  Json::SetPair(odd, QStringLiteral("ID"), QStringLiteral("9001"));
  Json::SetPair(odd, QStringLiteral("TAB_ID"), QStringLiteral("9001"));
  Json::SetPair(odd, QStringLiteral("Table_Name"), name);
  cat.insert(cat.begin() + 1, odd);
  putCatalogue(cat);
  const int tables = adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                               "WHERE TABLE_SCHEMA = 'tesvar_local'"))
                         .toInt();
  validate();
  QVERIFY(logText().contains(QStringLiteral("Неизвестная таблица")));
  QCOMPARE(adminValue(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                     "TABLE_SCHEMA = 'tesvar_local'"))
               .toInt(),
           tables);
  QCOMPARE(adminValue(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.loc_tables_state WHERE "
                                     "TAB_ID = 9001"))
               .toInt(),
           0);
  // The tables after it were still checked.
  QVERIFY(logText().contains(QStringLiteral("Таблица: zarn_texts")));
}

void tst_UApp_Options_LocDB::reloadDecisions() {
  freshDatabase();

  // The table that is never loaded: created, registered, empty.
  QCOMPARE(rowsIn(QStringLiteral("zarn_text")), 0);
  QVERIFY(stateValue(QStringLiteral("zarn_text"), "Table_State") == 1);

  // A local data version above the server's: nothing is loaded.
  TJSON cat = catalogue();
  TJSON *m = entry(cat, QStringLiteral("measure"));
  QVERIFY(m);
  const int tableVer =
      Json::MemberText(*m, QStringLiteral("Table_Ver")).value_or(QString()).toInt();
  Json::SetPair(*m, QStringLiteral("Table_Ver"), QString::number(tableVer - 1));
  putCatalogue(cat);
  validate();
  QVERIFY2(!logText().contains(QStringLiteral("Загрузка таблицы: measure")), qPrintable(logText()));

  // Equal versions, the state's count right, but rows missing in the table: reloaded.
  QVERIFY(control->Reset());
  const int rows = rowsIn(QStringLiteral("measure"));
  QVERIFY(rows > 1);
  adminExec(QStringLiteral("DELETE FROM tesvar_local.measure LIMIT 1"));
  log->LOG.clear();
  validate();
  QVERIFY2(logText().contains(QStringLiteral("Не совпадает количество записей на сервере и в "
                                             "локальной таблице ") +
                              QString::number(rows) + QStringLiteral(" <> ") +
                              QString::number(rows - 1)),
           qPrintable(logText()));
  QCOMPARE(rowsIn(QStringLiteral("measure")), rows);
}

void tst_UApp_Options_LocDB::undecipherableRegistrationReplaced() {
  freshDatabase();
  const TLocTable LT = catalogueTable(QStringLiteral("measure"));
  QVERIFY(LT.Tab_ID > 0);
  const QString tabId = QString::number(LT.Tab_ID);
  adminExec(QStringLiteral("UPDATE tesvar_local.loc_tables_state SET TEXT = 'AAAAbroken' "
                           "WHERE TAB_ID = ") +
            tabId);
  validate();
  // One row for the table, readable again, and the table loaded after it.
  QCOMPARE(adminValue(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.loc_tables_state WHERE "
                                     "TAB_ID = ") +
                      tabId)
               .toInt(),
           1);
  QVERIFY(logText().contains(QStringLiteral("не расшифровывается и будет заменена")));
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 5);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Load_Rec"), LT.Rec_Count);
}

void tst_UApp_Options_LocDB::serverFailsHalfWay() {
  freshDatabase();
  // A measure table of several pages; the local one is loaded with it.
  TJSON records = TJSON::array();
  for (int i = 1; i <= 2500; ++i) {
    TJSON r = TJSON::object();
    Json::SetPair(r, QStringLiteral("ID"), QString::number(i));
    Json::SetPair(r, QStringLiteral("PL"), QString::number(i));
    Json::SetPair(r, QStringLiteral("NAME"), QStringLiteral("единица ") + QString::number(i));
    Json::SetPair(r, QStringLiteral("S_NAME"), QStringLiteral("ед") + QString::number(i));
    Json::SetPair(r, QStringLiteral("REC_VER"), QStringLiteral("1"));
    records.push_back(r);
  }
  putRecords(QStringLiteral("measure"), records);
  TLocTable LT = catalogueTable(QStringLiteral("measure"));
  QCOMPARE(LT.Rec_Count, 2500);
  WebCLD->Load_Loc_Tables_State(*MLTS);
  {
    PromptScript script;
    QCOMPARE(options->Local_DB_Validate_Table(*MLTS, LT, true), rOk);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QCOMPARE(rowsIn(QStringLiteral("measure")), 2500);
  const int localVer = stateValue(QStringLiteral("measure"), "Table_Ver");

  // The server fails after the first page of the next reload.
  TJSON fault = TJSON::object();
  Json::SetPair(fault, QStringLiteral("action"), QStringLiteral("get_measure_data"));
  Json::SetPair(fault, QStringLiteral("mode"), QStringLiteral("result"));
  Json::SetPair(fault, QStringLiteral("result"), QStringLiteral("500"));
  fault["after"] = 1;
  QVERIFY(control->AddFault(fault));
  records.erase(records.begin());
  putRecords(QStringLiteral("measure"), records);
  LT = catalogueTable(QStringLiteral("measure"));
  LT.Table_Ver = localVer + 1;
  WebCLD->Load_Loc_Tables_State(*MLTS);
  {
    // The server's error, then the table's.
    PromptScript script;
    script.expectButton(QStringLiteral("Внутренняя ошибка сервера"), bClose);
    script.expectButton(QStringLiteral("Ошибка загрузки данных таблицы measure"), bClose);
    QCOMPARE(options->Local_DB_Validate_Table(*MLTS, LT, true), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  // The old rows stay and the state says the table was not reloaded.
  QCOMPARE(rowsIn(QStringLiteral("measure")), 2500);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 1);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Load_Rec"), 2500);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_Ver"), localVer);
  QVERIFY(logText().contains(QStringLiteral("не перезагружена")));
}

void tst_UApp_Options_LocDB::wrongKeyEmptiesNothing() {
  freshDatabase();
  const int rows = rowsIn(QStringLiteral("measure"));
  QVERIFY(rows > 0);
  TLocTable LT = catalogueTable(QStringLiteral("measure"));
  WebCLD->Load_Loc_Tables_State(*MLTS);
  // Another client's key: nothing the server sends deciphers.
  const QString right = options->Act_Identity->KEY_IDENT;
  options->Act_Identity->KEY_IDENT = QString::fromLatin1(QByteArray("0123456789abcdef").toBase64());
  TOperationResult r = rUndefine;
  {
    // The server cannot read the request; then the table's error.
    PromptScript script;
    script.expectButton(QStringLiteral("Не удалось расшифровать запрос"), bClose);
    script.expectButton(QStringLiteral("Ошибка загрузки данных таблицы measure"), bClose);
    r = options->Local_DB_Validate_Table(*MLTS, LT, true);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  options->Act_Identity->KEY_IDENT = right;
  QCOMPARE(r, rError);
  QCOMPARE(rowsIn(QStringLiteral("measure")), rows);
}

void tst_UApp_Options_LocDB::emptyServerTable() {
  freshDatabase();
  QVERIFY(rowsIn(QStringLiteral("measure")) > 0);
  putRecords(QStringLiteral("measure"), TJSON::array());
  TLocTable LT = catalogueTable(QStringLiteral("measure"));
  QCOMPARE(LT.Rec_Count, 0);
  validate();
  QCOMPARE(rowsIn(QStringLiteral("measure")), 0);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Load_Rec"), 0);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 5);
  QVERIFY(logText().contains(QStringLiteral("Загружено записей: 0")));
}

// The catalogue's record count of a table as the server may send it when it cannot be read.
void tst_UApp_Options_LocDB::unreadableCount_data() {
  QTest::addColumn<QString>("sent"); // the JSON value sent; null: the key left out
  QTest::newRow("missing") << "null";
  QTest::newRow("empty") << R"("")";
  QTest::newRow("not a number") << R"("12 rows")";
  QTest::newRow("a fraction") << R"("7.5")";
  QTest::newRow("negative") << R"("-3")";
  QTest::newRow("overflowing text") << R"("99999999999")";
  QTest::newRow("overflowing number") << "1000000000000";
  QTest::newRow("a list") << "[12]";
}

void tst_UApp_Options_LocDB::unreadableCount() {
  QFETCH(QString, sent);
  freshDatabase();
  const int rows = rowsIn(QStringLiteral("measure"));
  QVERIFY(rows > 0);
  const int localVer = stateValue(QStringLiteral("measure"), "Table_Ver");
  TJSON value;
  QVERIFY(Json::Parse(sent, value));
  TJSON cat = catalogue();
  TJSON *m = entry(cat, QStringLiteral("measure"));
  QVERIFY(m);
  (*m)["Rec_Count"] = value;
  Json::SetPair(*m, QStringLiteral("Table_Ver"), QString::number(localVer + 1));
  putCatalogue(cat);
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка загрузки данных таблицы measure"), bClose);
    QCOMPARE(options->Local_DB_Validate(*MLTS), rError);
    QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  }
  QVERIFY2(logText().contains(QStringLiteral("Не прочитано количество записей таблицы measure")),
           qPrintable(logText()));
  QVERIFY(!logText().contains(QStringLiteral("Загрузка таблицы: measure")));
  // Not reloaded: the rows, and a state that says so, so that the next check tries again.
  QCOMPARE(rowsIn(QStringLiteral("measure")), rows);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 1);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_Ver"), localVer);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Load_Rec"), rows);

  // Once the server counts again, the table is reloaded.
  QVERIFY(control->Reset());
  cat = catalogue();
  m = entry(cat, QStringLiteral("measure"));
  QVERIFY(m);
  Json::SetPair(*m, QStringLiteral("Table_Ver"), QString::number(localVer + 1));
  putCatalogue(cat);
  log->LOG.clear();
  validate();
  QVERIFY(logText().contains(QStringLiteral("Загрузка таблицы: measure")));
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_State"), 5);
  QCOMPARE(stateValue(QStringLiteral("measure"), "Table_Ver"), localVer + 1);
}

TESVAR_TEST_MAIN(tst_UApp_Options_LocDB)
#include "tst_UApp_Options_LocDB.moc"
