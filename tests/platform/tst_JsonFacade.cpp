// labels: unit
// The JSON facade: texts parse or are refused without throwing, pairs keep their written order,
// a rewritten pair moves to the end, members are found by exact key, and value texts follow the
// rule the readers rely on. The facade reads and writes text itself, so every text is also read
// by nlohmann and every value also written by it: the same acceptance, the same values (number
// kinds included) and the same bytes out.
#include "JsonFacade.h"

#include <QtTest>

#include <csignal>
#include <cstring>
#include <limits>
#include <random>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TJSON)

namespace {

constexpr int kMaxDepth = 512; // the facade's nesting limit

// What a test does to an object during its rewrite.
enum RewriteStep {
  Dumped,
  IteratedAsValue,
  IteratedAsPairs,
  AssignedFrom,
  AssignPartsFrom,
  Replaced,
  MovedOutAndDumped,
  LookedUpWrittenAndCopied,
  AssignedOnto,
  DumpedAfterTheGuard,
};

// Equal values of equal kinds: nlohmann's == takes 1, 1u and 1.0 for one another and 0.0 for
// -0.0, and ignores the order of pairs.
bool SameTree(const TJSON &a, const TJSON &b) {
  if (a.type() != b.type())
    return false;
  switch (a.type()) {
  case TJSON::value_t::object: {
    const auto &x = a.get_ref<const TJSON::object_t &>();
    const auto &y = b.get_ref<const TJSON::object_t &>();
    if (x.size() != y.size())
      return false;
    return std::equal(x.begin(), x.end(), y.begin(), [](const auto &p, const auto &q) {
      return p.first == q.first && SameTree(p.second, q.second);
    });
  }
  case TJSON::value_t::array: {
    if (a.size() != b.size())
      return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!SameTree(a[i], b[i]))
        return false;
    return true;
  }
  case TJSON::value_t::number_float: {
    const double x = a.get<double>(), y = b.get<double>();
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  default:
    return a == b;
  }
}

int Depth(const TJSON &v) {
  int deepest = 0;
  if (v.is_structured())
    for (const TJSON &item : v)
      deepest = std::max(deepest, Depth(item));
  return v.is_structured() ? deepest + 1 : 0;
}

// Empty when the facade writes the value as nlohmann does, both forms.
QString DumpDisagreement(const TJSON &v) {
  const std::string expected = v.dump(-1, ' ', false, TJSON::error_handler_t::replace);
  const QByteArray dumped = Json::Dump(v).toUtf8();
  if (dumped != QByteArray::fromStdString(expected))
    return QStringLiteral("Dump gives %1, nlohmann %2")
        .arg(QString::fromUtf8(dumped), QString::fromStdString(expected));
  const std::string expectedAscii = v.dump(-1, ' ', true, TJSON::error_handler_t::replace);
  const QString ascii = Json::DumpAscii(v);
  if (ascii != QString::fromLatin1(expectedAscii))
    return QStringLiteral("DumpAscii gives %1, nlohmann %2")
        .arg(ascii, QString::fromLatin1(expectedAscii));
  return {};
}

// Empty when the facade reads the text as nlohmann reads its UTF-8 (nesting beyond the limit
// refused), and writes what it read as nlohmann does.
QString Disagreement(const QString &text) {
  const QByteArray utf8 = text.toUtf8();
  const TJSON expected =
      TJSON::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
  const bool expectedOk = !expected.is_discarded() && Depth(expected) <= kMaxDepth;
  TJSON got = "untouched";
  const bool ok = Json::Parse(text, got);
  if (ok != expectedOk)
    return QStringLiteral("Parse gives %1, nlohmann %2").arg(ok).arg(expectedOk);
  if (!ok)
    return got == TJSON("untouched") ? QString() : QStringLiteral("a refused text changed out");
  if (!SameTree(got, expected))
    return QStringLiteral("Parse reads %1, nlohmann %2")
        .arg(QString::fromStdString(got.dump()), QString::fromStdString(expected.dump()));
  return DumpDisagreement(got);
}

QString Nested(int depth, const QString &open, const QString &close) {
  return open.repeated(depth) + QStringLiteral("1") + close.repeated(depth);
}

// Seeded trees of every kind: strings with escapes, controls, Cyrillic, astral characters and
// now and then bytes that are not UTF-8; numbers about the integer and double limits; objects
// whose keys repeat.
class TTreeMaker {
public:
  explicit TTreeMaker(unsigned seed) : rnd_(seed) {}

  TJSON Tree(int depth = 0) {
    const int kind = Pick(depth >= 4 ? 6 : 9);
    switch (kind) {
    case 0:
      return nullptr;
    case 1:
      return Pick(2) == 1;
    case 2:
    case 3:
      return TJSON(Text());
    case 4:
      return Integer();
    case 5:
      return Double();
    case 6: {
      TJSON array = TJSON::array();
      for (int n = Pick(5); n > 0; --n)
        array.push_back(Tree(depth + 1));
      return array;
    }
    default: {
      // Appended without a look-up, so that a key may come twice.
      TJSON object = TJSON::object();
      for (int n = Pick(5); n > 0; --n)
        Json::AppendPair(object, Pick(3) == 0 ? std::string(1, char('a' + Pick(3))) : Text(),
                         Tree(depth + 1));
      return object;
    }
    }
  }

  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rnd_); }

