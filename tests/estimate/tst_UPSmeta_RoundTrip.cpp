// labels: unit
// Seeded estimates built in memory: what the generator makes (every shape priced, the same seed
// the same estimate), and the round trip of their text forms.
#include "EstimateSeed.h"

#include <QTest>

namespace {

// Every object's stored form, in estimate order.
QStringList objectTexts(TPSmeta &smeta) {
  QStringList texts;
  for (const auto &obj : smeta.List)
    texts << Json::Dump(obj->JSGenerate());
  return texts;
}

} // namespace

class tst_UPSmeta_RoundTrip : public QObject {
  Q_OBJECT

private slots:
  void seededShapes();
  void sameSeedSameEstimate();
};

// Each of the five shapes prices its base work, both additional works and the related work
// over the period from the kept index rows; nothing reads a table.
void tst_UPSmeta_RoundTrip::seededShapes() {
  EstimateSeed::TMemoryWorld world;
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
  EstimateSeed::TMemoryWorld world;
  TPSmeta a, b, c;
  EstimateSeed::Build(a, {.Seed = 41, .Objects = 12, .Variety = true});
  EstimateSeed::Build(b, {.Seed = 41, .Objects = 12, .Variety = true});
  EstimateSeed::Build(c, {.Seed = 42, .Objects = 12, .Variety = true});
  QCOMPARE(objectTexts(a), objectTexts(b));
  QVERIFY(objectTexts(a) != objectTexts(c));
  QCOMPARE(Json::Dump(a.Networks->JSGenerate()), Json::Dump(b.Networks->JSGenerate()));
}

QTEST_GUILESS_MAIN(tst_UPSmeta_RoundTrip)
#include "tst_UPSmeta_RoundTrip.moc"
