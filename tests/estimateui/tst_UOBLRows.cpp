// labels: unit
// The editor's reading of the tree rows over a seeded estimate drawn by the engine: each row's
// design object and index (a volume-coefficient row by its parent base work), the expanded flags
// behind the rows, the expand-state text, the period text and the cells' looks.

#include "EstimateSeed.h"
#include "JsonFacade.h"
#include "UOBLExpands.h"
#include "UOBLRows.h"

#include <QtTest>

namespace {
const QHash<QString, int> kIndexOfClass = {
    {"O", 1}, {"WO", 2}, {"KB", 2}, {"B", 3},  {"N", 4},  {"K", 4},  {"NS", 5},
    {"NV", 6}, {"NR", 7}, {"RR", 7}, {"DR", 9}, {"WA", 9}, {"SR", 10}, {"WS", 10}};

QVariant cell(TMemTable &t, int row, const char *field) {
  return t.CellValue(row, t.FindFieldIndex(QLatin1String(field)));
}

// The row's object found through the tree itself: the "O" row above it.
TPObject *objectAbove(TPSmeta &smeta, TMemTable &t, int row) {
  QVariant parent = cell(t, row, "PARENT_ID");
  QVariant id = cell(t, row, "ID");
  while (cell(t, row, "CLASS").toString() != QLatin1String("O")) {
    bool found = false;
    for (int r = 0; r < t.RecordCount() && !found; ++r)
      if (!cell(t, r, "ID").isNull() && cell(t, r, "ID").toLongLong() == parent.toLongLong()) {
        row = r;
        found = true;
      }
    if (!found)
      return nullptr;
    parent = cell(t, row, "PARENT_ID");
    id = cell(t, row, "ID");
  }
  for (const auto &o : smeta.List)
    if (o->GetIDByIndex(QStringLiteral("1")) == quintptr(id.toLongLong()))
      return o.get();
  return nullptr;
}
} // namespace

class tst_UOBLRows : public QObject {
  Q_OBJECT
private slots:
  void rowsMapToTheirObjects();
  void expandedFlagsAndText();
  void period_data();
  void period();
  void contentStyle_data();
  void contentStyle();
};

void tst_UOBLRows::rowsMapToTheirObjects() {
  EstimateSeed::TMemoryWorld world;
  TPSmeta smeta;
  EstimateSeed::Build(smeta, {.Seed = 3, .Objects = 5});
  smeta.Redraw();
  TMemTable &t = *smeta.Table;
  QSet<QString> classes;
  for (int r = 0; r < t.RecordCount(); ++r) {
    const OBLRows::TRow row{cell(t, r, "CLASS").toString(), cell(t, r, "ID"),
                            cell(t, r, "PARENT_ID")};
    classes << row.CLASS;
    TPObject *expected = objectAbove(smeta, t, r);
    QVERIFY2(expected, qPrintable(row.CLASS));
    QCOMPARE(OBLRows::GetObjectByClass(smeta, row), expected);
    QCOMPARE(OBLRows::GetIndexByClass(smeta, row), kIndexOfClass.value(row.CLASS));
  }
  // Every kind of row was met, the volume-coefficient rows (no ID of their own) among them.
  for (const QString &c : kIndexOfClass.keys())
    QVERIFY2(classes.contains(c), qPrintable(c));
  // A class that is not the editor's, and a handle no object has.
  QCOMPARE(OBLRows::GetObjectByClass(smeta, {"X", cell(t, 0, "ID"), 0}), nullptr);
  QCOMPARE(OBLRows::GetIndexByClass(smeta, {"X", cell(t, 0, "ID"), 0}), 0);
  QCOMPARE(OBLRows::GetObjectByClass(smeta, {"WA", QVariant(-5), 0}), nullptr);
  QCOMPARE(OBLRows::GetIndexByClass(smeta, {"KB", QVariant(), QVariant()}), 0);
}

