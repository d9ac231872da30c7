// labels: db
// The reference layouts: the short names of directory 10 by part number, the directory filled
// from the local `directory` table (and nothing when that table is missing), and the correction
// factors' id column whose name begins with a Cyrillic letter.
#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "PromptScript.h"
#include "ScratchDbCase.h"
#include "UCiphers.h"
#include "UClientIdentity.h"
#include "ULocDB.h"
#include "ULogStrings.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace {
const QString kKeyIdent = QStringLiteral("VnFfdTNMYXdBZ0p2ayMjSw==");

void addDir10(TMemTable &t, int id, int val, const QVariant &shortName) {
  t.Append();
  t.FieldByName(QStringLiteral("ID")).SetValue(id);
  t.FieldByName(QStringLiteral("Val")).SetValue(val);
  t.FieldByName(QStringLiteral("S_Name")).SetValue(shortName);
  t.Post();
}
} // namespace

class tst_Etalon_Tabels : public QObject {
  Q_OBJECT
private:
  ScratchDbCase m_case{QStringLiteral("etalon")};

  void exec(const QString &sql) {
    QSqlQuery q(m_case.db);
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
  }
  // A directory row as the converters store it; key: the client key the text is enciphered
  // with.
  void dirRow(int id, int dirId, int srt, const QString &typ, const QString &val,
              const QString &sName, const QString &key = kKeyIdent) {
    TJSON r = TJSON::object();
    Json::SetPair(r, QStringLiteral("TYP"), typ);
    Json::SetPair(r, QStringLiteral("PARENT"), QStringLiteral("0"));
    Json::SetPair(r, QStringLiteral("Name"), QStringLiteral("Раздел ") + val);
    Json::SetPair(r, QStringLiteral("S_Name"), sName);
    Json::SetPair(r, QStringLiteral("Val"), val);
    Json::SetPair(r, QStringLiteral("ValSt"), QStringLiteral("v") + val);
    Json::SetPair(r, QStringLiteral("CanEdit"), QStringLiteral("1"));
    Json::SetPair(r, QStringLiteral("Rec_Ver"), QStringLiteral("3"));
    Json::SetPair(r, QStringLiteral("Vis"), QStringLiteral("1"));
    QSqlQuery q(m_case.db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO directory (ID, DIR_ID, SRT, DATE_B, DATE_E, "
                                     "TEXT) VALUES (?, ?, ?, '2020-01-01', '2030-12-31', ?)")));
    q.addBindValue(id);
    q.addBindValue(dirId);
    q.addBindValue(srt);
    q.addBindValue(RowEncrypt(Json::Dump(r), key, id));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
  }

