// labels: db net
// Estimate entries of the calculation tree over the private MariaDB: the row texts (stored zero
// totals, the stamp of a written text, a text without a type, a chapter list that is no
// object), the entry's row in the tree dataset, the edit lock (who holds it, unreadable locks,
// two users on two connections, a stale copy's name, two processes racing for it), the first
// estimate of a new entry built and read back by the
// real engine, the reads after a database error, and the windows the entry opens.

#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "PromptScript.h"
#include "TestFixtures.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace CalcTest;
using TestFixtures::dateOf;

namespace {

// The rows of one calculation: the calculation (ID 1), its plan node (2), its executive node
// (3); an entry's row is added by each case.
constexpr int kCalc = 1, kPlan = 2, kIsp = 3;

QString entryText(const QString &extra) {
  return QStringLiteral(R"({"STATUS":"10","TYP":"2","PRESSMARK":"П-1","VERSION":"",)"
                        R"("DATE_CALCULATION":"2024-06-01","UPD_USER":"3",)"
                        R"("UPD_DATE":"2024-06-02","LINK_ISP":"5")") +
         extra + u'}';
}

QStringList keys(const TJSON &obj) {
  QStringList out;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    out << QString::fromStdString(it.key());
  return out;
}

// The table of the tree's calculations with one calculation and its two nodes, as the
// calculations window holds them.
struct TTree {
  TMemTable dataSet;
  TPCalcList list{&dataSet};
  TPCalc *calc = nullptr;

  TTree() {
    TPCalcData::LayoutDataSet(dataSet);
    list.List.push_back(std::make_unique<TPCalc>());
    calc = list.List.back().get();
    calc->PCalcList = &list;
    calc->ID = kCalc;
    calc->CID = kCalc;
    calc->CUSTOMER_ID = 3;
    calc->CONTRACT_ID = 2;
    calc->OBJECT_ID = 1;
    calc->PLAN->ID = kPlan;
    calc->PLAN->PID = kCalc;
    calc->PLAN->CID = kCalc;
    calc->ISP->ID = kIsp;
    calc->ISP->PID = kCalc;
    calc->ISP->CID = kCalc;
  }
  TPCalcSmeta *Add(TPCalcNode &node, int id = 0) {
    node.NodeList.push_back(std::make_unique<TPCalcSmeta>(&node));
    TPCalcSmeta *s = node.NodeList.back().get();
    s->ID = id;
    s->PID = node.ID;
    s->CID = kCalc;
    return s;
  }
};

// The lock race: the environment variable that makes this program the other user's process
// ("database;user;rounds"), and the rounds each user runs.
constexpr char kRaceChild[] = "TESVAR_TEST_LOCK_RACE";
constexpr int kRaceRounds = 400;

struct TRaceCount {
  int held = 0, refused = 0;
  // Rounds in which the holder did not read as himself, the release failed, or the witness
  // could not be written.
  int notHolder = 0, notReleased = 0, witnessFailed = 0;

  QByteArray ToText() const {
    return QByteArray::number(held) + ' ' + QByteArray::number(refused) + ' ' +
           QByteArray::number(notHolder) + ' ' + QByteArray::number(notReleased) + ' ' +
           QByteArray::number(witnessFailed);
  }
  static TRaceCount FromText(const QByteArray &text) {
    const QList<QByteArray> n = text.split(' ');
    TRaceCount c;
    if (n.size() != 5)
      c.notHolder = -1;
    else
      c = {n[0].toInt(), n[1].toInt(), n[2].toInt(), n[3].toInt(), n[4].toInt()};
    return c;
  }
};

// One user's rounds on the entry: take the lock; holding it, count himself into the witness,
// read who holds the lock, count himself out and release it; refused, release all the same.
TRaceCount RaceRounds(TPCalcSmeta &entry, const QSqlDatabase &db, int rounds) {
  TRaceCount c;
  const int me = TPCalcData::CurrentUser();
  QSqlQuery witness(db);
  for (int round = 0; round < rounds; ++round) {
    if (!entry.DB_LockSmeta()) {
      ++c.refused;
      entry.DB_UnlockSmeta();
      continue;
    }
    ++c.held;
    // MOST before HOLDERS: it reads the count before this statement either way.
    if (!witness.exec(QStringLiteral("UPDATE lock_witness SET MOST = GREATEST(MOST, HOLDERS + "
                                     "1), HOLDERS = HOLDERS + 1 WHERE ID = 1")))
      ++c.witnessFailed;
    if (entry.NowInUse() != me)
      ++c.notHolder;
    if (!witness.exec(QStringLiteral("UPDATE lock_witness SET HOLDERS = HOLDERS - 1 WHERE ID = 1")))
      ++c.witnessFailed;
    if (!entry.DB_UnlockSmeta())
      ++c.notReleased;
  }
  return c;
}

// The other user's process of the race: the module on the test's database, "ready" when built,
// the rounds once told to go, then its counts.
int RaceChild(const QString &spec) {
  const QStringList parts = spec.split(u';');
  if (parts.size() != 3) {
    std::fprintf(stderr, "%s: database;user;rounds expected\n", kRaceChild);
    return 2;
  }
  TCalcFixture f;
  QString why;
  f.scratch.db = TestDb::open(QStringLiteral("race_other"), parts.at(0), &why);
  f.userId = parts.at(1).toInt();
  if (!f.scratch.db.isOpen() || !f.work.enter() || !f.BuildModule(&why)) {
    std::fprintf(stderr, "the other user's module: %s\n", qPrintable(why));
    return 2;
  }
  TPCalcSmeta entry(nullptr);
  entry.ID = 10;
  std::fputs("ready\n", stdout);
  std::fflush(stdout);
  QFile in;
  if (!in.open(stdin, QIODevice::ReadOnly) || in.readLine().trimmed() != "go")
    return 2;
  const TRaceCount c = RaceRounds(entry, f.scratch.db, parts.at(2).toInt());
  std::fputs(c.ToText().append('\n').constData(), stdout);
  std::fflush(stdout);
  f.Leave();
  return 0;
}

// A table renamed away for the life of a scope, so that every statement on it fails.
class TTableAway {
public:
  explicit TTableAway(TCalcFixture &f) : m_f(f) {
    m_ok = m_f.Exec(QStringLiteral("RENAME TABLE calculation_list TO calculation_list_away"));
  }
  ~TTableAway() {
    if (m_ok)
      m_f.Exec(QStringLiteral("RENAME TABLE calculation_list_away TO calculation_list"));
  }
  TTableAway(const TTableAway &) = delete;
  TTableAway &operator=(const TTableAway &) = delete;
  bool ok() const { return m_ok; }

private:
  TCalcFixture &m_f;
  bool m_ok = false;
};

} // namespace

