// labels: unit
// The networks of an estimate: lengths and what is left of them, the decimals shown, ids handed
// out over the whole estimate, the stored form written and read back (with counters that must
// never hand out an id in use again), and clearing.

#include "DtaReplicatedRows.h"
#include "JsonFacade.h"
#include "UNetworks.h"

#include <QtTest>

namespace {

// Sections go in by the order of the lengths given, so their ids rise in that order too. The list
// keeps the network; the pointer returned is for use while the list holds it.
TNet *network(TNetList &list, double length, const QList<double> &sections) {
  TNet *net = list.Append();
  net->LENGTH.VSet(length);
  for (double s : sections)
    net->Append(s);
  return net;
}

// The network's own DISPLAY is left out, so a caller that wants it puts it in front.
QStringList displays(const TNet &net) {
  QStringList out;
  for (const auto &s : net.List)
    out << s->DISPLAY.ToString();
  return out;
}

// Lets the expected texts show the thousands separator, a no-break space, as a visible underscore:
// "1_234,567" stands for 1234,567 with U+00A0 after the 1.
QString nbsp(QString text) {
  return text.replace(u'_', QChar(0x00A0));
}

} // namespace

// Exercises TNetList, its networks and their sections through public calls, with lists built in
// memory on a null parent. The path followed is that of the data: lengths appended, decimals
// worked out, the JSON form written, read into another list and checked again. What ties the tests
// together is the pair of counters in the list, one for networks and one for sections, which
// outlive removed items and are reset by Clear. Data rows run against a list of their own, so ids
// start from 1 or from what the stored text says.
class tst_UNetworks : public QObject {
  Q_OBJECT
private slots:
  void lengthsAndDigits_data();
  void lengthsAndDigits();
  void idsOverTheEstimate();
  void lookUps();
  void writtenForm();
  void readBackRoundTrip();
  void readBackRules_data();
  void readBackRules();
  void readBackFailures_data();
  void readBackFailures();
  void clear();
};

void tst_UNetworks::lengthsAndDigits_data() {
  QTest::addColumn<double>("length");
  QTest::addColumn<QList<double>>("sections");
  QTest::addColumn<int>("digits");
  // The length less all sections: 100 - 25.5 - 30.25 = 44.25.
  QTest::addColumn<double>("free");
  // The room the first section could take, which is the length less the other sections: 100 -
  // 30.25 = 69.75. It is what is left plus the section's own length.
  QTest::addColumn<double>("freeForFirst");
  QTest::addColumn<QStringList>("recalcDisplays"); // the sections' after ReCalcDigits
  QTest::addColumn<QStringList>("displays");       // the network's, then the sections'
  QTest::newRow("sections 25,5 and 30,25")
      << 100.0 << QList<double>{25.5, 30.25} << 2 << 44.25 << 69.75 << QStringList{"25,5", "30,25"}
      << QStringList{"100,00", "25,50", "30,25"};
  QTest::newRow("whole lengths") << 100.0 << QList<double>{40, 60} << 0 << 0.0 << 40.0
                                 << QStringList{"40", "60"} << QStringList{"100", "40", "60"};
  // The network counts towards the common decimals as well: 1234.567 has three, so the whole
  // section 1000 ends up shown with three zeros.
  QTest::newRow("decimals of the network itself")
      << 1234.567 << QList<double>{1000} << 3 << 234.567 << 1234.567 << QStringList{"1000"}
      << QStringList{nbsp("1_234,567"), nbsp("1_000,000")};
  // The free length is rounded to 3 decimals although DIGITS is 4, so 12.3456 gives 12.346. The
  // 0.0 for the first section is a filler that is not compared.
  QTest::newRow("no sections: the length rounded to 3 decimals")
      << 12.3456 << QList<double>{} << 4 << 12.346 << 0.0 << QStringList{}
      << QStringList{"12,3456"};
  // Overrun is reported as a negative number, not clipped to zero: 10 - 12 = -2.
  QTest::newRow("sections exceed the length")
      << 10.0 << QList<double>{7, 5} << 0 << -2.0 << 5.0 << QStringList{"7", "5"}
      << QStringList{"10", "7", "5"};
}

