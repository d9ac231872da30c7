// labels: unit
// The breakdown of an estimate's works by chapter of the summary estimate: chapters in the order
// of their first work with the sums of their works, names from directory 10 (chapter 0 is "not
// assigned"), the totals text the estimate stores, and that text read back.

#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "USSRParts.h"

#include <QtTest>

namespace {

struct Values {
  double nzt, ssr, ssrInd, obl, oblInd;
};

// The five numbers go in the same order in which valuesText prints them, so a brace list such as
// {1.5, 100, 200, 10, 20} can be read straight against an expected string.
void fillElement(TSSRElement *e, const Values &v) {
  e->NZT.VSet(v.nzt);
  e->NORMPRICESSR.VSet(v.ssr);
  e->NORMPRICESSRIND.VSet(v.ssrInd);
  e->NORMPRICESSROBL.VSet(v.obl);
  e->NORMPRICESSROBLIND.VSet(v.oblInd);
}

QString valuesText(const TSSRElement &e) {
  return QStringList{e.NZT.ToString(), e.NORMPRICESSR.ToString(), e.NORMPRICESSRIND.ToString(),
                     e.NORMPRICESSROBL.ToString(), e.NORMPRICESSROBLIND.ToString()}
      .join(u' ');
}

// Directory 10 in the layout the reference tables give it.
void addChapter(TMemTable &dir, int val, const QString &shortName) {
  // ID is deliberately different from Val: chapter 3 gets ID 103. A look-up that matched on ID
  // instead of Val would find no name and fail chapterName.
  dir.Append();
  dir.FieldByName(QStringLiteral("ID")).SetValue(val + 100);
  dir.FieldByName(QStringLiteral("Val")).SetValue(val);
  dir.FieldByName(QStringLiteral("S_Name")).SetValue(shortName);
  dir.Post();
}

// Three works, chapters 3, 3, 1, as the estimate adds them.
void addThreeWorks(TSSRPartList &list) {
  // AddElement returns the new element, which is then filled in place. Chapter 3 should total 1.5
  // + 2.25 = 3.75 in NZT and 100 + 50.5 = 150.5 in NORMPRICESSR. Chapter 1 comes last although its
  // number is lower, which lets first-use order be told from sorted order.
  fillElement(list.AddElement(3, QStringLiteral("Основные работы <Сеть>")),
              {1.5, 100, 200, 10, 20});
  fillElement(list.AddElement(3, QStringLiteral("Обмерные работы <Сеть>")), {2.25, 50.5, 60, 0, 0});
  fillElement(list.AddElement(1, QStringLiteral("Основные работы <Здание>")),
              {3, 1000, 1100.1, 5, 6});
}

} // namespace

class tst_USSRParts : public QObject {
  Q_OBJECT
private slots:
  void init();
  void chaptersInOrderOfFirstUseWithSums();
  void chapterName_data();
  void chapterName();
  void unsetValueAddsWhatItHolds();
  void emptyList();
  void elementsText();
  void readBack_data();
  void readBack();
  void sortByID();

private:
  // Owns directory 10. The lists in the tests take a pointer to its MDir10, so it has to outlive
  // them; they are locals of the test functions, while this lasts until the next init().
  std::unique_ptr<TET> m_et;
};

// QtTest calls this before each test function and before each data row, so rows that a test might
// change in the directory never reach the next one.
void tst_USSRParts::init() {
  m_et = std::make_unique<TET>();
  addChapter(m_et->MDir10, 1, QStringLiteral("Глава 1"));
  // The chapter 0 row carries a name that must not come out: chapterName expects "не распределено"
  // even with this row present.
  addChapter(m_et->MDir10, 0, QStringLiteral("Нулевая"));
  addChapter(m_et->MDir10, 3, QStringLiteral("Глава 3"));
}

