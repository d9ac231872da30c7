// labels: unit
// Seeded estimates built in memory: what the generator makes (every shape priced, the same seed
// the same estimate), a new period applied to the whole estimate as to each object on its own,
// and the round trip of their text forms: the saved text read into a fresh estimate gives the
// same text and the same figures, and the plain file written, read and written again gives the
// same bytes.
#include "DtaReplicatedRows.h"
#include "EstimateSeed.h"
#include "TestWorkDir.h"

#include <QTest>

namespace {

// Every object's stored form, in estimate order.
QStringList objectTexts(TPSmeta &smeta) {
  QStringList texts;
  for (const auto &obj : smeta.List)
    texts << Json::Dump(obj->JSGenerate());
  return texts;
}

// The estimate's figures after Calculate and the four summaries, as texts.
QStringList figures(TPSmeta &smeta) {
  smeta.Calculate();
  QStringList out;
  const TForCalc &r = smeta.R;
  for (const VDouble *v : {&r.NZT, &r.NORMPRICE, &r.NZTTOTAL, &r.TOTALPRICE, &r.TOTAX, &r.TAXFREE,
                           &r.TAXSUM, &r.TAXPRICE, &r.NORMPRICESSR, &r.NORMPRICESSRIND})
    out << v->ToString();
  TObjectSummary s;
  for (auto get : {&TPSmeta::GetSummary, &TPSmeta::GetSummaryO, &TPSmeta::GetSummaryA,
                   &TPSmeta::GetSummaryS}) {
    (smeta.*get)(s);
    for (const VDouble *v :
         {&s.NZT, &s.NORMPRICE, &s.NZTTOTAL, &s.TOTALPRICE, &s.TOTAX, &s.TAXFREE, &s.TAXSUM,
          &s.TAXPRICE, &s.SSR, &s.SSRIND, &s.SSR_TOTAX, &s.SSRIND_TOTAX})
      out << v->ToString();
  }
  return out;
}

// The estimate's totals as they stand, without a calculation.
QStringList smetaTotals(const TPSmeta &smeta) {
  QStringList out;
  const TForCalc &r = smeta.R;
  for (const VDouble *v : {&r.NZT, &r.NORMPRICE, &r.NZTTOTAL, &r.TOTALPRICE, &r.TOTAX, &r.TAXFREE,
                           &r.TAXSUM, &r.TAXPRICE, &r.NORMPRICESSR, &r.NORMPRICESSRIND,
                           &r.NORMPRICESSROBL, &r.NORMPRICESSROBLIND})
    out << (v->NotNull() ? v->ToString() : QStringLiteral("-"));
  return out;
}

// Where two texts part, with what stands there in each; empty when they are the same.
QString difference(const QString &a, const QString &b) {
  if (a == b)
    return {};
  qsizetype i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i])
    ++i;
  const qsizetype from = std::max<qsizetype>(0, i - 150);
  return QStringLiteral("at %1:\n  %2\n  %3").arg(i).arg(a.mid(from, 230), b.mid(from, 230));
}

// The text the editor saves: every part refreshed, then both parts.
QString savedText(TPSmeta &smeta) {
  smeta.AsString();
  return smeta.GetSmetaString(lvClose);
}

// The editor's reading of a saved text into a fresh estimate.
bool readInto(TPSmeta &smeta, const QString &text) {
  const QStringList lines = text.split(QStringLiteral("\r\n"));
  return lines.size() == 3 && lines[2].isEmpty() && smeta.ParseOpenPart(lines[0]) &&
         smeta.ParseSmeta(lines[1]);
}

// Seeds of the round trips: every size from 1 object (one shape) to 5 (all five), with the
// variety of a stored estimate.
void seedRows(int count) {
  QTest::addColumn<quint32>("seed");
  QTest::addColumn<int>("objects");
  for (int n = 1; n <= count; ++n)
    QTest::addRow("seed %d", n) << quint32(n) << 1 + n % 5;
}

} // namespace