void tst_UNetworks::lengthsAndDigits() {
  QFETCH(double, length);
  QFETCH(QList<double>, sections);
  QFETCH(int, digits);
  QFETCH(double, free);
  QFETCH(double, freeForFirst);
  QFETCH(QStringList, recalcDisplays);
  QFETCH(QStringList, displays);
  TNetList list(nullptr);
  TNet *net = network(list, length, sections);
  QCOMPARE(net->GetFreeLength(), free);
  // front() on an empty vector is undefined, so the row without sections skips this check.
  if (!net->List.empty())
    QCOMPARE(net->GetFreeLengthForSection(net->List.front().get()), freeForFirst);
  net->ReCalcDigits();
  QVERIFY(net->DIGITS.NotNull());
  QCOMPARE(net->DIGITS.VALUE, digits);
  // Has to come before ReDisplay, which rewrites these texts. At this stage a section still shows
  // its own decimals, "25,5" beside "30,25"; ReDisplay then pads both to the network's two. The ::
  // is needed because the fetched variable of the same name hides the helper.
  QCOMPARE(::displays(*net), recalcDisplays);
  list.ReDisplay();
  QCOMPARE(QStringList{net->DISPLAY.ToString()} + ::displays(*net), displays);
}

// Networks and sections are numbered separately, and section numbers run across the whole list:
// the first section of the second network gets 2, not 1.
void tst_UNetworks::idsOverTheEstimate() {
  TNetList list(nullptr);
  TNet *first = list.Append();
  QCOMPARE(first->ID.ToString(), QStringLiteral("1"));
  QCOMPARE(first->Parent, &list);
  QVERIFY(first->NAME.IsNull() && first->LENGTH.IsNull() && first->DIGITS.IsNull());
  TNetSection *s1 = first->Append(25.5);
  QCOMPARE(s1->ID.ToString(), QStringLiteral("1"));
  QCOMPARE(s1->Parent, first);
  TNet *second = list.Append();
  QCOMPARE(second->ID.ToString(), QStringLiteral("2"));
  QCOMPARE(second->Append(10)->ID.ToString(), QStringLiteral("2"));
  // A section made apart takes the next id and its new network.
  auto made = std::make_unique<TNetSection>(nullptr);
  made->NAME.VSet(QStringLiteral("Ввод"));
  // Ownership moves into the network and leaves made empty, so the checks go through the returned
  // pointer.
  TNetSection *taken = first->Append(std::move(made));
  QCOMPARE(taken->ID.ToString(), QStringLiteral("3"));
  QCOMPARE(taken->Parent, first);
  QCOMPARE(first->List.size(), size_t(2));
  // A network or section taken away gives no number back.
  list.List.pop_back();
  // From here second and taken must not be used, as their objects have left the lists.
  first->List.pop_back();
  // Networks 1 and 2 were handed out and 2 is gone, yet the next is 3. Sections 2 and 3 are gone
  // as well, and the next is 4.
  QCOMPARE(list.Append()->ID.ToString(), QStringLiteral("3"));
  QCOMPARE(first->Append(1)->ID.ToString(), QStringLiteral("4"));
  QCOMPARE(list.COUNTER_NET, 3);
  QCOMPARE(list.COUNTER_SECTION, 4);
}

