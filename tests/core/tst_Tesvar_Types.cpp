// labels: unit
#include "TestFixtures.h"
#include "TesvarUtil.h"
#include "Tesvar_Types.h"

#include <QLocale>
#include <QTest>

#include <cmath>

namespace {
// Pins down how five value records, VInteger, VDouble, VString, VDate and VDateTime, behave when
// read from text, written as text, compared, combined and turned into variants. The records pair a
// VALUE with an ASSIGN flag that says whether the value counts, and much of the checking is about
// which operations heed the flag and which look at VALUE alone. The answer differs from type to
// type, so the tests often build an unset record that still holds a value to tell the two apart.
// Tests with a matching _data function run once per row of its table; the others build their own
// records and share no state beyond the default locale set at the start.
const QString NBSP(QChar(0x00A0));

using TestFixtures::dateOf;

// Default construction is what gives an unset record, with ASSIGN false and VALUE 0. A record
// built from 0 has the same VALUE and differs in the flag alone.
VInteger unsetInt() {
  return VInteger();
}
VInteger setInt(int v) {
  return VInteger(v);
}
} // namespace

// Qt Test finds the private slots through the meta-object: initTestCase runs first, then the tests
// in the order they are declared. A slot named like a test plus _data fills that test's table and
// is not run as a test itself, so the two names must be kept in step.
class tst_Tesvar_Types : public QObject {
  Q_OBJECT

private slots:
  void initTestCase();

  void vintegerFromText_data();
  void vintegerFromText();
  void vintegerUnset();
  void vintegerComparisons_data();
  void vintegerComparisons();

  void vdoubleFromText_data();
  void vdoubleFromText();
  void vdoubleTexts_data();
  void vdoubleTexts();
  void vdoubleUnsetTexts();
  void vdoubleGetDigits_data();
  void vdoubleGetDigits();
  void vdoubleAddAndClearZero();
  void vdoubleArithmetic();
  void vdoubleDivisionByZeroThrows();
  void vdoubleComparisonsIgnoreFlags();
  void vdoubleVariants();

  void vstringBasics();
  void vstringAddition();
  void vstringJson();
  void vstringInArray_data();
  void vstringInArray();

  void vdateTexts();
  void vdateFromText_data();
  void vdateFromText();
  void vdateBetween();
  void vdateComparisonsIgnoreFlags();

  void vdatetime();
};

// The program sets a comma locale at start-up; the records must not care either way.
void tst_Tesvar_Types::initTestCase() {
  // The default locale is shared by the whole process and is not put back here, so all the tests
  // below run under it.
  QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
}

// ---- VInteger ----

void tst_Tesvar_Types::vintegerFromText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("assigned");
  QTest::addColumn<int>("value");
  QTest::newRow("12") << "12" << true << 12;
  QTest::newRow("negative") << "-7" << true << -7;
  // Text that is not a whole int leaves the record unset with VALUE 0, and no exception is
  // expected. The last row, 3000000000, is a well-formed number but lies above the int limit of
  // 2147483647, so it must be refused rather than wrapped.
  QTest::newRow("empty") << "" << false << 0;
  QTest::newRow("1a") << "1a" << false << 0;
  QTest::newRow("decimal comma") << "1,5" << false << 0;
  QTest::newRow("too big") << "3000000000" << false << 0;
}

void tst_Tesvar_Types::vintegerFromText() {
  QFETCH(QString, text);
  QFETCH(bool, assigned);
  QFETCH(int, value);
  // Starting from a set, non-zero record shows that a failed VSet wipes the old content: after
  // "1a" both the flag and 12345 must be gone.
  VInteger v(12345);
  v.VSet(text);
  QCOMPARE(v.ASSIGN, assigned);
  QCOMPARE(v.VALUE, value);
  // The copy form of initialisation compiles only while VInteger converts from QString implicitly,
  // so this line guards that as well as the result.
  const VInteger implicitFromText = text;
  QCOMPARE(implicitFromText.ASSIGN, assigned);
  QCOMPARE(implicitFromText.VALUE, value);
}

