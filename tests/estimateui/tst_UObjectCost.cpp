// labels: unit
// The cost-based norm page's rules without its window: the sectors a category's list names, the
// analogue's date and equipment cost bounds, the readiness of a cost-based object and the cost
// index over a development period.

#include "TextFormat.h"
#include "UObjectCost.h"

#include <QtTest>

namespace {

TDate costDate(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// Sectors 1 and 2 of the list the page looks them up in.
void fillSectors(TMemTable &t) {
  t.Close();
  t.ClearFields();
  t.AddField(QStringLiteral("ID"), TFieldType::Integer);
  t.AddField(QStringLiteral("SECTOR"), TFieldType::String);
  t.AddField(QStringLiteral("TECHN_PROP"), TFieldType::Integer);
  t.AddField(QStringLiteral("TECHN_INDEX"), TFieldType::Float);
  t.Open();
  for (int id : {1, 2}) {
    t.Append();
    t.FieldByName(QStringLiteral("ID")).SetAsInteger(id);
    t.FieldByName(QStringLiteral("SECTOR")).SetAsString(QStringLiteral("Сектор %1").arg(id));
    t.FieldByName(QStringLiteral("TECHN_PROP")).SetAsInteger(id * 10);
    t.FieldByName(QStringLiteral("TECHN_INDEX")).SetAsFloat(1 + id / 10.0);
    t.Post();
  }
}

// "yyyy-mm value" rows of monthly indexes.
QList<TCostIndexRow> indexRows(const QStringList &specs) {
  QList<TCostIndexRow> rows;
  // "2021-03 1.03" becomes 1 March 2021 with 1.03. A value of "x" makes a row marked not readable
  // with value 0, so a case can hold a month whose index could not be read.
  for (const QString &s : specs) {
    const QStringList p = s.split(u' ');
    TCostIndexRow r;
    r.MY = costDate(p[0].left(4).toInt(), p[0].mid(5).toInt(), 1);
    r.Readable = p[1] != QLatin1String("x");
    r.Value = r.Readable ? p[1].toDouble() : 0;
    rows << r;
  }
  return rows;
}

} // namespace

class tst_UObjectCost : public QObject {
  Q_OBJECT

private slots:
  // The sector grid from a category's LIST: whole numbers only, in order, names looked up.
  void sectors_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("ids");     // the rows' IDs
    QTest::addColumn<QString>("sectors"); // their looked-up names
    QTest::newRow("two sectors") << "[2,1]"
                                 << "2 1"
                                 << "Сектор 2|Сектор 1";
    QTest::newRow("empty text") << ""
                                << ""
                                << "";
    QTest::newRow("not JSON") << "1.1"
                              << ""
                              << "";
    QTest::newRow("broken JSON") << "[1,"
                                 << ""
                                 << "";
    QTest::newRow("an object, not an array") << R"({"ID":1})"
                                             << ""
                                             << "";
    // Kept are 1, the text "2" and 1.0, which counts as 1; "x", 2.5, null and the nested array go.
    // Sector 1 appears twice: duplicates are not merged.
    QTest::newRow("elements that are no whole number dropped") << R"([1,"x","2",2.5,1.0,null,[1]])"
                                                               << "1 2 1"
                                                               << "Сектор 1|Сектор 2|Сектор 1";
    QTest::newRow("a sector the list lacks keeps its row, unnamed") << "[7]"
                                                                    << "7"
                                                                    << "";
  }
  void sectors() {
    QFETCH(QString, list);
    QFETCH(QString, ids);
    QFETCH(QString, sectors);
    TMemTable all, sti;
    fillSectors(all);
    ObjectCost::DefineM_STI(sti);
    // A previous category's rows go.
    ObjectCost::M_STI_Parse(sti, QStringLiteral("[1,2,1]"), &all);
    // The earlier parse left three rows, so a parse that appended, or kept the old rows on bad
    // JSON, would show extra IDs.
    ObjectCost::M_STI_Parse(sti, list, &all);
    QStringList gotIds, gotSectors;
    for (int r = 0; r < sti.RecordCount(); ++r) {
      // Column 0 is the ID and column 1 the looked-up name; they are read by position, so the
      // order in DefineM_STI matters.
      gotIds << sti.CellValue(r, 0).toString();
      gotSectors << sti.CellValue(r, 1).toString();
    }
    QCOMPARE(gotIds.join(u' '), ids);
    // An empty grid and a single unnamed row join to the same text here; the IDs compared above
    // tell them apart.
    QCOMPARE(gotSectors.join(u'|'), sectors);
    // With rows, the cursor must end on the first one, not on the last one added; without rows
    // there is no current row.
    QCOMPARE(sti.HasRow(), !ids.isEmpty());
    if (!ids.isEmpty())
      QCOMPARE(sti.Row(), 0);
  }

