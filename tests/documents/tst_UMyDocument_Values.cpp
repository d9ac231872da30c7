// labels: unit
// The tag values of the estimate, tag by tag: an estimate of the seed calculated by the engine,
// then the figures a row looks at set to known values, so that each row shows its format, its
// markup and its escaping. A value that cannot be made throws (the cell keeps its tag).

#include "EstimateSeed.h"
#include "UMyDocument.h"
#include "UOfficeEngine.h"
#include "UTags.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The thousands separator of every grouped number text.
const QString kNb = QStringLiteral("\u00A0");

// The text is taken by value, so the replacement works on a copy. Every underscore becomes U+00A0:
// "1_234,50" turns into 1, the no-break space, 234,50. An expected value therefore cannot hold a
// real underscore.
QString nb(QString text) {
  return text.replace(u'_', kNb);
}
} // namespace

// Each row runs on a fresh estimate and document from init(). prepare() then bends the fixture,
// block() binds the wanted source to a new block, and GetValue() answers the tag. The world and
// the engine last for the whole run, so a row must not leave changes in them.
class tst_UMyDocument_Values : public QObject {
  Q_OBJECT
  std::unique_ptr<EstimateSeed::TMemoryWorld> m_world;
  // TDoc is built on a reference to this engine, so the engine must outlive every m_doc. It is
  // created after the world and released before it.
  std::unique_ptr<TOfficeEngine> m_engine;
  QTemporaryDir m_dir;
  // Declared before m_doc, which is given a raw pointer to it. Members are destroyed in reverse
  // order, so the document goes first even when cleanup() did not run.
  std::unique_ptr<TPSmeta> m_smeta;
  std::unique_ptr<TDoc> m_doc;
  // A plain pointer obtained from m_doc, valid only between init() and cleanup().
  TPart *m_part = nullptr;

  // The list is indexed unchecked. init() seeds three objects, so List[0] here and List[2] in
  // block() exist.
  TPObject &object() { return *m_smeta->List[0]; }
  // The first additional work of the first object; related() takes the same place in the list of
  // related works. The two #LINK rows show the difference in wording.
  TWork &work() { return *object().WAList->GetWork(0); }
  TWork &related() { return *object().WRList->GetWork(0); }