// The ids follow the order of building: network a is 1 with sections 1 and 2, network b is 2 with
// section 3.
void tst_UNetworks::lookUps() {
  TNetList list(nullptr);
  TNet *a = network(list, 100, {10, 20});
  TNet *b = network(list, 50, {5});
  QCOMPARE(list.GetNetByID(2), b);
  QCOMPARE(list.GetNetByID(3), nullptr);
  QCOMPARE(list.GetNetSection(3), b->List[0].get());
  QCOMPARE(list.GetNetSection(2), a->List[1].get());
  QCOMPARE(list.GetNetSection(4), nullptr);
  // Section 1 exists but belongs to a: this look-up stays within one network, while GetNetSection
  // searches the whole list.
  QCOMPARE(b->GetSectionByID(1), nullptr);
  // An unset id is no id, not 0.
  a->ID.Clear();
  a->List[0]->ID.Clear();
  QCOMPARE(list.GetNetByID(0), nullptr);
  QCOMPARE(list.GetNetSection(0), nullptr);
  QCOMPARE(a->GetSectionByID(0), nullptr);
}

void tst_UNetworks::writtenForm() {
  TNetList list(nullptr);
  // An empty list still writes both counters and an empty array, which reading back needs, since a
  // form without NETWORKS is refused.
  QCOMPARE(Json::Dump(list.JSGenerate()),
           QStringLiteral(R"({"COUNTER_NET":"0","COUNTER_SECTION":"0","NETWORKS":[]})"));
  TNet *net = network(list, 100, {25.5});
  net->NAME.VSet(QStringLiteral("Водопровод"));
  net->ReCalcDigits();
  net->List[0]->NAME.VSet(QStringLiteral("Участок 1"));
  // Set after ReCalcDigits so that the text is still there when the form is written; its absence
  // below shows that DISPLAY is not stored.
  net->List[0]->DISPLAY.VSet(QStringLiteral("не хранится"));
  list.Append(); // nothing set but its id
  // The comparison is of text, so key order counts. Numbers are written as strings with a decimal
  // comma, and unset values as empty strings rather than being left out.
  const QString expected =
      QStringLiteral(R"({"COUNTER_NET":"2","COUNTER_SECTION":"1","NETWORKS":[)"
                     R"({"NET_ID":"1","NAME":"Водопровод","LENGTH":"100","DIGITS":"1","SECTIONS":[)"
                     R"({"SECTION_ID":"1","NAME":"Участок 1","LENGTH":"25,5"}]},)"
                     R"({"NET_ID":"2","NAME":"","LENGTH":"","DIGITS":"","SECTIONS":[]}]})");
  const TJSON &written = list.JSGenerate();
  QCOMPARE(Json::Dump(written), expected);
  // The result is a reference to the list's own JSON member, so a caller that must keep a form
  // past the next call has to copy it.
  QCOMPARE(&written, &list.JSON);
}

void tst_UNetworks::readBackRoundTrip() {
  TNetList list(nullptr);
  TNet *net = network(list, 100, {25.5, 30.25});
  net->NAME.VSet(QStringLiteral("Теплосеть"));
  net->List[1]->NAME.VSet(QStringLiteral("Участок 2"));
  net->ReCalcDigits();
  network(list, 0.125, {})->ReCalcDigits();
  // A copy, independent of the list it came from.
  const TJSON stored = list.JSGenerate();

  TNetList back(nullptr);
  QVERIFY(back.JSParse(stored));
  QCOMPARE(Json::Dump(back.JSON), Json::Dump(stored));
  QCOMPARE(back.List.size(), size_t(2));
  QCOMPARE(back.GetNetSection(2)->NAME.ToString(), QStringLiteral("Участок 2"));
  // Parents must point into the new list, not to the networks that were written.
  QCOMPARE(back.GetNetSection(2)->Parent, back.GetNetByID(1));
  QCOMPARE(back.GetNetByID(1)->GetFreeLength(), 44.25);
  QCOMPARE(back.Append()->ID.VALUE, 3);
}

