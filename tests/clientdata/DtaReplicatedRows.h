#pragma once
// Replicated rows for the client data module's tests, written as the replication writes them:
// server records sent the way our server sends them (the whole record, and the fields the
// server enciphers, under the day key) and made into one page by the table's own converter.

#include "DtaTestSupport.h"
#include "UCiphers.h"
#include "UJsonReaders.h"
#include "ULocRowFormats.h"
#include "Web_Client_Datamodule.h"

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>

namespace DtaTest {

// The server's fields of a table that travel enciphered with the day key.
inline QStringList DayKeyFields(const QString &table) {
  if (table == QLatin1String("directory"))
    return {QStringLiteral("Name"), QStringLiteral("SName")};
  if (table == QLatin1String("smr_diffic_index"))
    return {QStringLiteral("LIST")};
  if (table == QLatin1String("zarn_obj"))
    return {QStringLiteral("NAME"), QStringLiteral("S_NAME"), QStringLiteral("INF")};
  if (table == QLatin1String("correction_factors"))
    return {QStringLiteral("DOC_NAME"), QStringLiteral("NAME_FACTOR"), QStringLiteral("NAME_KOEFF"),
            QStringLiteral("S_NAME")};
  if (table == QLatin1String("work_additional") || table == QLatin1String("work_related"))
    return {QStringLiteral("DOC_NAME"), QStringLiteral("NAME"), QStringLiteral("S_NAME"),
            QStringLiteral("COMMENT"), QStringLiteral("MET_INF")};
  return {};
}

// A server record from its JSON text; the program stops on a broken fixture.
inline TJSON Record(const QString &json) {
  TJSON r;
  if (!Json::Parse(json, r) || !r.is_object())
    qFatal("broken fixture record: %s", qPrintable(json));
  return r;
}

// The records stored in the table (made anew from the catalogue first when create) as the
// replication stores a page of them. Fails the running test when the page is refused or does
// not run.
inline void StoreReplicated(TDtaFixture &f, const QString &table, const QList<TJSON> &records) {
  const LocRows::TRowFormat *format = LocRows::FindRowFormat(table);
  QVERIFY2(format, qPrintable(QStringLiteral("no row format for ") + table));
  const QString rowKey = f.KeyIdent();
  const QString dayKey = TWebCLD::DayKey(QDate::currentDate().dayOfYear(), rowKey);
  TJSON page = TJSON::array();
  for (TJSON r : records) {
    for (const QString &k : DayKeyFields(table))
      if (const auto v = Json::MemberText(r, k))
        Json::SetPair(r, k, RC4EncryptText(*v, dayKey));
    Json::Append(page, RC4EncryptText(Json::Dump(r), dayKey));
  }
  TSqlBatch sql;
  LocRows::TPageFault fault;
  QVERIFY2(
      LocRows::BuildPage(*format, page, dayKey, rowKey, sql, &fault),
      qPrintable(QStringLiteral("the page of %1 was refused (%2)").arg(table).arg(fault.Kind)));
  QString error;
  QVERIFY2(sql.Exec(f.scratch.db, &error), qPrintable(error));
  // The norms collection's own download enciphers a norm row under its ID_NORM, not its ID.
  if (table == QLatin1String("zarn_norms"))
    for (const TJSON &r : records) {
      const int id = JsonToInt(r, QStringLiteral("ID"));
      const int idNorm = JsonToInt(r, QStringLiteral("ID_NORM"));
      QSqlQuery q(f.scratch.db);
      q.prepare(QStringLiteral("SELECT TEXT FROM zarn_norms WHERE ID = ?"));
      q.addBindValue(id);
      QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
      QString plain;
      QCOMPARE(RowDecryptRC(q.value(0).toString(), rowKey, id, plain, false), rOk);
      QSqlQuery u(f.scratch.db);
      u.prepare(QStringLiteral("UPDATE zarn_norms SET TEXT = ? WHERE ID = ?"));
      u.addBindValue(RowEncryptEx(plain, rowKey, idNorm, false));
      u.addBindValue(id);
      QVERIFY2(u.exec(), qPrintable(u.lastError().text()));
    }
}

// A cost index record as the server sends it: "TYPE yyyy-mm Value_Index", Value_Index "-" for a
// record without one. Valid for every calculation date of the tests unless validity gives
// "yyyy-mm-dd yyyy-mm-dd".
inline TJSON CostIndexRecord(int id, const QString &spec,
                             const QString &validity = QStringLiteral("2020-01-01 2099-12-31")) {
  const QStringList p = spec.split(u' ');
  const QStringList v = validity.split(u' ');
  const QString my = p[1] + QStringLiteral("-01");
  QString json = QStringLiteral(R"({"ID":"%1","TYPE":"%2","SRT":"%1","MY":"%3",)"
                                R"("DATE_B":"%6","DATE_E":"%7",)"
                                R"("MONTH":"%4","YEAR":"%5","Doc_ID":"1","Rec_Ver":"1")")
                     .arg(id)
                     .arg(p[0], my, p[1].mid(5), p[1].left(4), v[0], v[1]);
  if (p[2] != QLatin1String("-"))
    json += QStringLiteral(R"(,"Value_Index":"%1")").arg(p[2]);
  return Record(json + u'}');
}

// A row whose TEXT is no enciphered JSON object, as a damaged or foreign row reads.
inline void StoreUndecodable(TDtaFixture &f, const QString &table, const QString &columns,
                             const QVariantList &values) {
  QStringList marks;
  for (int i = 0; i <= values.size(); ++i)
    marks << QStringLiteral("?");
  QVariantList all = values;
  all << QStringLiteral("bm90IGEgcm93");
  QVERIFY(f.Exec(QStringLiteral("INSERT INTO %1 (%2, TEXT) VALUES (%3)")
                     .arg(table, columns, marks.join(QLatin1Char(','))),
                 all));
}

// The debug lines of the client's log window and the request viewer's lines, as the window side
// would show them (the viewer visible when viewer is true).
class TDebugLines : public IDTAReporter {
public:
  explicit TDebugLines(bool viewer = false) : m_viewer(viewer) { SetDTAReporter(this); }
  ~TDebugLines() override { SetDTAReporter(nullptr); }
  TDebugLines(const TDebugLines &) = delete;
  TDebugLines &operator=(const TDebugLines &) = delete;