void tst_USSRParts::chaptersInOrderOfFirstUseWithSums() {
  TSSRPartList list(&m_et->MDir10);
  addThreeWorks(list);
  list.Calculate();
  // The size_t casts are needed because QCOMPARE wants both sides to be of the same type.
  QCOMPARE(list.PartsList.size(), size_t(2));
  QCOMPARE(list.PartsList[0]->ID, 3);
  QCOMPARE(list.PartsList[0]->Elems.size(), size_t(2));
  QCOMPARE(list.PartsList[1]->ID, 1);
  QCOMPARE(list.FindPart(1), list.PartsList[1].get());
  QCOMPARE(list.FindPart(2), nullptr);
  QCOMPARE(valuesText(*list.PartsList[0]), QStringLiteral("3,75 150,5 260 10 20"));
  QCOMPARE(valuesText(*list.PartsList[1]), QStringLiteral("3 1000 1100,1 5 6"));
  // The list sums its chapters: NZT is 3.75 + 3 = 6.75 and NORMPRICESSRIND is 260 + 1100.1 =
  // 1360.1.
  QCOMPARE(valuesText(list), QStringLiteral("6,75 1150,5 1360,1 15 26"));
  // Key order, numbers written as strings and the decimal comma are all part of the stored format,
  // so the text is compared whole. Chapters appear here without their names or their elements.
  QCOMPARE(
      list.ToTotal(),
      QStringLiteral(R"({"NZT":"6,75","NORMPRICESSR":"1150,5","NORMPRICESSRIND":"1360,1",)"
                     R"("NORMPRICESSROBL":"15","NORMPRICESSROBLIND":"26","PARTS":[)"
                     R"({"ID":"3","NZT":"3,75","NORMPRICESSR":"150,5","NORMPRICESSRIND":"260",)"
                     R"("NORMPRICESSROBL":"10","NORMPRICESSROBLIND":"20"},)"
                     R"({"ID":"1","NZT":"3","NORMPRICESSR":"1000","NORMPRICESSRIND":"1100,1",)"
                     R"("NORMPRICESSROBL":"5","NORMPRICESSROBLIND":"6"}]})"));
  // A second calculation starts again from 0.
  list.Calculate();
  // If Calculate added onto the earlier sums, NZT would now read 13,5.
  QCOMPARE(valuesText(list), QStringLiteral("6,75 1150,5 1360,1 15 26"));
}

void tst_USSRParts::chapterName_data() {
  QTest::addColumn<int>("chapter");
  QTest::addColumn<bool>("withDirectory");
  QTest::addColumn<QString>("name");
  QTest::newRow("in directory 10") << 3 << true << "Глава 3";
  QTest::newRow("chapter 0, even with a row of its own") << 0 << true << "не распределено";
  // A chapter the directory does not know gets an empty name, not the "не распределено" text,
  // which is kept for chapter 0.
  QTest::newRow("missing from directory 10") << 7 << true << "";
  QTest::newRow("no directory") << 3 << false << "";
  QTest::newRow("chapter 0 with no directory") << 0 << false << "не распределено";
}

void tst_USSRParts::chapterName() {
  QFETCH(int, chapter);
  QFETCH(bool, withDirectory);
  QFETCH(QString, name);
  // The list accepts a null directory; only the names depend on it, and chapter 0 does not need it
  // even for that.
  TSSRPartList list(withDirectory ? &m_et->MDir10 : nullptr);
  list.AddElement(chapter, QStringLiteral("Работа"));
  list.Calculate();
  QCOMPARE(list.PartsList[0]->NAME, name);
}

// An element's value that was never set, or was cleared, adds the number it holds; the sums are
// set all the same.
void tst_USSRParts::unsetValueAddsWhatItHolds() {
  TSSRPartList list(&m_et->MDir10);
  TSSRElement *a = list.AddElement(2, QStringLiteral("a"));
  // Clear leaves a number of 0 behind, so this field contributes 0 to the sum and the part still
  // ends up with a set value.
  a->NZT.Clear();
  // The flag is switched off while VALUE stays 5. The sum is 5, which shows that Calculate reads
  // VALUE without looking at ASSIGN.
  a->NORMPRICESSR.ASSIGN = false;
  a->NORMPRICESSR.VALUE = 5;
  list.Calculate();
  const TSSRPart &part = *list.PartsList[0];
  QVERIFY(part.NZT.NotNull());
  QCOMPARE(part.NZT.VALUE, 0.0);
  QVERIFY(part.NORMPRICESSR.NotNull());
  QCOMPARE(part.NORMPRICESSR.VALUE, 5.0);
  QVERIFY(list.NORMPRICESSR.NotNull());
}

void tst_USSRParts::emptyList() {
  TSSRPartList list(&m_et->MDir10);
  list.Calculate();
  // With no chapters the five sums are written as "0" rather than left blank, and PARTS stays as
  // an empty array. The totals text and the full text are then identical.
  const QString zeros =
      QStringLiteral(R"({"NZT":"0","NORMPRICESSR":"0","NORMPRICESSRIND":"0","NORMPRICESSROBL":"0",)"
                     R"("NORMPRICESSROBLIND":"0","PARTS":[]})");
  QCOMPARE(list.ToTotal(), zeros);
  QCOMPARE(list.ToString(), zeros);
}

