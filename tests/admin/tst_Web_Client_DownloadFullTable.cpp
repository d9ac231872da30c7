// labels: db net
// The paged full-table download from our web API server into the private MariaDB: the pages it
// asks for (read back from the server's request log), the progress it shows, and the reload as
// one step: a server that fails in the middle, or sends fewer rows than it counts, leaves the
// rows the table had; a count of 0 empties the table; a name that is not a replicated table is
// refused before anything is fetched or changed.

#include "TestDb.h"
#include "WebApiTestSupport.h"

#include "PromptScript.h"

#include "UApp_Options.h"
#include "UCiphers.h"
#include "UDownloadProgress.h"
#include "ULocDB.h"

#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

using namespace WebApiTest;

namespace {

// The bar as the download drives it.
class TProgressRecorder : public IDownloadProgress {
public:
  void Init(const QString &, const QString &, QWidget *) override {}
  void SetMaximum(int Maximum) override { maximum = Maximum; }
  void SetPosition(int Position) override { positions << Position; }
  void Close() override {}
  int maximum = -1;
  QList<int> positions;
};

struct TTableId {
  const char *name;
  int tabId;
};
const TTableId kTables[] = {
    {"measure", 10}, {"zarn_text", 27}, {"zarn_obj", 12}, {"zarn_norms", 13}};

// "RecNo:RecCount" of each page, as written in the test rows.
QStringList pagesText(const QList<QPair<int, int>> &pages) {
  QStringList out;
  for (const auto &[no, count] : pages)
    out << QStringLiteral("%1:%2").arg(no).arg(count);
  return out;
}

} // namespace

class tst_Web_Client_DownloadFullTable : public QObject {
  Q_OBJECT

  TClientSetup s;
  TScratchDb m_scratch;

  TWebCLD &web() { return *s.client; }
  const PClientIdentity &L() { return s.Identity(); }

  // The server's records of a table made N long: copies of its first record, numbered from 1.
  void setServerRows(const QString &table, int n) {
    const TJSON demo = s.control->State(QStringLiteral("ref_") + table);
    QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(table));
    TJSON rows = TJSON::array();
    for (int i = 0; i < n; ++i) {
      TJSON r = demo.front();
      Json::SetPair(r, QStringLiteral("ID"), QString::number(i + 1));
      rows.push_back(std::move(r));
    }
    QVERIFY(s.control->Request("POST", QStringLiteral("state/ref_") + table, rows).is_object());
  }
  int serverCount(const QString &table) {
    return int(s.control->State(QStringLiteral("ref_") + table).size());
  }

  // The pages the server was asked for, in order, after the first `from` requests it logged.
  QList<QPair<int, int>> pagesAsked(const QString &table, int from = 0) {
    QList<QPair<int, int>> out;
    const QString action = QStringLiteral("get_") + table + QStringLiteral("_data");
    const TJSON log = s.control->Requests();
    for (size_t i = size_t(from); i < log.size(); ++i) {
      const TJSON &r = log[i];
      if (Json::MemberText(r, QStringLiteral("action")).value_or(QString()) != action)
        continue;
      const TJSON *request = Json::Member(r, QStringLiteral("request"));
      if (!request)
        continue;
      out << qMakePair(
          SafeStrToInt(
              Json::MemberText(*request, QStringLiteral("Rec_No")).value_or(QStringLiteral("-1"))),
          SafeStrToInt(Json::MemberText(*request, QStringLiteral("Rec_Count"))
                           .value_or(QStringLiteral("-1"))));
    }
    return out;
  }
  int requestCount() { return int(s.control->Requests().size()); }

  QList<int> localIds(const QString &table) {
    QList<int> ids;
    QSqlQuery q(m_scratch.db);
    if (!q.exec(QStringLiteral("SELECT ID FROM ") + table + QStringLiteral(" ORDER BY ID")))
      return {-1};
    while (q.next())
      ids << q.value(0).toInt();
    return ids;
  }
  QList<int> oneTo(int n) {
    QList<int> ids;
    for (int i = 1; i <= n; ++i)
      ids << i;
    return ids;
  }

  // The local table as the server's catalogue creates it, emptied.
  void createTable(const QString &table, int tabId) {
    QString sql;
    QVERIFY(RC4DecryptTextRC(web().GetLocTable_CreateSQL(L(), false, tabId),
                             web().Get_RC4KEY(L().KEY_IDENT), sql) == rOk);
    QSqlQuery q(m_scratch.db);
    QVERIFY(q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + table));
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
  }

  // The demo rows loaded the ordinary way: what a failed reload must leave in place.
  void loadDemoRows(const QString &table) {
    const int n = serverCount(table);
    QCOMPARE(web().DownloadFullTable(L(), false, table, n, nullptr, nullptr), n);
    QCOMPARE(int(localIds(table).size()), n);
  }

