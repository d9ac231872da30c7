// labels: db
// The administration data module: the local table states read from loc_tables_state on its own
// connection (a row that no longer deciphers left out), their type captions and a state
// rewritten; workplace and user rows turned into records and back.

#include "JsonFacade.h"
#include "LocDBTestSupport.h"
#include "MemTable.h"
#include "TestDb.h"
#include "TestIdentity.h"
#include "TestWorkDir.h"
#include "TextFiles.h"
#include "TextFormat.h"
#include "UCiphers.h"
#include "UDTACA.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

namespace {
// Base64 text of a 16-byte key. init puts it scrambled into the settings and hands it unscrambled
// to the identity file, so both have to come from this one constant.
const QString kDtaAppKey = QString::fromLatin1(QByteArray("TestApplKey_16ch").toBase64());
// Serves both as the argument for making and dropping the scratch database and as the Qt
// connection name that cleanup closes and removes.
const QString kScratch = QStringLiteral("dtaca_scratch");

// The success flag is not looked at, so pass real calendar dates only.
TDate date(int y, int m, int d) {
  TDate serial = 0;
  TextFormat::tryEncodeDate(y, m, d, &serial);
  return serial;
}
} // namespace

// QObject has to stand first among the bases, as moc requires. Qt Test runs init and cleanup
// around every test function and every data row, so each one gets a newly built module and its own
// empty loc_tables_state, including the tests that never query the database.
class tst_UDTACA : public QObject, LocDBTest::TModule {
  Q_OBJECT

  TestWorkDir work;
  // Name returned by createScratchDatabase, kept from init so that cleanup can drop the same
  // database.
  QString database;

  QString keyIdent() const { return options->Act_Identity->KEY_IDENT; }