class tst_UPSmeta_RoundTrip : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { m_world = std::make_unique<EstimateSeed::TMemoryWorld>(); }
  void cleanupTestCase() { m_world.reset(); }

  void seededShapes();
  void sameSeedSameEstimate();
  void periodOverEstimate_data();
  void periodOverEstimate();
  void textRoundTrip_data() { seedRows(200); }
  void textRoundTrip();
  void fileRoundTrip_data() { seedRows(100); }
  void fileRoundTrip();

private:
  std::unique_ptr<EstimateSeed::TMemoryWorld> m_world;
};

// Each of the five shapes prices its base work, both additional works and the related work
// over the period from the kept index rows; nothing reads a table.
void tst_UPSmeta_RoundTrip::seededShapes() {
  for (const quint32 seed : {1u, 2u}) {
    TPSmeta smeta;
    EstimateSeed::Build(smeta, {.Seed = seed, .Objects = 10});
    QCOMPARE(smeta.ObjectsCount(), 10);
    QCOMPARE(smeta.Options->USN_FLAG, seed % 2 == 1);
    for (int n = 0; n < 10; ++n) {
      const TPObject &obj = *smeta.List[size_t(n)];
      const QString where = QStringLiteral("seed %1 object %2").arg(seed).arg(n);
      QVERIFY2(obj.Get_ST_Status() == ST_CALCULATED, qPrintable(where));
      QVERIFY2(obj.WBList->is_Calculated() && obj.WBList->R.TOTALPRICE.NotNull(),
               qPrintable(where));
      QVERIFY2(obj.WBList->BaseData->R.KIND.NotNull(), qPrintable(where));
      QVERIFY2(obj.WBList->R.NORMPRICESSRIND.NotNull(), qPrintable(where));
      QCOMPARE(obj.WBList->Sections->UsedCount(), 5);
      QCOMPARE(obj.WBList->CoeffList->Count(), 4);
      for (const auto &c : obj.WBList->CoeffList->List)
        QVERIFY(c->TYP.NotNull());
      QCOMPARE(obj.WAList->Count(), 2);
      QCOMPARE(obj.WAList->WorksCountCalc(), 2);
      QCOMPARE(obj.WRList->GetWork(0)->ManCount(), 2);
      QVERIFY2(obj.WRList->is_Calculated() && obj.WRList->R.TOTALPRICE.NotNull(),
               qPrintable(where));
      QCOMPARE(obj.isNetwork(), n % EstimateSeed::kShapes == EstimateSeed::shNetwork);
      if (obj.isNetwork())
        QVERIFY(smeta.Networks->GetNetSection(obj.NET_SECTION_ID.VALUE) != nullptr);
      QCOMPARE(obj.SMR_FLAG, n % EstimateSeed::kShapes == EstimateSeed::shCostBased);
    }
  }
}

void tst_UPSmeta_RoundTrip::sameSeedSameEstimate() {
  TPSmeta a, b, c;
  EstimateSeed::Build(a, {.Seed = 41, .Objects = 12, .Variety = true});
  EstimateSeed::Build(b, {.Seed = 41, .Objects = 12, .Variety = true});
  EstimateSeed::Build(c, {.Seed = 42, .Objects = 12, .Variety = true});
  QCOMPARE(objectTexts(a), objectTexts(b));
  QVERIFY(objectTexts(a) != objectTexts(c));
  QCOMPARE(Json::Dump(a.Networks->JSGenerate()), Json::Dump(b.Networks->JSGenerate()));
}

void tst_UPSmeta_RoundTrip::periodOverEstimate_data() {
  QTest::addColumn<TDate>("begin");
  QTest::addColumn<TDate>("end");
  QTest::addColumn<bool>("indexed");
  QTest::newRow("published months")
      << EstimateSeed::Ymd(2024, 3, 5) << EstimateSeed::Ymd(2025, 2, 10) << true;
  // No month of 2031 is published: every object says so and its parts lose their index.
  QTest::newRow("months not published")
      << EstimateSeed::Ymd(2031, 1, 16) << EstimateSeed::Ymd(2031, 3, 20) << false;
}

