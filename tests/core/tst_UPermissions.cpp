// labels: unit
// Permission lists: membership, adding and removing ids in their text form and on arrays, the
// two errors the callers are told about, and the per-item object.
#include "TestFixtures.h"
#include "TesvarUtil.h"
#include "UPermissions.h"

#include <QtTest>

namespace {
// The text may be any JSON, not just an array: arrayOperations passes an object through here to
// see it refused.
TJSON arrayOf(const char *text) {
  return TestFixtures::jsonOf(QString::fromUtf8(text));
}
} // namespace

// Each slot builds its own lists, so none depends on another having run. Lists are mostly compared
// as dumped text, which pins the order and spelling of the elements as well as which ids are
// present.
class tst_UPermissions : public QObject {
  Q_OBJECT
private slots:
  void membership_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("expected");
    QTest::newRow("empty text") << "" << 5 << false;
    QTest::newRow("not JSON") << "abc" << 5 << false;
    // The 7 stands in the text, but text that does not parse counts as an empty list as a whole;
    // the ids before the cut are not salvaged.
    QTest::newRow("truncated") << "[5,7" << 7 << false;
    QTest::newRow("empty list") << "[]" << 5 << false;
    QTest::newRow("numbers, hit") << "[5,7]" << 7 << true;
    QTest::newRow("numbers, miss") << "[5,7]" << 6 << false;
    QTest::newRow("blanks") << " [ 5 , 7 ] " << 5 << true;
    QTest::newRow("string elements") << R"(["3","7"])" << 7 << true;
    // A lookup passes over an element that is no id and goes on to the 7. PermRemove raises on
    // such an element instead.
    QTest::newRow("non-integer skipped") << R"(["x",7])" << 7 << true;
    QTest::newRow("7.0 is no id") << "[7.0]" << 7 << false;
    // The ids 1 here and 0 in the next row are what a loose conversion of true and null would
    // give, so either would show up as a false hit.
    QTest::newRow("true is no id") << "[true]" << 1 << false;
    QTest::newRow("null is no id") << "[null]" << 0 << false;
    QTest::newRow("nested array is no id") << "[[7]]" << 7 << false;
    QTest::newRow("negative") << "[-3]" << -3 << true;
    // 4294967303 is 2^32 + 7, so cutting it to 32 bits would leave 7 and grant access to the wrong
    // id.
    QTest::newRow("beyond 32 bits") << "[4294967303]" << 7 << false;
  }
  void membership() {
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(bool, expected);
    QCOMPARE(IdInJsonArray(id, text), expected);
    QCOMPARE(JsonArrayHasId(id, text), expected);
    TPermissions p;
    // The same text fills both lists, so one row checks the edit list through Exist and the view
    // list through PermCanView and PermExist.
    p.Init(text, text);
    QCOMPARE(p.Exist(p.PermsEdit, id), expected);
    QCOMPARE(PermCanView(id, p), expected);
    QCOMPARE(PermExist(p.PermsView, id), expected);
  }

  // Valid JSON that is not an array raises, while text that is not JSON at all reads as an empty
  // list (see membership_data). The string row holds "[7]" inside quotes: it is not parsed a
  // second time.
  void otherKindRaisesWhereSaid_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("object") << R"({"a":7})";
    QTest::newRow("number") << "7";
    QTest::newRow("string") << R"("[7]")";
    QTest::newRow("null") << "null";
    QTest::newRow("true") << "true";
  }
  void otherKindRaisesWhereSaid() {
    QFETCH(QString, text);
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, IdInJsonArray(7, text));
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, JsonArrayHasId(7, text));

    // Init refuses it in either place and keeps the lists it had.
    TPermissions p;
    p.Init(QStringLiteral("[1]"), QStringLiteral("[2]"));
    // The good list comes first here and second in the next call. If Init stored one list before
    // checking the other, a [3] would show up in the comparisons below.
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, p.Init(QStringLiteral("[3]"), text));
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, p.Init(text, QStringLiteral("[3]")));
    QCOMPARE(p.AsString(p.PermsEdit), QStringLiteral("[1]"));
    QCOMPARE(p.AsString(p.PermsView), QStringLiteral("[2]"));

    // The text helpers take it as an empty list.
    QCOMPARE(PermAddToStr(text, 5), QStringLiteral("[5]"));
    QCOMPARE(PermRemoveFromStr(text, 5), QStringLiteral("[]"));
  }

  void addToStr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty text") << "" << 5 << "[5]";
    QTest::newRow("already there") << "[5]" << 5 << "[5]";
    QTest::newRow("appended at the end") << "[9,3]" << 5 << "[9,3,5]";
    QTest::newRow("blanks dropped") << " [ 9 , 3 ] " << 5 << "[9,3,5]";
    // The string "5" already counts as id 5, so no number is added and the element keeps its
    // quotes.
    QTest::newRow("string element counts") << R"(["5"])" << 5 << R"(["5"])";
    // Adding does not stop at elements that are no ids, nor rewrite them: 7.0 stays 7.0.
    QTest::newRow("other elements kept") << R"(["x",7.0])" << 5 << R"(["x",7.0,5])";
    QTest::newRow("not JSON") << "garbage" << 5 << "[5]";
    QTest::newRow("truncated") << "[9,3" << 5 << "[5]";
  }
  void addToStr() {
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QString, expected);
    QCOMPARE(PermAddToStr(text, id), expected);
  }

  void removeFromStr_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of two") << "[5,7]" << 5 << "[7]";
    QTest::newRow("absent") << "[7]" << 5 << "[7]";
    // One call takes out one copy, so an id listed twice is still a member afterwards.
    QTest::newRow("only the first copy") << "[5,7,5]" << 5 << "[7,5]";
    QTest::newRow("string element") << R"(["5",7])" << 5 << "[7]";
    QTest::newRow("empty text") << "" << 5 << "[]";
    QTest::newRow("not JSON") << "garbage" << 5 << "[]";
    // PermExist skips the bad element and finds no 5: the walk that would stop never starts.
    QTest::newRow("bad element, id absent") << R"(["x",7])" << 5 << R"(["x",7])";
    // The match comes before the bad element, so the walk never reaches it.
    QTest::newRow("bad element after the id") << R"([5,"x"])" << 5 << R"(["x"])";
  }
  void removeFromStr() {
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QString, expected);
    QCOMPARE(PermRemoveFromStr(text, id), expected);
  }

  // PermExist skips "x" and finds 7, so PermRemoveFromStr does start the removal, which then
  // raises at "x" before it gets to the 7. The array is left as it was.
  void removeStopsAtABadElementBeforeTheId() {
    TJSON arr = arrayOf(R"(["x",7])");
    QVERIFY(PermExist(arr, 7));
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, PermRemove(arr, 7));
    QCOMPARE(Json::Dump(arr), QString::fromUtf8(R"(["x",7])"));
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, PermRemoveFromStr(R"(["x",7])", 7));
    // Without a match the walk still meets the bad element.
    TJSON other = arrayOf(R"(["x"])");
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, PermRemove(other, 7));
  }

  void arrayOperations() {
    TJSON arr = arrayOf("[]");
    QVERIFY(PermAdd(arr, 9));
    QVERIFY(PermAdd(arr, 3));
    QVERIFY(!PermAdd(arr, 9));
    QVERIFY(PermAdd(arr, 5));
    // Ids stay in the order they were added, not sorted, and the refused second 9 leaves no trace.
    QCOMPARE(Json::Dump(arr), QStringLiteral("[9,3,5]"));
    QVERIFY(PermRemove(arr, 3));
    QVERIFY(!PermRemove(arr, 3));
    QCOMPARE(Json::Dump(arr), QStringLiteral("[9,5]"));

    // A default-made value is null, not an array; the first add turns it into one.
    TJSON null;
    QVERIFY(PermAdd(null, 4));
    QCOMPARE(Json::Dump(null), QStringLiteral("[4]"));

    TJSON object = arrayOf(R"({"a":1})");
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, PermAdd(object, 4));
    QCOMPARE(Json::Dump(object), QString::fromUtf8(R"({"a":1})"));
    // Only adding raises on an object. Lookup and removal just answer false, even though 1 is the
    // value stored under "a".
    QVERIFY(!PermExist(object, 1));
    QVERIFY(!PermRemove(object, 1));
  }

  void recordOperations() {
    TPermissionsRec rec;
    rec.Edit = "[1]";
    rec.View = "[1,2]";
    rec.Owner_ID = 9;
    rec.ObjName = QStringLiteral("Объект");
    rec.PermissionsType = ptC_Object;
    rec.Result = rOk;
    // Clear empties the two lists and resets Result, but keeps what identifies the object: owner,
    // name and type.
    rec.Clear();
    QVERIFY(rec.Edit.isEmpty() && rec.View.isEmpty());
    QCOMPARE(rec.Result, rUndefine);
    QCOMPARE(rec.Owner_ID, 9);
    QCOMPARE(rec.ObjName, QStringLiteral("Объект"));
    QCOMPARE(rec.PermissionsType, ptC_Object);

    TLoc_ConstrObjects_Rec obj;
    obj.USER_ID = 4;
    obj.PERMISS_VIEW = "[3,4]";
    obj.PERMISS_EDIT = "[3]";
    // User 4 is the owner and is in the view list only: owning the object does not by itself set
    // canEdit.
    obj.GetPermiss(4);
    QVERIFY(obj.canView && !obj.canEdit && obj.isOwner);
    obj.GetPermiss(3);
    QVERIFY(obj.canView && obj.canEdit && !obj.isOwner);
    // A list of the wrong kind raises and leaves the flags of the last call.
    obj.PERMISS_EDIT = "{}";
    // User 4 owns the object, so isOwner would turn true if any flag were set before the lists are
    // read. After a raise the flags still describe user 3, so a caller that catches it must not
    // take them for user 4's.
    QVERIFY_THROWS_EXCEPTION(InvalidConversionError, obj.GetPermiss(4));
    QVERIFY(obj.canEdit && !obj.isOwner);
  }

  void permissionsObject() {
    TPermissions p;
    QCOMPARE(p.AsString(p.PermsEdit), QStringLiteral("[]"));
    // A null string is accepted as an empty list.
    p.Init(QStringLiteral("[3,7]"), QString());
    QCOMPARE(p.AsString(p.PermsView), QStringLiteral("[]"));
    QVERIFY(p.Add(p.PermsView, 7));
    QVERIFY(!p.Add(p.PermsView, 7));
    QVERIFY(PermCanView(7, p));
    // Id 3 is in the edit list only; the right to edit does not imply the right to view.
    QVERIFY(!PermCanView(3, p));
    QVERIFY(p.Remove(p.PermsEdit, 3));
    QCOMPARE(p.AsString(p.PermsEdit), QStringLiteral("[7]"));
    // A second Init replaces both lists.
    p.Init(QStringLiteral("not json"), QStringLiteral("[1]"));
    // Unparsable text replaces the old [7] with an empty list, whereas JSON of the wrong kind
    // raises and keeps the old lists.
    QCOMPARE(p.AsString(p.PermsEdit), QStringLiteral("[]"));
    QCOMPARE(p.AsString(p.PermsView), QStringLiteral("[1]"));
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UPermissions)
#include "tst_UPermissions.moc"