void tst_Tesvar_Types::vintegerUnset() {
  VInteger v(5);
  v.Clear();
  QVERIFY(v.IsNull());
  QVERIFY(!v.NotNull());
  QCOMPARE(v.VALUE, 0);
  // VALUE is 0 here, yet comparing with 0 gives false because the flag is off.
  QVERIFY(!(v == 0));
  QCOMPARE(int(v), 0);
  QCOMPARE(v.ToString(), QString());
  QCOMPARE(v.ToStr2(), QString());
  QVERIFY(v.VGetVar().isNull());
  // An unset record that still holds a value: the conversion to int says 0, VGet the value.
  v.VALUE = 9;
  QCOMPARE(int(v), 0);
  QCOMPARE(v.VGet(), 9);

  const VInteger seven(7);
  QCOMPARE(seven.ToString(), QStringLiteral("7"));
  // ToStr2 pads the digits to two with a zero and keeps the sign outside the padding, so -3
  // becomes -03. Longer numbers such as 123 are not cut.
  QCOMPARE(seven.ToStr2(), QStringLiteral("07"));
  QCOMPARE(VInteger(-3).ToStr2(), QStringLiteral("-03"));
  QCOMPARE(VInteger(123).ToStr2(), QStringLiteral("123"));
  QCOMPARE(QString(seven), QStringLiteral("7"));
  QCOMPARE(seven.VGetVar(), QVariant(7));
  // Guards that a VInteger turned into a QVariant arrives as a plain int and not as a wrapped
  // record type.
  QCOMPARE(QVariant(seven).typeId(), QMetaType::Int);
}

void tst_Tesvar_Types::vintegerComparisons_data() {
  QTest::addColumn<VInteger>("a");
  QTest::addColumn<VInteger>("b");
  QTest::addColumn<bool>("equal");
  QTest::addColumn<bool>("unequal");
  QTest::addColumn<bool>("less");
  QTest::newRow("both unset") << unsetInt() << unsetInt() << false << false << false;
  // Equality and inequality are both false once a side is unset, so != is not the negation of ==.
  // Less-than still follows the values: unset against set 0 compares 0 < 0 and gives false, while
  // unset against set 5 compares 0 < 5 and gives true.
  QTest::newRow("unset and set 0") << unsetInt() << setInt(0) << false << false << false;
  QTest::newRow("unset and set 5") << unsetInt() << setInt(5) << false << false << true;
  QTest::newRow("equal") << setInt(3) << setInt(3) << true << false << false;
  QTest::newRow("different") << setInt(3) << setInt(4) << false << true << true;
}

void tst_Tesvar_Types::vintegerComparisons() {
  QFETCH(VInteger, a);
  QFETCH(VInteger, b);
  QFETCH(bool, equal);
  QFETCH(bool, unequal);
  QFETCH(bool, less);
  QCOMPARE(a == b, equal);
  QCOMPARE(a != b, unequal);
  QCOMPARE(a < b, less);
  // With a plain integer: unset is never equal nor greater.
  QCOMPARE(a == b.VALUE, a.ASSIGN && a.VALUE == b.VALUE);
  // Subtracting 1 makes the flag matter. With both records unset the values give 0 > -1, which is
  // true, but the result must be false because a is unset.
  QCOMPARE(a > b.VALUE - 1, a.ASSIGN && a.VALUE > b.VALUE - 1);
  QCOMPARE(a != b.VALUE, a.ASSIGN && a.VALUE != b.VALUE);
}

// ---- VDouble ----

void tst_Tesvar_Types::vdoubleFromText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("assigned");
  QTest::addColumn<double>("value");
  QTest::newRow("comma") << "1,5" << true << 1.5;
  // The comma is the only decimal separator accepted. A point makes the text invalid and leaves
  // the record unset, even though C++ would read 1.5.
  QTest::newRow("point") << "1.5" << false << 0.0;
  QTest::newRow("empty") << "" << false << 0.0;
  QTest::newRow("garbage") << "x" << false << 0.0;
  QTest::newRow("exponent") << "-2,5E3" << true << -2500.0;
  // 1E400 is beyond the range of a double, and the record must end up unset instead of holding
  // infinity.
  QTest::newRow("huge") << "1E400" << false << 0.0;
}