  bool ViewerVisible() const override { return m_viewer; }
  void ShowResponseLines(const QStringList &Shown) override { Viewer = Shown; }
  void DebugLine(const QString &Text) override { Lines << Text; }

  QStringList Lines;
  QStringList Viewer;

private:
  bool m_viewer = false;
};

// Cost-index rows from CostIndexRecord specs with ids from 1; "x TYPE yyyy-mm" is a row that does
// not decipher.
inline void StoreCostIndexes(TDtaFixture &f, const QStringList &specs) {
  QList<TJSON> records;
  int id = 0;
  for (const QString &s : specs) {
    ++id;
    if (s.startsWith(u'x')) {
      const QStringList p = s.split(u' ');
      StoreUndecodable(f, QStringLiteral("cost_indexes"),
                       QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
                       {id, p[1].toInt(), id, p[2] + QStringLiteral("-01"),
                        QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
    } else {
      records << CostIndexRecord(id, s);
    }
  }
  if (!records.isEmpty())
    StoreReplicated(f, QStringLiteral("cost_indexes"), records);
}

// Statements the session has run so far (plain and prepared selects), to count a routine's reads.
inline int SessionSelects(const QSqlDatabase &db) {
  QSqlQuery q(db);
  if (!q.exec(QStringLiteral("SHOW SESSION STATUS WHERE Variable_name IN "
                             "('Com_select', 'Com_stmt_execute')")))
    return -1;
  int n = 0;
  while (q.next())
    n += q.value(1).toInt();
  return n;
}

} // namespace DtaTest