  // The figures the rows look at.
  void fixture() {
    // Must run after m_doc is created, because the last step registers periods in the document's
    // index table.
    TPSmeta &s = *m_smeta;
    s.OP_CALC_NUMBER = QStringLiteral("17");
    s.OP_SMETA_NAME = QStringLiteral("Смета №1");
    s.OP_OBJECT_TEXT = QStringLiteral("Квартал");
    s.OP_CUSTOMER_TEXT = QStringLiteral("ООО «Заказчик»");
    s.OTOTAL.NZT = 1234.5;
    s.ATOTAL.TOTAX = 10.0;
    s.STOTAL.TAXSUM = 0.5;
    s.FTOTAL.SSR = 1000000.0;
    // Only the blocks bound to the estimate or to nothing are expected to answer this tag. Object,
    // work and coefficient blocks give an empty text for it.
    s.Options->TagValues.Insert(QStringLiteral("#USER"), QStringLiteral("значение"));

    TPObject &o = object();
    // This number shows twice: as the object's own "3." and as "к поз.3" in the texts of its
    // works.
    o.COUNTER = 3;
    o.NAME = QStringLiteral("Дом <А> & сад");
    o.OBJECT_FROM = QStringLiteral("12");
    o.MEASURE_TEXT = QStringLiteral("м²");
    o.NATINDIC_TEXT = QStringLiteral("Площадь <общая>");
    o.R.TOTALPRICE.Clear();
    o.SMR_PERCENT = 4.5;
    TWorkBase &wb = *o.WBList;
    TBaseData &bd = *wb.BaseData;
    bd.NP = 150.25;
    bd.PERCENT = 80.0;
    bd.R.KRAZ = 1.2;
    // The third decimal makes rounding visible: the formula rows print 1234.567 as 1_234,57.
    bd.R.COSTINDEX = 1234.567;
    bd.R.NZT = 1234.5;
    bd.R.BASECOST = 48.37;
    // One value, two formats: #BW-PRC-PRD prints it with six decimals, 1,034500, while #WFRML
    // prints the work's equal value as 1,0345.
    bd.R.KIND = 1.0345;
    // These dates differ from the three periods registered at the end of this method, so the first
    // formula that needs their mark adds a fourth row and prints [И4].
    bd.R.DATEB = EstimateSeed::Ymd(2024, 1, 16);
    bd.R.DATEE = EstimateSeed::Ymd(2024, 12, 20);
    // Three decimals tell the formats apart: #BW-FNRMPR prints 100,46 and #TTL-SSR-FML prints
    // 100,456.
    wb.R.NZT = 100.456;
    // The used and unused price rows all start from this pair. With 200 used, 1000 - 200 = 800
    // remains without the index and 1500 - 200 = 1300 with it.
    wb.R.NORMPRICESSR = 1000.0;
    wb.R.NORMPRICESSRIND = 1500.0;
    // Unassigned is not the same as zero. Cleared, the object's #USED-FML is the bare symbol; with
    // 0 assigned by "used0" it becomes "= 0,00 + 1_500,00".
    wb.R.PRICESSRUSED.Clear();
    wb.STAGE->STAGE = stBuilder;
    wb.STAGE->VALUE = 0.8;
    wb.ConType->CON_TYPE = vsRepair;
    wb.ConType->VALUE = 0.5;
    wb.Sections->VALUE = 0.9375;
    // The value lies above MAXVALUE, so #CF-COMPARE prints "( > 2)". The "equal" change lowers it
    // to 2.0, where the text is empty, so the limit itself does not count as exceeded.
    wb.CoeffList->VALUE = 2.3;
    wb.CoeffList->MAXVALUE = 2.0;
    TCoeff &c = *wb.CoeffList->List[0];
    c.SNAME = QStringLiteral("K2");
    c.FORMULA = QStringLiteral("a<b");

    TWork &w = work();
    w.COUNTER = 2;
    w.NAME = QStringLiteral("Работа <1>");
    w.DOCNAME = QStringLiteral("Справочник");
    w.VALUE = 15.0;
    w.R.NZTTOTAL = 1234.5;
    w.R.BASECOST = 48.37;
    w.R.KIND = 1.0345;
    w.R.COSTINDEX = 50.04;
    // The work shares the object's dates on purpose of the mark: both must print the same [И4],
    // which periodRegisteredOnce() checks.
    w.R.DATEB = bd.R.DATEB;
    w.R.DATEE = bd.R.DATEE;
    w.R.NORMPRICESSR = 1000.0;
    w.R.NORMPRICESSRIND = 1500.0;
    // Zero is assigned here, yet the work's #USED-FML is expected as the bare symbol, unlike the
    // object's, which prints the sum for an assigned 0.
    w.R.PRICESSRUSED = 0.0;

    // Two performer lines, as the calculators write them.
    TJSON lines = TJSON::array();
    // The first pair is spelled out because it fixes the element type of the list; the second pair
    // in plain braces takes its type from it.
    for (const auto &[nzt, who] : {std::pair{QStringLiteral("1234,5"), QStringLiteral("Инженер")},
                                   {QStringLiteral("2"), QStringLiteral("Техник")}}) {
      TJSON line = TJSON::object();
      // The cost is stored as text with a decimal comma and no grouping. Grouping appears on
      // output: 1234,5 is read back as 1_234,50 by #NZT and as 1_234,5 by #LONG-LIST.
      Json::SetPair(line, "NZT", nzt);
      Json::SetPair(line, "PERCENT", QStringLiteral("50"));
      Json::SetPair(line, "ETS_RAZR", QStringLiteral("8"));
      Json::SetPair(line, "ETS_DOLJN", who);
      lines.push_back(line);
    }
    // Only the related work gets lines. The additional work stays without them, which the empty
    // #LONG-LIST row needs.
    related().JSON["LINES"] = lines;

    // Three periods in the index table.
    for (int m = 1; m <= 3; ++m)
      m_doc->GetIndex(QStringLiteral("01.0%1.2024").arg(m), QStringLiteral("28.0%1.2024").arg(m),
                      QStringLiteral("48,37"), QStringLiteral("F%1").arg(m),
                      QStringLiteral("1,0%1").arg(m));
  }