void tst_Tesvar_Types::vdoubleFromText() {
  QFETCH(QString, text);
  QFETCH(bool, assigned);
  QFETCH(double, value);
  VDouble v(7.0);
  v.VSet(text);
  QCOMPARE(v.ASSIGN, assigned);
  // An exact comparison on purpose: QCOMPARE on doubles allows a small relative difference.
  QVERIFY(v.VALUE == value);
}

void tst_Tesvar_Types::vdoubleTexts_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<QString>("general");
  QTest::addColumn<QString>("money");
  QTest::addColumn<QString>("nzt");
  QTest::addColumn<QString>("index");
  QTest::newRow("2.5") << 2.5 << "2,5"
                       << "2,50"
                       << "2,5"
                       << "2,500000";
  QTest::newRow("3") << 3.0 << "3"
                     << "3,00"
                     << "3"
                     << "3,000000";
  // This row separates the four formats. General text has no grouping, while the others group
  // thousands with a no-break space. Money fixes two decimals, nzt rounds to at most two and drops
  // trailing zeros, and index fixes six, so .891 becomes ,89 then ,89 then ,891000.
  QTest::newRow("1234567.891") << 1234567.891 << "1234567,891"
                               << "1" + NBSP + "234" + NBSP + "567,89"
                               << "1" + NBSP + "234" + NBSP + "567,89"
                               << "1" + NBSP + "234" + NBSP + "567,891000";
  QTest::newRow("negative") << -1234.5 << "-1234,5"
                            << "-1" + NBSP + "234,50"
                            << "-1" + NBSP + "234,5"
                            << "-1" + NBSP + "234,500000";
  // The sum is really 0.30000000000000004 in binary, and the general text must round that tail
  // away to give 0,3.
  QTest::newRow("0.1 + 0.2") << 0.1 + 0.2 << "0,3"
                             << "0,30"
                             << "0,3"
                             << "0,300000";
  QTest::newRow("set zero") << 0.0 << "0"
                            << "0,00"
                            << "0"
                            << "0,000000";
}

void tst_Tesvar_Types::vdoubleTexts() {
  QFETCH(double, value);
  QFETCH(QString, general);
  QFETCH(QString, money);
  QFETCH(QString, nzt);
  QFETCH(QString, index);
  const VDouble v(value);
  QCOMPARE(v.ToString(), general);
  QCOMPARE(QString(v), general);
  QCOMPARE(v.ToMoney(), money);
  QCOMPARE(v.ToNZT(), nzt);
  QCOMPARE(v.ToIndex(), index);
  // The pattern uses a comma for grouping and a point for decimals, yet the output has a no-break
  // space and a comma, the same as ToMoney.
  QCOMPARE(v.ToString(QStringLiteral(",0.00")), money);
  QCOMPARE(v.ToString(2), FloatToFixed(2, value));
}

void tst_Tesvar_Types::vdoubleUnsetTexts() {
  VDouble v(2.5);
  v.Clear();
  QVERIFY(v.IsNull());
  QCOMPARE(v.ToString(), QString());
  QCOMPARE(v.ToString(2), QString());
  QCOMPARE(v.ToString(QStringLiteral("0.00")), QString());
  QCOMPARE(v.ToMoney(), QString());
  QCOMPARE(v.ToNZT(), QString());
  QCOMPARE(v.ToIndex(), QString());
  QCOMPARE(double(v), 0.0);
  QVERIFY(v.VGetVar().isNull());
  QVERIFY(v.VGetVarZeroAsNull().isNull());
  // An unset record reports 0 digits, whereas a set whole number reports -1, so callers can tell
  // the two apart.
  QCOMPARE(v.GetDigits(), 0);
}

void tst_Tesvar_Types::vdoubleGetDigits_data() {
  QTest::addColumn<double>("value");
  QTest::addColumn<int>("digits");
  QTest::newRow("2.75") << 2.75 << 2;
  QTest::newRow("whole number") << 3.0 << -1;
  QTest::newRow("zero") << 0.0 << -1;
  QTest::newRow("negative") << -12.125 << 3;
  QTest::newRow("negative below one") << -0.5 << 1;
  // The endless fraction is cut at 15 decimals, matching a text of 0,333333333333333. The sign and
  // the whole part are not counted, as the rows for -12.125 and -0.5 show.
  QTest::newRow("1/3") << 1.0 / 3 << 15;
}