  void analogueDate_data() {
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("expected");
    QTest::newRow("before the calculation date") << 14 << 14;
    QTest::newRow("on it") << 15 << 15;
    QTest::newRow("after it: the calculation date") << 16 << 15;
  }
  void analogueDate() {
    QFETCH(int, day);
    QFETCH(int, expected);
    QCOMPARE(ObjectCost::AnalogueDate(costDate(2025, 1, day), costDate(2025, 1, 15)),
             costDate(2025, 1, expected));
  }

  void equipmentCost_data() {
    QTest::addColumn<QString>("analogue"); // "-" unset
    QTest::addColumn<double>("equipment");
    QTest::addColumn<bool>("fits");
    QTest::newRow("below") << "100" << 99.99 << true;
    QTest::newRow("equal") << "100" << 100.0 << true;
    QTest::newRow("above") << "100" << 100.01 << false;
    // An unset cost is not a bound that everything meets: even 0.01 is refused.
    QTest::newRow("no analogue cost") << "-" << 0.01 << false;
  }
  void equipmentCost() {
    QFETCH(QString, analogue);
    QFETCH(double, equipment);
    QFETCH(bool, fits);
    const VDouble a = analogue == QLatin1String("-") ? VDouble() : VDouble(analogue.toDouble());
    QCOMPARE(ObjectCost::EquipmentCostFits(a, equipment), fits);
  }

  void readiness_data() {
    QTest::addColumn<int>("ssoDay"); // 0 unset
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("ready");
    QTest::addColumn<QString>("message");
    // "0" and "0%" count as filled in; only blank text makes the set incomplete.
    const QStringList full = {"5000", "0", "0%", "11,0", "2%", "5000", "1,2", "6000", "118"};
    QStringList blank = full;
    blank[6] = QStringLiteral("  ");
    QTest::newRow("complete") << 10 << full << true << QString();
    QTest::newRow("on the calculation date") << 15 << full << true << QString();
    // This refusal carries no message; only the date rule explains itself.
    QTest::newRow("a blank value") << 10 << blank << false << QString();
    QTest::newRow("analogue date after the calculation date")
        << 16 << full << false
        << QStringLiteral("Дата (16.01.2025), на которую указана сметная стоимость объекта "
                          "аналога, не должна быть больше чем дата расчета (15.01.2025)");
  }
  void readiness() {
    QFETCH(int, ssoDay);
    QFETCH(QStringList, texts);
    QFETCH(bool, ready);
    QFETCH(QString, message);
    // A leftover text shows whether the call sets the message in each case: it must come back
    // empty on success and on a blank value, not untouched.
    QString said = QStringLiteral("stale");
    const VDate sso = ssoDay == 0 ? VDate() : VDate(costDate(2025, 1, ssoDay));
    QCOMPARE(ObjectCost::IsReadyToSave(sso, VDate(costDate(2025, 1, 15)), texts, said), ready);
    QCOMPARE(said, message);
  }