void tst_UOBLRows::expandedFlagsAndText() {
  EstimateSeed::TMemoryWorld world;
  TPSmeta smeta;
  EstimateSeed::Build(smeta, {.Seed = 4, .Objects = 2});
  smeta.Redraw();
  TMemTable &t = *smeta.Table;
  // The rows of the first object that carry a flag, opened in the order of the flags.
  TPObject *first = smeta.GetObject(0);
  const QStringList flagged = {"O", "WO", "N", "NR", "DR", "SR"};
  for (int r = 0; r < t.RecordCount(); ++r) {
    const QString cls = cell(t, r, "CLASS").toString();
    const quintptr handle = quintptr(cell(t, r, "ID").toLongLong());
    bool *flag = OBLRows::ExpandedFlagOf(smeta, handle);
    QCOMPARE(flag != nullptr, flagged.contains(cls));
    if (flag && OBLRows::ObjectOfHandle(smeta, handle) == first && cls != QLatin1String("NR"))
      *flag = true;
  }
  QCOMPARE(OBLExpands::ObjectFlags(*first), QStringLiteral("111011"));
  QCOMPARE(OBLExpands::ObjectFlags(*smeta.GetObject(1)), QStringLiteral("000000"));

  // Without cursor and top only EXPANDS; with them the pairs follow in their order.
  const QString uid0 = first->UID.ToString(), uid1 = smeta.GetObject(1)->UID.ToString();
  QCOMPARE(OBLExpands::BuildText(smeta, std::nullopt, std::nullopt),
           QStringLiteral(R"({"EXPANDS":{"%1":"111011","%2":"000000"}})").arg(uid0, uid1));
  const QString text = OBLExpands::BuildText(smeta, OBLExpands::TNodeRef{uid1, "4"},
                                             OBLExpands::TNodeRef{uid0, "1"});
  TJSON obj;
  QVERIFY(Json::Parse(text, obj));
  QStringList keys;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    keys << QString::fromStdString(it.key());
  QCOMPARE(keys, QStringList({"EXPANDS", "CURSOR_UID", "CURSOR_INDEX", "TOP_UID", "TOP_INDEX"}));
  const OBLExpands::TExpandState back = OBLExpands::ParseText(text);
  QVERIFY(back.Readable && back.HasExpands);
  QCOMPARE(back.FlagsOf(uid0), QStringLiteral("111011"));
  QCOMPARE(back.FlagsOf(QStringLiteral("999")), QString());
  QCOMPARE(back.Cursor->UID, uid1);
  QCOMPARE(back.Cursor->Index, QStringLiteral("4"));
  QCOMPARE(back.Top->UID, uid0);
  // A half pair is no node; a text that is no object reads as nothing.
  QVERIFY(!OBLExpands::ParseText(R"({"EXPANDS":{},"TOP_UID":"1"})").Top);
  QVERIFY(!OBLExpands::ParseText(QStringLiteral("[1]")).Readable);
  QVERIFY(!OBLExpands::ParseText(QString()).Readable);
  // Flags beyond the sixth keep naming the related works list.
  QCOMPARE(OBLExpands::ItemOfPosition(6), oiRelWork);
  QCOMPARE(OBLExpands::ItemOfPosition(9), oiRelWork);
  QCOMPARE(OBLExpands::ItemOfPosition(3), oiCoeffs);
}

void tst_UOBLRows::period_data() {
  QTest::addColumn<QVariant>("b");
  QTest::addColumn<QVariant>("e");
  QTest::addColumn<QString>("text");
  const QVariant d1(EstimateSeed::Ymd(2024, 1, 16)), d2(EstimateSeed::Ymd(2024, 12, 20));
  QTest::newRow("both") << d1 << d2 << "16.01.2024 - 20.12.2024";
  QTest::newRow("none") << QVariant() << QVariant() << "";
  QTest::newRow("end only") << QVariant() << d2 << " - 20.12.2024";
  QTest::newRow("begin only") << d1 << QVariant() << "16.01.2024 - ";
}

void tst_UOBLRows::period() {
  QFETCH(QVariant, b);
  QFETCH(QVariant, e);
  QFETCH(QString, text);
  QCOMPARE(OBLRows::PeriodText(b, e), text);
}

void tst_UOBLRows::contentStyle_data() {
  QTest::addColumn<QString>("cls");
  QTest::addColumn<QString>("field");
  QTest::addColumn<int>("style");
  QTest::newRow("plain cell") << "B" << "NZT" << int(OBLRows::fstOtherLine);
  QTest::newRow("plain name") << "B" << "NAME" << int(OBLRows::fstOtherLineBold);
  QTest::newRow("plain value") << "NS" << "VALUE" << int(OBLRows::fstOtherLineBold);
  QTest::newRow("coefficient name") << "K" << "NAME" << int(OBLRows::fstOtherLineLight);
  QTest::newRow("section cell") << "RR" << "NZT" << int(OBLRows::fstOtherLineLight);
  QTest::newRow("object value") << "O" << "VALUE" << int(OBLRows::fstObject);
  QTest::newRow("base work price") << "WO" << "TOTALPRICE" << int(OBLRows::fstMainWorkBold);
  QTest::newRow("work list value") << "DR" << "VALUE" << int(OBLRows::fstMainWork);
  QTest::newRow("related list name") << "SR" << "NAME" << int(OBLRows::fstMainWorkBold);
}

void tst_UOBLRows::contentStyle() {
  QFETCH(QString, cls);
  QFETCH(QString, field);
  QFETCH(int, style);
  QCOMPARE(int(OBLRows::ContentStyle(cls, field)), style);
}

TESVAR_TEST_MAIN(tst_UOBLRows)
#include "tst_UOBLRows.moc"