void tst_Tesvar_Types::vdoubleGetDigits() {
  QFETCH(double, value);
  QFETCH(int, digits);
  QCOMPARE(VDouble(value).GetDigits(), digits);
}

void tst_Tesvar_Types::vdoubleAddAndClearZero() {
  VDouble total;
  // A running total that ends at zero is unset, not a set 0. Adding 0 to an unset total leaves it
  // unset, and 3 plus -3 below clears a record that was set.
  total.Add(0);
  QVERIFY(total.IsNull());
  total.Add(2.5);
  QVERIFY(total.NotNull());
  QCOMPARE(total.VALUE, 2.5);

  VDouble three(3.0);
  three.Add(-3);
  QVERIFY(three.IsNull());
  QCOMPARE(three.VALUE, 0.0);
  QCOMPARE(three.ToString(), QString());

  // Add uses the VALUE of an unset record.
  VDouble stale;
  stale.VALUE = 4;
  stale.Add(1);
  QVERIFY(stale.NotNull());
  QCOMPARE(stale.VALUE, 5.0);

  VDouble zero(0.0);
  QVERIFY(zero.NotNull());
  zero.ClearZero();
  QVERIFY(zero.IsNull());
  VDouble one(1.0);
  one.ClearZero();
  QVERIFY(one.NotNull());

  VDouble copy;
  // Init takes over the unset state as well as the value, so initialising from an empty record
  // clears one that held 8.5.
  copy.Init(VDouble(8.5));
  QVERIFY(copy.NotNull());
  QCOMPARE(copy.VALUE, 8.5);
  copy.Init(VDouble());
  QVERIFY(copy.IsNull());
}

void tst_Tesvar_Types::vdoubleArithmetic() {
  const VDouble a, b;
  // The operators differ from Add here: two unset operands give a set result of 0.
  QVERIFY((a + b).NotNull());
  QCOMPARE((a + b).VALUE, 0.0);
  QVERIFY((a - b).NotNull());
  QVERIFY((a * b).NotNull());

  const VDouble x(6.0), y(1.5);
  QCOMPARE((x + y).VALUE, 7.5);
  QCOMPARE((x - y).VALUE, 4.5);
  QCOMPARE((x * y).VALUE, 9.0);
  QCOMPARE((x / y).VALUE, 4.0);
  QVERIFY((x / y).NotNull());
  // Mixed with plain numbers.
  QCOMPARE((x * 2).VALUE, 12.0);
  QCOMPARE((2.0 * x).VALUE, 12.0);
  QCOMPARE((x - 1).VALUE, 5.0);
  QCOMPARE((12 / x).VALUE, 2.0);
  // An unset operand counts as its VALUE, whatever that holds.
  VDouble stale;
  stale.VALUE = 2;
  QCOMPARE((x + stale).VALUE, 8.0);
}

void tst_Tesvar_Types::vdoubleDivisionByZeroThrows() {
  const VDouble x(6.0);
  // An unset divisor counts as its VALUE of 0 and so throws just as a set 0 does; no infinity is
  // returned.
  QVERIFY_THROWS_EXCEPTION(DivisionByZeroError, x / VDouble());
  QVERIFY_THROWS_EXCEPTION(DivisionByZeroError, x / VDouble(0.0));
  QVERIFY_THROWS_EXCEPTION(DivisionByZeroError, x / 0);
  // Zero divided by zero is held only to some std::exception, so the exact type is left open by
  // this check.
  QVERIFY_THROWS_EXCEPTION(std::exception, VDouble(0.0) / VDouble(0.0));
}

void tst_Tesvar_Types::vdoubleComparisonsIgnoreFlags() {
  const VDouble unset;
  const VDouble zero(0.0);
  // Unlike VInteger, a VDouble compares by VALUE alone, so an unset record equals a set 0.
  QVERIFY(unset == zero);
  QVERIFY(!(unset != zero));
  QVERIFY(unset < VDouble(1.0));
  QVERIFY(VDouble(2.0) > VDouble(1.0));
  QVERIFY(VDouble(2.0) != VDouble(1.0));
  QVERIFY(VDouble(2.0) > 1);
  QVERIFY(0.5 < VDouble(1.0));
  QVERIFY(unset == 0);
}

