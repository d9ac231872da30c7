// labels: db net
// The parameters of an estimate: the stored object (key order, text forms, what reads back and
// what a stored text that lacks or spoils a value gives), copies and change flags, and the
// summary-estimate figures over replicated man-day costs and monthly cost indexes in a scratch
// database: the cumulative index, the index type by calculation date, rows that cannot be read,
// the defaults of a new estimate and the estimate type without summary-estimate indexing.

#include "DtaReplicatedRows.h"
#include "TestFixtures.h"
#include "UOptions.h"

#include <QtTest>

using namespace DtaTest;
using TestFixtures::dateOf;

namespace {

VDate date(int y, int m, int d) {
  return VDate(dateOf(y, m, d));
}

// A monthly cost index row as the server sends it: "TYPE yyyy-mm Value_Index", Value_Index "-"
// for a record without one. Valid from 2020 on.
TJSON costIndex(int id, const QString &spec) {
  const QStringList p = spec.split(u' ');
  QString json = QStringLiteral(R"({"ID":"%1","TYPE":"%2","SRT":"%1","MY":"%3-01",)"
                                R"("DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
                                R"("MONTH":"%4","YEAR":"%5","Doc_ID":"1","Rec_Ver":"1")")
                     .arg(id)
                     .arg(p[0], p[1], p[1].mid(5), p[1].left(4));
  if (p[2] != QLatin1String("-"))
    json += QStringLiteral(R"(,"Value_Index":"%1")").arg(p[2]);
  return Record(json + u'}');
}

// A man-day cost (TYPE 1) valid from..to, in force since since.
TJSON dayCost(int id, const QString &from, const QString &to, const QString &since,
              const QString &value) {
  return Record(QStringLiteral(R"({"ID":"%1","TYPE":"1","SRT":"%1","DATE_B":"%2","DATE_E":"%3",)"
                               R"("DATE_INDICAT":"%4","VALUE_INDICAT":"%5","Doc_ID":"1",)"
                               R"("Rec_Ver":"1"})")
                    .arg(id)
                    .arg(from, to, since, value));
}

// Every field a stored object holds, set.
void fillAll(POptions &o) {
  o.TemplatesList = QStringLiteral(R"([{"ID":"57","TYPE":"1"}])");
  o.DATEB = date(2024, 1, 10);
  o.DATEE = date(2024, 12, 20);
  o.DATECALC = date(2024, 6, 1);
  o.DATEPRO = date(2023, 11, 30);
  o.NDS = 20.0;
  o.USN_FLAG = true;
  o.COST = 5432.1;
  o.COSTDATE = date(2024, 5, 1);
  o.USER_COST = 6000.0;
  o.USER_COST_DATE = date(2024, 2, 2);
  o.USER_COST_FLAG = true;
  o.DOG_COEFF_NZT = 0.95;
  o.DOG_COEFF_COST = 1.1;
  o.SMR_DATE_BASE = date(2001, 1, 1);
  o.SSR_DATE = date(2024, 3, 15);
  o.SSR_BASEDATE = date(2024, 1, 1);
  o.SSR_BASECOST = 5000.0;
  o.SSR_COSTINDEX = 5253.0;
  o.SSR_KIND = 1.0506;
  o.TagValues.Insert(QStringLiteral("#U_A"), QStringLiteral("a"));
}

QStringList keys(const TJSON &obj) {
  QStringList out;
  for (auto it = obj.begin(); it != obj.end(); ++it)
    out << QString::fromStdString(it.key());
  return out;
}

// A field as the tables below name it: "unset", a number or date text, "true" / "false".
QString fieldText(const POptions &o, const QString &field) {
  const auto num = [](const VDouble &v) {
    return v.ASSIGN ? v.ToString() : QStringLiteral("unset");
  };
  const auto day = [](const VDate &v) { return v.ASSIGN ? v.ToString() : QStringLiteral("unset"); };
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  if (field == QLatin1String("USN_FLAG"))
    return flag(o.USN_FLAG);
  if (field == QLatin1String("USER_COST_FLAG"))
    return flag(o.USER_COST_FLAG);
  if (field == QLatin1String("DOG_COEFF_NZT"))
    return num(o.DOG_COEFF_NZT);
  if (field == QLatin1String("DOG_COEFF_COST"))
    return num(o.DOG_COEFF_COST);
  if (field == QLatin1String("NDS"))
    return num(o.NDS);
  if (field == QLatin1String("DATECALC"))
    return day(o.DATECALC);
  if (field == QLatin1String("TEMPLATESLIST"))
    return o.TemplatesList;
  return QStringLiteral("?");
}

// What a new estimate takes from its entry in the calculation tree.
class TEntry : public ISmetaDefaults {
public:
  VDate DEVELOP_BEGIN() const override { return date(2024, 2, 1); }
  VDate DEVELOP_END() const override { return date(2024, 9, 30); }
  VDate DATE_SSR() const override { return date(2024, 3, 15); }
  VDate DATE_CALCULATION() const override { return date(2024, 6, 1); }
  int TYP() const override { return Typ; }
  int Typ = 1;
};

} // namespace