// Stored forms as earlier versions and other hands left them.
void tst_UNetworks::readBackRules_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<QString>("networks"); // per network: id|name|length|digits
  QTest::addColumn<QString>("sections"); // per section: id|name|length
  QTest::addColumn<int>("counterNet");
  QTest::addColumn<int>("counterSection");
  // Ids 2 and 4 are in use, but the counters 5 and 9 stay: numbers above the ids may have been
  // spent on items since removed.
  QTest::newRow("counters as stored, above the ids")
      << R"({"COUNTER_NET":"5","COUNTER_SECTION":"9","NETWORKS":[{"NET_ID":"2","NAME":"Сеть",)"
         R"("LENGTH":"10,5","DIGITS":"1","SECTIONS":[{"SECTION_ID":"4","NAME":"А","LENGTH":"3"}]}]})"
      << "2|Сеть|10,5|1"
      << "4|А|3" << 5 << 9;
  // The largest id counts, not the last: sections 7 and 2 give 7.
  QTest::newRow("counters missing take the largest ids")
      << R"({"NETWORKS":[{"NET_ID":"3","NAME":"","LENGTH":"1","DIGITS":"0","SECTIONS":[)"
         R"({"SECTION_ID":"7","NAME":"","LENGTH":"1"},{"SECTION_ID":"2","NAME":"","LENGTH":"0"}]}]})"
      << "3||1|0"
      << "7||1 2||0" << 3 << 7;
  // Both ways a counter can fail: 1 is below network id 4, and "x" is no number. A missing DIGITS
  // reads as 0, a missing name or network length as empty.
  QTest::newRow("counters below the largest ids take them")
      << R"({"COUNTER_NET":"1","COUNTER_SECTION":"x","NETWORKS":[{"NET_ID":"4","SECTIONS":[)"
         R"({"SECTION_ID":"6","LENGTH":"2"}]},{"NET_ID":"1","SECTIONS":[]}]})"
      << "4|||0 1|||0"
      << "6||2" << 4 << 6;
  QTest::newRow("DIGITS -1 reads as 0")
      << R"({"COUNTER_NET":"1","COUNTER_SECTION":"0","NETWORKS":[{"NET_ID":"1","NAME":"Сеть",)"
         R"("LENGTH":"100","DIGITS":"-1","SECTIONS":[]}]})"
      << "1|Сеть|100|0"
      << "" << 1 << 0;
  // Networks and sections differ here: an unreadable id or length is left unset in a network but
  // becomes -1 in a section. A decimal point is accepted, so "2.5" reads as 2,5.
  QTest::newRow("unreadable values")
      << R"({"COUNTER_NET":"1","COUNTER_SECTION":"1","NETWORKS":[{"NET_ID":"x","NAME":"Сеть",)"
         R"("LENGTH":"сто","DIGITS":"","SECTIONS":[{"NAME":"А","LENGTH":"abc"},)"
         R"({"SECTION_ID":"1","LENGTH":"2.5"}]}]})"
      << "|Сеть||0"
      << "-1|А|-1 1||2,5" << 1 << 1;
  // With no ids to compare, the stored counters still hold, so the next network is 5 and the next
  // section 9.
  QTest::newRow("no networks") << R"({"COUNTER_NET":"4","COUNTER_SECTION":"8","NETWORKS":[]})"
                               << ""
                               << "" << 4 << 8;
}