  // The change a row makes to the fixture.
  void prepare(const QString &prep) {
    // Each name matches the "prep" column of values_data(). An empty name changes nothing, and an
    // unknown one fails the test, so a misspelt row cannot pass unnoticed.
    TWorkBase &wb = *object().WBList;
    if (prep == u"contract")
      m_smeta->OP_CONTRACT_NUM_TEXT = QStringLiteral("Д-5");
    else if (prep == u"nobase")
      wb.BaseData->CALCBASEDATA = false;
    else if (prep == u"nosections")
      for (const auto &sc : wb.Sections->List)
        sc->SC_USE = false;
    else if (prep == u"used0")
      wb.R.PRICESSRUSED = 0.0;
    else if (prep == u"used200") {
      // The object and its work are changed together, so one name serves the rows of both sources.
      wb.R.PRICESSRUSED = 200.0;
      work().R.PRICESSRUSED = 200.0;
    } else if (prep == u"usedall") {
      // The whole norm price of 1000 is used up, so nothing remains and #SSR-NONUSED-IND must be
      // empty, not a formula with a zero divisor.
      wb.R.PRICESSRUSED = 1000.0;
      work().R.PRICESSRUSED = 1000.0;
    } else if (prep == u"nossrdate")
      m_smeta->Options->SSR_DATE.Clear();
    else if (prep == u"sname")
      wb.CoeffList->List[0]->SNAME = QStringLiteral("K<1>");
    else if (prep == u"equal")
      wb.CoeffList->VALUE = 2.0;
    else
      QVERIFY2(prep.isEmpty(), qPrintable(prep));
  }

