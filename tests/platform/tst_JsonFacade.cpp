// labels: unit
// The JSON facade: texts parse or are refused without throwing, pairs keep their written order,
// a rewritten pair moves to the end, members are found by exact key, and value texts follow the
// rule the readers rely on.
#include "JsonFacade.h"

#include <QtTest>

class tst_JsonFacade : public QObject {
  Q_OBJECT
private slots:
  void parseRefusesWhatIsNotJson_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::newRow("object") << "{\"a\":\"1\"}" << true;
    QTest::newRow("array") << "[1,2]" << true;
    QTest::newRow("number") << "7.0" << true;
    QTest::newRow("blanks around") << "  {\"a\" : 1}\r\n" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << "   " << false;
    QTest::newRow("truncated object") << "{\"a\":\"1\"" << false;
    QTest::newRow("truncated string") << "{\"a\":\"1" << false;
    QTest::newRow("plain word") << "abc" << false;
    QTest::newRow("two values") << "{} {}" << false;
    QTest::newRow("single quotes") << "{'a':1}" << false;
    QTest::newRow("trailing comma") << "[1,]" << false;
  }
  void parseRefusesWhatIsNotJson() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    TJSON out = "untouched";
    QCOMPARE(Json::Parse(text, out), ok);
    if (!ok)
      QCOMPARE(out, TJSON("untouched"));
  }

  void nestingBeyondTheLimitIsRefused() {
    // Deep nesting would overflow the stack of the recursive writer; brackets inside strings
    // do not count.
    const auto nested = [](int depth) {
      return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']'));
    };
    TJSON v;
    QVERIFY(Json::Parse(nested(500), v));
    QVERIFY(!Json::Parse(nested(100000), v));
    const QString inString =
        QStringLiteral("[\"") + QString(100000, QLatin1Char('[')) + QStringLiteral("\\\"\"]");
    QVERIFY(Json::Parse(inString, v));
    QCOMPARE(v.size(), size_t(1));
  }

  void parseOfOneKind_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("asObject");
    QTest::addColumn<int>("asArray");
    using R = Json::ParseResult;
    QTest::newRow("object") << "{\"a\":1}" << int(R::Ok) << int(R::OtherKind);
    QTest::newRow("array") << "[]" << int(R::OtherKind) << int(R::Ok);
    QTest::newRow("number") << "5" << int(R::OtherKind) << int(R::OtherKind);
    QTest::newRow("string") << "\"[1]\"" << int(R::OtherKind) << int(R::OtherKind);
    QTest::newRow("not json") << "[1" << int(R::NotJson) << int(R::NotJson);
    QTest::newRow("empty") << "" << int(R::NotJson) << int(R::NotJson);
  }
  void parseOfOneKind() {
    QFETCH(QString, text);
    QFETCH(int, asObject);
    QFETCH(int, asArray);
    TJSON object = 1, array = 1;
    QCOMPARE(int(Json::ParseObject(text, object)), asObject);
    QCOMPARE(int(Json::ParseArray(text, array)), asArray);
    QCOMPARE(object.is_object(), asObject == int(Json::ParseResult::Ok));
    QCOMPARE(array.is_array(), asArray == int(Json::ParseResult::Ok));
    if (asObject != int(Json::ParseResult::Ok))
      QCOMPARE(object, TJSON(1));
  }

  void keepsPairsInWrittenOrder() {
    TJSON obj;
    QVERIFY(Json::Parse("{\"z\":\"1\",\"a\":\"2\",\"m\":{\"y\":1,\"b\":2}}", obj));
    QCOMPARE(Json::Dump(obj), QStringLiteral("{\"z\":\"1\",\"a\":\"2\",\"m\":{\"y\":1,\"b\":2}}"));
  }

  void setPairRemovesOldPairAndAppendsAtEnd() {
    TJSON obj;
    QVERIFY(Json::Parse("{\"A\":\"1\",\"B\":\"2\",\"C\":\"3\"}", obj));
    QVERIFY(Json::SetPair(obj, QStringLiteral("A"), QStringLiteral("новое")));
    QVERIFY(Json::SetPair(obj, QStringLiteral("D"), TJSON::array()));
    QVERIFY(Json::SetPair(obj, QStringLiteral("b"), "4")); // another key: case matters
    QCOMPARE(Json::Dump(obj),
             QStringLiteral("{\"B\":\"2\",\"C\":\"3\",\"A\":\"новое\",\"D\":[],\"b\":\"4\"}"));
  }

  void setPairAndAppendOnOtherKinds() {
    TJSON null;
    QVERIFY(Json::SetPair(null, QStringLiteral("k"), 1));
    QCOMPARE(Json::Dump(null), QStringLiteral("{\"k\":1}"));
    TJSON array = TJSON::array({1});
    QVERIFY(!Json::SetPair(array, QStringLiteral("k"), 1));
    QCOMPARE(Json::Dump(array), QStringLiteral("[1]"));

    TJSON list;
    QVERIFY(Json::Append(list, QStringLiteral("[5]")));
    QVERIFY(Json::Append(list, 6));
    QVERIFY(Json::Append(list, "7"));
    QCOMPARE(Json::Dump(list), QStringLiteral("[\"[5]\",6,\"7\"]"));
    TJSON object = TJSON::object();
    QVERIFY(!Json::Append(object, 1));
    QCOMPARE(Json::Dump(object), QStringLiteral("{}"));
  }

  // A writer of a fresh object gets by appending what SetPair would have written, and the
  // pairs are found again by key.
  void appendPairOnFreshObjectWritesAsSetPair() {
    TJSON bySet = TJSON::object();
    Json::SetPair(bySet, QStringLiteral("A"), QStringLiteral("новое"));
    Json::SetPair(bySet, QStringLiteral("D"), TJSON::array({1}));
    Json::SetPair(bySet, QStringLiteral("b"), "4");
    TJSON byAppend = Json::Object(3);
    QVERIFY(Json::AppendPair(byAppend, "A", QStringLiteral("новое")));
    QVERIFY(Json::AppendPair(byAppend, "D", TJSON::array({1})));
    QVERIFY(Json::AppendPair(byAppend, "b", "4"));
    QCOMPARE(Json::Dump(byAppend), Json::Dump(bySet));
    QVERIFY(byAppend == bySet);
    QCOMPARE(Json::MemberText(byAppend, QStringLiteral("A")), QStringLiteral("новое"));
    QCOMPARE(Json::MemberText(byAppend, QStringLiteral("b")), QStringLiteral("4"));

    TJSON null;
    QVERIFY(Json::AppendPair(null, "k", QString()));
    QCOMPARE(Json::Dump(null), QStringLiteral("{\"k\":\"\"}"));
    TJSON array = TJSON::array({1});
    QVERIFY(!Json::AppendPair(array, "k", "1"));
    QCOMPARE(Json::Dump(array), QStringLiteral("[1]"));
  }

  void memberByExactKey() {
    TJSON obj;
    QVERIFY(Json::Parse("{\"Name\":\"x\",\"n\":{\"a\":[1]}}", obj));
    QVERIFY(Json::Member(obj, QStringLiteral("Name")) != nullptr);
    QVERIFY(Json::Member(obj, QStringLiteral("name")) == nullptr);
    QVERIFY(Json::IsObject(Json::Member(obj, QStringLiteral("n"))));
    QVERIFY(!Json::IsArray(Json::Member(obj, QStringLiteral("missing"))));
    QVERIFY(Json::IsString(Json::Member(obj, QStringLiteral("Name"))));
    QCOMPARE(Json::MemberText(obj, QStringLiteral("n")), std::optional<QString>("{\"a\":[1]}"));
    QCOMPARE(Json::MemberText(obj, QStringLiteral("NAME")), std::nullopt);
    // Not an object: no members, no exception.
    const TJSON array = TJSON::array({1, 2});
    QVERIFY(Json::Member(array, QStringLiteral("0")) == nullptr);
    QCOMPARE(Json::MemberText(TJSON("text"), QStringLiteral("a")), std::nullopt);
    // Writable member.
    TJSON *name = Json::Member(obj, QStringLiteral("Name"));
    *name = "y";
    QCOMPARE(Json::Dump(obj), QStringLiteral("{\"Name\":\"y\",\"n\":{\"a\":[1]}}"));
  }

  void valueText_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("text");
    QTest::newRow("string") << "\"12,5\""
                            << "12,5";
    QTest::newRow("empty string") << "\"\""
                                  << "";
    QTest::newRow("integer") << "7"
                             << "7";
    QTest::newRow("negative integer") << "-42"
                                      << "-42";
    QTest::newRow("float with zero fraction") << "7.0"
                                              << "7.0";
    QTest::newRow("float") << "12.5"
                           << "12.5";
    QTest::newRow("large integer exact") << "9007199254740993"
                                         << "9007199254740993";
    QTest::newRow("largest unsigned") << "18446744073709551615"
                                      << "18446744073709551615";
    // The stated limitation: the text comes from the double, not from the literal.
    QTest::newRow("exponent") << "1e2"
                              << "100.0";
    QTest::newRow("trailing zero") << "0.50"
                                   << "0.5";
    QTest::newRow("true") << "true"
                          << "true";
    QTest::newRow("false") << "false"
                           << "false";
    QTest::newRow("null") << "null"
                          << "";
    QTest::newRow("array") << "[ 1, \"a\" ]"
                           << "[1,\"a\"]";
    QTest::newRow("object") << "{ \"b\" : 1, \"a\" : 2 }"
                            << "{\"b\":1,\"a\":2}";
  }
  void valueText() {
    QFETCH(QString, json);
    QFETCH(QString, text);
    TJSON obj;
    QVERIFY(Json::Parse("{\"k\":" + json + "}", obj));
    QCOMPARE(Json::MemberText(obj, QStringLiteral("k")), std::optional<QString>(text));
  }

  void stringsRoundTrip_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("cyrillic") << QStringLiteral("Проектные работы: «ёЁ» №5");
    QTest::newRow("controls") << QString::fromUtf8("a\nb\r\tc\x01\x1f\"\\/ end");
    QTest::newRow("nul") << QString(QChar(0)) + QStringLiteral("x");
    QTest::newRow("astral") << QStringLiteral("\U0001F600 смайл");
    QTest::newRow("line separator") << QStringLiteral("a\u2028b");
  }
  void stringsRoundTrip() {
    QFETCH(QString, text);
    TJSON obj;
    Json::SetPair(obj, text, text); // as key and as value
    const QString dumped = Json::Dump(obj);
    QVERIFY(!dumped.contains(QLatin1Char('\n')));
    TJSON back;
    QVERIFY2(Json::Parse(dumped, back), qPrintable(dumped));
    QCOMPARE(Json::MemberText(back, text), std::optional<QString>(text));
    QCOMPARE(Json::Dump(back), dumped);
    // The ASCII form reads back to the same value and loses nothing.
    const QString ascii = Json::DumpAscii(obj);
    for (QChar c : ascii)
      QVERIFY2(c.unicode() < 0x80, qPrintable(ascii));
    TJSON fromAscii;
    QVERIFY2(Json::Parse(ascii, fromAscii), qPrintable(ascii));
    QCOMPARE(Json::Dump(fromAscii), dumped);
  }

  void cyrillicIsWrittenAsIs() {
    TJSON obj;
    Json::SetPair(obj, QStringLiteral("Имя"), QStringLiteral("Иванов"));
    QCOMPARE(Json::Dump(obj), QStringLiteral("{\"Имя\":\"Иванов\"}"));
    Json::SetPair(obj, QStringLiteral("k"), QStringLiteral("\"Ё\" \\ \U0001F600"));
    QCOMPARE(
        Json::DumpAscii(obj),
        QStringLiteral("{\"\\u0418\\u043c\\u044f\":\"\\u0418\\u0432\\u0430\\u043d\\u043e\\u0432\","
                       "\"k\":\"\\\"\\u0401\\\" \\\\ \\ud83d\\ude00\"}"));
  }

  void dumpReplacesBadUtf8InsteadOfThrowing() {
    TJSON obj = TJSON::object();
    obj["k"] = std::string("a\xff\xfe"
                           "b");
    QString dumped;
    try {
      dumped = Json::Dump(obj);
    } catch (...) {
      QFAIL("Dump threw on bad UTF-8");
    }
    QVERIFY(dumped.startsWith(QStringLiteral("{\"k\":\"a")));
    QVERIFY(dumped.contains(QChar(0xFFFD)));
    QVERIFY(dumped.endsWith(QStringLiteral("b\"}")));
    QCOMPARE(Json::ValueText(obj["k"]).at(0), QLatin1Char('a'));
  }
};

QTEST_APPLESS_MAIN(tst_JsonFacade)
#include "tst_JsonFacade.moc"