class tst_UCalculation_Smeta : public QObject {
  Q_OBJECT

public:
  // The lock race runs this class's program a second time as the other user's process, which
  // does its rounds before any test application is made and ends there.
  static void initMain() {
    if (!qEnvironmentVariableIsSet(kRaceChild))
      return;
    int code = 0;
    {
      static int argc = 1;
      static char name[] = "race_other";
      static char *argv[] = {name, nullptr};
      QCoreApplication app(argc, argv);
      code = RaceChild(qEnvironmentVariable(kRaceChild));
    }
    std::exit(code);
  }

private:
  TCalcFixture f;

  // The calculation's rows: calculation, plan node, executive node.
  void insertCalculation() {
    f.InsertRow(kCalc, 0, kCalc, 1,
                TCalcFixture::NameText(QStringLiteral("Расчет"), f.userId, QStringLiteral("[7]"),
                                       QStringLiteral("[7]")));
    f.InsertRow(kPlan, kCalc, kCalc, 2, QString());
    f.InsertRow(kIsp, kCalc, kCalc, 3, QString());
  }
  void insertEntry(int id, const QString &text, int inUse = 0) {
    f.InsertRow(id, kPlan, kCalc, 10,
                TCalcFixture::NameText(QStringLiteral("Смета"), f.userId, QStringLiteral("[7]"),
                                       QStringLiteral("[7]"), inUse, 10),
                text, QStringLiteral("{}"));
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UCalculation_Smeta")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  // A total stored as 0 reads back unassigned and is drawn as Null; the others as they were,
  // and only the ten summed totals of a block reach the tree.
  void storedZeroReadsUnassignedAndDrawsNull() {
    insertEntry(10, entryText(QStringLiteral(R"(,"O1":"0","O2":"12,5","T_SSR_TOTAX":"7")")));
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN);
    QCOMPARE(s->SetFull(10), rOk);
    QVERIFY(!s->O1.ASSIGN);
    QVERIFY(s->O2.ASSIGN);
    QCOMPARE(s->O2.VALUE, 12.5);
    QVERIFY(s->T_SSR_TOTAX.ASSIGN);
    QCOMPARE(s->TYP, quint8(2));
    QCOMPARE(s->LINK_ISP, 5);
    QCOMPARE(s->UPD_USER_FIO.VALUE, QStringLiteral("Сидоров С.С."));
    QCOMPARE(s->NAME.VALUE, QStringLiteral("Смета"));

    tree.dataSet.Append();
    s->Redraw();
    tree.dataSet.Post();
    QVERIFY(tree.dataSet.FieldByName(QStringLiteral("O1")).IsNull());
    QCOMPARE(tree.dataSet.FieldByName(QStringLiteral("O2")).AsFloat(), 12.5);
    QVERIFY(tree.dataSet.FieldByName(QStringLiteral("PRESSMARK")).AsString() ==
            QStringLiteral("П-1"));
    QVERIFY(tree.dataSet.FieldByName(QStringLiteral("VERSION")).IsNull());
    QCOMPARE(tree.dataSet.FieldByName(QStringLiteral("INUSE")).AsInteger(), 0);
    QCOMPARE(tree.dataSet.FieldByName(QStringLiteral("UPD_USER_FIO")).AsString(),
             QStringLiteral("Сидоров С.С."));
    QVERIFY(!tree.dataSet.FindField(QStringLiteral("T_SSR_TOTAX")).IsValid() ||
            tree.dataSet.FieldByName(QStringLiteral("T_SSR_TOTAX")).IsNull());
  }

  // Draw edits the entry's own row, found by its ID, and touches nothing when it has none.
  void drawEditsItsOwnRow() {
    TTree tree;
    TPCalcSmeta *a = tree.Add(*tree.calc->PLAN, 10);
    TPCalcSmeta *b = tree.Add(*tree.calc->PLAN, 11);
    for (TPCalcSmeta *s : {a, b}) {
      tree.dataSet.Append();
      s->Redraw();
      tree.dataSet.Post();
    }
    const int rows = tree.dataSet.RecordCount();
    tree.dataSet.First();
    a->PRESSMARK = QStringLiteral("new");
    a->Draw();
    QVERIFY(tree.dataSet.Locate(QStringLiteral("ID"), 10));
    QCOMPARE(tree.dataSet.FieldByName(QStringLiteral("PRESSMARK")).AsString(),
             QStringLiteral("new"));
    QVERIFY(tree.dataSet.Locate(QStringLiteral("ID"), 11));
    QVERIFY(tree.dataSet.FieldByName(QStringLiteral("PRESSMARK")).IsNull());

    b->ID = 99;
    b->PRESSMARK = QStringLiteral("lost");
    b->Draw();
    QCOMPARE(tree.dataSet.RecordCount(), rows);
    QVERIFY(!tree.dataSet.Locate(QStringLiteral("PRESSMARK"), QStringLiteral("lost")));
    QVERIFY(!tree.dataSet.ControlsDisabled());
  }