private slots:
  void initTestCase() {
    s.Init();
    m_scratch.Init(QStringLiteral("download"), TScratchDb::WithOptions, s.log.get());
    if (QTest::currentTestFailed())
      return;
    QVERIFY(s.control->Reset());
    s.Defaults();
    for (const TTableId &t : kTables)
      createTable(QString::fromLatin1(t.name), t.tabId);
  }
  void cleanupTestCase() {
    m_scratch.Cleanup();
    s.Cleanup();
  }
  void init() {
    QVERIFY(s.control->Reset());
    s.Defaults();
  }
  void cleanup() { s.control->Clear(); }

  // ---- the pages ----

  void pages_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("fullPages");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("7: one page of all") << "measure" << 7 << 1 << QStringList{"0:7"};
    QTest::newRow("10: ten pages of one")
        << "measure" << 10 << 10
        << QStringList{"0:1", "1:1", "2:1", "3:1", "4:1", "5:1", "6:1", "7:1", "8:1", "9:1"};
    QStringList p25;
    for (int i = 0; i < 12; ++i)
      p25 << QStringLiteral("%1:2").arg(i * 2);
    QTest::newRow("25: twelve of two and one of one")
        << "measure" << 25 << 12 << (p25 << QStringLiteral("24:1"));
    QStringList p999;
    for (int i = 0; i < 10; ++i)
      p999 << QStringLiteral("%1:99").arg(i * 99);
    QTest::newRow("999: ten of 99 and one of 9")
        << "measure" << 999 << 10 << (p999 << QStringLiteral("990:9"));
    QStringList p1005;
    for (int i = 0; i < 10; ++i)
      p1005 << QStringLiteral("%1:100").arg(i * 100);
    QTest::newRow("1005: ten of 100 and one of 5")
        << "measure" << 1005 << 10 << (p1005 << QStringLiteral("1000:5"));
    QStringList p2500;
    for (int i = 0; i < 25; ++i)
      p2500 << QStringLiteral("%1:100").arg(i * 100);
    QTest::newRow("2500: pages capped at 100") << "measure" << 2500 << 25 << p2500;
    QStringList p95;
    for (int i = 0; i < 9; ++i)
      p95 << QStringLiteral("%1:10").arg(i * 10);
    QTest::newRow("zarn_text 95: always pages of 10")
        << "zarn_text" << 95 << 9 << (p95 << QStringLiteral("90:5"));
  }
  void pages() {
    QFETCH(QString, table);
    QFETCH(int, count);
    QFETCH(int, fullPages);
    QFETCH(QStringList, pages);
    setServerRows(table, count);
    TProgressRecorder progress;
    PromptScript prompts;
    QCOMPARE(web().DownloadFullTable(L(), false, table, count, &progress, nullptr), count);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(pagesText(pagesAsked(table)), pages);
    QCOMPARE(localIds(table), oneTo(count));
    QCOMPARE(progress.maximum, fullPages);
    // One step per full page and one for the shorter last page (which may be empty).
    QCOMPARE(progress.positions, oneTo(fullPages + 1));
  }

  // The norms collection's objects and norms go through the norms store, on the same connection
  // and so in the same transaction.
  void normsStoreTables_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("objects") << "zarn_obj";
    QTest::newRow("norms") << "zarn_norms";
  }
  void normsStoreTables() {
    QFETCH(QString, table);
    PLocDB store(m_scratch.db);
    store.Identity = &L();
    m_scratch.Options()->gLocDB = &store;
    const auto detach = qScopeGuard([this] { m_scratch.Options()->gLocDB = nullptr; });
    const int n = serverCount(table);
    PromptScript prompts;
    QCOMPARE(web().DownloadFullTable(L(), false, table, n, nullptr, nullptr), n);
    QCOMPARE(int(localIds(table).size()), n);
    // A page failing after two stored ones rolls the store's pages back as well.
    TJSON fault = TJSON::object();
    Json::SetPair(fault, QStringLiteral("action"),
                  QStringLiteral("get_") + table + QStringLiteral("_data"));
    Json::SetPair(fault, QStringLiteral("mode"), QStringLiteral("garble"));
    fault["after"] = 2;
    fault["once"] = true;
    QVERIFY(s.control->AddFault(fault));
    prompts.expect(TPromptKind::Message,
                   QStringLiteral("Ошибка получения информации с сервера об объектах"),
                   TPromptAnswer{true, bOk, {}});
    QCOMPARE(web().DownloadFullTable(L(), false, table, n, nullptr, nullptr), -1);
    QCOMPARE(int(localIds(table).size()), n);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
  }

  // ---- a reload that does not finish leaves the old rows ----

  void serverFailsInTheMiddle() {
    const QString table = QStringLiteral("measure");
    loadDemoRows(table);
    const QList<int> before = localIds(table);
    setServerRows(table, 1005);
    TJSON fault = TJSON::object();
    Json::SetPair(fault, QStringLiteral("action"), QStringLiteral("get_measure_data"));
    Json::SetPair(fault, QStringLiteral("mode"), QStringLiteral("result"));
    Json::SetPair(fault, QStringLiteral("result"), QStringLiteral("500"));
    fault["after"] = 3;
    fault["once"] = true;
    QVERIFY(s.control->AddFault(fault));
    const int asked = requestCount();
    PromptScript prompts;
    prompts.expect(TPromptKind::Message, QStringLiteral("Проверьте сетевые настройки"),
                   TPromptAnswer{true, bOk, {}});
    QCOMPARE(web().DownloadFullTable(L(), false, table, 1005, nullptr, nullptr), -1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    // Three pages passed, the fourth failed, nothing after it was asked for.
    QCOMPARE(pagesText(pagesAsked(table, asked)),
             (QStringList{"0:100", "100:100", "200:100", "300:100"}));
    QCOMPARE(localIds(table), before);
    QVERIFY(s.LogText().contains(QStringLiteral("прежние строки сохранены")));
  }

  // The server counts more rows than it sends (its last page comes short): the rows that
  // arrived are not the table.
  void fewerRowsThanCounted() {
    const QString table = QStringLiteral("measure");
    loadDemoRows(table);
    const QList<int> before = localIds(table);
    setServerRows(table, 19);
    PromptScript prompts;
    QCOMPARE(web().DownloadFullTable(L(), false, table, 20, nullptr, nullptr), -1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(localIds(table), before);
    QVERIFY(s.LogText().contains(QStringLiteral("загружено 19 из 20")));
  }

  // ---- nothing to load ----

  void zeroRowsEmptiesTheTable_data() {
    QTest::addColumn<QString>("table");
    QTest::newRow("measure") << "measure";
    QTest::newRow("zarn_text (fixed page size)") << "zarn_text";
  }
  void zeroRowsEmptiesTheTable() {
    QFETCH(QString, table);
    loadDemoRows(table);
    QVERIFY(s.control->Request("POST", QStringLiteral("state/ref_") + table, TJSON::array())
                .is_object());
    const int before = requestCount();
    TProgressRecorder progress;
    QCOMPARE(web().DownloadFullTable(L(), false, table, 0, &progress, nullptr), 0);
    QCOMPARE(localIds(table), QList<int>());
    QCOMPARE(requestCount(), before);
  }

  // ---- names that are not replicated tables ----

  void refusedNames_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("unknown") << "no_such_table";
    QTest::newRow("statement in the name") << "measure; DROP TABLE measure";
    QTest::newRow("quote in the name") << "measure`";
    QTest::newRow("another case") << "Measure";
    QTest::newRow("a local table") << "loc_tables_state";
    QTest::newRow("empty") << "";
    QTest::newRow("too long") << QString(65, QLatin1Char('a'));
  }
  void refusedNames() {
    QFETCH(QString, name);
    loadDemoRows(QStringLiteral("measure"));
    const QList<int> before = localIds(QStringLiteral("measure"));
    const int asked = requestCount();
    PromptScript prompts;
    QCOMPARE(web().DownloadFullTable(L(), false, name, 13, nullptr, nullptr), -1);
    QVERIFY2(prompts.done(), qPrintable(prompts.report()));
    QCOMPARE(requestCount(), asked);
    QCOMPARE(localIds(QStringLiteral("measure")), before);
    QVERIFY(s.LogText().contains(QStringLiteral("неизвестная таблица")));
  }
};

TESVAR_TEST_MAIN(tst_Web_Client_DownloadFullTable)
#include "tst_Web_Client_DownloadFullTable.moc"
