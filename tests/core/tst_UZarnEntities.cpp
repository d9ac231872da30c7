// labels: unit
// Norms-collection entities and the calculation row: reading a position from a table row,
// what each Clear keeps, the anchor text, the permission flags of a row and the copies between
// the row and its object form.
#include "MemTable.h"
#include "TestFixtures.h"
#include "UZarnEntities.h"

#include <QtTest>

#include <memory>

namespace {

using TestFixtures::dateOf;

// A table with the given integer columns (names as the store's queries spell them) and one row
// of their values; columns named "DATE_..." are dates.
std::unique_ptr<TMemTable> oneRow(const QList<std::pair<QString, QVariant>> &columns) {
  // The columns are defined in a first pass and filled in a second, because the table is opened in
  // between and a row needs its fields before it can take values.
  auto t = std::make_unique<TMemTable>();
  // The type follows from the name, ignoring case: "DATE_B" starts with "DATE_" and becomes a
  // Date, while "UPD_DATE" does not start that way and needs its own comparison. Other names, such
  // as "UPD_USER", become Integer.
  for (const auto &[name, value] : columns)
    t->AddField(name, name.startsWith(QStringLiteral("DATE_"), Qt::CaseInsensitive) ||
                              name.compare(QStringLiteral("UPD_DATE"), Qt::CaseInsensitive) == 0
                          ? TFieldType::Date
                          : TFieldType::Integer);
  t->Open();
  t->Append();
  for (const auto &[name, value] : columns)
    t->FieldByName(name).SetValue(value);
  // Post completes the appended row. The tests then read it without moving the cursor, so the row
  // has to stay the current one.
  t->Post();
  return t;
}

// A position whose every field is set, to see which ones an operation touches.
IZarn_Struct filledStruct() {
  // The numbers run from 1 to 12 without a repeat, so a field that received its neighbour's value
  // would show up in a comparison.
  IZarn_Struct s;
  s.ID = 1;
  s.SB = 2;
  s.Chapt = 3;
  s.Part = 4;
  s.Tab = 5;
  s.Obj = 6;
  s.p = 7;
  s.pp = 8;
  s.ppp = 9;
  s.Date_B = dateOf(2020, 1, 1);
  s.Date_E = dateOf(2030, 1, 1);
  s.Upd_User = 10;
  s.Upd_UsrName = QStringLiteral("Иванов");
  s.Upd_Date = dateOf(2021, 5, 5);
  s.Rec_Ver = 11;
  s.SRT = 12;
  s.Act_Date = dateOf(2024, 6, 1);
  // rError is a result that neither a successful read (rOk) nor a missing row (rNoData) gives, so
  // the tests can tell whether an operation wrote OpResult or left it.
  s.OpResult = rError;
  return s;
}

// Writes VALUE directly instead of assigning to the whole object, so the flag stays unset:
// IsNull() is true although a number is stored. The row tests use it to see which copies look at
// the flag and which take the number.
VDouble unsetWith(double value) {
  VDouble v;
  v.VALUE = value;
  return v;
}

} // namespace