void tst_Tesvar_Types::vdoubleVariants() {
  const VDouble v(2.5);
  QCOMPARE(v.VGetVar().typeId(), QMetaType::Double);
  QCOMPARE(v.VGetVar().toDouble(), 2.5);
  QCOMPARE(QVariant(v).toDouble(), 2.5);
  // A set 0 gives a null variant from VGetVarZeroAsNull but a real 0 from VGetVar, so the choice
  // of method decides whether zero survives.
  QVERIFY(VDouble(0.0).VGetVarZeroAsNull().isNull());
  QVERIFY(!VDouble(0.0).VGetVar().isNull());
  QCOMPARE(v.VGetVarZeroAsNull().toDouble(), 2.5);
}

// ---- VString ----

void tst_Tesvar_Types::vstringBasics() {
  // Building from a null QString still gives a set record, so IsNull and IsEmpty answer different
  // questions: the first looks at the flag, the second at the text.
  const VString empty = QString();
  QVERIFY(!empty.IsNull());
  QVERIFY(empty.IsEmpty());
  QVERIFY(!empty.VGetVar().isNull());

  VString s;
  QVERIFY(s.IsNull());
  QVERIFY(s.IsEmpty());
  QVERIFY(s.VGetVar().isNull());
  s.VSet(QStringLiteral("текст"));
  QCOMPARE(QString(s), QStringLiteral("текст"));
  QCOMPARE(s.VGetVar(), QVariant(QStringLiteral("текст")));
  s.Clear();
  QVERIFY(s.IsNull());
  QCOMPARE(s.VALUE, QString());

  // The conversion to text says empty for an unset record; ToString and VGet tell the VALUE.
  VString stale;
  stale.VALUE = QStringLiteral("old");
  QCOMPARE(QString(stale), QString());
  QCOMPARE(stale.ToString(), QStringLiteral("old"));
  QCOMPARE(stale.VGet(), QStringLiteral("old"));

  QCOMPARE(VString(42).VALUE, QStringLiteral("42"));
  QVERIFY(VString(42).ASSIGN);
  // Numbers become text with a decimal comma whichever way they enter, and 1/3 below keeps 15
  // digits.
  QCOMPARE(VString(2.5).VALUE, QStringLiteral("2,5"));
  VString n;
  n.VSet(1.0 / 3);
  QCOMPARE(n.VALUE, QStringLiteral("0,333333333333333"));
  n.VSet(-8);
  QCOMPARE(n.VALUE, QStringLiteral("-8"));
}

void tst_Tesvar_Types::vstringAddition() {
  const VString unset;
  const VString a("a");
  const VString b("b");
  // A sum is set as soon as one operand is set, and only unset plus unset stays unset.
  const VString r1 = unset + b;
  QVERIFY(r1.ASSIGN);
  QCOMPARE(r1.VALUE, QStringLiteral("b"));
  const VString r2 = unset + unset;
  QVERIFY(!r2.ASSIGN);
  QCOMPARE(r2.VALUE, QString());
  QCOMPARE((a + b).VALUE, QStringLiteral("ab"));
  QCOMPARE((a + unset).VALUE, QStringLiteral("a"));
  // An unset operand adds nothing even when it holds a text.
  VString stale;
  stale.VALUE = QStringLiteral("x");
  QCOMPARE((a + stale).VALUE, QStringLiteral("a"));
}