  // Building the text stamps the current user and today, even when the text is not stored;
  // the keys come in their stored order, every value a string but the chapter list.
  void setTextStamps() {
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    s->UPD_USER = f.otherId;
    s->UPD_DATE = VDate(dateOf(2001, 1, 1));
    s->O1 = 1.5;
    TJSON obj;
    QVERIFY(Json::Parse(s->SetText(), obj));
    QCOMPARE(s->UPD_USER.VALUE, f.userId);
    QCOMPARE(s->UPD_DATE.VALUE, TextFormat::today());
    QCOMPARE(JsonToText(obj, QStringLiteral("UPD_USER")), QString::number(f.userId));
    QCOMPARE(JsonToText(obj, QStringLiteral("O1")), QStringLiteral("1,5"));
    QCOMPARE(JsonToText(obj, QStringLiteral("O2")), QString());

    QStringList expected = {"STATUS",      "TYP",           "PRESSMARK",        "VERSION",
                            "INFO",        "CALC_NUMBER",   "DATE_CALCULATION", "DATE_SSR",
                            "DATE_CREATE", "DEVELOP_BEGIN", "DEVELOP_END",      "Flag_USN",
                            "UPD_USER",    "UPD_DATE",      "USER_ID",          "CLIENT_ID",
                            "LINK_ISP"};
    for (const auto &t : TPCalcData::Totals())
      expected << QLatin1String(t.Name);
    expected << QStringLiteral("PARTLISTSTRING");
    QCOMPARE(keys(obj), expected);
    for (auto it = obj.begin(); it != obj.end(); ++it)
      if (it.key() != "PARTLISTSTRING")
        QVERIFY2(it->is_string(), it.key().c_str());
  }