private:
  std::mt19937 rnd_;

  std::string Text() {
    // Piece 12 stands for a NUL, which a C string cannot hold.
    static const char *const pieces[] = {"a",
                                         "Z",
                                         "0",
                                         " ",
                                         "\"",
                                         "\\",
                                         "/",
                                         "\b",
                                         "\f",
                                         "\n",
                                         "\r",
                                         "\t",
                                         "",
                                         "\x01",
                                         "\x1f",
                                         "\x7f",
                                         "Ж",
                                         "ё",
                                         "€",
                                         "\xef\xbf\xbf",
                                         "😀",
                                         "\xf4\x8f\xbf\xbf",
                                         "\xe2\x80\xa8"};
    static const char *const broken[] = {"\xff",         "\x80",         "\xc0\x80",
                                         "\xe0\x80\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                                         "\xe2\x82",     "\xf0\x9f\x98", "\xc3"};
    std::string s;
    for (int n = Pick(12); n > 0; --n) {
      if (Pick(40) == 0)
        s += broken[Pick(int(std::size(broken)))];
      else if (const int i = Pick(int(std::size(pieces))); i == 12)
        s.push_back('\0');
      else
        s += pieces[i];
    }
    return s;
  }

  TJSON Integer() {
    using Lim64 = std::numeric_limits<std::int64_t>;
    switch (Pick(5)) {
    case 0:
      return TJSON::number_integer_t(Pick(2001) - 1000);
    case 1:
      return TJSON::number_unsigned_t(Pick(1000));
    case 2:
      return Pick(2) == 0 ? TJSON(Lim64::min() + Pick(3)) : TJSON(Lim64::max() - Pick(3));
    case 3:
      return std::numeric_limits<std::uint64_t>::max() - std::uint64_t(Pick(3));
    default:
      return TJSON::number_integer_t(std::uniform_int_distribution<std::int64_t>()(rnd_));
    }
  }

  TJSON Double() {
    switch (Pick(4)) {
    case 0:
      return double(Pick(2001) - 1000) / 8; // 12.5, -3.0, 0.0...
    case 1:
      return Pick(2) == 0 ? -0.0 : 1e100;
    case 2:
      return std::ldexp(double(Pick(1000) + 1), Pick(2100) - 1075); // denormals to 1e300
    default: {
      // Any finite double, bit by bit.
      for (;;) {
        const std::uint64_t bits = std::uniform_int_distribution<std::uint64_t>()(rnd_);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        if (std::isfinite(d))
          return d;
      }
    }
    }
  }
};

} // namespace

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
    // Deep nesting would overflow the stack of the recursive reader; brackets inside strings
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

  // A value is built by code, so nothing bounds its depth: one built a hundred thousand deep
  // through the facade is written whole, in both forms, and released (the reader refuses the
  // text, as above).
  void deepValueIsWritten() {
    constexpr int depth = 100000;
    TJSON arrays = TJSON::array();
    Json::Append(arrays, "дно");
    TJSON objects;
    Json::SetPair(objects, "k", 1);
    for (int level = 1; level < depth; ++level) {
      TJSON outer;
      QVERIFY(Json::Append(outer, std::move(arrays)));
      if (level % 1000 == 0)
        QVERIFY(Json::Append(outer, level));
      arrays = std::move(outer);
      TJSON wrapper;
      QVERIFY(Json::SetPair(wrapper, "k", std::move(objects)));
      objects = std::move(wrapper);
    }
    QString expected = QString(depth, u'[') + QStringLiteral("\"дно\"");
    for (int level = 1; level < depth; ++level) {
      expected += u']';
      if (level % 1000 == 0)
        expected += u',' + QString::number(level);
    }
    expected += u']';
    QCOMPARE(Json::Dump(arrays), expected);
    expected.replace(QStringLiteral("дно"), QStringLiteral("\\u0434\\u043d\\u043e"));
    QCOMPARE(Json::DumpAscii(arrays), expected);

    const QString pairs = Json::Dump(objects);
    QCOMPARE(pairs.size(), qsizetype(depth) * 6 + 1);
    QVERIFY(pairs.startsWith(QStringLiteral("{\"k\":{\"k\":{")));
    QVERIFY(pairs.endsWith(QStringLiteral("{\"k\":1") + QString(depth, u'}')));
    QCOMPARE(pairs.count(u'{'), depth);

    TJSON read;
    QVERIFY(!Json::Parse(pairs, read));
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

  // A text in each of its forms: over an old text (longer than before), over another kind, as
  // a new pair; never into an array.
  void setPairTextForms_data() {
    QTest::addColumn<int>("form");
    QTest::newRow("QString") << 0;
    QTest::newRow("UTF-8 pointer") << 1;
    QTest::newRow("std::string") << 2;
  }
  void setPairTextForms() {
    QFETCH(int, form);
    const auto put = [form](TJSON &obj, const char *key, const QString &text) {
      const QLatin1String k(key);
      switch (form) {
      case 0:
        return Json::SetPair(obj, k, text);
      case 1:
        return Json::SetPair(obj, k, text.toUtf8().constData());
      default:
        return Json::SetPair(obj, k, text.toStdString());
      }
    };
    TJSON obj;
    QVERIFY(Json::Parse(R"({"A":"1","B":{"x":"2"},"C":"3"})", obj));
    QVERIFY(put(obj, "A", QStringLiteral("длинный текст, длиннее короткой строки")));
    QVERIFY(put(obj, "B", QStringLiteral("2,5")));
    QVERIFY(put(obj, "N", QString()));
    QCOMPARE(Json::Dump(obj),
             QStringLiteral(R"({"C":"3","A":"длинный текст, длиннее короткой строки","B":"2,5","N":""})"));
    QVERIFY(put(obj, "A", QStringLiteral("1")));
    QCOMPARE(Json::MemberText(obj, QStringLiteral("A")), QStringLiteral("1"));
    TJSON array = TJSON::array();
    QVERIFY(!put(array, "A", QStringLiteral("1")));
    QCOMPARE(Json::Dump(array), QStringLiteral("[]"));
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

  // A copy onto an old value ends equal to the source whatever the old value held.
  void assignOverwritesInPlace_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("source");
    QTest::newRow("same shape") << R"({"a":"1","b":{"c":"2"}})" << R"({"a":"3","b":{"c":"4"}})";
    QTest::newRow("fewer pairs") << R"({"a":"1","b":"2","c":"3"})" << R"({"a":"9"})";
    QTest::newRow("more pairs") << R"({"a":"1"})" << R"({"a":"1","b":[1,2],"c":{}})";
    QTest::newRow("other keys") << R"({"a":"1","b":"2"})" << R"({"x":"1","a":"5"})";
    QTest::newRow("keys swapped") << R"({"a":"1","b":"2"})" << R"({"b":"2","a":"1"})";
    QTest::newRow("object to text") << R"({"a":{"b":"1"}})" << R"({"a":"длинный текст, не короткий"})";
    QTest::newRow("text to object") << R"({"a":"1"})" << R"({"a":{"b":[true,null]}})";
    QTest::newRow("longer list") << R"([{"a":"1"}])" << R"([{"a":"2"},{"b":"3"},"4"])";
    QTest::newRow("shorter list") << R"([{"a":"1"},{"b":"2"},3])" << R"([{"b":"2"}])";
    QTest::newRow("null") << "null" << R"({"a":[{"b":"1"}]})";
    QTest::newRow("to a number") << R"({"a":"1"})" << "1.5";
    QTest::newRow("to empty") << R"({"a":"1"})" << "{}";
  }
  void assignOverwritesInPlace() {
    QFETCH(QString, target);
    QFETCH(QString, source);
    TJSON to, from;
    QVERIFY(Json::Parse(target, to));
    QVERIFY(Json::Parse(source, from));
    Json::Assign(to, from);
    QVERIFY(SameTree(to, from));
    QCOMPARE(Json::Dump(to), Json::Dump(from));
    QCOMPARE(Json::Dump(from), Json::Dump([&] {
               TJSON again;
               Json::Parse(source, again);
               return again;
             }()));
    // Keys found again after being overwritten in place.
    if (from.is_object())
      for (const auto &[key, value] : from.items())
        QVERIFY(Json::Member(to, QString::fromStdString(key)) != nullptr);
  }

  // A whole put together from an owner's own pairs and its parts kept apart: the parts' values
  // in their pairs' places, whatever the target held before; a part the owner has no pair for
  // is left out.
  void assignPartsComposesTheWhole_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("expected");
    const QString owner = R"({"A":null,"n":"1","B":null,"m":{"k":"2"}})";
    QTest::newRow("fresh") << "null" << owner
                           << R"({"A":{"x":"1"},"n":"1","B":["b"],"m":{"k":"2"}})";
    QTest::newRow("over the last whole")
        << R"({"A":{"x":"0","y":"9"},"n":"0","B":["a","b"],"m":{"k":"0"}})" << owner
        << R"({"A":{"x":"1"},"n":"1","B":["b"],"m":{"k":"2"}})";
    QTest::newRow("over other keys") << R"({"B":"1","z":"2","A":"3","q":{},"r":[]})" << owner
                                     << R"({"A":{"x":"1"},"n":"1","B":["b"],"m":{"k":"2"}})";
    QTest::newRow("part not in the owner")
        << R"({"A":"1"})" << R"({"n":"1","B":null})" << R"({"n":"1","B":["b"]})";
    QTest::newRow("stand-in not null") << "{}" << R"({"A":"old","B":{"old":"1"}})"
                                       << R"({"A":{"x":"1"},"B":["b"]})";
    QTest::newRow("owner not an object") << R"({"A":"1"})" << R"(["A"])" << R"(["A"])";
  }
  void assignPartsComposesTheWhole() {
    QFETCH(QString, target);
    QFETCH(QString, owner);
    QFETCH(QString, expected);
    TJSON to, from, a, b;
    QVERIFY(Json::Parse(target, to));
    QVERIFY(Json::Parse(owner, from));
    QVERIFY(Json::Parse(R"({"x":"1"})", a));
    QVERIFY(Json::Parse(R"(["b"])", b));
    const TJSON ownerBefore = from;
    const auto part = [](const TJSON &value) {
      return [&value](TJSON &v) { Json::Assign(v, value); };
    };
    Json::AssignParts(to, from, {{"A", part(a)}, {"B", part(b)}});
    QCOMPARE(Json::Dump(to), expected);
    QVERIFY(from == ownerBefore);
    // Keys found after being put in place.
    if (to.is_object())
      for (const auto &[key, value] : to.items())
        QVERIFY(Json::Member(to, QString::fromStdString(key)) != nullptr);
  }

  void setPairOfAnObjectAndArrayPair() {
    TJSON obj;
    QVERIFY(Json::Parse(R"({"P":{"x":"1","y":"2"},"Q":"3","L":["a","b","c"]})", obj));
    TJSON part;
    QVERIFY(Json::Parse(R"({"y":"5"})", part));
    QVERIFY(Json::SetPair(obj, QStringLiteral("P"), part));
    QVERIFY(Json::SetPair(obj, QStringLiteral("N"), part));
    QCOMPARE(Json::Dump(part), QStringLiteral(R"({"y":"5"})"));
    TJSON::array_t *list = Json::ArrayPair(obj, QStringLiteral("L"), 2);
    QVERIFY(list != nullptr);
    QCOMPARE(list->size(), std::size_t(2));
    Json::Assign((*list)[1], part);
    QCOMPARE(Json::Dump(obj),
             QStringLiteral(R"({"Q":"3","P":{"y":"5"},"N":{"y":"5"},"L":["a",{"y":"5"}]})"));
    // A pair that is no array becomes one; a missing one is added.
    list = Json::ArrayPair(obj, QStringLiteral("Q"), 1);
    QVERIFY(list != nullptr);
    QVERIFY(Json::ArrayPair(obj, QStringLiteral("M"), 0) != nullptr);
    QCOMPARE(Json::Dump(obj),
             QStringLiteral(R"({"P":{"y":"5"},"N":{"y":"5"},"L":["a",{"y":"5"}],"Q":[null],"M":[]})"));
    TJSON array = TJSON::array({1});
    QVERIFY(!Json::SetPair(array, QStringLiteral("k"), part));
    QVERIFY(Json::ArrayPair(array, QStringLiteral("k"), 1) == nullptr);
    QCOMPARE(Json::Dump(array), QStringLiteral("[1]"));
  }

  // A rewrite gives exactly what the same writes give without it: the old order kept where the
  // writes follow it, and every other sequence (new keys, another order, keys taken out, a
  // writer of the same object inside) as SetPair orders it.
  void rewriteWritesAsSetPair() {
    std::mt19937 random(7);
    const char *keys[] = {"A", "B", "C", "D", "E", "F"};
    for (int round = 0; round < 3000; ++round) {
      TJSON start = TJSON::object();
      const int size = int(random() % 6);
      for (int i = 0; i < size; ++i)
        Json::SetPair(start, keys[random() % 6], std::to_string(i).c_str());
      // Mostly the old order again, as a writer of the same part does; sometimes anything.
      std::vector<int> ops;
      if (random() % 2 == 0) {
        for (const auto &[key, value] : start.items())
          ops.push_back(key[0] - 'A');
        if (random() % 2 == 0 && !ops.empty())
          ops.erase(ops.begin() + std::ptrdiff_t(random() % ops.size()));
      } else {
        for (int i = int(random() % 8); i > 0; --i)
          ops.push_back(int(random() % 6));
      }
      if (random() % 3 == 0)
        ops.insert(ops.begin() + std::ptrdiff_t(random() % (ops.size() + 1)), 100); // erase
      if (random() % 4 == 0)
        ops.insert(ops.begin() + std::ptrdiff_t(random() % (ops.size() + 1)), 200); // nested
      const auto apply = [&](TJSON &obj) {
        int n = 0;
        for (const int op : ops) {
          ++n;
          if (op == 100) {
            obj.erase(keys[n % 6]);
          } else if (op == 200) {
            const Json::TRewrite inner(obj);
            Json::SetPair(obj, "B", "inner");
          } else if (n % 3 == 0) {
            Json::SetPair(obj, keys[op], TJSON::object({{"x", std::to_string(n)}}));
          } else if (n % 5 == 0) {
            Json::ArrayPair(obj, keys[op], 1);
          } else {
            Json::SetPair(obj, keys[op], std::to_string(n).c_str());
          }
          QVERIFY(Json::Member(obj, keys[op == 100 || op == 200 ? 1 : op]) != nullptr ||
                  op == 100 || op == 200);
        }
      };
      TJSON plain = start, rewritten = start;
      apply(plain);
      TJSON copyDuring;
      {
        const Json::TRewrite rewrite(rewritten);
        apply(rewritten);
        copyDuring = rewritten;
      }
      if (Json::Dump(rewritten) != Json::Dump(plain) || Json::Dump(copyDuring) != Json::Dump(plain))
        QFAIL(qPrintable(QStringLiteral("%1: %2 against %3")
                             .arg(Json::Dump(start), Json::Dump(rewritten), Json::Dump(plain))));
      // Settled: a later plain write sees the final order.
      Json::SetPair(rewritten, "Z", "1");
      Json::SetPair(plain, "Z", "1");
      QCOMPARE(Json::Dump(rewritten), Json::Dump(plain));
    }
  }

  // What a rewrite's writer must not do to its object until the guard is gone is stopped by an
  // assertion where assertions are on (a sanitizer build); what it may do runs through. Each
  // step runs in a child process, which an assertion ends with SIGABRT.
  void rewriteRuleIsAsserted_data() {
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("asserts");
    QTest::newRow("dumped") << int(Dumped) << true;
    QTest::newRow("iterated as a value") << int(IteratedAsValue) << true;
    QTest::newRow("iterated as pairs") << int(IteratedAsPairs) << true;
    QTest::newRow("assigned from") << int(AssignedFrom) << true;
    QTest::newRow("parts assigned from") << int(AssignPartsFrom) << true;
    QTest::newRow("replaced") << int(Replaced) << true;
    QTest::newRow("moved out, dumped") << int(MovedOutAndDumped) << true;
    QTest::newRow("looked up, written, copied") << int(LookedUpWrittenAndCopied) << false;
    QTest::newRow("assigned onto") << int(AssignedOnto) << false;
    QTest::newRow("dumped after the guard") << int(DumpedAfterTheGuard) << false;
  }

  void rewriteRuleIsAsserted() {
    QFETCH(int, step);
    QFETCH(bool, asserts);
#ifdef NDEBUG
    if (asserts)
      QSKIP("assertions are off in this build (TESVAR_SANITIZE=ON turns them on)");
#endif
    const auto run = [step] {
      TJSON obj;
      Json::Parse(R"({"A":"1","B":{"x":"2"},"C":"3"})", obj);
      TJSON other = TJSON::object();
      TJSON out;
      {
        const Json::TRewrite rewrite(obj);
        // Written in the old order so far: the storage holds A first, then B and C unwritten.
        Json::SetPair(obj, "A", "10");
        switch (RewriteStep(step)) {
        case Dumped:
          Json::Dump(obj);
          break;
        case IteratedAsValue:
          for (const auto &item : obj.items())
            out.push_back(item.key());
          break;
        case IteratedAsPairs:
          for (const auto &pair : obj.get_ref<const TJSON::object_t &>())
            out.push_back(pair.first);
          break;
        case AssignedFrom:
          Json::Assign(other, obj);
          break;
        case AssignPartsFrom:
          Json::AssignParts(other, obj, {});
          break;
        case Replaced:
          obj = TJSON::object();
          break;
        case MovedOutAndDumped:
          out = std::move(obj);
          break;
        case LookedUpWrittenAndCopied:
          if (Json::Member(obj, "C") == nullptr)
            _exit(2);
          Json::SetPair(obj, "B", "20");
          other = obj;
          if (Json::Dump(other) != QStringLiteral(R"({"C":"3","A":"10","B":"20"})"))
            _exit(3);
          break;
        case AssignedOnto:
          Json::Assign(obj, other);
          break;
        case DumpedAfterTheGuard:
          break;
        }
      }
      if (step == MovedOutAndDumped)
        Json::Dump(out);
      if (step == DumpedAfterTheGuard &&
          Json::Dump(obj) != QStringLiteral(R"({"B":{"x":"2"},"C":"3","A":"10"})"))
        _exit(4);
    };
    const pid_t pid = fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
      // The assertion's message would only clutter the test's output.
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDERR_FILENO);
      run();
      _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(pid, &status, 0), pid);
    if (asserts) {
      QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT, "no assertion stopped it");
    } else {
      QVERIFY2(WIFEXITED(status), "ended by a signal");
      QCOMPARE(WEXITSTATUS(status), 0);
    }
  }

  // A look-up starts where the last one ended: every order of look-ups, pairs taken out
  // meanwhile, copies and moves still find each pair and nothing else.
  void lookupsInAnyOrder() {
    std::mt19937 random(11);
    TJSON obj = TJSON::object();
    std::vector<std::string> keys;
    for (int i = 0; i < 12; ++i) {
      keys.push_back("K" + std::to_string(i));
      Json::SetPair(obj, keys.back().c_str(), std::to_string(i).c_str());
    }
    for (int round = 0; round < 2000; ++round) {
      const std::string &key = keys[random() % keys.size()];
      const TJSON *found = Json::Member(obj, QUtf8StringView(key));
      QVERIFY(found != nullptr);
      QCOMPARE(found->get<std::string>(), key.substr(1));
      QVERIFY(Json::Member(obj, "K99") == nullptr);
      if (round % 400 == 399) {
        const std::size_t gone = random() % keys.size();
        obj.erase(keys[gone]);
        QVERIFY(Json::Member(obj, QUtf8StringView(keys[gone])) == nullptr);
        keys.erase(keys.begin() + std::ptrdiff_t(gone));
        TJSON copy = obj;
        TJSON moved = std::move(copy);
        for (const std::string &k : keys)
          QVERIFY(Json::Member(moved, QUtf8StringView(k)) != nullptr);
      }
    }
  }

  // Keys are looked up as given, whatever the view holds: UTF-8, Latin-1 or UTF-16, ASCII or
  // not, short or longer than the look-up's own buffer.
  void keysOfEveryView() {
    const QString longKey = QString(70, u'k');
    TJSON obj;
    QVERIFY(Json::SetPair(obj, QStringLiteral("é"), "1"));
    QVERIFY(Json::SetPair(obj, longKey, "2"));
    QVERIFY(Json::SetPair(obj, "plain", "3"));
    QCOMPARE(Json::MemberText(obj, QLatin1String("\xe9")), QStringLiteral("1"));
    QCOMPARE(Json::MemberText(obj, QUtf8StringView(u8"é")), QStringLiteral("1"));
    QCOMPARE(Json::MemberText(obj, QStringView(u"é")), QStringLiteral("1"));
    QCOMPARE(Json::MemberText(obj, QLatin1String(longKey.toLatin1())), QStringLiteral("2"));
    QCOMPARE(Json::MemberText(obj, QStringView(longKey)), QStringLiteral("2"));
    QCOMPARE(Json::MemberText(obj, QLatin1String("plain")), QStringLiteral("3"));
    QCOMPARE(Json::MemberText(obj, u"plain"), QStringLiteral("3"));
    QVERIFY(!Json::MemberText(obj, QLatin1String("Plain")));
    QCOMPARE(Json::Dump(obj), QStringLiteral(R"({"é":"1",")") + longKey +
                                  QStringLiteral(R"(":"2","plain":"3"})"));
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

  // Texts at each edge of the grammar, read by the facade and by nlohmann alike; the column
  // says what both do, so that a change in either shows.
  void parseAgreesWithNlohmann_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    const auto row = [](const char *name, const QString &text, bool accepted) {
      QTest::newRow(name) << text << accepted;
    };
    const auto u = [](const char *utf8) { return QString::fromUtf8(utf8); };
    const QChar nul(0);
    // Numbers.
    row("zero", u("0"), true);
    row("minus zero", u("-0"), true);
    row("minus zero float", u("-0.0"), true);
    row("zero exponent", u("0e0"), true);
    row("exponent forms", u("[1E+2,1e-2,1E2,-1.5e3]"), true);
    row("int64 max", u("9223372036854775807"), true);
    row("int64 max + 1", u("9223372036854775808"), true);
    row("int64 min", u("-9223372036854775808"), true);
    row("int64 min - 1", u("-9223372036854775809"), true);
    row("uint64 max", u("18446744073709551615"), true);
    row("uint64 max + 1", u("18446744073709551616"), true);
    row("thirty digits", u("-123456789012345678901234567890"), true);
    row("long fraction", u("0.") + QString(100, QLatin1Char('3')), true);
    row("double max", u("1.7976931348623157e308"), true);
    row("beyond double max", u("1.7976931348623159e308"), false);
    row("1e400", u("1e400"), false);
    row("-1e400", u("[-1e400]"), false);
    row("underflow to zero", u("1e-400"), true);
    row("smallest denormal", u("4.9e-324"), true);
    row("below half the smallest denormal", u("2e-324"), true);
    row("exponent of twenty digits", u("[1e-99999999999999999999,0e99999999999999999999]"), true);
    row("overflow by a long exponent", u("1e99999999999999999999"), false);
    row("negative exponent, long mantissa", u("123456789012345678901234567890e-330"), true);
    row("leading zero", u("01"), false);
    row("minus leading zero", u("-01"), false);
    row("plus sign", u("+1"), false);
    row("bare fraction", u(".5"), false);
    row("bare point", u("1."), false);
    row("point before exponent", u("1.e5"), false);
    row("bare exponent", u("1e"), false);
    row("signed bare exponent", u("1e+"), false);
    row("minus alone", u("-"), false);
    row("two minus", u("--1"), false);
    row("hex", u("0x10"), false);
    row("NaN", u("NaN"), false);
    row("Infinity", u("[Infinity]"), false);
    // Literals and structure.
    row("literals", u("[true,false,null]"), true);
    row("literal cut short", u("tru"), false);
    row("literal in capitals", u("True"), false);
    row("literal run on", u("[nullx]"), false);
    row("empty containers", u("[[],{},{\"\":{}}]"), true);
    row("blanks everywhere", u(" \t\n\r[ 1 ,\t{ \"a\" :\r\n2 } ]\r\n"), true);
    row("vertical tab is no blank", u("\v1"), false);
    row("form feed is no blank", u("\f1"), false);
    row("no-break space is no blank", u("\u00a01"), false);
    row("trailing comma in array", u("[1,]"), false);
    row("trailing comma in object", u("{\"a\":1,}"), false);
    row("leading comma", u("[,1]"), false);
    row("missing comma", u("[1 2]"), false);
    row("missing colon", u("{\"a\" 1}"), false);
    row("key not a string", u("{1:2}"), false);
    row("unclosed array", u("[1"), false);
    row("closed twice", u("[1]]"), false);
    row("garbage after", u("[1] x"), false);
    row("empty", QString(), false);
    row("blanks only", u(" \r\n"), false);
    // Strings.
    row("every short escape", u("[\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"]"), true);
    row("u escapes", u("[\"\\u0000\\u001f\\u007f\\u0416\\uFFFF\\uabcd\"]"), true);
    row("surrogate pair escaped", u("[\"\\uD83D\\uDE00\",\"\\ud83d\\ude00\"]"), true);
    row("lone high surrogate escaped", u("[\"\\uD800\"]"), false);
    row("lone low surrogate escaped", u("[\"\\uDC00\"]"), false);
    row("high surrogate then a letter", u("[\"\\uD800\\u0041\"]"), false);
    row("high surrogate then text", u("[\"\\uD800x\"]"), false);
    row("two high surrogates", u("[\"\\uD800\\uD800\"]"), false);
    row("three hex digits", u("[\"\\u004\"]"), false);
    row("not hex", u("[\"\\u00G4\"]"), false);
    row("unknown escape", u("[\"\\x41\"]"), false);
    row("escaped quote mark", u("[\"\\'\"]"), false);
    row("backslash at the end", u("[\"\\"), false);
    row("raw tab", u("[\"a\tb\"]"), false);
    row("raw control",
        u("[\"a\x01"
          "b\"]"),
        false);
    row("raw DEL", u("[\"a\x7f\"]"), true);
    row("unclosed string", u("[\"abc"), false);
    row("single quotes", u("['a']"), false);
    row("cyrillic", u("{\"Имя\":\"Иванов «ё»\"}"), true);
    row("astral", u("[\"😀 смайл\"]"), true);
    row("line separator", u("[\"a\u2028b\"]"), true);
    // The UTF-16 text itself. QString::toUtf8 gave nlohmann '?' for an unpaired surrogate.
    row("unpaired high surrogate in a string", u("[\"a") + QChar(0xD800) + u("b\"]"), true);
    row("unpaired low surrogate in a string", u("[\"") + QChar(0xDC00) + u("\"]"), true);
    row("high surrogate ending a string", u("[\"") + QChar(0xD83D) + u("\"]"), true);
    row("unpaired surrogate outside", u("[1") + QChar(0xD800) + u("]"), false);
    row("byte order mark first", QChar(0xFEFF) + u(" [1]"), true);
    row("byte order mark alone", QString(QChar(0xFEFF)), false);
    row("byte order mark later", u("[1]") + QChar(0xFEFF), false);
    // A NUL ends nlohmann's input: refused where a value is due, the end after a whole value.
    row("NUL alone", QString(nul), false);
    row("NUL in array", u("[") + nul + u("]"), false);
    row("NUL in string", u("[\"a") + nul + u("b\"]"), false);
    row("NUL after the value", u("[1] ") + nul + u("garbage"), true);
    row("NUL ending a number", u("12") + nul, true);
    // Keys given twice: the last value at the first key's place.
    row("key twice", u("{\"a\":1,\"b\":2,\"a\":3}"), true);
    row("key three times", u("{\"a\":1,\"a\":[2],\"a\":{\"a\":3,\"a\":4}}"), true);
    row("key twice nested", u("{\"x\":{\"a\":{\"b\":1},\"c\":0,\"a\":[2]},\"x2\":[]}"), true);
    // Nesting: the limit itself, and one more.
    const QString bracket = u("["), unbracket = u("]"), member = u("{\"k\":"), end = u("}");
    row("arrays at the limit", Nested(kMaxDepth, bracket, unbracket), true);
    row("arrays beyond the limit", Nested(kMaxDepth + 1, bracket, unbracket), false);
    row("objects at the limit", Nested(kMaxDepth, member, end), true);
    row("objects beyond the limit", Nested(kMaxDepth + 1, member, end), false);
  }
  void parseAgreesWithNlohmann() {
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    TJSON out;
    QCOMPARE(Json::Parse(text, out), accepted);
    const QString disagreement = Disagreement(text);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
  }

  // What a read gives, beyond agreeing with nlohmann: the kinds of numbers the readers test,
  // and where a key given twice ends up.
  void parsedValues() {
    TJSON v;
    QVERIFY(Json::Parse(QStringLiteral("[5,-5,-0,18446744073709551615,18446744073709551616,"
                                       "-9223372036854775808,2.5,1e2]"),
                        v));
    QVERIFY(v[0].is_number_unsigned());
    QVERIFY(v[1].is_number_integer() && !v[1].is_number_unsigned());
    QVERIFY(v[2].is_number_integer() && !v[2].is_number_unsigned());
    QCOMPARE(v[3].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    QVERIFY(v[4].is_number_float());
    QCOMPARE(v[5].get<std::int64_t>(), std::numeric_limits<std::int64_t>::min());
    QVERIFY(v[6].is_number_float() && v[7].is_number_float());
    QVERIFY(Json::Parse(QStringLiteral("{\"a\":1,\"b\":2,\"a\":{\"c\":3}}"), v));
    QCOMPARE(Json::Dump(v), QStringLiteral("{\"a\":{\"c\":3},\"b\":2}"));
    // Not a copy of the text's UTF-8: an unpaired surrogate is '?', as toUtf8 made it.
    QVERIFY(Json::Parse(QStringLiteral("\"a") + QChar(0xD800) + QStringLiteral("\""), v));
    QCOMPARE(v.get<std::string>(), std::string("a?"));
  }

  // Values written by the facade and by nlohmann alike, byte for byte, in both forms.
  void dumpAgreesWithNlohmann_data() {
    QTest::addColumn<TJSON>("value");
    const auto str = [](const char *name, std::string text) {
      QTest::newRow(name) << TJSON(text);
      TJSON object = TJSON::object();
      object[text] = TJSON::array({text, 1});
      QTest::newRow(qPrintable(QStringLiteral("%1, as key and in array").arg(name))) << object;
    };
    str("plain", "abc");
    str("empty", "");
    str("short escapes", "\"\\\b\f\n\r\t");
    str("slash and DEL", "a/b\x7f");
    str("other controls", std::string("\0\x01\x0b\x0e\x1f", 5));
    str("cyrillic", "Проектные работы: «ёЁ» №5");
    str("three bytes", "€\xef\xbf\xbf\xe2\x80\xa8");
    str("astral", "😀\xf4\x8f\xbf\xbf");
    // Bytes that are not UTF-8, each U+FFFD where nlohmann puts it.
    str("lone FF", "a\xff"
                   "b");
    str("lone continuation", "\x80z");
    str("overlong two bytes", "\xc0\x80");
    str("overlong three bytes", "\xe0\x80\x80");
    str("surrogate", "\xed\xa0\x80x");
    str("beyond U+10FFFF", "\xf4\x90\x80\x80");
    str("F5", "\xf5\x80\x80\x80");
    str("cut short at the end", "ab\xe2\x82");
    str("cut short before ASCII", "\xe2\x82z\xf0\x9f\x98\"");
    str("cut short before a lead byte", "\xe2\xd0\x96");
    str("valid after invalid", "\xff\xd0\x96\xfe\n");
    using L64 = std::numeric_limits<std::int64_t>;
    using LU64 = std::numeric_limits<std::uint64_t>;
    QTest::newRow("integers") << TJSON::array(
        {0, -1, L64::min(), L64::max(), LU64::max(), std::uint64_t(0)});
    QTest::newRow("doubles") << TJSON::array({0.0, -0.0, 1.0, 12.0, 12.5, 0.1, 1e100, 1e-7, 1e21,
                                              1e16, 123456789.125, 5e-324, 2.2250738585072014e-308,
                                              std::numeric_limits<double>::max(), -1.5e300});
    QTest::newRow("not finite") << TJSON::array({std::numeric_limits<double>::quiet_NaN(),
                                                 std::numeric_limits<double>::infinity(),
                                                 -std::numeric_limits<double>::infinity()});
    QTest::newRow("scalars") << TJSON::array({true, false, nullptr});
    QTest::newRow("null") << TJSON();
    QTest::newRow("empty containers") << TJSON::array({TJSON::array(), TJSON::object()});
    TJSON twice = TJSON::object();
    Json::AppendPair(twice, "k", 1);
    Json::AppendPair(twice, "k", 2);
    QTest::newRow("key kept twice") << twice;
    QTest::newRow("binary") << TJSON::binary({1, 2, 3});
  }
  void dumpAgreesWithNlohmann() {
    QFETCH(TJSON, value);
    const QString disagreement = DumpDisagreement(value);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
  }

  // The reader scans a string's plain characters 8 at a time and turns them into bytes in
  // pieces of 256: what stops a run (an escape, a quote, a control character), characters
  // beyond ASCII (U+0080..U+00FF among them, which would fit a byte) and surrogate pairs, at
  // every place about a block's edges, and strings of every length over a few blocks. Each is
  // read as the last value of a text, where fewer than 8 characters follow, and before a long
  // one.
  void stringBlocksReadAsNlohmann_data() {
    QTest::addColumn<QString>("inner"); // between the quotes, as the text has it
    const QString a = QStringLiteral("a"), tail = QStringLiteral("bcdefghijklmnopqrs");
    const std::pair<const char *, QString> stops[] = {
        {"escaped quote", QStringLiteral("\\\"")},  {"escaped backslash", QStringLiteral("\\\\")},
        {"escaped newline", QStringLiteral("\\n")}, {"u escape", QStringLiteral("\\u0416")},
        {"raw quote", QStringLiteral("\"")},        {"raw control", QString(QChar(1))},
        {"raw tab", QStringLiteral("\t")},          {"raw DEL", QString(QChar(0x7F))},
        {"raw NUL", QString(QChar(0))}};
    const std::pair<const char *, QString> wide[] = {
        {"U+0080", QString(QChar(0x80))}, {"U+00E9", QString(QChar(0xE9))},
        {"U+00FF", QString(QChar(0xFF))}, {"U+0416", QString(QChar(0x416))},
        {"U+07FF", QString(QChar(0x7FF))}, {"U+0800", QString(QChar(0x800))},
        {"U+FFFF", QString(QChar(0xFFFF))}};
    const std::pair<const char *, QString> surrogates[] = {
        {"pair", QString(QChar(0xD83D)) + QChar(0xDE00)},
        {"lone high", QString(QChar(0xD800)) + QChar(u'x')},
        {"lone low", QString(QChar(0xDC00))},
        {"high then escape", QString(QChar(0xD83D)) + QStringLiteral("\\n")},
        {"high ending the string", QString(QChar(0xD83D))}};
    for (int at = 0; at < 18; ++at) {
      const QString before = a.repeated(at);
      for (const auto &[name, stop] : stops) {
        QTest::addRow("%s at %d", name, at) << before + stop;
        QTest::addRow("%s at %d, more after", name, at) << before + stop + tail;
      }
      for (const auto &[name, c] : wide) {
        QTest::addRow("%s at %d", name, at) << before + c;
        QTest::addRow("%s at %d, more after", name, at) << before + c + tail;
      }
      for (const auto &[name, pair] : surrogates)
        QTest::addRow("surrogate %s at %d", name, at) << before + pair + tail;
    }
    for (int n = 0; n <= 40; ++n) {
      QTest::addRow("ASCII of %d", n) << a.repeated(n);
      QTest::addRow("cyrillic of %d", n) << QString(n, QChar(0x416));
      QTest::addRow("ASCII ending in cyrillic, %d", n) << a.repeated(n) + QChar(0x416);
    }
    // Pieces of 256 characters: a pair across the edge of one, a piece of each kind in turn.
    const QString pair = QString(QChar(0xD83D)) + QChar(0xDE00);
    QTest::newRow("pair across a piece") << QString(255, QChar(0x416)) + pair + tail;
    QTest::newRow("pair after a piece") << QString(256, QChar(0x416)) + pair;
    QTest::newRow("high surrogate ending a piece") << QString(255, QChar(0x416)) + QChar(0xD800);
    QTest::newRow("long ASCII") << a.repeated(600) + QStringLiteral("\\t") + tail.repeated(40);
    QTest::newRow("long cyrillic") << QString(600, QChar(0x416)) + QStringLiteral("\\\"") + tail;
  }
  void stringBlocksReadAsNlohmann() {
    QFETCH(QString, inner);
    const QString alone = QLatin1Char('"') + inner + QLatin1Char('"');
    QString disagreement = Disagreement(alone);
    QVERIFY2(disagreement.isEmpty(), qPrintable(alone + QLatin1Char(' ') + disagreement));
    const QString inArray = QStringLiteral("[{") + alone + QStringLiteral(":") + alone +
                            QStringLiteral("},\"") + QString(40, QLatin1Char('x')) +
                            QStringLiteral("\"]");
    disagreement = Disagreement(inArray);
    QVERIFY2(disagreement.isEmpty(), qPrintable(inArray + QLatin1Char(' ') + disagreement));
  }

  // The writer copies plain bytes 16, then 8 at a time and gathers the last few into one block:
  // bytes to escape (DEL in the ASCII form only), characters of 2 to 4 bytes and bytes that are
  // not UTF-8 at every place about those edges, and strings of every length over a few blocks,
  // written as nlohmann writes them (as values and as keys).
  void stringBlocksWrittenAsNlohmann_data() {
    QTest::addColumn<TJSON>("value");
    const std::string tail = "bcdefghijklmnopqrs";
    const std::pair<const char *, std::string> pieces[] = {
        {"quote", "\""},         {"backslash", "\\"},       {"newline", "\n"},
        {"control", "\x01"},     {"unit separator", "\x1f"}, {"NUL", std::string(1, '\0')},
        {"DEL", "\x7f"},         {"space", " "},            {"slash", "/"},
        {"two bytes", "Ж"},      {"three bytes", "€"},      {"four bytes", "😀"},
        {"lone FF", "\xff"},     {"lone continuation", "\x80"},
        {"cut short", "\xe2\x82"}};
    const auto row = [](const QString &name, const std::string &text) {
      TJSON object = TJSON::object();
      object[text] = text;
      QTest::newRow(qPrintable(name)) << object;
    };
    for (int at = 0; at < 18; ++at) {
      const std::string before(std::size_t(at), 'a');
      for (const auto &[name, piece] : pieces) {
        row(QStringLiteral("%1 at %2").arg(QLatin1String(name)).arg(at), before + piece);
        row(QStringLiteral("%1 at %2, more after").arg(QLatin1String(name)).arg(at),
            before + piece + tail);
      }
    }
    for (int n = 0; n <= 40; ++n) {
      row(QStringLiteral("ASCII of %1").arg(n), std::string(std::size_t(n), 'a'));
      std::string cyrillic;
      for (int i = 0; i < n; ++i)
        cyrillic += "Ж";
      row(QStringLiteral("cyrillic of %1").arg(n), cyrillic);
      row(QStringLiteral("ASCII of %1 then cyrillic").arg(n),
          std::string(std::size_t(n), 'a') + "Ж" + tail);
    }
  }
  void stringBlocksWrittenAsNlohmann() {
    QFETCH(TJSON, value);
    const QString disagreement = DumpDisagreement(value);
    QVERIFY2(disagreement.isEmpty(), qPrintable(disagreement));
  }

  // Seeded trees, written by both and read back by both; then their texts a character dropped,
  // changed or added, read by both.
  void randomTextsAgreeWithNlohmann() {
    TTreeMaker maker(20261217);
    static const char16_t noise[] = {u'"',  u'\\', u',',    u':', u'[',   u']',   u'{',
                                     u'}',  u'0',  u'-',    u'.', u'e',   u'u',   u' ',
                                     u'\t', u'\0', u'\x01', u'a', 0xD800, 0xDC00, 0xFEFF};
    for (int i = 0; i < 3000; ++i) {
      const TJSON tree = maker.Tree();
      const QString text = Json::Dump(tree);
      const QString where = QStringLiteral("case %1: ").arg(i);
      QString disagreement = DumpDisagreement(tree);
      QVERIFY2(disagreement.isEmpty(), qPrintable(where + disagreement));
      disagreement = Disagreement(text);
      QVERIFY2(disagreement.isEmpty(), qPrintable(where + text + QLatin1Char(' ') + disagreement));
      for (int m = 0; m < 3; ++m) {
        QString mutated = text;
        const int at = maker.Pick(int(text.size()) + 1);
        const QChar c(noise[maker.Pick(int(std::size(noise)))]);
        switch (maker.Pick(3)) {
        case 0:
          mutated.remove(at, 1);
          break;
        case 1:
          if (at < mutated.size())
            mutated[at] = c;
          break;
        default:
          mutated.insert(at, c);
          break;
        }
        disagreement = Disagreement(mutated);
        QVERIFY2(disagreement.isEmpty(),
                 qPrintable(where + mutated + QLatin1Char(' ') + disagreement));
      }
    }
  }
};

TESVAR_TEST_APPLESS_MAIN(tst_JsonFacade)
#include "tst_JsonFacade.moc"