void tst_UNetworks::readBackRules() {
  QFETCH(QString, stored);
  QFETCH(QString, networks);
  QFETCH(QString, sections);
  QFETCH(int, counterNet);
  QFETCH(int, counterSection);
  TJSON json;
  QVERIFY(Json::Parse(stored, json));
  TNetList list(nullptr);
  QVERIFY(list.JSParse(json));
  QStringList nets;
  QStringList secs;
  for (const auto &net : list.List) {
    nets << QStringList{net->ID.ToString(), net->NAME.ToString(), net->LENGTH.ToString(),
                        net->DIGITS.ToString()}
                .join(u'|');
    for (const auto &s : net->List) {
      // Section fields must be assigned even when the stored key is missing or unreadable.
      // Networks get no such check, since their id and length may stay unset.
      QVERIFY(s->ID.NotNull() && s->NAME.ASSIGN && s->LENGTH.NotNull());
      secs << QStringList{s->ID.ToString(), s->NAME.ToString(), s->LENGTH.ToString()}.join(u'|');
    }
  }
  // Items are joined by a space, so names in the data rows must not contain one.
  QCOMPARE(nets.join(u' '), networks);
  QCOMPARE(secs.join(u' '), sections);
  QCOMPARE(list.COUNTER_NET, counterNet);
  QCOMPARE(list.COUNTER_SECTION, counterSection);
  // The form kept is the one written from what was read.
  const QString kept = Json::Dump(list.JSON);
  // JSGenerate rewrites list.JSON, so the text was taken beforehand; otherwise the form would be
  // compared with itself.
  QCOMPARE(kept, Json::Dump(list.JSGenerate()));
  // The next ids handed out are new ones.
  TNet *next = list.Append();
  QCOMPARE(next->ID.VALUE, counterNet + 1);
  QCOMPARE(next->Append(1)->ID.VALUE, counterSection + 1);
}

void tst_UNetworks::readBackFailures_data() {
  QTest::addColumn<QString>("stored");
  // A failed read does not empty the list: networks taken in before the fault remain, and a caller
  // has to discard them.
  QTest::addColumn<int>("kept"); // networks in the list afterwards
  QTest::newRow("not an object") << R"([1,2])" << 0;
  QTest::newRow("no NETWORKS") << R"({"COUNTER_NET":"1"})" << 0;
  QTest::newRow("NETWORKS not an array") << R"({"NETWORKS":"1"})" << 0;
  QTest::newRow("a network that is not an object")
      << R"({"NETWORKS":[{"NET_ID":"1","SECTIONS":[]},"сеть"]})" << 1;
  // The network joins the list before its sections are read, so it is counted although its own
  // content is at fault.
  QTest::newRow("SECTIONS not an array") << R"({"NETWORKS":[{"NET_ID":"1","SECTIONS":{}}]})" << 1;
  QTest::newRow("a section that is not an object")
      << R"({"NETWORKS":[{"NET_ID":"1","SECTIONS":[1]}]})" << 1;
}

void tst_UNetworks::readBackFailures() {
  QFETCH(QString, stored);
  QFETCH(int, kept);
  TJSON json;
  // The stored texts are all valid JSON, so the refusal below comes from JSParse and the structure
  // it expects.
  QVERIFY(Json::Parse(stored, json));
  TNetList list(nullptr);
  QVERIFY(!list.JSParse(json));
  QCOMPARE(int(list.List.size()), kept);
}

void tst_UNetworks::clear() {
  // Must exist before Clear runs, as it collects the debug lines written during its life.
  DtaTest::TDebugLines log;
  TNetList list(nullptr);
  network(list, 10, {1, 2})->NAME.VSet(QStringLiteral("Газопровод"));
  network(list, 5, {1});
  QVERIFY(list.Clear());
  QVERIFY(list.List.empty());
  // One line per network in list order, then one for the list; a network without a name leaves the
  // brackets empty. The outer parentheses keep the commas in the braces from splitting the macro's
  // arguments.
  QCOMPARE(log.Lines, (QStringList{QStringLiteral("---> Очистка участков сети <Газопровод> ОК"),
                                   QStringLiteral("---> Очистка участков сети <> ОК"),
                                   QStringLiteral("---> Очистка списка сетей")}));
  // Unlike taking items away one by one, Clear starts the numbering over, so ids kept from before
  // it may match new items.
  QCOMPARE(list.COUNTER_NET, 0);
  QCOMPARE(list.COUNTER_SECTION, 0);
  TNet *net = list.Append();
  QCOMPARE(net->ID.VALUE, 1);
  QCOMPARE(net->Append(3)->ID.VALUE, 1);
}

TESVAR_TEST_GUILESS_MAIN(tst_UNetworks)
#include "tst_UNetworks.moc"