  // The chapter list is stored as an object; anything else as an empty one.
  void partListStoredAsObject_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("object") << R"({"1":{"NZT":"2"}})"
                            << R"({"1":{"NZT":"2"}})";
    QTest::newRow("array") << "[1,2]"
                           << "{}";
    QTest::newRow("not JSON") << "chapters"
                              << "{}";
    QTest::newRow("empty") << ""
                           << "{}";
  }
  void partListStoredAsObject() {
    QFETCH(QString, value);
    QFETCH(QString, stored);
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    s->PARTLISTSTRING = value;
    TJSON obj;
    QVERIFY(Json::Parse(s->SetText(), obj));
    const TJSON *parts = Json::Member(obj, QStringLiteral("PARTLISTSTRING"));
    QVERIFY(Json::IsObject(parts));
    QCOMPARE(Json::Dump(*parts), stored);
  }

  // A text without a usable type keeps the entry's type and leaves one line in the log window.
  void textWithoutTypKeepsType_data() {
    QTest::addColumn<QString>("typPair");
    QTest::addColumn<int>("typ");
    QTest::addColumn<int>("lines");
    QTest::newRow("missing") << "" << 4 << 1;
    QTest::newRow("not a number") << R"(,"TYP":"x")" << 4 << 1;
    QTest::newRow("empty") << R"(,"TYP":"")" << 4 << 1;
    QTest::newRow("given") << R"(,"TYP":"3")" << 3 << 0;
  }
  void textWithoutTypKeepsType() {
    QFETCH(QString, typPair);
    QFETCH(int, typ);
    QFETCH(int, lines);
    f.InsertRow(10, kPlan, kCalc, 10, QStringLiteral("{}"),
                QStringLiteral(R"({"STATUS":"1")") + typPair + u'}');
    DtaTest::TDebugLines debug;
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN);
    s->TYP = 4;
    QCOMPARE(s->SetFull(10), rOk);
    QCOMPARE(int(s->TYP), typ);
    QCOMPARE(debug.Lines.filter(QStringLiteral("TYP ERROR IN CALCSMETA = 10")).size(), lines);
  }

  // A TEXT that does not decipher to an object: the error box, rError, and nothing read.
  void undecipherableText() {
    f.InsertRow(10, kPlan, kCalc, 10, QStringLiteral("{}"), QStringLiteral("[1]"));
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN);
    s->PRESSMARK = QStringLiteral("kept");
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка раcшифровывания данных"), bOk);
    QSqlQuery q(f.scratch.db);
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM calculation_list WHERE ID = 10")) && q.next());
    QCOMPARE(s->ParseText(TSqlRowRead(q)), rError);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(s->PRESSMARK.VALUE, QStringLiteral("kept"));
  }

  // The stored texts read back; an update of a row that is gone fails.
  void createUpdateAndReload() {
    insertCalculation();
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->ISP, 20);
    s->NAME = QStringLiteral("Исполнительная");
    s->USER_ID = f.userId;
    s->PERMISS_VIEW = QStringLiteral("[7]");
    s->PERMISS_EDIT = QStringLiteral("[7]");
    s->STATUS = 99;
    s->TYP = 3;
    s->T4 = 1234.5;
    s->DESCRIPTION = QStringLiteral(R"({"VERSION":"2"})");
    QVERIFY(s->DB_Create(20));
    QVERIFY(s->DB_NameUpdate());
    QVERIFY(s->DB_TextUpdate());
    QVERIFY(s->DB_DescriptionUpdate());
    QCOMPARE(f.Scalar(QStringLiteral("SELECT TID FROM calculation_list WHERE ID = 20")).toInt(),
             20);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT SRT FROM calculation_list WHERE ID = 20")).toInt(),
             20);
    QCOMPARE(
        f.Scalar(QStringLiteral("SELECT CUSTOMER_ID FROM calculation_list WHERE ID = 20")).toInt(),
        3);

    TPCalcSmeta *back = tree.Add(*tree.calc->ISP, 20);
    QCOMPARE(back->DB_DataLoad({fnName, fnText, fnDescription}), rOk);
    QCOMPARE(back->NAME.VALUE, QStringLiteral("Исполнительная"));
    QCOMPARE(back->STATUS.VALUE, 99);
    QCOMPARE(int(back->TYP), 3);
    QCOMPARE(back->T4.VALUE, 1234.5);
    QVERIFY(back->canEdit);
    QCOMPARE(back->DESCRIPTION, QStringLiteral(R"({"VERSION":"2"})"));
    QCOMPARE(keys(f.DecipheredObject(QStringLiteral("NAME"), 20)),
             (QStringList{"NAME", "USER_ID", "PERMISS_VIEW", "PERMISS_EDIT", "INUSE", "STATUS"}));

    QVERIFY(s->DB_Exist());
    QVERIFY(s->DB_Delete());
    QVERIFY(!s->DB_Exist());
    QVERIFY(!s->DB_NameUpdate());
    QVERIFY(!s->DB_TextUpdate());
    QVERIFY(!s->DB_DescriptionUpdate());
    QCOMPARE(back->DB_DataLoad({fnName}), rNotFound);
    QCOMPARE(back->DB_NameLoad(), rNotFound);
  }

  // Who holds the lock, read fresh from the row: 0 only when it is free; a lock that cannot
  // be read counts as held by nobody the editor may overrule (-1).
  void nowInUse_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("inUse");
    QTest::newRow("free") << "0" << 0;
    QTest::newRow("unassigned") << "" << 0;
    QTest::newRow("mine") << "7" << 7;
    QTest::newRow("another's") << "3" << 3;
    QTest::newRow("row deleted") << "deleted" << 0;
    QTest::newRow("NAME not deciphered") << "garbled" << -1;
    QTest::newRow("NAME no object") << "array" << -1;
    QTest::newRow("database error") << "error" << -1;
  }
  void nowInUse() {
    QFETCH(QString, row);
    QFETCH(int, inUse);
    const QString name = row == QLatin1String("array")
                             ? QStringLiteral("[3]")
                             : QStringLiteral(R"({"NAME":"Смета","INUSE":"%1"})").arg(row);
    f.InsertRow(10, kPlan, kCalc, 10, name);
    if (row == QLatin1String("deleted"))
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM calculation_list WHERE ID = 10")));
    if (row == QLatin1String("garbled"))
      QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = 'bm90IGEgcm93' WHERE "
                                    "ID = 10")));
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    if (row == QLatin1String("error")) {
      TTableAway away(f);
      QVERIFY(away.ok());
      QCOMPARE(s->NowInUse(), inUse);
    } else {
      QCOMPARE(s->NowInUse(), inUse);
    }
    QVERIFY(f.LogText().contains(QStringLiteral("NOW InUse : %1").arg(inUse)));
  }

  // Two users on two connections: only one takes the lock; the other learns who holds it, and
  // takes it once it is released. A lock held by nobody readable is not taken.
  void twoUsersOneLock() {
    insertCalculation();
    insertEntry(10, entryText(QString()));
    QString why;
    const QString other = QStringLiteral("tst_UCalculation_Smeta_second");
    QSqlDatabase second = TestDb::open(other, f.scratch.db.databaseName(), &why);
    QVERIFY2(second.isOpen(), qPrintable(why));
    const QSqlDatabase first = f.scratch.db;
    const auto as = [&](int user, const QSqlDatabase &db) {
      f.options->SetLoc_Connection(db);
      f.options->Act_User.ID = user;
    };

    TTree mineTree, theirsTree;
    TPCalcSmeta *mine = mineTree.Add(*mineTree.calc->PLAN, 10);
    TPCalcSmeta *theirs = theirsTree.Add(*theirsTree.calc->PLAN, 10);
    QCOMPARE(mine->DB_NameLoad(), rOk);
    QCOMPARE(theirs->DB_NameLoad(), rOk);

    as(f.userId, first);
    QVERIFY(mine->DB_LockSmeta());
    QCOMPARE(mine->INUSE.VALUE, f.userId);
    QVERIFY(mine->DB_LockSmeta()); // taken again by its holder

    as(f.otherId, second);
    QVERIFY(!theirs->DB_LockSmeta());
    QCOMPARE(theirs->INUSE.VALUE, f.userId);
    QCOMPARE(theirs->NowInUse(), f.userId);
    // Nor can the other release it and take it after all.
    QVERIFY(!theirs->DB_UnlockSmeta());
    QVERIFY(!theirs->DB_LockSmeta());
    QCOMPARE(theirs->NowInUse(), f.userId);

    as(f.userId, first);
    QVERIFY(mine->DB_UnlockSmeta());
    QCOMPARE(mine->NowInUse(), 0);

    as(f.otherId, second);
    QVERIFY(theirs->DB_LockSmeta());
    as(f.userId, first);
    QVERIFY(!mine->DB_LockSmeta());
    QCOMPARE(mine->NowInUse(), f.otherId);

    // While another connection holds the row, taking the lock waits and then fails: it is
    // never taken past the other's read.
    as(f.otherId, second);
    QVERIFY(theirs->DB_UnlockSmeta());
    QSqlQuery hold(second);
    QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
    QVERIFY(hold.exec(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 10 FOR "
                                     "UPDATE")));
    as(f.userId, first);
    QSqlQuery wait(first);
    QVERIFY(wait.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
    QVERIFY(!mine->DB_LockSmeta());
    QVERIFY(hold.exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(mine->NowInUse(), 0);
    QVERIFY(mine->DB_LockSmeta());
    QVERIFY(wait.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 50")));

    // A row that is gone, or whose NAME cannot be read, is not locked.
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = 'bm90IGEgcm93' WHERE ID "
                                  "= 10")));
    QVERIFY(!mine->DB_LockSmeta());
    QVERIFY(f.Exec(QStringLiteral("DELETE FROM calculation_list WHERE ID = 10")));
    QVERIFY(!mine->DB_LockSmeta());

    as(f.userId, first);
    hold.finish();
    second = QSqlDatabase();
    QSqlDatabase::removeDatabase(other);
  }

  // Lock and release as each user finds the stored lock: each reads the stored NAME under a
  // row lock and writes only INUSE back; a lock held by another is neither taken nor released
  // (the entry learns who holds it), a user takes his own lock again (which is how the lock of
  // a session that ended without releasing it is recovered), and a lock of no user or of a row
  // that is gone or unreadable is not changed.
  void lockAndRelease_data() {
    QTest::addColumn<bool>("lock");      // false: release
    QTest::addColumn<QString>("stored"); // INUSE as stored, or what is wrong with the row
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("storedAfter"); // empty: the row as it was
    QTest::addColumn<int>("entryInUse");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("lock a free lock")
        << true << "0" << 7 << true << "7" << 7 << "Lock Smeta ID : 10";
    QTest::newRow("lock an unassigned lock")
        << true << "" << 7 << true << "7" << 7 << "Lock Smeta ID : 10";
    QTest::newRow("lock one's own lock again")
        << true << "7" << 7 << true << "7" << 7 << "Lock Smeta ID : 10";
    QTest::newRow("lock another's lock")
        << true << "3" << 7 << false << QString() << 3 << "Lock Smeta ID : 10 REFUSED (held by 3)";
    QTest::newRow("lock with no user") << true << "0" << 0 << false << QString() << -1
                                       << "Lock Smeta ID : 10 REFUSED (no current user)";
    QTest::newRow("lock a gone row") << true << "deleted" << 7 << false << QString() << -1
                                     << "Lock Smeta ID : 10 REFUSED (no row)";
    QTest::newRow("lock an unreadable NAME") << true << "garbled" << 7 << false << QString() << -1
                                             << "Lock Smeta ID : 10 REFUSED (NAME not readable)";
    QTest::newRow("release one's own lock")
        << false << "7" << 7 << true << "0" << 0 << "Unlock Smeta ID : 10";
    QTest::newRow("release a free lock")
        << false << "0" << 7 << true << QString() << 0 << "Unlock Smeta ID : 10";
    QTest::newRow("release another's lock")
        << false << "3" << 7 << false << QString() << 3 << "Unlock Smeta ID : 10 ERROR";
    QTest::newRow("release with no user")
        << false << "3" << 0 << false << QString() << 3 << "Unlock Smeta ID : 10 ERROR";
    QTest::newRow("release on a gone row")
        << false << "deleted" << 7 << false << QString() << -1 << "Unlock Smeta ID : 10 ERROR";
    QTest::newRow("release an unreadable NAME")
        << false << "garbled" << 7 << false << QString() << -1 << "Unlock Smeta ID : 10 ERROR";
  }
  void lockAndRelease() {
    QFETCH(bool, lock);
    QFETCH(QString, stored);
    QFETCH(int, user);
    QFETCH(bool, done);
    QFETCH(QString, storedAfter);
    QFETCH(int, entryInUse);
    QFETCH(QString, logLine);
    const bool special = stored == QLatin1String("deleted") || stored == QLatin1String("garbled");
    const QString name =
        TCalcFixture::NameText(QStringLiteral("Смета"), 3, QStringLiteral("[3,7]"),
                               QStringLiteral("[3]"), 0, 10)
            .replace(QStringLiteral(R"("INUSE":"0")"),
                     QStringLiteral(R"("INUSE":"%1")").arg(special ? QStringLiteral("0") : stored));
    f.InsertRow(10, kPlan, kCalc, 10, name);
    if (stored == QLatin1String("deleted"))
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM calculation_list WHERE ID = 10")));
    if (stored == QLatin1String("garbled"))
      QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = 'bm90IGEgcm93' WHERE "
                                    "ID = 10")));
    const QVariant before =
        f.Scalar(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 10"));

    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    s->INUSE.VSet(-1); // what the entry believed before
    f.options->Act_User.ID = user;
    QCOMPARE(lock ? s->DB_LockSmeta() : s->DB_UnlockSmeta(), done);
    QCOMPARE(s->INUSE.VALUE, entryInUse);
    // The whole line, after its time.
    QVERIFY2(
        std::any_of(f.log->LOG.cbegin(), f.log->LOG.cend(),
                    [&](const QString &l) { return l.endsWith(QStringLiteral("] ") + logLine); }),
        qPrintable(f.LogText()));
    if (storedAfter.isEmpty()) {
      QCOMPARE(f.Scalar(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 10")), before);
    } else {
      // Only INUSE changed, in its place.
      QCOMPARE(f.Deciphered(QStringLiteral("NAME"), 10),
               QString(name).replace(QStringLiteral(R"("INUSE":"%1")").arg(stored),
                                     QStringLiteral(R"("INUSE":"%1")").arg(storedAfter)));
    }
    f.options->Act_User.ID = f.userId;
    // No transaction is left open over the row: another connection takes it at once.
    QString why;
    const QString probe = QStringLiteral("tst_UCalculation_Smeta_probe");
    {
      QSqlDatabase db = TestDb::open(probe, f.scratch.db.databaseName(), &why);
      QVERIFY2(db.isOpen(), qPrintable(why));
      QSqlQuery q(db);
      QVERIFY(q.exec(QStringLiteral("START TRANSACTION")));
      QVERIFY2(q.exec(QStringLiteral("SELECT NAME FROM calculation_list WHERE ID = 10 FOR UPDATE "
                                     "NOWAIT")),
               qPrintable(q.lastError().text()));
      QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    QSqlDatabase::removeDatabase(probe);
  }

  // The holder's copy of the entry is older than the row: another user renamed the estimate
  // and narrowed its edit list meanwhile. Taking and releasing the lock keep what he stored.
  void lockKeepsAStaleCopysName() {
    const QString stored = TCalcFixture::NameText(
        QStringLiteral("Смета"), f.userId, QStringLiteral("[7,3]"), QStringLiteral("[7,3]"), 0, 10);
    f.InsertRow(10, kPlan, kCalc, 10, stored);
    TTree mineTree, theirsTree;
    TPCalcSmeta *mine = mineTree.Add(*mineTree.calc->PLAN, 10);
    TPCalcSmeta *theirs = theirsTree.Add(*theirsTree.calc->PLAN, 10);
    QCOMPARE(mine->DB_NameLoad(), rOk);
    QCOMPARE(theirs->DB_NameLoad(), rOk);

    f.options->Act_User.ID = f.otherId;
    theirs->NAME = QStringLiteral("Смета (уточнённая)");
    theirs->PERMISS_EDIT = QStringLiteral("[3]");
    QVERIFY(theirs->DB_NameUpdate());
    const QString renamed = f.Deciphered(QStringLiteral("NAME"), 10);
    QVERIFY(renamed.contains(QStringLiteral("Смета (уточнённая)")));

    f.options->Act_User.ID = f.userId;
    QCOMPARE(mine->NAME.VALUE, QStringLiteral("Смета")); // the stale copy
    QVERIFY(mine->DB_LockSmeta());
    QCOMPARE(f.Deciphered(QStringLiteral("NAME"), 10),
             QString(renamed).replace(QStringLiteral(R"("INUSE":"0")"),
                                      QStringLiteral(R"("INUSE":"7")")));
    QVERIFY(mine->DB_UnlockSmeta());
    QCOMPARE(f.Deciphered(QStringLiteral("NAME"), 10), renamed);
  }

  // The status a save set reaches NAME with the release, held or already free; the rest of the
  // stored NAME (a rename made meanwhile) stays. Another user's lock is left alone.
  void releaseWritesTheSavedStatus_data() {
    QTest::addColumn<int>("holder");
    QTest::addColumn<bool>("released");
    QTest::addColumn<int>("status");
    QTest::newRow("held by me") << 7 << true << 90;
    QTest::newRow("free") << 0 << true << 90;
    QTest::newRow("held by another") << 3 << false << 10;
  }
  void releaseWritesTheSavedStatus() {
    QFETCH(int, holder);
    QFETCH(bool, released);
    QFETCH(int, status);
    f.InsertRow(10, kPlan, kCalc, 10,
                TCalcFixture::NameText(QStringLiteral("Смета"), f.userId, QStringLiteral("[7]"),
                                       QStringLiteral("[7]"), holder, 10));
    TTree tree;
    TPCalcSmeta *mine = tree.Add(*tree.calc->PLAN, 10);
    QCOMPARE(mine->DB_NameLoad(), rOk);
    QVERIFY(f.Exec(QStringLiteral("UPDATE calculation_list SET NAME = ? WHERE ID = 10"),
                   {f.Enciphered(TCalcFixture::NameText(QStringLiteral("Смета 2"), f.userId,
                                                        QStringLiteral("[7]"),
                                                        QStringLiteral("[7]"), holder, 10),
                                 10)}));
    mine->STATUS.VSet(90); // as a save sets it
    QCOMPARE(mine->DB_UnlockSmeta(), released);
    const TJSON name = f.DecipheredObject(QStringLiteral("NAME"), 10);
    QCOMPARE(Json::MemberText(name, "STATUS").value_or(QString()), QString::number(status));
    QCOMPARE(Json::MemberText(name, "INUSE").value_or(QString()),
             QString::number(released ? 0 : holder));
    QCOMPARE(Json::MemberText(name, "NAME").value_or(QString()), QStringLiteral("Смета 2"));
  }

  // Two processes, each a user on its own connection, race for one lock; each releases after
  // every refusal too (as an editor closing without the lock does). In no round do both hold
  // it: the lock's holder always reads as himself, and a witness kept apart from the lock (each
  // holder counts himself in while he holds it) never counts two.
  void lockRace() {
    insertEntry(10, entryText(QString()));
    QVERIFY(f.Exec(QStringLiteral("DROP TABLE IF EXISTS lock_witness")));
    QVERIFY(f.Exec(QStringLiteral("CREATE TABLE lock_witness (ID INT PRIMARY KEY, HOLDERS INT "
                                  "NOT NULL, MOST INT NOT NULL) ENGINE=InnoDB")));
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO lock_witness VALUES (1, 0, 0)")));

    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRaceChild), QStringLiteral("%1;%2;%3")
                                                    .arg(f.scratch.db.databaseName())
                                                    .arg(f.otherId)
                                                    .arg(kRaceRounds));
    other.setProcessEnvironment(env);
    other.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(metaObject()->className())});
    QVERIFY2(other.waitForStarted(), qPrintable(other.errorString()));
    // Both start together: the other says when it is ready and is told to go.
    while (!other.canReadLine())
      QVERIFY2(other.waitForReadyRead(60000), other.readAllStandardError().constData());
    QCOMPARE(other.readLine().trimmed(), QByteArray("ready"));
    other.write("go\n");
    QVERIFY(other.waitForBytesWritten());

    TTree tree;
    TPCalcSmeta *entry = tree.Add(*tree.calc->PLAN, 10);
    const TRaceCount mine = RaceRounds(*entry, f.scratch.db, kRaceRounds);
    QVERIFY2(other.waitForFinished(300000), "the other user's rounds did not end");
    const QByteArray theirsText = other.readAllStandardOutput().trimmed();
    QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
             (theirsText + other.readAllStandardError()).constData());
    const TRaceCount theirs = TRaceCount::FromText(theirsText);
    qInfo("held %d / %d rounds here, %d / %d in the other process", mine.held, kRaceRounds,
          theirs.held, kRaceRounds);

    for (const TRaceCount *c : {&mine, &theirs}) {
      QCOMPARE(c->held + c->refused, kRaceRounds);
      QCOMPARE(c->notHolder, 0);
      QCOMPARE(c->notReleased, 0);
      QCOMPARE(c->witnessFailed, 0);
    }
    QCOMPARE(f.Scalar(QStringLiteral("SELECT MOST FROM lock_witness")).toInt(), 1);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT HOLDERS FROM lock_witness")).toInt(), 0);
    QCOMPARE(entry->NowInUse(), 0);
    // Each took the lock, and was refused while the other held it: the rounds did race.
    QVERIFY(mine.held > 0 && theirs.held > 0);
    QVERIFY(mine.refused + theirs.refused > 0);
  }

  // A new plan entry: TID 10 whatever node holds the object, the next free ID, its texts
  // enciphered with it, and an estimate that the engine reads back.
  void appendStoresAnEstimate() {
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.CreateFromCatalogue(QStringLiteral("cost_indicat"));
    DtaTest::StoreCostIndexes(f, {"21 2024-01 1,02", "21 2024-02 1,03"});
    DtaTest::StoreReplicated(
        f, QStringLiteral("cost_indicat"),
        {DtaTest::Record(QStringLiteral(R"({"ID":"1","TYPE":"1","SRT":"1","DATE_B":"2024-01-01",)"
                                        R"("DATE_E":"2024-12-31","DATE_INDICAT":"2024-01-01",)"
                                        R"("VALUE_INDICAT":"1000","Doc_ID":"1","Rec_Ver":"1"})"))});
    QVERIFY(!QTest::currentTestFailed());
    insertCalculation();
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->ISP);
    s->PID = kPlan;
    s->NAME = QStringLiteral("Новая смета");
    s->USER_ID = f.userId;
    s->PERMISS_VIEW = QStringLiteral("[7]");
    s->PERMISS_EDIT = QStringLiteral("[7]");
    s->TYP = 1;
    s->DATE_CALCULATION = VDate(dateOf(2024, 6, 1));
    s->DEVELOP_BEGIN = VDate(dateOf(2024, 2, 1));
    s->DEVELOP_END = VDate(dateOf(2024, 9, 30));
    s->DATE_SSR = VDate(dateOf(2024, 3, 15));
    QVERIFY(s->DB_Append());
    QCOMPARE(s->ID, 4);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT TID FROM calculation_list WHERE ID = 4")).toInt(), 10);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT PID FROM calculation_list WHERE ID = 4")).toInt(),
             kPlan);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT CID FROM calculation_list WHERE ID = 4")).toInt(),
             kCalc);
    QCOMPARE(f.Scalar(QStringLiteral("SELECT SRT FROM calculation_list WHERE ID = 4")).toInt(), 4);
    QCOMPARE(JsonToText(f.DecipheredObject(QStringLiteral("NAME"), 4), QStringLiteral("NAME")),
             QStringLiteral("Новая смета"));
    QCOMPARE(JsonToText(f.DecipheredObject(QStringLiteral("TEXT"), 4), QStringLiteral("UPD_USER")),
             QString::number(f.userId));

    const QString description = f.Deciphered(QStringLiteral("DESCRIPTION"), 4);
    QCOMPARE(description, s->DESCRIPTION);
    TPSmeta back;
    QVERIFY(back.ParseSmeta(description));
    QCOMPARE(back.ObjectsCount(), 0);
    QCOMPARE(back.Options->DATECALC.VALUE, dateOf(2024, 6, 1));
    QCOMPARE(back.Options->DATEB.VALUE, dateOf(2024, 2, 1));
    QCOMPARE(back.Options->DATEE.VALUE, dateOf(2024, 9, 30));
    QCOMPARE(back.Options->SSR_DATE.VALUE, dateOf(2024, 3, 15));
    QCOMPARE(back.Options->NDS.VALUE, 20.0);
    QCOMPARE(back.Options->COST.VALUE, 1000.0);
    QCOMPARE(back.Options->SSR_BASECOST.VALUE, 1000.0);

    // The log names the row by its id; nothing deciphered reaches it.
    QVERIFY(!f.LogText().contains(QStringLiteral("Новая смета")));
    QVERIFY(f.LogText().contains(QStringLiteral("TPCalcSmeta.DB_Append :: Smeta.AsString --> OK")));
  }

  // An insert that fails leaves no row, and the entry keeps the ID it had.
  void appendFailingKeepsTheId() {
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.CreateFromCatalogue(QStringLiteral("cost_indicat"));
    insertCalculation();
    f.FailRowsOfKind("INSERT", 10);
    if (QTest::currentTestFailed())
      return;
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 0);
    s->DATE_CALCULATION = VDate(dateOf(2024, 6, 1));
    QVERIFY(!s->DB_Append());
    QCOMPARE(s->ID, 0);
    QCOMPARE(f.Count(QStringLiteral("TID = 10")), 0);
    QVERIFY(f.LogText().contains(QStringLiteral("Ошибка TPCalcSmeta.DB_Append :: ")));
    // The text was built, so it was stamped, though it was not stored.
    QCOMPARE(s->UPD_USER.VALUE, f.userId);
    QCOMPARE(s->UPD_DATE.VALUE, TextFormat::today());

    // No new id can be had: nothing is inserted and the entry keeps its id.
    s->ID = 7;
    {
      TTableAway away(f);
      QVERIFY(away.ok());
      QVERIFY(!s->DB_Append());
    }
    QCOMPARE(s->ID, 7);
    QCOMPARE(f.Count(QStringLiteral("TID = 10")), 0);
  }

  // After a database error the entry does not exist, its reads say so and nothing changes.
  void readsAfterADatabaseError() {
    insertEntry(10, entryText(QString()));
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    QVERIFY(s->DB_Exist());
    TTableAway away(f);
    QVERIFY(away.ok());
    QVERIFY(!s->DB_Exist());
    QVERIFY(f.LogText().contains(QStringLiteral("Ошибка TPCalcSmeta.DB_Exist :: ")));
    QCOMPARE(s->DB_NameLoad(), rError);
    QCOMPARE(s->DB_DataLoad({fnText}), rError);
    QCOMPARE(s->SetFull(10), rError);
    QVERIFY(f.LogText().contains(QStringLiteral("ERROR TPCalcSmeta.SetFull : ")));
    QVERIFY(!s->DB_LockSmeta());
    QVERIFY(!s->DB_UnlockSmeta());
    QVERIFY(f.LogText().contains(QStringLiteral("Unlock Smeta ID : 10 ERROR")));
    QVERIFY(!s->DB_Delete());
  }

  // SetFull of an id the table does not hold: rNo and the entry as it was.
  void setFullOfAnUnknownId() {
    insertEntry(10, entryText(QString()));
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 5);
    s->NAME = QStringLiteral("как было");
    s->PRESSMARK = QStringLiteral("П-0");
    s->TYP = 4;
    s->SRT = 6;
    QCOMPARE(s->SetFull(11), rNo);
    QCOMPARE(s->ID, 5);
    QCOMPARE(s->SRT, 6);
    QCOMPARE(s->NAME.VALUE, QStringLiteral("как было"));
    QCOMPARE(s->PRESSMARK.VALUE, QStringLiteral("П-0"));
    QCOMPARE(int(s->TYP), 4);

    QCOMPARE(s->SetFull(10), rOk);
    QCOMPARE(s->ID, 10);
    QCOMPARE(s->PRESSMARK.VALUE, QStringLiteral("П-1"));
    QCOMPARE(s->INUSE.VALUE, 0);
  }

  // The estimate reads the entry's dates, type and totals through the entry's interface: the
  // numbered totals map to NZT .. TAXPRICE, the named ones to their summary fields.
  void theEstimateReadsTheEntry() {
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    s->TYP = 2;
    s->DATE_SSR = VDate(dateOf(2024, 3, 15));
    s->O1 = 1.0;
    s->O5 = 5.0;
    s->D6 = 6.0;
    s->S_TOTAX = 7.0;
    s->T4 = 4.0;
    s->T_SSRIND_TOTAX = 9.0;
    const ICalcSmetaEntry &e = s->AsEntry();
    QCOMPARE(e.TYP(), 2);
    QCOMPARE(e.DATE_SSR().VALUE, dateOf(2024, 3, 15));
    TObjectSummary O, D, S, T;
    e.GetTotals(O, D, S, T);
    QCOMPARE(O.NZT.VALUE, 1.0);
    QCOMPARE(O.TAXSUM.VALUE, 5.0);
    QVERIFY(!O.NORMPRICE.ASSIGN);
    QCOMPARE(D.TAXPRICE.VALUE, 6.0);
    QCOMPARE(S.TOTAX.VALUE, 7.0);
    QCOMPARE(T.TOTALPRICE.VALUE, 4.0);
    QCOMPARE(T.SSRIND_TOTAX.VALUE, 9.0);

    TPSmeta smeta;
    smeta.CALCSMETA = &e;
    QVERIFY(smeta.ParseSummary());
    QCOMPARE(smeta.FTOTAL.TOTALPRICE.VALUE, 4.0);
  }

  // The windows the entry opens: through the registered ones, with the entry (or its
  // calculation) and the callback; nothing without them.
  void windows() {
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    QWidget parent;
    TPCalcSmeta *called = nullptr;
    TPCalcData *calledItem = nullptr;
    {
      TTestWindows w;
      QVERIFY(s->Add(&parent, [&](TPCalcSmeta *x) { called = x; }));
      QCOMPARE(w.calls.last(), QStringLiteral("AddSmeta %1").arg(kCalc));
      QVERIFY(called != nullptr && called != s);
      QVERIFY(s->EditParameters(&parent, [&](TPCalcSmeta *x) { called = x; }));
      QCOMPARE(w.calls.last(), QStringLiteral("EditSmeta 10"));
      QCOMPARE(called, s);
      QVERIFY(s->EditPermissions(&parent, [&](TPCalcData *x) { calledItem = x; }));
      QCOMPARE(w.calls.last(), QStringLiteral("EditPermissions:%1 10").arg(int(ptSmeta)));
      QCOMPARE(calledItem, static_cast<TPCalcData *>(s));
      QCOMPARE(w.lastParent, &parent);
    }
    called = nullptr;
    QVERIFY(!s->Add(&parent, [&](TPCalcSmeta *x) { called = x; }));
    QVERIFY(!s->EditParameters(&parent, [&](TPCalcSmeta *x) { called = x; }));
    QVERIFY(!s->EditPermissions(&parent, [&](TPCalcData *) {}));
    QVERIFY(called == nullptr);
  }

  // A copy is its own: its fields as the source's, the source untouched by a change to it.
  void copyFrom() {
    TTree tree;
    TPCalcSmeta *s = tree.Add(*tree.calc->PLAN, 10);
    s->TYP = 3;
    s->SMETA_TEXT = QStringLiteral("text");
    s->PARTLISTSTRING = QStringLiteral("{}");
    s->O1 = 2.0;
    s->NAME = QStringLiteral("Смета");
    TPCalcSmeta copy(tree.calc->ISP.get());
    copy.CopyFrom(*s);
    QCOMPARE(int(copy.TYP), 3);
    QCOMPARE(copy.SMETA_TEXT, QStringLiteral("text"));
    QCOMPARE(copy.PARTLISTSTRING.VALUE, QStringLiteral("{}"));
    QCOMPARE(copy.O1.VALUE, 2.0);
    QCOMPARE(copy.ID, 10);
    QVERIFY(copy.isISP());
    QVERIFY(s->isPLAN());
    copy.NAME = QStringLiteral("другая");
    QCOMPARE(s->NAME.VALUE, QStringLiteral("Смета"));
  }
};

TESVAR_TEST_MAIN(tst_UCalculation_Smeta)
#include "tst_UCalculation_Smeta.moc"