class tst_UOptions : public QObject {
  Q_OBJECT

  TDtaFixture f;

  // The index rows by spec; "x yyyy-mm" is a row whose text does not decipher.
  void storeIndexes(const QStringList &specs) {
    QList<TJSON> records;
    int id = 0;
    for (const QString &spec : specs) {
      ++id;
      if (spec.startsWith(u'x')) {
        StoreUndecodable(f, QStringLiteral("cost_indexes"),
                         QStringLiteral("ID, TYPE, SRT, MY, DATE_B, DATE_E"),
                         {id, 2, id, spec.mid(2) + QStringLiteral("-01"),
                          QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
      } else {
        records << costIndex(id, spec);
      }
    }
    if (!records.isEmpty())
      StoreReplicated(f, QStringLiteral("cost_indexes"), records);
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UOptions")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.CreateFromCatalogue(QStringLiteral("cost_indexes"));
    f.CreateFromCatalogue(QStringLiteral("cost_indicat"));
  }
  void cleanup() { f.Leave(); }

  // Written twice the object is the same text, its keys in their fixed order, every value a
  // string; read into a fresh object it writes the same text again.
  void writtenTwiceAndReadBack() {
    POptions o;
    fillAll(o);
    const QString first = Json::Dump(o.JSGenerate());
    QCOMPARE(Json::Dump(o.JSGenerate()), first);
    QCOMPARE(o.ToString(), first);
    QCOMPARE(keys(o.JSON), (QStringList{"TEMPLATESLIST", "DATEB",          "DATEE",
                                        "DATECALC",      "DATEPRO",        "NDS",
                                        "USN_FLAG",      "COST",           "COSTDATE",
                                        "USER_COST",     "USER_COST_DATE", "USER_COST_FLAG",
                                        "DOG_COEFF_NZT", "DOG_COEFF_COST", "SMR_DATE_BASE",
                                        "SSR_DATE",      "SSR_BASEDATE",   "SSR_BASECOST",
                                        "SSR_COSTINDEX", "SSR_KIND",       "TAGVALUES"}));
    for (auto it = o.JSON.begin(); it != o.JSON.end(); ++it)
      if (it.key() != "TAGVALUES")
        QVERIFY2(it->is_string(), it.key().c_str());
    QCOMPARE(JsonToText(o.JSON, QStringLiteral("DOG_COEFF_NZT")), QStringLiteral("0,95"));
    QCOMPARE(JsonToText(o.JSON, QStringLiteral("SSR_DATE")), QStringLiteral("2024-03-15"));
    QCOMPARE(JsonToText(o.JSON, QStringLiteral("USN_FLAG")), QStringLiteral("1"));

    // ToString shows the last object; it does not build a new one.
    o.NDS = 10.0;
    QCOMPARE(o.ToString(), first);

    POptions back;
    QVERIFY(back.Parse(first));
    QCOMPARE(Json::Dump(back.JSGenerate()), first);
  }

  // A stored text's pairs that the object does not know stay in the object read, and are gone
  // from the next one written.
  void unknownPairsLastUntilWritten() {
    POptions o;
    QVERIFY(o.Parse(QStringLiteral(R"({"NDS":"18","EXTRA":"x"})")));
    QVERIFY(o.ToString().contains(QStringLiteral("EXTRA")));
    o.JSGenerate();
    QVERIFY(!o.ToString().contains(QStringLiteral("EXTRA")));
    QCOMPARE(JsonToText(o.JSON, QStringLiteral("NDS")), QStringLiteral("18"));
  }

  // Unassigned dates and numbers are written as empty text and read back unassigned; the
  // simplified-tax flag is written only while set.
  void unassignedReadBackUnassigned() {
    POptions fresh;
    fresh.USER_COST_DATE.Clear();
    fresh.JSGenerate();
    for (const char *key : {"DATEB", "DATEE", "DATECALC", "DATEPRO", "COSTDATE", "USER_COST_DATE",
                            "SMR_DATE_BASE", "SSR_DATE", "SSR_BASEDATE", "NDS", "COST", "USER_COST",
                            "DOG_COEFF_NZT", "SSR_BASECOST", "SSR_KIND"})
      QCOMPARE(JsonToText(fresh.JSON, QLatin1String(key)), QString());
    QVERIFY(Json::Member(fresh.JSON, QStringLiteral("USN_FLAG")) == nullptr);
    QCOMPARE(JsonToText(fresh.JSON, QStringLiteral("USER_COST_FLAG")), QStringLiteral("0"));

    POptions o;
    fillAll(o);
    QVERIFY(o.Parse(fresh.ToString()));
    for (const VDate *d : {&o.DATEB, &o.DATEE, &o.DATECALC, &o.DATEPRO, &o.COSTDATE,
                           &o.USER_COST_DATE, &o.SMR_DATE_BASE, &o.SSR_DATE, &o.SSR_BASEDATE})
      QVERIFY(d->IsNull());
    for (const VDouble *v :
         {&o.NDS, &o.COST, &o.USER_COST, &o.SSR_BASECOST, &o.SSR_COSTINDEX, &o.SSR_KIND})
      QVERIFY(v->IsNull());
    QVERIFY(!o.USN_FLAG);
    QVERIFY(!o.USER_COST_FLAG);
    // The contract coefficients read as 1 when the text holds none.
    QCOMPARE(fieldText(o, QStringLiteral("DOG_COEFF_NZT")), QStringLiteral("1"));
  }

  // Values of stored texts as the readers take them.
  void parseValues_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::newRow("USN_FLAG 1") << R"({"USN_FLAG":"1","NDS":"0"})"
                                << "USN_FLAG"
                                << "true";
    QTest::newRow("USN_FLAG 6") << R"({"USN_FLAG":"6"})"
                                << "USN_FLAG"
                                << "true";
    QTest::newRow("USN_FLAG 6,5") << R"({"USN_FLAG":"6,5"})"
                                  << "USN_FLAG"
                                  << "false";
    QTest::newRow("USN_FLAG missing") << R"({"NDS":"6"})"
                                      << "USN_FLAG"
                                      << "false";
    QTest::newRow("DOG_COEFF_NZT missing") << R"({})"
                                           << "DOG_COEFF_NZT"
                                           << "1";
    QTest::newRow("DOG_COEFF_COST not a number") << R"({"DOG_COEFF_COST":"abc"})"
                                                 << "DOG_COEFF_COST"
                                                 << "1";
    QTest::newRow("DOG_COEFF_COST with a point") << R"({"DOG_COEFF_COST":"1.15"})"
                                                 << "DOG_COEFF_COST"
                                                 << "1,15";
    QTest::newRow("NDS with a comma") << R"({"NDS":"20,5"})"
                                      << "NDS"
                                      << "20,5";
    QTest::newRow("date day.month.year") << R"({"DATECALC":"30.04.2023"})"
                                         << "DATECALC"
                                         << "30.04.2023";
    QTest::newRow("date 1899-12-30 is a date") << R"({"DATECALC":"1899-12-30"})"
                                               << "DATECALC"
                                               << "30.12.1899";
    QTest::newRow("templates list missing") << R"({})"
                                            << "TEMPLATESLIST"
                                            << "";
  }
  void parseValues() {
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    POptions o;
    o.TemplatesList = QStringLiteral("old");
    QVERIFY(o.Parse(text));
    QCOMPARE(fieldText(o, field), expected);
  }

  // A text that is not a JSON object changes no field and leaves no object.
  void parseRefusesWhatIsNoObject_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("array") << QStringLiteral("[]");
    QTest::newRow("broken") << QStringLiteral(R"({"NDS":"1")");
    QTest::newRow("empty") << QString();
  }
  void parseRefusesWhatIsNoObject() {
    QFETCH(QString, text);
    POptions o;
    fillAll(o);
    o.JSGenerate();
    QVERIFY(!o.Parse(text));
    QVERIFY(o.JSON.is_null());
    QCOMPARE(o.ToString(), QString());
    QCOMPARE(o.NDS.VALUE, 20.0);
    QVERIFY(o.USN_FLAG);
    QCOMPARE(o.TagValues.GetValue(QStringLiteral("#U_A")).toString(), QStringLiteral("a"));
  }

