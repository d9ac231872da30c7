// labels: unit
// The design stage and the construction type of a base work: their factors, their links in the
// calculation chain and their stored form.

#include "DtaReplicatedRows.h"
#include "WorkBaseFixture.h"

#include <QtTest>

// QTest keeps data cells by meta-type, so both enums are declared here before addColumn and QFETCH
// use them as column types.
Q_DECLARE_METATYPE(TPStage)
Q_DECLARE_METATYPE(TPConstructionType)

namespace {

// Empty text gives back the default-constructed VDate, which is how a data row asks for an
// unassigned project date. Any other text goes through DMYToDate as day.month.year.
VDate DateOrUnassigned(const QString &Text) {
  VDate d;
  if (!Text.isEmpty())
    d = DMYToDate(Text);
  return d;
}

// Builds a JSON object from a literal and ends the whole run on bad input, so a typo in a fixture
// can't pass for a failed comparison. The literal is read as UTF-8 because some fixtures may carry
// Cyrillic text.
TJSON Object(const char *Text) {
  TJSON o;
  // Valid JSON is not enough: an array or a bare value is refused too, since callers assign the
  // result where an object is expected.
  if (!Json::Parse(QString::fromUtf8(Text), o) || !o.is_object())
    qFatal("broken fixture object: %s", Text);
  return o;
}

} // namespace

// QTest runs the slots in the order declared and pairs a slot with its _data function by name,
// calling it once per row. The class has no fields; a slot builds its own work objects, so rows
// and slots can't influence one another through it.
class tst_UWorkAdditional_Stage : public QObject {
  Q_OBJECT
private slots:
  void stageFactor_data();
  void stageFactor();
  void constructionTypeTable_data();
  void constructionTypeTable();
  void calculateChain_data();
  void calculateChain();
  void calculateWithoutEstimate();
  void stageJsonWrittenTwiceAndReadBack();
  void conTypeJsonWrittenTwiceAndReadBack();
  void parse_data();
  void parse();
  void descriptionNeverShared();
  void copyFrom();
};

void tst_UWorkAdditional_Stage::stageFactor_data() {
  QTest::addColumn<TPStage>("stage");
  QTest::addColumn<QString>("datePro");
  QTest::addColumn<double>("factor");
  QTest::addColumn<QString>("text");
  const QString architect = QStringLiteral("Архитектурный проект");
  const QString builder = QStringLiteral("Строительный проект");
  QTest::newRow("architect, day before the change")
      << stArchitector << QStringLiteral("30.11.2021") << 0.6 << architect;
  QTest::newRow("architect, day of the change")
      << stArchitector << QStringLiteral("01.12.2021") << 0.4 << architect;
  QTest::newRow("builder, day before the change")
      << stBuilder << QStringLiteral("30.11.2021") << 0.4 << builder;
  QTest::newRow("builder, day of the change")
      << stBuilder << QStringLiteral("01.12.2021") << 0.6 << builder;
  // With no date to compare, the factors from before the change apply.
  QTest::newRow("architect, unassigned date: first column")
      << stArchitector << QString() << 0.6 << architect;
  QTest::newRow("builder, unassigned date: first column")
      << stBuilder << QString() << 0.4 << builder;
  // Stages that are not split between architect and builder keep factor 1, tried here on both
  // sides of the change.
  QTest::newRow("single stage") << stSingle << QStringLiteral("01.12.2021") << 1.0
                                << QStringLiteral("Одностадийное проектирование");
  QTest::newRow("multi-storey") << st18_2 << QStringLiteral("30.11.2021") << 1.0
                                << QStringLiteral("Многоэтажные здания, этажерки");
  QTest::newRow("trestles") << st18_4 << QStringLiteral("01.12.2021") << 1.0
                            << QStringLiteral("Эстакады");
}

// The project date has to be in the options before SetStage, which picks the factor by it. The
// free functions StageText and StageValue are then held to the same answers as the object.
void tst_UWorkAdditional_Stage::stageFactor() {
  QFETCH(TPStage, stage);
  QFETCH(QString, datePro);
  QFETCH(double, factor);
  QFETCH(QString, text);
  TWorkBaseFixture f;
  f.Options().DATEPRO = DateOrUnassigned(datePro);
  f.Stage().SetStage(stage);
  QCOMPARE(f.Stage().STAGE, stage);
  QCOMPARE(f.Stage().VALUE.ToString(), VDouble(factor).ToString());
  QCOMPARE(f.Stage().STAGETEXT.VALUE, text);
  QCOMPARE(StageText(stage), text);
  QCOMPARE(StageValue(stage, f.Options().DATEPRO), factor);
}