// The class has no members and each slot builds its own objects, so the tests do not depend on
// their order. A slot ending in _data supplies rows to the slot of the same name, which runs once
// per row and fetches its columns with QFETCH.
class tst_UZarnEntities : public QObject {
  Q_OBJECT
private slots:
  void basePosReadsTheRow() {
    // OBJECT is read into Obj, and the column names mix upper and lower case on purpose of the
    // lookup. PL = 9 is present as well, yet SRT must stay 12: this read does not take the order
    // from it.
    const auto t = oneRow({{"ID", 100},
                           {"sb", 1},
                           {"Chapt", 3},
                           {"PART", 12},
                           {"OBJECT", 40},
                           {"DATE_B", dateOf(2020, 1, 1)},
                           {"DATE_E", QVariant()},
                           {"UPD_USER", 7},
                           {"UPD_DATE", dateOf(2021, 3, 5)},
                           {"REC_VER", 2},
                           {"PL", 9}});
    // Starting from a filled position separates three outcomes: a field overwritten from the row,
    // a field unset because its column is absent (Tab was 5), and a field left alone (SRT stays
    // 12).
    IZarn_Struct s = filledStruct();
    QCOMPARE(s.get_BasePos(*t), rOk);
    QCOMPARE(s.OpResult, rOk);
    QVERIFY(s.ID == 100);
    QVERIFY(s.SB == 1);
    QVERIFY(s.Chapt == 3);
    QVERIFY(s.Part == 12);
    QVERIFY(s.Obj == 40);
    // No "TAB" column: unset, and still rOk.
    QVERIFY(s.Tab.IsNull());
    QVERIFY(!s.Date_B.IsNull());
    QCOMPARE(s.Date_B.VALUE, dateOf(2020, 1, 1));
    // A NULL date is the set serial 0.
    QVERIFY(!s.Date_E.IsNull());
    QCOMPARE(s.Date_E.VALUE, 0.0);
    QVERIFY(s.Upd_User == 7);
    QCOMPARE(s.Upd_Date.VALUE, dateOf(2021, 3, 5));
    QVERIFY(s.Rec_Ver == 2);
    // Fields it does not read keep their values.
    QVERIFY(s.SRT == 12);
    QVERIFY(s.p == 7);
    QCOMPARE(s.Upd_UsrName.VALUE, QStringLiteral("Иванов"));
    QCOMPARE(s.Act_Date.VALUE, dateOf(2024, 6, 1));
  }