// The estimate works the period's index out once for all its objects and takes its totals while
// it goes: every object ends as its own ApplyPeriod leaves it, the totals and the summaries as a
// calculation after those gives them. Enough objects, deleted and locked ones among them, for
// every walk to look ahead past its end.
void tst_UPSmeta_RoundTrip::periodOverEstimate() {
  QFETCH(TDate, begin);
  QFETCH(TDate, end);
  QFETCH(bool, indexed);
  const EstimateSeed::TSettings settings{.Seed = 7, .Objects = 40, .Variety = true};
  TPSmeta whole, each;
  EstimateSeed::Build(whole, settings);
  EstimateSeed::Build(each, settings);
  // The totals left from before are replaced, not added to.
  whole.R.TOTALPRICE = 1.0;
  const QString notIndexed =
      QStringLiteral("---> TPObject.ApplyPeriod: индекс периода %1 - %2 не рассчитан")
          .arg(VDate(begin).ToString(), VDate(end).ToString());
  QStringList wholeLines, eachLines;
  {
    DtaTest::TDebugLines lines;
    whole.ApplyPeriod(VDate(begin), VDate(end));
    wholeLines = lines.Lines;
  }
  {
    DtaTest::TDebugLines lines;
    for (const auto &obj : each.List)
      obj->ApplyPeriod(VDate(begin), VDate(end));
    eachLines = lines.Lines;
  }
  QCOMPARE(wholeLines, eachLines);
  QCOMPARE(wholeLines.count(notIndexed), indexed ? 0 : settings.Objects);
  QCOMPARE(whole.List.front()->WBList->BaseData->R.KIND.NotNull(), indexed);
  each.Calculate();
  QCOMPARE(smetaTotals(whole), smetaTotals(each));
  QCOMPARE(objectTexts(whole), objectTexts(each));
  QCOMPARE(figures(whole), figures(each));
}

// Saved, read into a fresh estimate and saved again, twice over: the same two lines each time,
// and the same totals and summaries.
void tst_UPSmeta_RoundTrip::textRoundTrip() {
  QFETCH(quint32, seed);
  QFETCH(int, objects);
  TPSmeta first;
  EstimateSeed::Build(first, {.Seed = seed, .Objects = objects, .Variety = true});
  const QString text = savedText(first);
  const QStringList expected = figures(first);
  TPSmeta second, third;
  QVERIFY(readInto(second, text));
  QCOMPARE(second.ObjectsCount(), objects);
  const QString again = savedText(second);
  for (int line : {0, 1}) {
    const QString why = difference(again.section(QStringLiteral("\r\n"), line, line),
                                   text.section(QStringLiteral("\r\n"), line, line));
    QVERIFY2(why.isEmpty(), qPrintable(why));
  }
  QCOMPARE(figures(second), expected);
  QVERIFY(readInto(third, again));
  const QString why = difference(savedText(third), text);
  QVERIFY2(why.isEmpty(), qPrintable(why));
  QCOMPARE(figures(third), expected);
}

// Written, read into a fresh estimate and written again: the same bytes.
void tst_UPSmeta_RoundTrip::fileRoundTrip() {
  QFETCH(quint32, seed);
  QFETCH(int, objects);
  TestWorkDir work;
  QVERIFY(work.enter());
  TPSmeta first;
  EstimateSeed::Build(first, {.Seed = seed, .Objects = objects, .Variety = true});
  first.AsString();
  QVERIFY(first.SaveToFile(QStringLiteral("first.txt")));
  TPSmeta second;
  QVERIFY(second.LoadFromFile(QStringLiteral("first.txt")));
  QCOMPARE(second.ObjectsCount(), objects);
  second.AsString();
  QVERIFY(second.SaveToFile(QStringLiteral("second.txt")));
  const QByteArray bytes = TestFiles::readAll(QStringLiteral("first.txt"));
  QVERIFY(!bytes.isEmpty());
  QCOMPARE(TestFiles::readAll(QStringLiteral("second.txt")), bytes);
  work.leave();
}

TESVAR_TEST_GUILESS_MAIN(tst_UPSmeta_RoundTrip)
#include "tst_UPSmeta_RoundTrip.moc"