  // A state row as the module writes it.
  void insertState(int tabId, const QString &text) {
    // TAB_ID and SRT get the same number. stateRows inserts 1 to 4 in order into a new table, so
    // with the server's default step the auto-increment ID equals them too. Keep that order, or
    // the ids given to RowEncrypt no longer match the rows.
    QSqlQuery q(dtaca->LOCAL);
    q.prepare(QStringLiteral("INSERT INTO loc_tables_state (TAB_ID, SRT, TEXT) VALUES (?, ?, ?)"));
    q.addBindValue(tabId);
    q.addBindValue(tabId);
    q.addBindValue(text);
    // A failed check here returns from this helper only; the calling test runs on with the failure
    // recorded.
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
  }
  // Every value goes in as text, numbers included. One rows argument fills both REC_COUNT and
  // LOAD_REC, and the update date is a fixed past day, so a later rewrite is visible against it.
  static QString stateJson(const QString &name, int type, int ver, int rows) {
    TJSON j = TJSON::object();
    Json::SetPair(j, QStringLiteral("TABLE_NAME"), name);
    Json::SetPair(j, QStringLiteral("TABLE_TYPE"), QString::number(type));
    Json::SetPair(j, QStringLiteral("TABLE_VER"), QString::number(ver));
    Json::SetPair(j, QStringLiteral("STRUCT_VER"), QStringLiteral("1"));
    Json::SetPair(j, QStringLiteral("REC_COUNT"), QString::number(rows));
    Json::SetPair(j, QStringLiteral("LOAD_REC"), QString::number(rows));
    Json::SetPair(j, QStringLiteral("UPD_REC"), QString());
    Json::SetPair(j, QStringLiteral("DATE_UPD"), QStringLiteral("2024-03-01"));
    Json::SetPair(j, QStringLiteral("DATE_REL"), QStringLiteral("2024-02-01"));
    Json::SetPair(j, QStringLiteral("TABLE_STATE"), QStringLiteral("5"));
    return Json::Dump(j);
  }

private slots:
  // The order matters: settings and identity files first, then the module, and only then its
  // connection, since dtaca is used from BuildModule on.
  void init() {
    QVERIFY(work.enter());
    QVERIFY(TextFiles::SaveLines(
        AppSettings::SystemFileName,
        {QStringLiteral("RC4_Key=") + ScrambleText(kScrambleSettingsVariant, kDtaAppKey)}));
    TestIdentity::writeFile(
        Json::Dump(TestIdentity::client27(QStringLiteral("Бюро"), QStringLiteral("пароль"))),
        kDtaAppKey);
    BuildModule(false);
    // A failed check inside BuildModule leaves only that function, so without this test init would
    // go on to use a module that may not have been built.
    if (QTest::currentTestFailed())
      return;

    // The data module's connection on a scratch database of the private server.
    QString why;
    // An empty name means failure, with the reason left in why.
    database = TestDb::createScratchDatabase(kScratch, &why);
    QVERIFY2(!database.isEmpty(), qPrintable(why));
    TestDb::Address a;
    QVERIFY(TestDb::address(&a, &why));
    // Connection settings take effect at open, so all five are set before it.
    dtaca->LOCAL.setHostName(a.host);
    dtaca->LOCAL.setPort(a.port);
    dtaca->LOCAL.setUserName(a.user);
    dtaca->LOCAL.setPassword(a.password);
    dtaca->LOCAL.setDatabaseName(database);
    QVERIFY2(dtaca->LOCAL.open(), qPrintable(dtaca->LOCAL.lastError().text()));
    QSqlQuery q(dtaca->LOCAL);
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE loc_tables_state (ID INT NOT NULL AUTO_INCREMENT, "
                                  "TAB_ID INT, SRT INT, TEXT LONGTEXT, PRIMARY KEY (ID)) "
                                  "ENGINE=InnoDB")));
  }
  void cleanup() {
    TestDb::drop(kScratch, database);
    // The false keeps Qt from reopening the connection just to close it. The handle is a temporary
    // that ends with this statement, so no copy of it is left when removeDatabase runs.
    QSqlDatabase::database(kScratch, false).close();
    QSqlDatabase::removeDatabase(kScratch);
    ReleaseModule();
    work.leave();
  }

  void stateRows() {
    insertState(1,
                RowEncrypt(stateJson(QStringLiteral("loc_tables_state"), 1, 1, 0), keyIdent(), 1));
    insertState(2, RowEncrypt(stateJson(QStringLiteral("measure"), 2, 3, 12), keyIdent(), 2));
    // Enciphered for another row id: it no longer deciphers.
    insertState(3, RowEncrypt(stateJson(QStringLiteral("ni"), 2, 1, 4), keyIdent(), 99));
    // Type 3 has no caption. The row must still be loaded, with an empty caption, unlike row 3,
    // which is dropped.
    insertState(4, RowEncrypt(stateJson(QStringLiteral("odd"), 3, 1, 0), keyIdent(), 4));

    dtaca->Load_Loc_Tables_State(nullptr, false);
    TMemTable &t = dtaca->MLocTables;
    // Four rows were inserted and one does not decipher, which leaves three.
    QCOMPARE(t.RecordCount(), 3);
    // Loading leaves the cursor on the first record. RecNo counts from 1, while SetRow below
    // counts from 0.
    QCOMPARE(t.RecNo(), 1);
    QStringList names, captions;
    for (int row = 0; row < t.RecordCount(); ++row) {
      t.SetRow(row);
      names << t.FieldByName(QStringLiteral("TAble_Name")).AsString();
      captions << t.FieldByName(QStringLiteral("Table_Type_Str")).AsString();
    }
    QCOMPARE(names, QStringList({QStringLiteral("loc_tables_state"), QStringLiteral("measure"),
                                 QStringLiteral("odd")}));
    QCOMPARE(captions,
             QStringList({QStringLiteral("Локальная"), QStringLiteral("Глобальная"), QString()}));
    // The loop left the cursor on the last row; Locate moves it to the measure row, whose text
    // values 3, 12 and 5 must read as integers and whose date text must read as a date serial.
    QVERIFY(t.Locate(QStringLiteral("TAB_ID"), 2));
    QCOMPARE(t.FieldByName(QStringLiteral("Table_Ver")).AsInteger(), 3);
    QCOMPARE(t.FieldByName(QStringLiteral("Load_Rec")).AsInteger(), 12);
    QCOMPARE(t.FieldByName(QStringLiteral("Table_State")).AsInteger(), 5);
    QCOMPARE(t.FieldByName(QStringLiteral("Date_Rel")).AsDateTime(), date(2024, 2, 1));

    // A state rewritten by the data module reads back.
    TLocTable LT;
    // Values differ from the stored ones, and Rec_Count (20) differs from Load_Rec (7), so mixing
    // up the two counts would show. The update date is not set here.
    LT.Tab_ID = 2;
    LT.Table_Name = QStringLiteral("measure");
    LT.Table_Type = 2;
    LT.Table_Ver = 4;
    LT.Struct_Ver = 2;
    LT.Rec_Count = 20;
    LT.Load_Rec = 7;
    LT.Table_State = 1;
    LT.Date_Rel = date(2024, 5, 6);
    QVERIFY(dtaca->Update_Loc_Tables_State(LT));
    // t refers to the module's own table, so this reload refills it from the database, and the row
    // has to be located again.
    dtaca->Load_Loc_Tables_State(nullptr, false);
    QVERIFY(t.Locate(QStringLiteral("TAB_ID"), 2));
    QCOMPARE(t.FieldByName(QStringLiteral("Table_Ver")).AsInteger(), 4);
    QCOMPARE(t.FieldByName(QStringLiteral("Struct_Ver")).AsInteger(), 2);
    QCOMPARE(t.FieldByName(QStringLiteral("Load_Rec")).AsInteger(), 7);
    QCOMPARE(t.FieldByName(QStringLiteral("Table_State")).AsInteger(), 1);
    // The inserted text said 2024-03-01; after the rewrite the date must be the current day,
    // though the test never assigned it.
    QCOMPARE(t.FieldByName(QStringLiteral("Date_Upd")).AsDateTime(), TextFormat::today());
  }

  void tableTypeCaptions_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("local") << 1 << "Локальная";
    QTest::newRow("replicated") << 2 << "Глобальная";
    // 3 and 0 lie just outside the two captioned types and must give an empty string, not an
    // error.
    QTest::newRow("other") << 3 << "";
    QTest::newRow("none") << 0 << "";
  }
  void tableTypeCaptions() {
    QFETCH(int, type);
    QFETCH(QString, caption);
    QCOMPARE(TDTACA::Table_Type_Str(type), caption);
  }

  void workplaceRoundTrip() {
    TMemTable t;
    for (const char *name : {"ID", "ID_CLIENT", "STATE", "UPD_USER"})
      t.AddField(QString::fromLatin1(name), TFieldType::Integer);
    for (const char *name : {"NAME", "MAC", "HW_KEY", "LOC_IP", "MESSAGE", "USERS"})
      t.AddField(QString::fromLatin1(name), TFieldType::String, 250);
    t.AddField(QStringLiteral("ACT_DATE"), TFieldType::Date);
    t.Open();
    // WP_Set fills the current row, so an empty one is posted first. The count of 1 afterwards
    // shows that it added no row of its own.
    t.Append();
    t.Post();

    TWorkPlace wp;
    wp.ID = 5;
    wp.ID_CLIENT = 27;
    wp.Name = QStringLiteral("Рабочее место «Север»");
    wp.MAC = QStringLiteral("00-1A-2B-3C-4D-5E");
    wp.HW_KEY = QStringLiteral("HW-123");
    wp.LOC_IP = QStringLiteral("10.0.0.5");
    wp.STATE = 1;
    // Member and column names differ here: MSG travels through the MESSAGE column.
    wp.MSG = QStringLiteral("Сообщение");
    wp.UPD_USER = 10;
    wp.ACT_DATE = date(2024, 4, 30);
    wp.USERS = QStringLiteral("[10][11]");
    dtaca->WP_Set(wp, t);
    QCOMPARE(t.RecordCount(), 1);
    const TWorkPlace back = dtaca->WP_Get(t);
    QCOMPARE(back.ID, wp.ID);
    QCOMPARE(back.ID_CLIENT, wp.ID_CLIENT);
    QCOMPARE(back.Name, wp.Name);
    QCOMPARE(back.MAC, wp.MAC);
    QCOMPARE(back.HW_KEY, wp.HW_KEY);
    QCOMPARE(back.LOC_IP, wp.LOC_IP);
    QCOMPARE(back.STATE, wp.STATE);
    QCOMPARE(back.MSG, wp.MSG);
    QCOMPARE(back.UPD_USER, wp.UPD_USER);
    QCOMPARE(back.ACT_DATE, wp.ACT_DATE);
    QCOMPARE(back.USERS, wp.USERS);

    // A table without one of the columns: the error reaches the caller, the row is unchanged.
    TMemTable partial;
    partial.AddField(QStringLiteral("ID"), TFieldType::Integer);
    partial.Open();
    partial.Append();
    partial.Post();
    // ID exists in this table, so a write could begin before a missing column raises the error.
    // Browse state and a null ID show that the edit was cancelled: an open edit would show in the
    // state, a kept one as ID 5.
    QVERIFY_THROWS_EXCEPTION(EDataSetError, dtaca->WP_Set(wp, partial));
    QCOMPARE(partial.State(), TDataSetState::Browse);
    QVERIFY(partial.FieldByName(QStringLiteral("ID")).IsNull());
  }

  void userGet() {
    TMemTable t;
    for (const char *name :
         {"ID", "ID_CLIENT", "GROUP_ID", "DOLJN_ID", "USER_LEVEL", "ACTIV", "PL", "UPD_USER"})
      t.AddField(QString::fromLatin1(name), TFieldType::Integer);
    for (const char *name : {"FIO", "PWD_E", "TEL", "FAX", "EMAIL", "PERM"})
      t.AddField(QString::fromLatin1(name), TFieldType::String, 250);
    t.AddField(QStringLiteral("UPD_DATE"), TFieldType::DateTime);
    t.AddField(QStringLiteral("DATE_CR"), TFieldType::Date);
    t.Open();

    // No row: not found, nothing read.
    TUser none = dtaca->User_Get(options->Act_Identity->F_KEY_IDENT, t);
    QCOMPARE(none.OpResult, rNotFound);
    QCOMPARE(none.ID, 0);
    // Stays empty when there is no row; a row that is found gets placeholder text instead, as
    // checked further down.
    QVERIFY(none.GROUP_NAME.isEmpty());

    const QString fkey = options->Act_Identity->F_KEY_IDENT;
    const QString password = QStringLiteral("Секрет-42");
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(11);
    t.FieldByName(QStringLiteral("ID_CLIENT")).SetAsInteger(27);
    t.FieldByName(QStringLiteral("FIO")).SetAsString(QStringLiteral("Иванов И. И."));
    t.FieldByName(QStringLiteral("GROUP_ID")).SetAsInteger(2);
    // Enciphered under the same key that User_Get receives below, which is how PWD can come back
    // as the plain password.
    t.FieldByName(QStringLiteral("PWD_E")).SetAsString(RC4EncryptText(password, fkey));
    t.FieldByName(QStringLiteral("TEL")).SetAsString(QStringLiteral("+7 900 000-00-00"));
    t.FieldByName(QStringLiteral("EMAIL")).SetAsString(QStringLiteral("i@example.org"));
    t.FieldByName(QStringLiteral("USER_LEVEL")).SetAsInteger(3);
    t.FieldByName(QStringLiteral("ACTIV")).SetAsInteger(1);
    t.FieldByName(QStringLiteral("PERM")).SetAsString(QStringLiteral("[1][4]"));
    t.FieldByName(QStringLiteral("DATE_CR")).SetAsDateTime(date(2023, 1, 9));
    t.Post();

    const TUser u = dtaca->User_Get(fkey, t);
    QCOMPARE(u.OpResult, rOk);
    QCOMPARE(u.ID, 11);
    QCOMPARE(u.FIO, QStringLiteral("Иванов И. И."));
    // The placeholder stands in both for a GROUP_ID that is set (2) and for a DOLJN_ID left null;
    // this test supplies no name for either.
    QCOMPARE(u.GROUP_NAME, QStringLiteral(" - нет данных -"));
    QCOMPARE(u.DOLJN_NAME, QStringLiteral(" - нет данных -"));
    QCOMPARE(u.PWD, password);
    QCOMPARE(u.PHONE, QStringLiteral("+7 900 000-00-00"));
    QCOMPARE(u.MAIL, QStringLiteral("i@example.org"));
    QCOMPARE(u.LEVEL, 3);
    QCOMPARE(u.Activ, 1);
    QCOMPARE(u.PERM_Str, QStringLiteral("[1][4]"));
    QCOMPARE(u.DATE_CR, date(2023, 1, 9));
    // User_Get deciphers the password, and its plain text must not appear in any log entry.
    QVERIFY(!log->LOG.join(u'\n').contains(password));
  }
};

// The moc output is included after this because the Q_OBJECT class is declared in a .cpp file.
TESVAR_TEST_MAIN(tst_UDTACA)
#include "tst_UDTACA.moc"