// Factors are given as text with a decimal comma, the form ToString returns, so the comparison
// needs no floating-point tolerance.
void tst_UWorkAdditional_Stage::constructionTypeTable_data() {
  QTest::addColumn<TPConstructionType>("type");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("factor");
  QTest::newRow("construction") << vsConstruction << QStringLiteral("Возведение")
                                << QStringLiteral("1");
  QTest::newRow("reconstruction") << vsReconstruction
                                  << QStringLiteral("Реконструкция/модернизация")
                                  << QStringLiteral("1,3");
  QTest::newRow("renewal") << vsRenewal << QStringLiteral("Капитальный ремонт")
                           << QStringLiteral("0,6");
  QTest::newRow("repair") << vsRepair << QStringLiteral("Текущий ремонт") << QStringLiteral("0,15");
  QTest::newRow("removal") << vsRemoval << QStringLiteral("Снос") << QStringLiteral("0,15");
  QTest::newRow("restoration") << vsRestoration << QStringLiteral("Реставрация")
                               << QStringLiteral("1,3");
  QTest::newRow("binding") << vsBinding << QStringLiteral("Привязка") << QStringLiteral("0,1");
}

void tst_UWorkAdditional_Stage::constructionTypeTable() {
  QFETCH(TPConstructionType, type);
  QFETCH(QString, text);
  QFETCH(QString, factor);
  TWorkBaseFixture f;
  // A new type has no factor until a kind is set; unassigned is not the same as 0 or 1.
  QVERIFY(f.ConType().VALUE.IsNull());
  f.ConType().SetConstructionType(type);
  QCOMPARE(f.ConType().CON_TYPE, type);
  QCOMPARE(QString(f.ConType().CON_TYPE_TEXT), text);
  QCOMPARE(f.ConType().VALUE.ToString(), factor);
  QCOMPARE(ConstructionTypeText(type), text);
  // The table is indexed by the enum value itself, so a kind inserted or reordered in the enum
  // without the same change in the table shows up here.
  QCOMPARE(VDouble(ConstructionTypeValues[type]).ToString(), factor);
}

// First row traced: the list's norm 100 at 50 percent and builder factor 0.6 gives 30 for the
// stage, and reconstruction at 1.3 makes 39. A unit of norm costs 50 * 1.1 * 1.2 = 66, hence 1980
// and 2574.
void tst_UWorkAdditional_Stage::calculateChain_data() {
  QTest::addColumn<TPStage>("stage");
  QTest::addColumn<QString>("datePro");
  QTest::addColumn<double>("percent");
  QTest::addColumn<double>("coeffNZT");
  QTest::addColumn<int>("coeffStatus");
  QTest::addColumn<TPConstructionType>("type");
  QTest::addColumn<QString>("stageNZT");
  QTest::addColumn<QString>("stagePrice");
  QTest::addColumn<QString>("typeNZT");
  QTest::addColumn<QString>("typePrice");
  QTest::addColumn<int>("status");
  // Prices at base cost 50, index 1,1 (man-day 55) and inter-category 1,2.
  QTest::newRow("builder after the change, half the norm; reconstruction")
      << stBuilder << QStringLiteral("01.12.2021") << 50.0 << 100.0 << 90 << vsReconstruction
      << QStringLiteral("30") << QStringLiteral("1980") << QStringLiteral("39")
      << QStringLiteral("2574") << 90;
  QTest::newRow("builder before the change")
      << stBuilder << QStringLiteral("30.11.2021") << 50.0 << 100.0 << 90 << vsReconstruction
      << QStringLiteral("20") << QStringLiteral("1320") << QStringLiteral("26")
      << QStringLiteral("1716") << 90;
  // 12.345 is rounded to 12.35 before pricing, giving 815.1; unrounded it would be 814.77. The
  // type then works on the rounded norm: 12.35 * 0.15 = 1.8525, kept as 1.85 and priced at 122.1.
  QTest::newRow("norms rounded to 2 decimals at each link")
      << stSingle << QStringLiteral("01.12.2021") << 100.0 << 12.345 << 90 << vsRepair
      << QStringLiteral("12,35") << QStringLiteral("815,1") << QStringLiteral("1,85")
      << QStringLiteral("122,1") << 90;
  // The figures are still computed when the input list is not calculated; only the state 10 is
  // handed down, so a result with numbers isn't necessarily a calculated one.
  QTest::newRow("coefficient list not calculated: its state passes on")
      << stSingle << QStringLiteral("01.12.2021") << 100.0 << 10.0 << 10 << vsConstruction
      << QStringLiteral("10") << QStringLiteral("660") << QStringLiteral("10")
      << QStringLiteral("660") << 10;
  QTest::newRow("coefficient list not used: the flag passes on")
      << stSingle << QStringLiteral("01.12.2021") << 100.0 << 10.0 << 190 << vsBinding
      << QStringLiteral("10") << QStringLiteral("660") << QStringLiteral("1")
      << QStringLiteral("66") << 190;
}