private slots:
  void initTestCase() {
    QString error;
    QVERIFY2(m_case.open(&error), qPrintable(error));
  }
  void cleanupTestCase() { m_case.close(); }
  void init() { QVERIFY(m_case.enter()); }
  void cleanup() {
    exec(QStringLiteral("DROP TABLE IF EXISTS directory"));
    m_case.leave();
  }

  // The first row of the part number gives its short name, an empty one included; a part that
  // is not there, or an empty directory, gives an unset value.
  void shortName_data() {
    QTest::addColumn<int>("part");
    QTest::addColumn<bool>("assigned");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<int>("rowFound"); // the row the cursor moves to; -1: not checked
    QTest::newRow("present") << 3 << true << QStringLiteral("ИИ") << 1;
    QTest::newRow("first of two") << 5 << true << QStringLiteral("ОП") << 2;
    QTest::newRow("empty short name") << 7 << true << QString() << 4;
    QTest::newRow("absent") << 9 << false << QString() << -1;
  }
  void shortName() {
    QFETCH(int, part);
    QFETCH(bool, assigned);
    QFETCH(QString, shortName);
    QFETCH(int, rowFound);
    TET et;
    addDir10(et.MDir10, 1, 1, QStringLiteral("ГП"));
    addDir10(et.MDir10, 2, 3, QStringLiteral("ИИ"));
    addDir10(et.MDir10, 3, 5, QStringLiteral("ОП"));
    addDir10(et.MDir10, 4, 5, QStringLiteral("дубль"));
    addDir10(et.MDir10, 5, 7, QString());
    et.MDir10.First();
    const VString got = et.GetDir10ShortName(part);
    QCOMPARE(got.ASSIGN, assigned);
    QCOMPARE(got.VALUE, shortName);
    if (rowFound >= 0)
      QCOMPARE(et.MDir10.Row(), rowFound);
  }

  void shortNameOnEmptyDirectory() {
    TET et;
    QVERIFY(et.MDir10.IsEmpty());
    QVERIFY(et.GetDir10ShortName(1).IsNull());
  }

  // A copy of the layout keeps the Cyrillic first letter; the all-Latin name is another name.
  void coefficientIdIsCyrillic() {
    TET et;
    TMemTable copy;
    copy.CopyStructure(et.mCF_OBJ);
    copy.Open();
    QCOMPARE(copy.FieldDef(1).Name.at(0).unicode(), char16_t(0x0421));
    QCOMPARE(copy.FieldDef(1).Name, QStringLiteral("\u0421OEFF_ID"));
    QVERIFY(copy.FindField(QStringLiteral("\u0421OEFF_ID")).IsValid());
    QVERIFY(!copy.FindField(QStringLiteral("COEFF_ID")).IsValid());
  }

  // Directory 10 from the local table: only its own rows, by SRT, whatever their Typ; rows of
  // another key summed up in one log line; a reload replaces what was there.
  void loadFromDirectoryTable() {
    PromptScript prompts;
    exec(QStringLiteral("CREATE TABLE directory (ID INT NOT NULL PRIMARY KEY, DIR_ID INT, SRT INT, "
                        "DATE_B DATE, DATE_E DATE, TEXT LONGTEXT) ENGINE=InnoDB"));
    dirRow(1, 10, 2, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("ИИ"));
    dirRow(2, 10, 1, QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("ГП"));
    dirRow(3, 9, 1, QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("чужой"));
    dirRow(4, 10, 3, QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("группа"));
    dirRow(5, 10, 4, QStringLiteral("1"), QStringLiteral("6"), QStringLiteral("x"),
           QStringLiteral("dHpUWmghSkNQQ19Id3NCSg=="));
    dirRow(6, 10, 5, QStringLiteral("1"), QStringLiteral("7"), QStringLiteral("y"),
           QStringLiteral("dHpUWmghSkNQQ19Id3NCSg=="));
    TET et;
    QVERIFY(et.LoadDir10(m_case.db, kKeyIdent));
    QCOMPARE(et.MDir10.RecordCount(), 3);
    et.MDir10.First();
    QCOMPARE(et.MDir10.FieldByName(QStringLiteral("ID")).AsInteger(), 2);
    QCOMPARE(et.MDir10.FieldByName(QStringLiteral("Name")).AsString(), QStringLiteral("Раздел 1"));
    QCOMPARE(et.MDir10.FieldByName(QStringLiteral("Valst")).AsString(), QStringLiteral("v1"));
    QCOMPARE(et.MDir10.FieldByName(QStringLiteral("Rec_ver")).AsInteger(), 3);
    QCOMPARE(et.MDir10.FieldByName(QStringLiteral("Parent_ID")).AsInteger(), 0);
    QCOMPARE(et.GetDir10ShortName(3).VALUE, QStringLiteral("ИИ"));
    QVERIFY(et.GetDir10ShortName(4).IsNull());
    QCOMPARE(et.GetDir10ShortName(5).VALUE, QStringLiteral("группа"));
    QCOMPARE(m_case.log->LOG.filter(QStringLiteral("не расшифровано")).size(), 1);
    QVERIFY(m_case.log->LOG.filter(QStringLiteral("не расшифровано"))
                .first()
                .endsWith(QStringLiteral(": 2")));

    exec(QStringLiteral("DELETE FROM directory WHERE ID = 1"));
    QVERIFY(et.LoadDir10(m_case.db, kKeyIdent));
    QCOMPARE(et.MDir10.RecordCount(), 2);
    QVERIFY(et.GetDir10ShortName(3).IsNull());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // Without the table the directory stays empty and nothing is reported.
  void missingDirectoryTable() {
    PromptScript prompts;
    TET et;
    addDir10(et.MDir10, 1, 1, QStringLiteral("ГП"));
    QVERIFY(et.LoadDir10(m_case.db, kKeyIdent));
    QVERIFY(et.MDir10.IsEmpty());
    QVERIFY(m_case.log->LOG.filter(QStringLiteral("справочника 10")).isEmpty());
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // A store's layouts are its own: making and freeing stores leaves the program's ET alone, and
  // directory 10 is filled from the local table when asked, again after that table is reloaded.
  void storeKeepsItsOwnLayouts() {
    PromptScript prompts;
    exec(QStringLiteral("CREATE TABLE directory (ID INT NOT NULL PRIMARY KEY, DIR_ID INT, SRT INT, "
                        "DATE_B DATE, DATE_E DATE, TEXT LONGTEXT) ENGINE=InnoDB"));
    dirRow(1, 10, 1, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("ИИ"));
    PClientIdentity id;
    id.KEY_IDENT = kKeyIdent;
    TET program;
    ET = &program;
    {
      PLocDB store(m_case.db);
      store.Identity = &id;
      QVERIFY(store.ET.get() != ET);
      QVERIFY(store.ReloadDir10());
      QCOMPARE(store.ET->GetDir10ShortName(3).VALUE, QStringLiteral("ИИ"));
      dirRow(2, 10, 2, QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("ОП"));
      QVERIFY(store.ReloadDir10());
      QCOMPARE(store.ET->GetDir10ShortName(4).VALUE, QStringLiteral("ОП"));
    }
    QCOMPARE(ET, &program);
    ET = nullptr;
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }
};

TESVAR_TEST_MAIN(tst_Etalon_Tabels)
#include "tst_Etalon_Tabels.moc"