  void basePosWithoutARow_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("closed") << false;
    QTest::newRow("open, no rows") << true;
  }
  // Both ways of having no row, a closed table and an open empty one, must give the same rNoData.
  // get_BasePos then leaves the old position in place apart from OpResult, so a caller has to
  // check the result before using the fields.
  void basePosWithoutARow() {
    QFETCH(bool, open);
    TMemTable t;
    t.AddField(QStringLiteral("ID"), TFieldType::Integer);
    if (open)
      t.Open();
    IZarn_Struct s = filledStruct();
    QCOMPARE(s.get_BasePos(t), rNoData);
    QCOMPARE(s.OpResult, rNoData);
    QVERIFY(s.ID == 1);
    QVERIFY(s.Tab == 5);
    QCOMPARE(s.Date_B.VALUE, dateOf(2020, 1, 1));

    IZarn_Struct o = filledStruct();
    QCOMPARE(o.getFrom_Zarn_Obj(t), rNoData);
    QCOMPARE(o.OpResult, rNoData);
    // getFrom_ clears first.
    QVERIFY(o.ID.IsNull());
    QVERIFY(o.SRT.IsNull());
    QCOMPARE(o.Act_Date.VALUE, dateOf(2024, 6, 1));
    // A new filled struct is needed here: o is already cleared, and its unset fields would prove
    // nothing about this call.
    IZarn_Struct x = filledStruct();
    QCOMPARE(x.getFrom_Zarn_Texts(t), rNoData);
    QVERIFY(x.p.IsNull());
  }

  void zarnObjTakesItsOrderFromPL() {
    // The row holds both SRT = 55 and PL = 9, so the value found in SRT tells which column was
    // used. Here it must be 9.
    const auto t = oneRow({{"ID", 100}, {"TAB", 4}, {"SRT", 55}, {"PL", 9}});
    IZarn_Struct s = filledStruct();
    QCOMPARE(s.getFrom_Zarn_Obj(*t), rOk);
    QVERIFY(s.SRT == 9);
    QVERIFY(s.Tab == 4);
    // Cleared before reading: what the row does not carry is unset.
    QVERIFY(s.p.IsNull());
    QVERIFY(s.Chapt.IsNull());
    QVERIFY(s.Upd_UsrName.IsNull());
    // Act_Date outlives the clearing because IZarn_Struct::Clear keeps it, as
    // structClearKeepsActDateAndResult checks.
    QCOMPARE(s.Act_Date.VALUE, dateOf(2024, 6, 1));
  }

  void zarnTextsReadsParagraphs() {
    // The same SRT and PL pair as in the object test, with the opposite outcome: for texts SRT =
    // 55 wins. There is no PPP column, so ppp goes from 9 to unset.
    const auto t = oneRow({{"ID", 100}, {"SRT", 55}, {"PL", 9}, {"P", 1}, {"pp", 2}});
    IZarn_Struct s = filledStruct();
    QCOMPARE(s.getFrom_Zarn_Texts(*t), rOk);
    QVERIFY(s.SRT == 55);
    QVERIFY(s.p == 1);
    QVERIFY(s.pp == 2);
    QVERIFY(s.ppp.IsNull());
  }

  void anchor_data() {
    QTest::addColumn<QList<int>>("values"); // Chapt, Part, Tab, p, pp, ppp, Rec_Ver
    QTest::addColumn<QString>("anchor");
    // The parts are joined as two-digit numbers, with the version lowered by one at the end: 03 12
    // 04 01 00 00, then 1 - 1 = 00.
    QTest::newRow("example") << QList<int>{3, 12, 4, 1, 0, 0, 1} << "03120401000000";
    // Two digits are a minimum width and nothing is cut: 123 stays 123, and version 101 gives 100.
    // Anchors can therefore differ in length.
    QTest::newRow("wide numbers") << QList<int>{123, 1, 1, 1, 1, 1, 101} << "1230101010101100";
    // Version 0 gives 0 - 1 = -1, written as "-01" with the sign in front of the two digits.
    QTest::newRow("version 0") << QList<int>{1, 1, 1, 1, 1, 1, 0} << "010101010101-01";
  }
  void anchor() {
    QFETCH(QList<int>, values);
    QFETCH(QString, anchor);
    IZarn_Struct s;
    // SB and Obj are not part of the anchor. Their values 99 and 98 would be visible in the text
    // if they were added to it.
    s.SB = 99;
    s.Obj = 98;
    s.Chapt = values[0];
    s.Part = values[1];
    s.Tab = values[2];
    s.p = values[3];
    s.pp = values[4];
    s.ppp = values[5];
    s.Rec_Ver = values[6];
    QCOMPARE(s.genHTMLAnchor(), anchor);
  }

  void anchorTakesUnsetValues() {
    IZarn_Struct s;
    s.Chapt = 3;
    // Clearing ASSIGN marks Chapt as unset but leaves 3 in VALUE, and the anchor still begins with
    // 03. The untouched fields count as 0, which makes the version part 0 - 1 = "-01".
    s.Chapt.ASSIGN = false;
    QCOMPARE(s.genHTMLAnchor(), QStringLiteral("030000000000-01"));
  }

  void copyFromLeavesNameAndResult() {
    const IZarn_Struct source = filledStruct();
    IZarn_Struct target;
    // The target's name and result differ from those of the source (rNoData against rError), so
    // copying either of them would be noticed.
    target.Upd_UsrName = QStringLiteral("Петров");
    target.OpResult = rNoData;
    target.CopyFrom(source);
    QVERIFY(target.ID == 1);
    QVERIFY(target.ppp == 9);
    QVERIFY(target.SRT == 12);
    QCOMPARE(target.Act_Date.VALUE, source.Act_Date.VALUE);
    QCOMPARE(target.Upd_Date.VALUE, source.Upd_Date.VALUE);
    QCOMPARE(target.Upd_UsrName.VALUE, QStringLiteral("Петров"));
    QCOMPARE(target.OpResult, rNoData);
  }

  void structClearKeepsActDateAndResult() {
    IZarn_Struct s = filledStruct();
    s.Clear();
    QVERIFY(s.ID.IsNull() && s.ppp.IsNull() && s.Rec_Ver.IsNull() && s.SRT.IsNull());
    QVERIFY(s.Upd_UsrName.IsNull());
    // A cleared date holds 2.0 in VALUE, whereas a NULL date read from a table is a set 0. Code
    // that looks at VALUE without IsNull() meets different numbers in the two cases.
    QCOMPARE(s.Date_B.VALUE, 2.0);
    QVERIFY(!s.Act_Date.IsNull());
    QCOMPARE(s.OpResult, rError);
  }

  // Clear does not mean the same for every entity. The blocks below fix what survives it: ID_Type
  // and the position's Act_Date in IZarn_Obj, NORM_IDENT in IZarn_Norms, and OpResult in
  // IZarn_Texts.
  void entityClears() {
    IZarn_Obj obj;
    QCOMPARE(obj.OpResult, rUndefine);
    obj.Struct = filledStruct();
    obj.ID = 1;
    obj.ID_Type = 2;
    obj.Max_K = 1.5;
    obj.Name = QStringLiteral("Здание");
    obj.aSQL = QStringLiteral("select");
    obj.OpResult = rOk;
    obj.Clear();
    QVERIFY(obj.ID.IsNull() && obj.Max_K.IsNull() && obj.Name.IsNull() && obj.aSQL.IsNull());
    QVERIFY(obj.Struct.ID.IsNull());
    QVERIFY(obj.ID_Type == 2);
    // Act_Date() answers from the nested Struct, the one place where this test set the date.
    QCOMPARE(obj.Act_Date().VALUE, dateOf(2024, 6, 1));
    QCOMPARE(obj.OpResult, rUndefine);

    IZarn_Norms norm;
    norm.NORM_IDENT = QStringLiteral("Н-1");
    norm.NZT = 3.0;
    norm.Upd_Date = dateOf(2021, 1, 1);
    norm.OpResult = rOk;
    norm.Clear();
    QCOMPARE(norm.NORM_IDENT.VALUE, QStringLiteral("Н-1"));
    QVERIFY(!norm.NORM_IDENT.IsNull());
    QVERIFY(norm.NZT.IsNull());
    QVERIFY(norm.Upd_Date.IsNull());
    QCOMPARE(norm.Upd_Date.VALUE, 2.0);
    QCOMPARE(norm.OpResult, rUndefine);

    ICorrection_Factors cf;
    cf.Struct = filledStruct();
    cf.Val_Max = 2.0;
    cf.OpResult = rOk;
    cf.Clear();
    QVERIFY(cf.Val_Max.IsNull() && cf.Struct.Tab.IsNull());
    QCOMPARE(cf.OpResult, rUndefine);

    IMeasure m;
    m.Name = QStringLiteral("м2");
    m.OpResult = rOk;
    m.Clear();
    QVERIFY(m.Name.IsNull());
    QCOMPARE(m.OpResult, rUndefine);
    INatIndic n;
    n.SRT = 4;
    n.Clear();
    QVERIFY(n.SRT.IsNull());

    IZarn_Texts texts;
    texts.Struct = filledStruct();
    texts.Content = QStringLiteral("Текст");
    texts.OpResult = rOk;
    texts.Clear();
    QVERIFY(texts.Content.IsNull() && texts.Struct.p.IsNull());
    // Unlike the object, norm, factor and measure above, which return to rUndefine, a cleared text
    // keeps its last result.
    QCOMPARE(texts.OpResult, rOk);
  }

  void rowPermissions_data() {
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("owner");
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("canEdit");
    QTest::addColumn<bool>("canView");
    QTest::addColumn<bool>("isOwner");
    QTest::newRow("in both") << "[3,7]"
                             << "[7]" << 1 << 7 << true << true << false;
    // The two lists are independent: user 3 may edit without being allowed to view.
    QTest::newRow("edit only") << "[3,7]"
                               << "[7]" << 1 << 3 << true << false << false;
    // Ownership is reported separately and grants neither right by itself.
    QTest::newRow("owner in neither") << "[3,7]"
                                      << "[7]" << 5 << 5 << false << false << true;
    // Ids may be written as strings. An entry that is not a number, "x", is passed over without an
    // error and the "3" after it still counts.
    QTest::newRow("string ids") << R"(["3"])"
                                << R"(["x","3"])" << 1 << 3 << true << true << false;
    // An empty string is accepted as a list without ids. Owner 0 and user 0 are equal, so isOwner
    // is still true.
    QTest::newRow("empty lists") << ""
                                 << "" << 0 << 0 << false << false << true;
  }
  void rowPermissions() {
    QFETCH(QString, edit);
    QFETCH(QString, view);
    QFETCH(int, owner);
    QFETCH(int, user);
    TCalculation_List_Rec r;
    r.PERMISS_EDIT = edit;
    r.PERMISS_VIEW = view;
    r.USER_ID = owner;
    r.ID = 42;
    r.GetPermiss(user);
    QTEST(r.canEdit, "canEdit");
    QTEST(r.canView, "canView");
    QTEST(r.isOwner, "isOwner");
    QCOMPARE(r.ID, 42);
  }

  void rowPermissionsOfAnotherKindRaiseAndChangeNothing() {
    TCalculation_List_Rec r;
    // The edit list is valid and holds user 7, who is also the owner. If the flags were set before
    // the view list had been read, canEdit or isOwner would already be true when the exception
    // leaves GetPermiss.
    r.PERMISS_EDIT = QStringLiteral("[7]");
    r.PERMISS_VIEW = QString::fromUtf8(R"({"7":1})");
    r.USER_ID = 7;
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, r.GetPermiss(7));
    QVERIFY(!r.canEdit && !r.canView && !r.isOwner);
  }

  void rowToObjectAndBack() {
    TCalculation_List_Rec r;
    r.ID = 5;
    r.NAME = QStringLiteral("Расчёт");
    r.DATE_CREATE = QVariant();
    r.DATE_SSR = QDateTime(QDate(2021, 3, 5), QTime(0, 0));
    r.PARTLISTSTRING = QStringLiteral("parts");
    r.DESCRIPTION = QStringLiteral("{}");
    r.ERROR = true;
    r.OpResult = rOk;
    r.canView = true;
    r.O1 = 1.5;
    r.O2 = unsetWith(4.0);      // 1..6 take the VALUE whether set or not
    r.O_TOTAX = unsetWith(7.0); // _TOTAX and _TAXFREE: 0 when unset
    r.D_TAXFREE = 2.0;
    r.S_SSR = unsetWith(3.0);
    r.T_S5 = unsetWith(8.0); // _S5 and _S6 keep their flags
    r.T_S6 = 9.0;

    ICalculation c;
    // PID and CID have no counterpart in the row, so they are filled beforehand to show that
    // getValFromRec leaves them alone.
    c.PID = 77;
    c.CID = 78;
    c.getValFromRec(r);
    QCOMPARE(c.ID, 5);
    QCOMPARE(c.PID, 77);
    QCOMPARE(c.CID, 78);
    QCOMPARE(c.NAME.VALUE, QStringLiteral("Расчёт"));
    QCOMPARE(c.DATE_SSR, r.DATE_SSR);
    QVERIFY(c.ERROR);
    QVERIFY(c.canView);
    QCOMPARE(c.OpResult, rOk);
    QCOMPARE(c.O1, 1.5);
    QCOMPARE(c.O2, 4.0);
    // The 7.0 stored in the unset total is dropped here, while the 4.0 in the equally unset O2
    // came through. The return trip cannot bring the 7.0 back.
    QCOMPARE(c.O_TOTAX, 0.0);
    QCOMPARE(c.D_TAXFREE, 2.0);
    QCOMPARE(c.S_SSR, 3.0);
    QVERIFY(c.T_S5.IsNull());
    QCOMPARE(c.T_S5.VALUE, 8.0);
    QVERIFY(!c.T_S6.IsNull());

    TCalculation_List_Rec back;
    // The object form does not carry PARTLISTSTRING, so setValToRec must leave the target's own
    // text. "kept" differs from the "parts" of r to make that visible.
    back.PARTLISTSTRING = QStringLiteral("kept");
    c.setValToRec(back);
    QCOMPARE(back.PARTLISTSTRING, QStringLiteral("kept"));
    QCOMPARE(back.ID, 5);
    QCOMPARE(back.DESCRIPTION, QStringLiteral("{}"));
    // Unset totals come back as set values; an unset _TOTAX as a set 0.
    QVERIFY(!back.O2.IsNull());
    QCOMPARE(back.O2.VALUE, 4.0);
    QVERIFY(!back.O_TOTAX.IsNull());
    QCOMPARE(back.O_TOTAX.VALUE, 0.0);
    QVERIFY(!back.O3.IsNull());
    QCOMPARE(back.O3.VALUE, 0.0);
    // T_SSRIND was never filled in r and still returns as a set value: for these totals a round
    // trip loses the difference between unset and zero.
    QVERIFY(!back.T_SSRIND.IsNull());
    QVERIFY(!back.S_SSR.IsNull());
    QCOMPARE(back.S_SSR.VALUE, 3.0);
    // ... but the summary-estimate totals keep their flags.
    QVERIFY(back.T_S5.IsNull());
    QCOMPARE(back.T_S5.VALUE, 8.0);
    QVERIFY(!back.T_S6.IsNull());
    QVERIFY(back.O_S5.IsNull());
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UZarnEntities)
#include "tst_UZarnEntities.moc"