  // Reading merges the stored tag values into those the object holds.
  void parseKeepsTagPairsTheTextLacks() {
    POptions o;
    o.TagValues.Insert(QStringLiteral("#U_A"), QStringLiteral("1"));
    o.TagValues.Insert(QStringLiteral("#U_B"), QStringLiteral("2"));
    QVERIFY(o.Parse(QStringLiteral(
        R"({"TAGVALUES":[{"TAG":"#U_A","VALUE":"9"},{"TAG":"#U_C","VALUE":"3"}]})")));
    QCOMPARE(Json::Dump(o.TagValues.ToJSON()),
             QStringLiteral(R"([{"TAG":"#U_A","VALUE":"9"},{"TAG":"#U_B","VALUE":"2"},)"
                            R"({"TAG":"#U_C","VALUE":"3"}])"));
  }

  // A copy takes every value, the estimate type and the change flags; the target keeps its tag
  // values, templates list and stored object.
  void copyFromLeavesTagsTemplatesAndObject() {
    POptions source;
    fillAll(source);
    source.TemplatesList.clear();
    source.TagValues.TAGS.clear();
    source.SMETA_TYPE = 3;
    source.DATEPRO_CHANGED = source.NDS_CHANGED = source.USN_CHANGED = true;
    source.SSR_DATE_CHANGED = source.DATECALC_CHANGED = source.COST_CHANGED = true;

    POptions target;
    target.TemplatesList = QStringLiteral(R"([{"ID":"1","TYPE":"2"}])");
    target.TagValues.Insert(QStringLiteral("#U_T"), QStringLiteral("t"));
    target.JSGenerate();
    const QString targetObject = target.ToString();

    QVERIFY(target.CopyFrom(source));
    QCOMPARE(target.ToString(), targetObject);
    QCOMPARE(target.TemplatesList, QStringLiteral(R"([{"ID":"1","TYPE":"2"}])"));
    QCOMPARE(int(target.TagValues.TAGS.size()), 1);
    QCOMPARE(target.SMETA_TYPE, 3u);
    QVERIFY(target.DATEPRO_CHANGED && target.NDS_CHANGED && target.USN_CHANGED &&
            target.SSR_DATE_CHANGED && target.DATECALC_CHANGED && target.COST_CHANGED);

    target.TemplatesList.clear();
    target.TagValues.TAGS.clear();
    QCOMPARE(Json::Dump(target.JSGenerate()), Json::Dump(source.JSGenerate()));
  }

  // The editor clears the flags before an edit, all but the simplified-tax one; setting the
  // summary-estimate date flags a change only when the date differs.
  void changeFlags() {
    POptions o;
    o.DATEPRO_CHANGED = o.NDS_CHANGED = o.USN_CHANGED = true;
    o.SSR_DATE_CHANGED = o.DATECALC_CHANGED = o.COST_CHANGED = true;
    o.ResetFlags();
    QVERIFY(!o.DATEPRO_CHANGED && !o.NDS_CHANGED && !o.SSR_DATE_CHANGED && !o.DATECALC_CHANGED &&
            !o.COST_CHANGED);
    QVERIFY(o.USN_CHANGED);

    o.Set_SSR_DATE(dateOf(2024, 3, 15));
    QVERIFY(o.SSR_DATE_CHANGED);
    QVERIFY(o.SSR_DATE.ASSIGN);
    QCOMPARE(o.SSR_DATE.VALUE, dateOf(2024, 3, 15));
    o.Set_SSR_DATE(dateOf(2024, 3, 15));
    QVERIFY(!o.SSR_DATE_CHANGED);
  }

  void costIndexType_data() {
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<int>("type");
    QTest::newRow("30.04.2023") << dateOf(2023, 4, 30) << 2;
    QTest::newRow("01.05.2023") << dateOf(2023, 5, 1) << 21;
  }
  void costIndexType() {
    QFETCH(TDate, dateCalc);
    QFETCH(int, type);
    QCOMPARE(CostIndexType(dateCalc), type);
  }

  // The cumulative index from the base-cost month to the month before the summary-estimate
  // date, of the type the calculation date selects; a row that cannot be read fails the whole
  // index and leaves the old figures.
  void ssrKind_data() {
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<TDate>("dateCalc");
    QTest::addColumn<double>("baseCost");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("kind");      // SSR_KIND afterwards
    QTest::addColumn<QString>("costIndex"); // SSR_COSTINDEX afterwards
    QTest::addColumn<QString>("logLine");   // a line the application log must hold

    // Around the base month (January) and the summary-estimate month (March) lie rows that
    // would change the index if they were taken.
    const QStringList two = {"2 2023-12 7", "2 2024-01 1,02", "2 2024-02 1.03",
                             "2 2024-03 5", "21 2024-01 1,1", "21 2024-02 1,2"};
    QTest::newRow("indexes 1,02 and 1,03")
        << two << dateOf(2023, 4, 30) << 1000.0 << true << "1,0506"
        << "1050,6"
        << "FORMULA > 1,02 * 1,03";
    QTest::newRow("type 21 from 01.05.2023")
        << two << dateOf(2023, 5, 1) << 1000.0 << true << "1,32"
        << "1320"
        << "FORMULA > 1,1 * 1,2";
    QTest::newRow("no rows for the period") << QStringList{"2 2023-12 7", "2 2024-03 5"}
                                            << dateOf(2023, 4, 30) << 1234.567 << true << "1"
                                            << "1234,57"
                                            << "FORMULA > 1 ";
    QTest::newRow("a row that does not decipher") << QStringList{"2 2024-01 1,02", "x 2024-02"}
                                                  << dateOf(2023, 4, 30) << 1000.0 << false << "9"
                                                  << "99"
                                                  << "индекс не прочитан (ID = 2)";
    QTest::newRow("a row without its index") << QStringList{"2 2024-01 -", "2 2024-02 1,03"}
                                             << dateOf(2023, 4, 30) << 1000.0 << false << "9"
                                             << "99"
                                             << "индекс не прочитан (ID = 1)";
  }
  void ssrKind() {
    QFETCH(QStringList, rows);
    QFETCH(TDate, dateCalc);
    QFETCH(double, baseCost);
    QFETCH(bool, ok);
    QFETCH(QString, kind);
    QFETCH(QString, costIndex);
    QFETCH(QString, logLine);
    storeIndexes(rows);
    QVERIFY(!QTest::currentTestFailed());

    POptions o;
    o.SSR_DATE = date(2024, 3, 15);
    o.SSR_BASEDATE = date(2024, 1, 1);
    o.DATECALC = VDate(dateCalc);
    o.SSR_BASECOST = baseCost;
    o.SSR_KIND = 9.0;
    o.SSR_COSTINDEX = 99.0;
    QCOMPARE(o.Calculate_SSR_KIND(), ok);
    QCOMPARE(o.SSR_KIND.ToString(), kind);
    QCOMPARE(o.SSR_COSTINDEX.ToString(), costIndex);
    const QString log = f.LogText();
    QVERIFY2(log.contains(logLine), qPrintable(log));
    // Rows are named by id; no deciphered text reaches the log.
    QVERIFY2(!log.contains(QStringLiteral("Value_Index")) &&
                 !log.contains(QStringLiteral("Doc_ID")),
             qPrintable(log));
  }

  // The figures of the summary estimate from the man-day cost in force at its date, unless the
  // estimate type has no summary-estimate indexing.
  void calcSSRCostIndex_data() {
    QTest::addColumn<unsigned>("type");
    QTest::addColumn<QString>("figures"); // SSR_BASECOST SSR_BASEDATE SSR_KIND SSR_COSTINDEX
    QTest::newRow("type 1") << 1u << "1000 01.01.2024 1,0506 1050,6";
    QTest::newRow("type 5 untouched") << 5u << "7 01.01.2000 8 9";
  }
  void calcSSRCostIndex() {
    QFETCH(unsigned, type);
    QFETCH(QString, figures);
    storeIndexes({"21 2024-01 1,02", "21 2024-02 1,03"});
    StoreReplicated(f, QStringLiteral("cost_indicat"),
                    {dayCost(1, "2024-01-01", "2024-04-30", "2024-01-01", "1000"),
                     dayCost(2, "2024-05-01", "2024-12-31", "2024-05-01", "1100")});
    QVERIFY(!QTest::currentTestFailed());
    POptions o;
    o.SMETA_TYPE = type;
    o.SSR_DATE = date(2024, 3, 15);
    o.DATECALC = date(2024, 6, 1);
    o.SSR_BASECOST = 7.0;
    o.SSR_BASEDATE = date(2000, 1, 1);
    o.SSR_KIND = 8.0;
    o.SSR_COSTINDEX = 9.0;
    o.CalcSSRCostIndex();
    QCOMPARE(QStringList({o.SSR_BASECOST.ToString(), o.SSR_BASEDATE.ToString(),
                          o.SSR_KIND.ToString(), o.SSR_COSTINDEX.ToString()})
                 .join(u' '),
             figures);
    if (type != 5)
      QVERIFY(f.LogText().contains(
          QStringLiteral("---> SSR_BASEDATE = 01.01.2024; SSR_BASECOST = 1000")));
  }

  // A new estimate from its entry: dates and type from the entry, the default tax and
  // coefficients, no user cost, the summary-estimate figures and the man-day cost in force at
  // the calculation date; what the entry does not give stays.
  void setDefault() {
    storeIndexes({"21 2024-01 1,02", "21 2024-02 1,03"});
    StoreReplicated(f, QStringLiteral("cost_indicat"),
                    {dayCost(1, "2024-01-01", "2024-04-30", "2024-01-01", "1000"),
                     dayCost(2, "2024-05-01", "2024-12-31", "2024-05-01", "1100")});
    QVERIFY(!QTest::currentTestFailed());
    POptions o;
    fillAll(o);
    o.USN_FLAG = true;
    TEntry entry;
    entry.Typ = 2;
    o.SetDefault(entry);

    QCOMPARE(o.DATEB.ToString(), QStringLiteral("01.02.2024"));
    QCOMPARE(o.DATEE.ToString(), QStringLiteral("30.09.2024"));
    QCOMPARE(o.SSR_DATE.ToString(), QStringLiteral("15.03.2024"));
    QCOMPARE(o.DATECALC.ToString(), QStringLiteral("01.06.2024"));
    QCOMPARE(o.SMETA_TYPE, 2u);
    QCOMPARE(o.NDS.ToString(), QStringLiteral("20"));
    QVERIFY(!o.USN_FLAG);
    QCOMPARE(o.DOG_COEFF_NZT.ToString(), QStringLiteral("1"));
    QCOMPARE(o.DOG_COEFF_COST.ToString(), QStringLiteral("1"));
    QVERIFY(o.USER_COST.IsNull());
    QVERIFY(o.USER_COST_DATE.IsNull());
    QCOMPARE(o.SSR_BASECOST.ToString(), QStringLiteral("1000"));
    QCOMPARE(o.SSR_BASEDATE.ToString(), QStringLiteral("01.01.2024"));
    QCOMPARE(o.SSR_KIND.ToString(), QStringLiteral("1,0506"));
    QCOMPARE(o.SSR_COSTINDEX.ToString(), QStringLiteral("1050,6"));
    QCOMPARE(o.COST.ToString(), QStringLiteral("1100"));
    QCOMPARE(o.COSTDATE.ToString(), QStringLiteral("01.05.2024"));
    // Left as they were.
    QVERIFY(o.USER_COST_FLAG);
    QCOMPARE(o.DATEPRO.ToString(), QStringLiteral("30.11.2023"));
    QCOMPARE(o.SMR_DATE_BASE.ToString(), QStringLiteral("01.01.2001"));
    QCOMPARE(o.TemplatesList, QStringLiteral(R"([{"ID":"57","TYPE":"1"}])"));
    QCOMPARE(o.TagValues.GetValue(QStringLiteral("#U_A")).toString(), QStringLiteral("a"));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UOptions)
#include "tst_UOptions.moc"