  // Indexes before the period multiply whole; the start month's days before the start day add
  // their part; the period's rise counts half.
  void futureIndex_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("within");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<double>("index");
    QTest::addColumn<QString>("formula");
    // Before the period 1.01 * 1.02 = 1.0302; within it 1.03 for 31 of 31 days, its rise halved to
    // 1.015. 1.0302 * 1.015 = 1.045653.
    QTest::newRow("period from the 1st: no factor before it")
        << QStringList{"2021-01 1.01", "2021-02 1.02"} << QStringList{"2021-03 1.03"}
        << "2021-03-01"
        << "2021-03-31" << 1.045653
        << "1,01 * 1,02 * ( (([(1,03 - 1) * 31 / 31 + 1] - 1) / 2 + 1) )";
    // The 11th to the 20th are 20 - 11 + 1 = 10 days, so 1.03 becomes 1 + 0.03 * 10 / 31, and half
    // that rise is used. The ten days of March before the start take the last earlier index, 1.01,
    // as 1 + 0.01 * 10 / 31.
    QTest::newRow("one row within one month: b - a + 1 days")
        << QStringList{"2021-02 1.01"} << QStringList{"2021-03 1.03"} << "2021-03-11"
        << "2021-03-20" << 1.0181609261186266
        << "1,01 * ((1,01 - 1) * 10  / 31 + 1) * ( (([(1,03 - 1) * 10 / 31 + 1] - 1) / 2 + 1) )";
    // January counts from the 16th, 16 of its 31 days; February is whole; March has no row and
    // takes February's 1.01; so does April, for 10 of 30 days. The start is mid-month, but with no
    // earlier index there is no part for the days before it and the first factor is 1.
    QTest::newRow("months past the last index take it; nothing before")
        << QStringList{} << QStringList{"2021-01 1.02", "2021-02 1.01"} << "2021-01-16"
        << "2021-04-10" << 1.0170327490322582
        << "1  * ( (([(1,02 - 1) * 16 / 31 + 1] * 1,01 * 1,01 * [(1,01 - 1) * 10  / 30 + 1] - 1) "
           "/ 2 + 1) )";
    // Only the first and last months are weighed by days, here 31 of 31. 1.02 * 1.04 * 1.01 =
    // 1.071408, and half its rise gives 1.035704.
    QTest::newRow("a middle month whole")
        << QStringList{} << QStringList{"2021-01 1.02", "2021-02 1.04", "2021-03 1.01"}
        << "2021-01-01"
        << "2021-03-31" << (1.02 * 1.04 * 1.01 - 1) / 2 + 1
        << "1  * ( (([(1,02 - 1) * 31 / 31 + 1] * 1,04 * [(1,01 - 1) * 31  / 31 + 1] - 1) / 2 + "
           "1) )";
    QTest::newRow("no row in the period")
        << QStringList{"2021-01 1.01"} << QStringList{} << "2021-03-01"
        << "2021-03-31" << -1.0 << QString();
    // The row exists, so this differs from an empty period: its 0 must not enter the product as an
    // index.
    QTest::newRow("a row not read") << QStringList{} << QStringList{"2021-03 x"} << "2021-03-01"
                                    << "2021-03-31" << -1.0 << QString();
  }
  void futureIndex() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, within);
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(double, index);
    QFETCH(QString, formula);
    // Cuts by fixed places in "yyyy-mm-dd", so months and days need two digits.
    const auto date = [](const QString &t) {
      return costDate(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8).toInt());
    };
    QString got;
    const double value =
        ObjectCost::FutureIndex(indexRows(before), indexRows(within), date(start), date(end), got);
    // Compared within 1e-9, as the products are not exact in binary; on failure 17 digits are
    // printed, enough to restore the double exactly.
    QVERIFY2(qAbs(value - index) < 1e-9, qPrintable(QString::number(value, 'g', 17)));
    // For a result of -1 the formula text is left open and not compared.
    if (index > 0)
      QCOMPARE(got, formula);
  }
};

TESVAR_TEST_MAIN(tst_UObjectCost)
#include "tst_UObjectCost.moc"