  // Sources that belong to the estimate are passed as borrowed pointers. Those made here are
  // handed to m_doc->Keep(), since the block is used after this method returns. An unknown name
  // aborts the program through qFatal.
  TBlock *block(const QString &source) {
    // The name "none" leaves this default value in place, which gives a block without a source.
    TDataSource s;
    if (source == u"smeta")
      s = m_smeta.get();
    else if (source == u"object")
      s = &object();
    else if (source == u"netobj")
      s = m_smeta->List[2].get();
    else if (source == u"work")
      s = &work();
    else if (source == u"related")
      s = &related();
    else if (source == u"coeff")
      s = object().WBList->CoeffList->List[0].get();
    else if (source == u"clist")
      s = object().WBList->CoeffList.get();
    else if (source == u"man")
      s = m_doc->Keep(std::make_unique<TMan>(QStringLiteral("8,0"), nb(QStringLiteral("1_234,5")),
                                             QStringLiteral("50%"), QStringLiteral("Инженер")));
    else if (source == u"line")
      s = m_doc->Keep(TMan::FromWork(related(), 0));
    else if (source == u"badman")
      s = m_doc->Keep(std::make_unique<TMan>(QStringLiteral("восемь"), QStringLiteral("много"),
                                             QString(), QString()));
    else if (source == u"index")
      s = m_doc->Keep(std::make_unique<TIndex>(3));
    else if (source == u"noindex")
      s = m_doc->Keep(std::make_unique<TIndex>(9));
    else if (source == u"loosework")
      s = m_doc->Keep(std::make_unique<TWork>());
    else if (source != u"none")
      qFatal("no source %s", qPrintable(source));
    // Each call adds another block to the same part, so a test may call this more than once, as
    // periodRegisteredOnce() does.
    return m_part->AddBlock(s, QStringLiteral("B"), QString(), QStringLiteral("TPL"));
  }

private slots:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_world = std::make_unique<EstimateSeed::TMemoryWorld>();
    // The check comes after the world is made and before the client name is written through both
    // pointers.
    QVERIFY(App_Options && App_Options->Act_Identity);
    App_Options->Act_Identity->CLIENT_NAME = QStringLiteral("ООО «Проектант»");
    m_engine = std::make_unique<TOfficeEngine>(TOfficeSettings{});
  }
  void cleanupTestCase() {
    m_engine.reset();
    m_world.reset();
  }
  void init() {
    m_smeta = std::make_unique<TPSmeta>();
    // The seed is fixed because some expected texts rest on seeded figures. The third object is
    // needed too: it is bound to a network, while the first is not.
    EstimateSeed::Build(*m_smeta, {.Seed = 2, .Objects = 3});
    m_doc = std::make_unique<TDoc>(*m_engine, m_smeta.get(), m_dir.path());
    m_part = m_doc->AddPart(m_doc->AddSheet(QStringLiteral("OUT")), QStringLiteral("part"));
    fixture();
  }
  void cleanup() {
    // The order matters: the pointer into the document is dropped first, then the document, and
    // last the estimate the document points to.
    m_part = nullptr;
    m_doc.reset();
    m_smeta.reset();
  }

  void values_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("prep");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value"); // "_" stands for the thousands separator
    QTest::addColumn<bool>("rich");
    // The names and tags are UTF-8 literals and are converted explicitly. Rows expect plain text
    // unless the last argument is true, so a row with markup has to say so.
    auto row = [](const char *name, const char *source, const char *prep, const char *tag,
                  const QString &value, bool rich = false) {
      QTest::newRow(name) << QString::fromUtf8(source) << QString::fromUtf8(prep)
                          << QString::fromUtf8(tag) << value << rich;
    };
    // Where a user tag is answered.
    row("user tag, estimate block", "smeta", "", "#USER", "значение");
    // A block without a source still reaches the user tags, as the works title in the printed
    // estimate does.
    row("user tag, block without source", "none", "", "#USER", "значение");
    row("user tag, object block", "object", "", "#USER", "");
    row("user tag, work block", "work", "", "#USER", "");
    row("user tag, coefficient block", "coeff", "", "#USER", "");
    row("unknown tag, estimate block", "smeta", "", "#NOTHING", "");
    // The estimate.
    row("#SM-CLIENT without contract", "smeta", "", "#SM-CLIENT", "ООО «Заказчик»");
    row("#SM-CLIENT with contract", "smeta", "contract", "#SM-CLIENT", "ООО «Заказчик» (Д-5)");
    row("#SM-DESIGNER", "smeta", "", "#SM-DESIGNER", "ООО «Проектант»");
    row("#SM-NUM", "smeta", "", "#SM-NUM", "17");
    row("#TTL-O1", "smeta", "", "#TTL-O1", "1_234,50");
    row("#TTL-BASE-NZT", "smeta", "", "#TTL-BASE-NZT", "1_234,50");
    row("#TTL-ATOTAX", "smeta", "", "#TTL-ATOTAX", "10,00");
    row("#TTL-RTAXSUM", "smeta", "", "#TTL-RTAXSUM", "0,50");
    row("#TTL-SSR", "smeta", "", "#TTL-SSR", "1_000_000,00");
    row("#TTL-SSR-S6 unassigned", "smeta", "", "#TTL-SSR-S6", "");
    row("#CR-DATE", "smeta", "", "#CR-DATE", "01.01.2024");
    row("#SSR-DATE of the estimate", "smeta", "", "#SSR-DATE", "01.01.2024");
    // A design object.
    row("#O-CNTR third object", "object", "", "#O-CNTR", "3.");
    // Without base data the object has no number here; the next rows show that its name loses the
    // "(12)" as well.
    row("#O-CNTR without base data", "object", "nobase", "#O-CNTR", "");
    row("#NUM-NAME plain, not escaped", "object", "", "#NUM-NAME", "3. Дом <А> & сад (12)");
    row("#O-NAME-WH without base data", "object", "nobase", "#O-NAME-WH", "Дом <А> & сад");
    row("#O-NAME-WH with base data", "object", "", "#O-NAME-WH", "Дом <А> & сад (12)");
    // The same indicator text is escaped here because the value is rich text. #O-MN below returns
    // it as plain text with the angle brackets untouched.
    row("#O-NP-E escaped", "object", "", "#O-NP-E", "150,25 м² (Площадь &lt;общая&gt;)", true);
    row("#O-MN plain", "object", "", "#O-MN", "м² (Площадь <общая>)");
    // The order is LF then CR, the reverse of #PERIOD-CRLF for a work. The comparison is exact, so
    // swapping the two characters fails the row.
    row("#PRD-CRLF: LF then CR", "object", "", "#PRD-CRLF", "16.01.2024\n\r20.12.2024");
    row("#O-NZT", "object", "", "#O-NZT", "1_234,5");
    row("#TWND unassigned", "object", "", "#TWND", "0,00");
    row("#BW-FNRMPR", "object", "", "#BW-FNRMPR", "С<sub>норм</sub> = 1_234,57 * 1,200 * 100,46",
        true);
    row("#BW-PRC-PRD period mark", "object", "", "#BW-PRC-PRD",
        "48,37 * 1,034500 = 1_234,57<sub>[И4]</sub>", true);
    row("#STG-CRLF", "object", "", "#STG-CRLF", "К<sub>ст</sub> = 0,8 (С)", true);
    row("#CNTP-CRLF", "object", "", "#CNTP-CRLF", "К<sub>вс</sub> = 0,5 (тек.рем.)", true);
    row("#SCTN-CRLF used sections", "object", "", "#SCTN-CRLF",
        "УВ<sub>р</sub> = 0,9375 (Р1, Р2, Р3, Р4, Р5)", true);
    // With every section switched off, the bracketed list vanishes with its brackets, while the
    // value 0,9375 stays.
    row("#SCTN-CRLF no section used", "object", "nosections", "#SCTN-CRLF",
        "УВ<sub>р</sub> = 0,9375", true);
    row("#O-KOR", "object", "", "#O-KOR", "0,8");
    row("#O-SCT", "object", "", "#O-SCT", "0,9375");
    row("#O-SMR-PRC", "object", "", "#O-SMR-PRC", "4,5%");
    // fixture() sets none of these figures, so the row depends on the seed. The product 12.5 *
    // 3.320145 = 41.5018 is shown as 41,5, the factor #TTL-SSR-FML starts with.
    row("#PRC-SSR-FML", "object", "", "#PRC-SSR-FML", "12,5 * 3,320145 = 41,5");
    row("#TTL-SSR-FML", "object", "", "#TTL-SSR-FML", "С<sub>норм</sub> = 41,5 * 1,2 * 100,456",
        true);
    row("#USED-FML object, used 0", "object", "used0", "#USED-FML",
        "С<sub>норм[и]</sub> = 0,00 + 1_500,00", true);
    row("#USED-FML object, used unassigned", "object", "", "#USED-FML", "С<sub>норм[и]</sub>",
        true);
    row("#USED-LINE object", "object", "used200", "#USED-LINE",
        "С<sub>изр.</sub> = <b>200,00</b>;  С<sub>неизр.</sub> = <b>800,00</b>;  "
        "С<sub>неизр.[и]</sub> = <b>1_300,00</b>",
        true);
    row("#USED-LINE object, used unassigned", "object", "", "#USED-LINE",
        "С<sub>неизр.</sub> = <b>1_000,00</b>;  С<sub>неизр.[и]</sub> = <b>1_500,00</b>", true);
    // The factor is derived from the two remainders: 1300 / 800 = 1.625, printed with six
    // decimals.
    row("#SSR-NONUSED-IND object", "object", "used200", "#SSR-NONUSED-IND",
        "800,00 * 1,625000 = 1_300,00");
    row("#SSR-NONUSED-IND nothing remains", "object", "usedall", "#SSR-NONUSED-IND", "");
    row("#SSR-DATE object, unassigned", "object", "nossrdate", "#SSR-DATE", "");
    row("#O-NP-NET", "netobj", "", "#O-NP-NET", "1000");
    row("#O-NET-NAME", "netobj", "", "#O-NET-NAME", "Сеть 1 (Участок 1)");
    // A performer line.
    row("#NZT grouped", "man", "", "#NZT", "1_234,50");
    row("#RAZ", "man", "", "#RAZ", "8,0");
    row("#DOL", "man", "", "#DOL", "Инженер");
    row("#PRCNT", "man", "", "#PRCNT", "50%");
    row("unknown tag of a line", "man", "", "#USER", "");
    row("#NZT of a work's line from 1 000 up", "line", "", "#NZT", "1_234,50");
    // The line stores the grade as "8"; the tag shows it with one decimal.
    row("#RAZ of a work's line", "line", "", "#RAZ", "8,0");
    row("#PRCNT of a work's line", "line", "", "#PRCNT", "50%");
    // A work.
    row("#LONG-LIST two lines", "related", "", "#LONG-LIST",
        "1.Инженер [8,0], 1_234,5 чел.дн.\r\n2.Техник [8,0], 2 чел.дн.");
    row("#LONG-LIST no lines", "work", "", "#LONG-LIST", "");
    row("#PERIOD-CRLF: CR then LF", "work", "", "#PERIOD-CRLF", "16.01.2024\r\n20.12.2024");
    // The trailing space belongs to the expected text, and the name keeps its angle brackets
    // because the value is plain.
    row("#NUM_NAME_LINK", "work", "", "#NUM_NAME_LINK", "2. Работа <1> (Справочник); к поз.3 ");
    row("#LINK additional", "work", "", "#LINK", "Дополнительная работа к поз.3 сметы №17");
    row("#LINK related", "related", "", "#LINK", "Сопутствующая работа к поз.3 сметы №17");
    row("#INFO", "work", "", "#INFO", "15% от НЗТ = 1_234,5");
    row("#WNZT", "work", "", "#WNZT", "1_234,50");
    row("#WFRML period mark", "work", "", "#WFRML", "48,37 * 1,0345 = 50,04<sub>[И4]</sub>", true);
    row("#USED-FML work, used 0", "work", "", "#USED-FML", "С<sub>норм[и]</sub>", true);
    row("#USED-FML work, used 200", "work", "used200", "#USED-FML",
        "С<sub>норм[и]</sub> = 200,00 + 1_300,00", true);
    row("#SSR-NONUSED-IND work, nothing remains", "work", "usedall", "#SSR-NONUSED-IND", "");
    row("#SSR-NONUSED work", "work", "used200", "#SSR-NONUSED", "800,00");
    // Coefficients.
    row("#CF-IND K2", "coeff", "", "#CF-IND", "K<sub>2</sub>", true);
    // The first letter stays on the line and the rest goes into the subscript. The name is escaped
    // inside it, so "K<1>" cannot break the markup.
    row("#CF-IND escaped", "coeff", "sname", "#CF-IND", "K<sub>&lt;1&gt;</sub>", true);
    row("#CF-FRML escaped", "coeff", "", "#CF-FRML", "K<sub>уф</sub> = a&lt;b", true);
    row("#CF-COMPARE above the limit", "clist", "", "#CF-COMPARE", "( > 2)");
    row("#CF-COMPARE equal", "clist", "equal", "#CF-COMPARE", "");
    // A period-index row.
    row("#PN third row", "index", "", "#PN", "[И3]");
    row("#PS", "index", "", "#PS", "01.03.2024");
    row("#PE", "index", "", "#PE", "28.03.2024");
    row("#PF", "index", "", "#PF", "F3 = 1,03");
    row("#PPR", "index", "", "#PPR", "48,37");
    row("#PDT", "index", "", "#PDT", "В<sub>14р на 01.01.2022</sub>", true);
  }
  void values() {
    QFETCH(QString, source);
    QFETCH(QString, prep);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QFETCH(bool, rich);
    // The change must come before the block is asked, because the value is made from the estimate
    // at that moment.
    prepare(prep);
    const TStringType v = block(source)->GetValue(tag);
    QCOMPARE(v.Value, nb(value));
    // The type is compared as well as the text: the same characters would show differently in a
    // cell as rich text and as a plain string.
    QCOMPARE(v.StringType, rich ? stRichText : stString);
  }

  // Values that cannot be made: the cell keeps its tag (the framework catches).
  void failures_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("tag");
    QTest::newRow("labour cost of a line not a number") << "badman" << "#NZT";
    QTest::newRow("grade of a line not a number") << "badman" << "#RAZ";
    // The first object is the one without a network; the third, used by the matching row of
    // values_data(), has one.
    QTest::newRow("object bound to no network") << "object" << "#O-NP-NET";
    QTest::newRow("work of no object") << "loosework" << "#LINK";
    // TIndex(9) points past the three periods registered by fixture().
    QTest::newRow("index row not there") << "noindex" << "#PN";
  }
  void failures() {
    QFETCH(QString, source);
    QFETCH(QString, tag);
    QVERIFY_THROWS_EXCEPTION(std::exception, block(source)->GetValue(tag));
  }

  // One period, one mark: a second registration of the same dates finds the first row.
  void periodRegisteredOnce() {
    TMemTable &t = *m_doc->IndexTable;
    QCOMPARE(t.RecordCount(), 3);
    // The price, the formula name and the index differ from the stored ones, yet the answer is the
    // second row's mark: the dates alone identify a period.
    QCOMPARE(m_doc->GetIndex(QStringLiteral("01.02.2024"), QStringLiteral("28.02.2024"),
                             QStringLiteral("1"), QStringLiteral("X"), QStringLiteral("2")),
             QStringLiteral("[И2]"));
    QCOMPARE(t.RecordCount(), 3);
    // Two objects of one period print one mark.
    const QString a = block(QStringLiteral("object"))->GetValue(QStringLiteral("#BW-PRC-PRD")).Value;
    // The object's tag above has already added the fourth row for these dates, so the work finds
    // it and the count stays at 4.
    const QString b = block(QStringLiteral("work"))->GetValue(QStringLiteral("#WFRML")).Value;
    QVERIFY(a.endsWith(QStringLiteral("<sub>[И4]</sub>")));
    QVERIFY(b.endsWith(QStringLiteral("<sub>[И4]</sub>")));
    QCOMPARE(t.RecordCount(), 4);
    // An unassigned period is a period too, registered once.
    QCOMPARE(m_doc->GetIndex({}, {}, {}, {}, {}), QStringLiteral("[И5]"));
    QCOMPARE(m_doc->GetIndex({}, {}, {}, {}, {}), QStringLiteral("[И5]"));
  }

  // Each document gets a folder of its own inside one private folder of the program.
  void folders() {
    const QString a = TDoc::NewFolder();
    const QString b = TDoc::NewFolder();
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    QVERIFY(a != b);
    QVERIFY(QFileInfo(a).isDir() && QFileInfo(b).isDir());
    // Both folders must have the same parent, which is the private folder whose permissions are
    // checked next.
    const QFileInfo root(QFileInfo(a).absolutePath());
    QCOMPARE(root.absoluteFilePath(), QFileInfo(QFileInfo(b).absolutePath()).absoluteFilePath());
    // The mask keeps only the bits of the group and of others, and none may be set. The owner's
    // rights are not part of the check.
    QCOMPARE(root.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup |
                                   QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
             QFile::Permissions());
    QVERIFY(QDir(a).removeRecursively() && QDir(b).removeRecursively());
  }

  // The active-template list: the ID of the first element of the group.
  void idByGroup_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("id");
    // Zero means that no template was found; damaged or empty lists give it instead of an
    // exception.
    QTest::newRow("empty") << "" << 1 << 0;
    QTest::newRow("not JSON") << "[{" << 1 << 0;
    QTest::newRow("an object, not an array") << R"({"TYPE":"1","ID":"5"})" << 1 << 0;
    QTest::newRow("no elements") << "[]" << 1 << 0;
    QTest::newRow("first of the group")
        << R"([{"TYPE":"3","ID":"9"},{"TYPE":"1","ID":"5"},{"TYPE":"1","ID":"6"}])" << 1 << 5;
    QTest::newRow("no element of the group") << R"([{"TYPE":"3","ID":"9"}])" << 1 << 0;
    QTest::newRow("non-objects skipped") << R"([7,"x",null,{"TYPE":"1","ID":"5"}])" << 1 << 5;
    QTest::newRow("no TYPE or TYPE no integer skipped")
        << R"([{"ID":"4"},{"TYPE":"один","ID":"3"},{"TYPE":"1","ID":"5"}])" << 1 << 5;
    // A matching element with an unusable ID ends the search with 0. The later element with ID 6
    // is not tried, unlike elements with a bad TYPE, which are passed over.
    QTest::newRow("match without an integer ID stops")
        << R"([{"TYPE":"1","ID":"пять"},{"TYPE":"1","ID":"6"}])" << 1 << 0;
    QTest::newRow("match without ID stops") << R"([{"TYPE":"1"},{"TYPE":"1","ID":"6"}])" << 1 << 0;
  }
  void idByGroup() {
    QFETCH(QString, list);
    QFETCH(int, group);
    QFETCH(int, id);
    QCOMPARE(TDoc::GetIDByGROUP(list, group), id);
  }
};

TESVAR_TEST_GUILESS_MAIN(tst_UMyDocument_Values)
#include "tst_UMyDocument_Values.moc"