void tst_Tesvar_Types::vstringJson() {
  const TJSON arr = VString("[1,\"2\",{\"a\":3}]").ToJSONArray();
  QVERIFY(arr.is_array());
  QCOMPARE(arr.size(), size_t(3));
  // Text that does not parse, or an unset record, yields an empty array without an error. Text
  // that parses as another kind of JSON, including a bare null, throws instead. ToJSONObject below
  // keeps the same split.
  QVERIFY(VString("not json").ToJSONArray().is_array());
  QVERIFY(VString("not json").ToJSONArray().empty());
  QVERIFY(VString().ToJSONArray().empty());
  QVERIFY_THROWS_EXCEPTION(InvalidConversionError, VString("{\"a\":1}").ToJSONArray());
  QVERIFY_THROWS_EXCEPTION(InvalidConversionError, VString("5").ToJSONArray());
  QVERIFY_THROWS_EXCEPTION(InvalidConversionError, VString("null").ToJSONArray());

  const TJSON obj = VString("{\"b\":\"1\",\"a\":\"2\"}").ToJSONObject();
  QVERIFY(obj.is_object());
  // The key b must come first because it was written first; a JSON type that sorts its keys would
  // put a in front.
  QCOMPARE(obj.begin().key(), std::string("b")); // order kept
  QVERIFY(VString("{broken").ToJSONObject().is_object());
  QVERIFY(VString("{broken").ToJSONObject().empty());
  QVERIFY_THROWS_EXCEPTION(InvalidConversionError, VString("[1]").ToJSONObject());
  QVERIFY_THROWS_EXCEPTION(InvalidConversionError, VString("\"text\"").ToJSONObject());
}

void tst_Tesvar_Types::vstringInArray_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<int>("id");
  QTest::addColumn<bool>("found");
  QTest::newRow("numbers, found") << "[5,7]" << 7 << true;
  QTest::newRow("numbers, missing") << "[5,7]" << 6 << false;
  QTest::newRow("texts of numbers") << "[\"5\",\"7\"]" << 7 << true;
  // The search goes from left to right and gives up at the first element that is not a whole
  // number. In [5,"x",7] the 7 is never reached, while the next row finds 5 because it stands
  // before the x. Numbers written as texts count as numbers.
  QTest::newRow("stops at a non-number") << "[5,\"x\",7]" << 7 << false;
  QTest::newRow("found before a non-number") << "[5,\"x\",7]" << 5 << true;
  QTest::newRow("fraction stops") << "[1.5,7]" << 7 << false;
  QTest::newRow("not json") << "5,7" << 5 << false;
  // A JSON object is simply not found here, whereas ToJSONArray throws for one.
  QTest::newRow("object") << "{\"a\":7}" << 7 << false;
  QTest::newRow("empty array") << "[]" << 0 << false;
  QTest::newRow("negative") << "[-3]" << -3 << true;
}

void tst_Tesvar_Types::vstringInArray() {
  QFETCH(QString, json);
  QFETCH(int, id);
  QFETCH(bool, found);
  QCOMPARE(VString(json).InArray(id), found);
}

// ---- VDate ----

void tst_Tesvar_Types::vdateTexts() {
  // Three quarters of a day is added as a time part, so the texts must show the date alone while
  // the value keeps the fraction.
  VDate d(dateOf(2021, 3, 5) + 0.75);
  QCOMPARE(d.ToString(), QStringLiteral("05.03.2021"));
  QCOMPARE(QString(d), QStringLiteral("05.03.2021"));
  QCOMPARE(d.ToWinDate(), QStringLiteral("05.03.2021"));
  QCOMPARE(d.ToUnixDate(), QStringLiteral("2021-03-05"));
  QCOMPARE(d.VGet(), dateOf(2021, 3, 5) + 0.75); // the time part stays
  QCOMPARE(d.VGetVar().typeId(), QMetaType::Double);

  d.Clear();
  QVERIFY(d.IsNull());
  // After Clear the methods disagree: ToUnixDate and ToWinDate print the default date 1 January
  // 1900, while ToString is empty and the variant is null. Code that writes either of the first
  // two must test IsNull itself.
  QCOMPARE(d.ToUnixDate(), QStringLiteral("1900-01-01"));
  QCOMPARE(d.ToString(), QString());
  QCOMPARE(d.ToWinDate(), QStringLiteral("01.01.1900"));
  QVERIFY(d.VGetVar().isNull());
  QCOMPARE(TDate(d), dateOf(1900, 1, 1));
}