void tst_UWorkAdditional_Stage::calculateChain() {
  QFETCH(TPStage, stage);
  QFETCH(QString, datePro);
  QFETCH(double, percent);
  QFETCH(double, coeffNZT);
  QFETCH(int, coeffStatus);
  QFETCH(TPConstructionType, type);
  QFETCH(QString, stageNZT);
  QFETCH(QString, stagePrice);
  QFETCH(QString, typeNZT);
  QFETCH(QString, typePrice);
  QFETCH(int, status);
  TWorkBaseFixture f;
  f.Options().DATEPRO = DateOrUnassigned(datePro);
  TForCalc &base = f.BaseData().R;
  base.RAZ = QStringLiteral("12");
  base.KRAZ = 1.2;
  base.BASECOST = 50.0;
  base.KIND = 1.1;
  base.DATEB = DMYToDate(QStringLiteral("01.03.2023"));
  base.DATEE = DMYToDate(QStringLiteral("30.06.2023"));
  f.BaseData().PERCENT = percent;
  // The coefficient list's result is filled in by hand in place of its own calculation, so the
  // test depends only on the two links after it.
  f.Coeffs().R.NZT = coeffNZT;
  f.Coeffs().R.TAX = 6.0;
  f.Coeffs().ST_Parse(coeffStatus);
  // The stage's factor follows the date at calculation, not the one when it was set.
  f.Stage().STAGE = stage;
  // A deliberately wrong factor: if Calculate kept it, the first row would give 100 * 0.5 * 7 =
  // 350 and not 30.
  f.Stage().VALUE = 7.0;
  f.ConType().SetConstructionType(type);

  // The order matters: the construction type multiplies the norm the stage has just produced, so
  // the stage must be calculated first.
  f.Stage().Calculate();
  f.ConType().Calculate();

  const TStage &s = f.Stage();
  // The result is held twice, in the calculation record R and in the object's own NZT, and both
  // must agree.
  QCOMPARE(s.R.NZT.ToString(), stageNZT);
  QCOMPARE(s.NZT.ToString(), stageNZT);
  QCOMPARE(s.R.NORMPRICE.ToString(), stagePrice);
  QCOMPARE(s.R.COSTINDEX.ToString(), QStringLiteral("55"));
  QCOMPARE(s.R.RAZ.VALUE, QStringLiteral("12"));
  QCOMPARE(s.R.DATEE.ToString(), QStringLiteral("30.06.2023"));
  // The tax comes down from the coefficient list, while category, cost and dates come from the
  // base data; the type receives both sorts through the stage.
  QCOMPARE(s.R.TAX.ToString(), QStringLiteral("6"));
  QCOMPARE(s.ST_Generate(), status);
  const TConType &t = f.ConType();
  QCOMPARE(t.R.NZT.ToString(), typeNZT);
  QCOMPARE(t.NZT.ToString(), typeNZT);
  QCOMPARE(t.R.NORMPRICE.ToString(), typePrice);
  QCOMPARE(t.R.TOTALPRICE.ToString(), typePrice);
  QCOMPARE(t.R.DATEB.ToString(), QStringLiteral("01.03.2023"));
  QCOMPARE(t.R.TAX.ToString(), QStringLiteral("6"));
  QCOMPARE(t.ST_Generate(), status);
}