// The full text carries each chapter's elements with their captions.
void tst_USSRParts::elementsText() {
  TSSRPartList list(&m_et->MDir10);
  fillElement(list.AddElement(1, QStringLiteral("Работа <Здание>")), {1.5, 2, 3, 4, 5});
  list.Calculate();
  // ELEMENTS follows the sums and is the only difference from ToTotal below. The element's NAME is
  // empty although chapter 1 has a name in the directory, so the chapter's name is not copied into
  // it.
  QCOMPARE(list.PartsList[0]->ToString(),
           QStringLiteral(R"({"ID":"1","NZT":"1,5","NORMPRICESSR":"2","NORMPRICESSRIND":"3",)"
                          R"("NORMPRICESSROBL":"4","NORMPRICESSROBLIND":"5","ELEMENTS":[)"
                          R"({"CAPTION":"Работа <Здание>","NAME":"","NZT":"1,5",)"
                          R"("NORMPRICESSR":"2","NORMPRICESSRIND":"3","NORMPRICESSROBL":"4",)"
                          R"("NORMPRICESSROBLIND":"5"}]})"));
  QCOMPARE(list.PartsList[0]->ToTotal(),
           QStringLiteral(R"({"ID":"1","NZT":"1,5","NORMPRICESSR":"2","NORMPRICESSRIND":"3",)"
                          R"("NORMPRICESSROBL":"4","NORMPRICESSROBLIND":"5"})"));
}

void tst_USSRParts::readBack_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("chapters"); // ID of each part read, in order
  QTest::addColumn<QString>("sums");     // of the list after Calculate
  // QtTest runs a _data function before init(), so m_et cannot be relied on here. A null directory
  // is enough, because chapter names are not part of either text.
  TSSRPartList written(nullptr);
  addThreeWorks(written);
  written.Calculate();
  QTest::newRow("totals text") << written.ToTotal() << "3 1"
                               << "6,75 1150,5 1360,1 15 26";
  // The full text must read back like the totals text: each chapter is taken from its own sums,
  // and its ELEMENTS are not added on top. Otherwise chapter 3 would count its works twice.
  QTest::newRow("full text") << written.ToString() << "3 1"
                             << "6,75 1150,5 1360,1 15 26";
  // A point is accepted on reading although a comma is written. The four keys that are absent
  // count as 0.
  QTest::newRow("decimal point") << R"({"PARTS":[{"ID":"4","NZT":"1.5"}]})"
                                 << "4"
                                 << "1,5 0 0 0 0";
  // The skipped chapter takes its numbers with it: NZT is 2, not 1 + 2 = 3.
  QTest::newRow("chapter id not an integer passed over")
      << R"({"PARTS":[{"ID":"x","NZT":"1"},{"ID":"2","NZT":"2"}]})"
      << "2"
      << "2 0 0 0 0";
  QTest::newRow("not JSON") << "Глава 3"
                            << ""
                            << "0 0 0 0 0";
  QTest::newRow("an array") << R"([{"ID":"1"}])"
                            << ""
                            << "0 0 0 0 0";
  // The top-level sums are not read; the list's totals come only from the chapters, so "NZT":"1"
  // alone gives 0.
  QTest::newRow("no PARTS") << R"({"NZT":"1"})"
                            << ""
                            << "0 0 0 0 0";
  QTest::newRow("empty") << ""
                         << ""
                         << "0 0 0 0 0";
}

void tst_USSRParts::readBack() {
  QFETCH(QString, text);
  QFETCH(QString, chapters);
  QFETCH(QString, sums);
  TSSRPartList list(&m_et->MDir10);
  // Each chapter in the text becomes a single element captioned with the second argument. Chapter
  // 3, written from two works, therefore comes back with one element holding 3.75.
  list.AddList(text, QStringLiteral("Смета 2"));
  list.Calculate();
  QStringList ids;
  for (const auto &p : list.PartsList) {
    ids << QString::number(p->ID);
    QCOMPARE(p->Elems.size(), size_t(1));
    QCOMPARE(p->Elems[0]->CAPTION, QStringLiteral("Смета 2"));
  }
  QCOMPARE(ids.join(u' '), chapters);
  QCOMPARE(valuesText(list), sums);
}

void tst_USSRParts::sortByID() {
  TSSRPartList list(&m_et->MDir10);
  addThreeWorks(list);
  // Added last, so the order before sorting is 3, 1, 0, and sorting has to move chapter 0 from the
  // end to the front. SortByID does not need Calculate to have run.
  list.AddElement(0, QStringLiteral("Без главы"));
  list.SortByID();
  QStringList ids;
  for (const auto &p : list.PartsList)
    ids << QString::number(p->ID);
  QCOMPARE(ids.join(u' '), QStringLiteral("0 1 3"));
}

// The test class is declared in this .cpp with Q_OBJECT, so its .moc has to be included after it;
// without that the meta-object code would not link.
TESVAR_TEST_GUILESS_MAIN(tst_USSRParts)
#include "tst_USSRParts.moc"