void tst_Tesvar_Types::vdateFromText_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("serial");
  QTest::newRow("05.03.2021") << "05.03.2021" << dateOf(2021, 3, 5);
  // A date that cannot be read gives 1 January 1900 with the flag on, so IsNull does not reveal a
  // failed VSet, unlike with the number records. The same rows are run through both VDate and
  // VDateTime.
  QTest::newRow("impossible") << "31.02.2020" << dateOf(1900, 1, 1);
  QTest::newRow("empty") << "" << dateOf(1900, 1, 1);
  QTest::newRow("garbage") << "garbage" << dateOf(1900, 1, 1);
  QTest::newRow("sql text") << "2021-03-05" << dateOf(1900, 1, 1);
}

void tst_Tesvar_Types::vdateFromText() {
  QFETCH(QString, text);
  QFETCH(double, serial);
  VDate d;
  d.VSet(text);
  QVERIFY(d.ASSIGN);
  QCOMPARE(d.VALUE, serial);
  VDateTime dt;
  dt.VSet(text);
  QVERIFY(dt.ASSIGN);
  QCOMPARE(dt.VALUE, serial);
}

void tst_Tesvar_Types::vdateBetween() {
  const VDate from(dateOf(2021, 1, 1));
  const VDate to(dateOf(2021, 12, 31));
  const VDate inside(dateOf(2021, 6, 1));
  QVERIFY(inside.Between(from, to));
  // Both ends belong to the range, so a date equal to either bound is inside.
  QVERIFY(from.Between(from, to));
  QVERIFY(to.Between(from, to));
  QVERIFY(!VDate(dateOf(2022, 1, 1)).Between(from, to));
  VDate unsetBound = to;
  // Only the flag is dropped and the bound keeps its value, so the false result below can come
  // from nothing but the flag.
  unsetBound.ASSIGN = false;
  QVERIFY(!inside.Between(from, unsetBound));
  // By value alone this would pass, since a default VDate holds 1900 and lies before the inside
  // date; the unset lower bound is what rejects it.
  QVERIFY(!inside.Between(VDate(), to));
  // The record's own flag is not looked at.
  VDate unsetInside = inside;
  unsetInside.ASSIGN = false;
  QVERIFY(unsetInside.Between(from, to));
}

void tst_Tesvar_Types::vdateComparisonsIgnoreFlags() {
  const VDate cleared;
  const VDate setDefault(dateOf(1900, 1, 1));
  // An unset date holds 1 January 1900 and comparisons look at VALUE alone, so it equals a record
  // set to that date and sorts before later ones.
  QVERIFY(cleared == setDefault);
  QVERIFY(!(cleared != setDefault));
  QVERIFY(cleared < VDate(dateOf(2000, 1, 1)));
  QVERIFY(VDate(dateOf(2000, 1, 1)) > cleared);
  QVERIFY(VDate(dateOf(2020, 4, 1)) >= dateOf(2020, 4, 1));
}

void tst_Tesvar_Types::vdatetime() {
  TDateTime stamp = 0;
  // The encoder writes its result through the pointer and reports success as a bool; a failure
  // ends this test here, before the zero stamp is used.
  QVERIFY(TextFormat::tryEncodeDateTime(2021, 3, 5, 14, 30, 5, 0, &stamp));
  VDateTime dt(stamp);
  QVERIFY(!dt.IsNull());
  QCOMPARE(dt.ToDate(), stamp);
  QCOMPARE(dt.VGet(), stamp);
  QCOMPARE(dt.ToString(), QStringLiteral("05.03.2021"));
  // VDateTime hands out a QDateTime variant, while VDate hands out a plain double, so code reading
  // the variants must not treat the two alike.
  QCOMPARE(dt.VGetVar().typeId(), QMetaType::QDateTime);
  QCOMPARE(dt.VGetVar().toDateTime(), QDateTime(QDate(2021, 3, 5), QTime(14, 30, 5)));
  dt.Clear();
  QVERIFY(dt.IsNull());
  QVERIFY(dt.VGetVar().isNull());
  // VDate gives an empty text in the same state, so the two types cannot be swapped where a blank
  // is expected.
  QCOMPARE(dt.ToString(), QStringLiteral("01.01.1900")); // whether set or not
}

TESVAR_TEST_GUILESS_MAIN(tst_Tesvar_Types)
#include "tst_Tesvar_Types.moc"