// A work with no owning estimate can't be calculated: both links must log an error and fall back
// to not calculated, without crashing.
void tst_UWorkAdditional_Stage::calculateWithoutEstimate() {
  // The collector has to exist before the calls whose debug output it gathers.
  DtaTest::TDebugLines lines;
  TWorkBase orphan(nullptr);
  // A usable norm, a calculated state and a kind are set first, so the outcome can only come from
  // the absent estimate and not from empty input.
  orphan.CoeffList->R.NZT = 100.0;
  orphan.STAGE->Set_ST_Calculated();
  orphan.ConType->SetConstructionType(vsConstruction);
  orphan.STAGE->Calculate();
  orphan.ConType->Calculate();
  QCOMPARE(orphan.STAGE->Get_ST_Status(), ST_NOT_CALCULATED);
  // The failure replaces the calculation state only; the used flag survives.
  QVERIFY(orphan.STAGE->is_ST_Used());
  QCOMPARE(orphan.ConType->Get_ST_Status(), ST_NOT_CALCULATED);
  QCOMPARE(lines.Lines, QStringList({QStringLiteral("---> TStage.Calculate Error"),
                                     QStringLiteral("---> TConType.Calculate Error")}));
}

void tst_UWorkAdditional_Stage::stageJsonWrittenTwiceAndReadBack() {
  TWorkBaseFixture f;
  f.Options().DATEPRO = DMYToDate(QStringLiteral("01.12.2021"));
  TStage &s = f.Stage();
  // KEEP stands for a pair the stage doesn't own and must survive writing. The old STATUS has to
  // be replaced, and it ends up last, after the newly written pairs, not in its former place.
  s.JSON = Object(R"({"KEEP":"x","STATUS":"10"})");
  s.SetStage(stBuilder);
  s.NZT = 1234.5;
  // Clearing the used flag adds 100 to the calculated state 90, giving the stored 190.
  s.Set_ST_UnUsed();
  const QString expected =
      QStringLiteral(R"({"KEEP":"x","STAGE":"1","STAGETEXT":"Строительный проект","VALUE":"0,6",)"
                     R"("NZT":"1234,5","STATUS":"190"})");
  QCOMPARE(Json::Dump(s.JSGenerate()), expected);
  // The second write must give the same text; pairs appended without removing the earlier ones
  // would show up twice.
  QCOMPARE(Json::Dump(s.JSGenerate()), expected);
  QCOMPARE(s.ToScreen(), QStringLiteral("Стадия проектирования\r\r") + expected);

  TWorkBaseFixture g;
  TStage &back = g.Stage();
  // Parse reads from the object's JSON member, so the document is assigned first. The final write
  // from the restored object proves that nothing was lost on the way.
  back.JSON = s.JSON;
  back.Parse();
  QCOMPARE(back.STAGE, stBuilder);
  QCOMPARE(back.STAGETEXT.VALUE, QStringLiteral("Строительный проект"));
  QCOMPARE(back.VALUE.ToString(), QStringLiteral("0,6"));
  QCOMPARE(back.NZT.ToString(), QStringLiteral("1234,5"));
  QVERIFY(!back.is_ST_Used());
  QCOMPARE(back.Get_ST_Status(), ST_CALCULATED);
  QCOMPARE(Json::Dump(back.JSGenerate()), expected);
}

void tst_UWorkAdditional_Stage::conTypeJsonWrittenTwiceAndReadBack() {
  TWorkBaseFixture f;
  TConType &t = f.ConType();
  // The old description differs in content from the new one, so the expected text shows that it is
  // replaced whole and not merged.
  t.JSON = Object(R"({"DESCRIPTION":{"old":"1"},"KEEP":"x"})");
  t.SetConstructionType(vsBinding);
  t.NZT = 0.25;
  t.DESCRIPTION = Object(R"({"L_TOTAL":"2,1","RES":[{"SUM":"2"}]})");
  const QString expected = QStringLiteral(
      R"({"KEEP":"x","TYPE":"6","TEXT":"Привязка","VALUE":"0,1","NZT":"0,25","STATUS":"90",)"
      R"("DESCRIPTION":{"L_TOTAL":"2,1","RES":[{"SUM":"2"}]}})");
  QCOMPARE(Json::Dump(t.JSGenerate()), expected);
  QCOMPARE(Json::Dump(t.JSGenerate()), expected);

  TWorkBaseFixture g;
  TConType &back = g.ConType();
  back.JSON = t.JSON;
  back.Parse();
  QCOMPARE(back.CON_TYPE, vsBinding);
  QCOMPARE(QString(back.CON_TYPE_TEXT), QStringLiteral("Привязка"));
  QCOMPARE(back.VALUE.ToString(), QStringLiteral("0,1"));
  QCOMPARE(back.NZT.ToString(), QStringLiteral("0,25"));
  QCOMPARE(Json::Dump(back.DESCRIPTION),
           QStringLiteral(R"({"L_TOTAL":"2,1","RES":[{"SUM":"2"}]})"));
  QCOMPARE(Json::Dump(back.JSGenerate()), expected);

  // An unassigned factor and text are written empty; without a description no pair is written.
  TWorkBaseFixture h;
  TConType &fresh = h.ConType();
  // A null description is distinct from an empty object: it leaves the pair out of the document
  // altogether.
  fresh.DESCRIPTION = TJSON();
  QCOMPARE(Json::Dump(fresh.JSGenerate()),
           QStringLiteral(R"({"TYPE":"0","TEXT":"","VALUE":"","NZT":"","STATUS":"90"})"));
}

// The value column is compared with the stage only, while the status code applies to both objects.
// Log lines are expected in call order, stage before type.
void tst_UWorkAdditional_Stage::parse_data() {
  QTest::addColumn<QString>("stageJson");
  QTest::addColumn<QString>("typeJson");
  QTest::addColumn<int>("stage");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("value");
  QTest::addColumn<int>("statusCode");
  QTest::addColumn<QStringList>("log");
  QTest::newRow("point as decimal separator, deleted")
      << QStringLiteral(R"({"STAGE":"2","VALUE":"1.5","NZT":"3.25","STATUS":"1090"})")
      << QStringLiteral(R"({"TYPE":"3","VALUE":"0.15","NZT":"3.25","STATUS":"1090"})") << 2 << 3
      << QStringLiteral("1,5") << 1090 << QStringList();
  // The fixture's objects start at status 90, so the expected 0 shows that an absent STATUS
  // overwrites the state and doesn't leave it alone.
  QTest::newRow("missing status reads as used, not calculated")
      << QStringLiteral(R"({"STAGE":"1","VALUE":"0,4"})")
      << QStringLiteral(R"({"TYPE":"1","VALUE":"1,3"})") << 1 << 1 << QStringLiteral("0,4") << 0
      << QStringList();
  // Only the kind is guarded: the rejected ordinal is logged and skipped, but the remaining pairs
  // are still read, which is why the status drops to 0.
  QTest::newRow("ordinal out of the table: the current kind stays")
      << QStringLiteral(R"({"STAGE":"7","VALUE":"1"})")
      << QStringLiteral(R"({"TYPE":"-2","VALUE":"1"})") << int(stSingle) << 0 << QStringLiteral("1")
      << 0
      << QStringList({QStringLiteral("---> TStage.Parse: STAGE 7 is no design stage"),
                      QStringLiteral("---> TConType.Parse: TYPE -2 is no construction type")});
  // Both texts are valid JSON but not objects, so Parse logs and returns with kind, factor and
  // status 90 untouched.
  QTest::newRow("no JSON object: nothing is read")
      << QStringLiteral("null") << QStringLiteral("[1]") << int(stSingle) << 0
      << QStringLiteral("1") << 90
      << QStringList({QStringLiteral("Ошибка в TSTAGE.JSON"),
                      QStringLiteral("---> Ошибка в TCONTYPE.JSON")});
}

void tst_UWorkAdditional_Stage::parse() {
  QFETCH(QString, stageJson);
  QFETCH(QString, typeJson);
  QFETCH(int, stage);
  QFETCH(int, type);
  QFETCH(QString, value);
  QFETCH(int, statusCode);
  QFETCH(QStringList, log);
  DtaTest::TDebugLines lines;
  TWorkBaseFixture f;
  // The row's text is parsed directly because Object() would abort on the rows that aren't
  // objects.
  QVERIFY(Json::Parse(stageJson, f.Stage().JSON));
  QVERIFY(Json::Parse(typeJson, f.ConType().JSON));
  f.Stage().Parse();
  f.ConType().Parse();
  QCOMPARE(int(f.Stage().STAGE), stage);
  QCOMPARE(int(f.ConType().CON_TYPE), type);
  QCOMPARE(f.Stage().VALUE.ToString(), value);
  QCOMPARE(f.Stage().ST_Generate(), statusCode);
  QCOMPARE(f.ConType().ST_Generate(), statusCode);
  QCOMPARE(lines.Lines, log);
}

// The description is a nested JSON tree, so the type and its document must each hold their own
// copy; a shared one would let an edit on one side appear on the other.
void tst_UWorkAdditional_Stage::descriptionNeverShared() {
  TWorkBaseFixture f;
  TConType &t = f.ConType();
  t.JSON = Object(R"({"TYPE":"6","DESCRIPTION":{"L_LAND":"5"}})");
  t.Parse();
  // Changing the document after reading leaves the type's description as it was read.
  (*Json::Member(t.JSON, QStringLiteral("DESCRIPTION")))["L_LAND"] = "9";
  QCOMPARE(Json::Dump(t.DESCRIPTION), QStringLiteral(R"({"L_LAND":"5"})"));
  // Changing the description after writing leaves the written document as it was.
  t.JSGenerate();
  t.DESCRIPTION["L_LAND"] = "7";
  QCOMPARE(Json::Dump(*Json::Member(t.JSON, QStringLiteral("DESCRIPTION"))),
           QStringLiteral(R"({"L_LAND":"5"})"));
  // Resetting leaves an empty object, not null, and touches only the type: the stored document
  // keeps the last written description until JSGenerate runs again.
  t.ResetDescription();
  QCOMPARE(Json::Dump(t.DESCRIPTION), QStringLiteral("{}"));
  QCOMPARE(Json::Dump(*Json::Member(t.JSON, QStringLiteral("DESCRIPTION"))),
           QStringLiteral(R"({"L_LAND":"5"})"));

  // A document without a description object gives a type without one.
  TWorkBaseFixture g;
  // Here the pair exists but holds a string, which is treated as no description and gives null.
  g.ConType().JSON = Object(R"({"TYPE":"0","DESCRIPTION":"text"})");
  g.ConType().Parse();
  QVERIFY(g.ConType().DESCRIPTION.is_null());
}

// Copies both objects into a second work. Kind, text, factor, calculation record and status must
// arrive, and the description must be an independent copy.
void tst_UWorkAdditional_Stage::copyFrom() {
  TWorkBaseFixture f;
  TConType &t = f.ConType();
  t.SetConstructionType(vsRenewal);
  t.NZT = 4.5;
  t.R.NZT = 4.5;
  t.R.FORMULA = QStringLiteral("1 * ( 1 )");
  t.DESCRIPTION = Object(R"({"L_LAND":"5"})");
  t.Set_ST_Warning();
  TStage &s = f.Stage();
  s.SetStage(stSingle);
  s.NZT = 8.0;
  s.R.NZT = 8.0;
  s.Set_ST_Deleted();

  TWorkBaseFixture g;
  QVERIFY(g.ConType().CopyFrom(t));
  QVERIFY(g.Stage().CopyFrom(s));
  const TConType &ct = g.ConType();
  QCOMPARE(ct.CON_TYPE, vsRenewal);
  QCOMPARE(QString(ct.CON_TYPE_TEXT), QStringLiteral("Капитальный ремонт"));
  QCOMPARE(ct.VALUE.ToString(), QStringLiteral("0,6"));
  QCOMPARE(ct.NZT.ToString(), QStringLiteral("4,5"));
  QCOMPARE(ct.R.FORMULA.VALUE, QStringLiteral("1 * ( 1 )"));
  QCOMPARE(ct.ST_Generate(), 80);
  // The source is changed after copying; the copy must still show 5.
  t.DESCRIPTION["L_LAND"] = "6";
  QCOMPARE(Json::Dump(ct.DESCRIPTION), QStringLiteral(R"({"L_LAND":"5"})"));
  const TStage &cs = g.Stage();
  QCOMPARE(cs.STAGE, stSingle);
  QCOMPARE(cs.VALUE.ToString(), QStringLiteral("1"));
  QCOMPARE(cs.R.NZT.ToString(), QStringLiteral("8"));
  // The stage's own norm is not copied: it is its last calculation's.
  QVERIFY(cs.NZT.IsNull());
  // The deleted flag travels with the copy, so copying a deleted stage doesn't bring it back into
  // use.
  QVERIFY(cs.is_ST_Deleted());
}

// Because the Q_OBJECT class is defined in a .cpp, its generated moc code has to be included after
// it, or the meta-object would be undefined at link time.
TESVAR_TEST_GUILESS_MAIN(tst_UWorkAdditional_Stage)
#include "tst_UWorkAdditional_Stage.moc"
