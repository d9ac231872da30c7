// labels: unit
// The estimate as text: the open part's pairs and their order, the closed part written and read
// back into a fresh estimate, the kind check of an opened estimate, the chapter breakdown made
// while every part's JSON is refreshed, the totals taken from the calculation entry, and the
// plain estimate file (all ASCII when written, read in Windows-1251, loaded only when every
// object line reads: otherwise one box names the line and the shown estimate stays as it was).

#include "DtaReplicatedRows.h"
#include "WorkBaseFixture.h"
#include "JsonFacade.h"
#include "PromptScript.h"
#include "TestWorkDir.h"
#include "UApp_Options.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPSmeta.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtTest>

#include <stdexcept>

using DtaTest::TDebugLines;

using namespace EstimateTest;

namespace {


// An estimate's options as a new estimate of the editor has them.
void setOptions(TPSmeta &s) {
  // The dates are fixed so that the tests can spell them out: 15 March 2024 is looked for as
  // OP_CALC_DATE "15.03.2024" in the open part and as DATECALC after the closed part is read back.
  POptions &o = *s.Options;
  o.DATECALC = ymd(2024, 3, 15);
  o.DATEPRO = ymd(2024, 3, 15);
  o.DATEB = ymd(2024, 4, 1);
  o.DATEE = ymd(2024, 12, 31);
  o.COST = 4520.5;
  o.NDS = 20.0;
  o.DOG_COEFF_NZT = 1.0;
  o.DOG_COEFF_COST = 1.0;
}

// Fills a result by hand, with no calculation run. The prices are fixed multiples of nzt, so an
// expected figure can be worked out on paper: nzt 2.5 gives NORMPRICE 250, TAXSUM 50, TAXPRICE 300
// (the sum of the two) and NORMPRICESSR 225.
void setResult(TForCalc &R, double nzt) {
  R.NZT = nzt;
  R.RAZ = QStringLiteral("3");
  R.KRAZ = 1.1;
  R.DATEB = ymd(2024, 4, 1);
  R.DATEE = ymd(2024, 12, 31);
  R.NORMPRICE = nzt * 100;
  R.TOTALPRICE = nzt * 100;
  R.TAXSUM = nzt * 20;
  R.TAXPRICE = nzt * 120;
  R.NORMPRICESSR = nzt * 90;
  R.NORMPRICESSRIND = nzt * 95;
  R.NORMPRICESSROBL = nzt * 80;
  R.NORMPRICESSROBLIND = nzt * 85;
}

// A design object with base data calculated from its own data, its base work under a chapter of
// the summary estimate, and its result.
TPObject *addNamedObject(TPSmeta &s, const QString &name, int uid, int chapter, double nzt) {
  // The estimate's list owns the object. The raw pointer handed back stays good when more objects
  // are added, because growing the list moves the owning pointers and not the objects.
  s.List.push_back(std::make_unique<TPObject>(&s));
  TPObject *o = s.List.back().get();
  o->NAME = name;
  o->UID = uid;
  // Derived from uid so that a swap of the two fields shows: uid 11 gives OBJECT_ID 111, which
  // closedPartReadBack looks for.
  o->OBJECT_ID = 100 + uid;
  o->OBJECT_TYPE = 1;
  o->CATNAME = QStringLiteral("Раздел 1");
  o->REC_VER = 3;
  o->OBJ_CALC = true;
  TWorkBase &wb = *o->WBList;
  // This flag decides whether the base work counts in the chapter breakdown; asStringChapters
  // switches it off for one object to see its base work left out.
  wb.BaseData->CALCBASEDATA = true;
  wb.BaseData->NP = 12.5;
  // Chapter 0 is stored as a set value, which is not the same as a cleared PARTNOSSR;
  // asStringChapters clears the field on its own to cover that case.
  wb.PARTNOSSR = chapter;
  // The base work's result is its sections' list's, as a calculation leaves it.
  setResult(wb.Sections->R, nzt);
  // The same figures go to the sections, the base work and the object, so these three agree until
  // a test changes one of them on purpose.
  setResult(wb.R, nzt);
  setResult(o->R, nzt);
  return o;
}

// A work of the list, ready or not, under a chapter.
TWork *addNamedWork(TWorkList &list, const QString &name, int chapter, double nzt, bool ready) {
  // The result is filled whether or not the work is ready, so a test can tell that a work was left
  // out for its state and not for want of figures.
  TWork *w = list.Append();
  w->NAME = name;
  w->PARTNOSSR = chapter;
  setResult(w->R, nzt);
  // A work that is not ready keeps the state Append gave it; closedPartReadBack checks that this
  // state survives the writing and reading too.
  if (ready)
    w->Set_ST_Calculated();
  return w;
}

// A saved estimate is two lines, each ended by CRLF, so the split gives three items: the open part
// at 0, the closed part at 1 and an empty string at 2.
QStringList textLines(const QString &text) {
  return text.split(QStringLiteral("\r\n"));
}

// Names come in list order, so comparing two of these lists checks the order of the objects and
// not just which ones are there.
QStringList objectNames(const TPSmeta &s) {
  QStringList names;
  for (const auto &o : s.List)
    names << o->NAME.ToString();
  return names;
}

// The estimate's closed part after its JSON was refreshed, as the editor saves it.
QString closedPart(TPSmeta &s) {
  // AsString has to come first: it refreshes the JSON kept in the parts, and the closed part is
  // put together from that JSON. Without it a change made to a field just before would be missing
  // from the text.
  s.AsString();
  return textLines(s.GetSmetaString(lvClose)).value(1);
}

// The estimate shown in the editor when a file is loaded over it: a network and three objects.
void fillShown(TPSmeta &s) {
  // Names and UIDs 21 to 23 differ from those savedFileLines uses, so anything that leaks from a
  // refused file into this estimate, or stays behind after a loaded one, shows at once.
  setOptions(s);
  TNet *net = s.Networks->Append();
  net->NAME = QStringLiteral("Сеть показанной сметы");
  net->Append(7.0)->NAME = QStringLiteral("Участок показанной сметы");
  net->ReCalcDigits();
  addNamedObject(s, QStringLiteral("Показан 1"), 21, 1, 1.5);
  addNamedObject(s, QStringLiteral("Показан 2"), 22, 2, 2.5);
  addNamedWork(*addNamedObject(s, QStringLiteral("Показан 3"), 23, 3, 3.5)->WAList,
               QStringLiteral("Обмеры"), 4, 0.5, true);
}

// The lines (without their breaks) of a saved estimate file of a network and three objects.
QList<QByteArray> savedFileLines() {
  // Needs the work directory that init enters, because the file is written under a relative name.
  // The five lines are the networks at 0, the empty line at 1 and the objects at 2 to 4, and the
  // callers index them by these places.
  TPSmeta s;
  setOptions(s);
  TNet *net = s.Networks->Append();
  net->NAME = QStringLiteral("Сеть «Юг»");
  net->LENGTH = 10.0;
  net->Append(4.0)->NAME = QStringLiteral("Участок 1");
  net->ReCalcDigits();
  addNamedObject(s, QStringLiteral("Файловый 1"), 1, 1, 2.5);
  addNamedWork(*addNamedObject(s, QStringLiteral("Файловый 2"), 2, 0, 1.0)->WRList,
               QStringLiteral("Изыскания"), 3, 1.25, true);
  addNamedObject(s, QStringLiteral("Файловый 3"), 3, 2, 4.0);
  s.AsString();
  // An empty list reports the failed save; both callers check for exactly five lines before they
  // index into the result.
  if (!s.SaveToFile(QStringLiteral("saved.txt")))
    return {};
  // Five lines each ended by a break split into six pieces, the last of them empty. The pieces
  // still end with CR, which the loop below takes off, so the empty second line comes out as truly
  // empty.
  QList<QByteArray> lines = TestFiles::readAll(QStringLiteral("saved.txt")).split('\n');
  lines.removeLast(); // nothing after the last line break
  for (QByteArray &line : lines)
    line.chop(1); // the CR
  return lines;
}

// The reverse of savedFileLines: CRLF goes after each line, the last one too. An empty list gives
// a file of no bytes, which is the "empty file" row of fileRefused.
QByteArray joinLines(const QList<QByteArray> &lines) {
  QByteArray text;
  for (const QByteArray &line : lines)
    text += line + "\r\n";
  return text;
}

// The calculation entry the totals are read from.
class TTextEntry : public ICalcSmetaEntry {
public:
  // Set by summaryFromEntry between two calls, to have the same entry first answer and then fail.
  bool Throw = false;
  // The dates are left unset and TYP is a plain 1, because the assertions of summaryFromEntry look
  // only at what GetTotals hands over.
  VDate DEVELOP_BEGIN() const override { return {}; }
  VDate DEVELOP_END() const override { return {}; }
  VDate DATE_SSR() const override { return {}; }
  VDate DATE_CALCULATION() const override { return {}; }
  int TYP() const override { return 1; }
  void GetTotals(TObjectSummary &O, TObjectSummary &D, TObjectSummary &S,
                 TObjectSummary &T) const override {
    // Thrown before any of the four summaries is written, so the failing call hands over no
    // figures at all.
    if (Throw)
      throw std::runtime_error("entry gone");
    // Each summary gets a different field and a different value. If two of them were passed on in
    // the wrong order, the expected field of at least one would be unset instead of holding its
    // number.
    O.NZT = 1.0;
    D.NORMPRICE = 2.0;
    S.SSR = 3.0;
    T.SSRIND_TOTAX = 4.0;
  }
};

} // namespace

// Qt Test runs init before and cleanup after each test function and each of its data rows, so a
// row starts with a new log, new options and a newly entered work directory. A test may therefore
// change App_Options or leave files behind without touching the next one.
class tst_UPSmeta_Text : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();

  void closedPartOfEmptyEstimate();
  void openPart_data();
  void openPart();
  void openPartRead();
  void equalKind_data();
  void equalKind();
  void closedPartReadBack();
  void closedPartNotRead_data();
  void closedPartNotRead();
  void objectNotRead();
  void asStringChapters();
  void summaryFromEntry();
  void fileRoundTrip();
  void fileWithBrokenFirstLine();
  void fileRefused_data();
  void fileRefused();
  void fileMutated();
  void fileInWindows1251();
  void fileMissing();

private:
  TestWorkDir m_work;
  // The options are built with a pointer to this log, so the log has to outlive them. Declared
  // first, it is also destroyed last should cleanup not have run.
  std::unique_ptr<PLogStrings> m_log;
  std::unique_ptr<PApp_Options> m_options;
};

void tst_UPSmeta_Text::init() {
  // The work directory comes before the log and the options. If entering it fails, the macro
  // returns from init and Qt Test does not run the test function.
  QVERIFY(m_work.enter());
  m_log = std::make_unique<PLogStrings>(QStringLiteral("tests"), QStringLiteral("tests.log"));
  SetAppLog(m_log.get());
  m_options = std::make_unique<PApp_Options>(3, m_log.get());
  // App_Options is a global that only borrows the object; m_options keeps the ownership, and
  // openPart may null the global without losing anything.
  App_Options = m_options.get();
  // These values come back in the open part as OP_ORG_ID, OP_ORG_NAME, OP_USER_ID and
  // OP_USER_TEXT. The quotation marks inside the client's name make the escaping part of what is
  // checked.
  m_options->Act_Identity->ID_CLIENT = QStringLiteral("27");
  m_options->Act_Identity->CLIENT_NAME = QStringLiteral("ООО \"Проект\"");
  m_options->Act_User.ID = 7;
  m_options->Act_User.FIO = QStringLiteral("Иванова А. Б.");
}

void tst_UPSmeta_Text::cleanup() {
  // Each global is cleared before the object behind it is destroyed, and the options go before the
  // log they were given. Any other order leaves a pointer to a dead object for a moment in which
  // it could still be used.
  App_Options = nullptr;
  m_options.reset();
  SetAppLog(nullptr);
  m_log.reset();
  m_work.leave();
}

void tst_UPSmeta_Text::closedPartOfEmptyEstimate() {
  TPSmeta s;
  setOptions(s);
  s.AsString();
  const QString text = s.GetSmetaString(lvClose);
  const QStringList lines = textLines(text);
  // Two parts and the empty remainder after the last break; a third line of data, or a missing
  // final CRLF, would change this count.
  QCOMPARE(lines.size(), 3);
  QCOMPARE(lines.at(2), QString());
  // The comparison is exact, so it fixes the order of the keys (VERSION, NETWORKS, OPTIONS, SMETA)
  // and the form of the numbers, which are written as quoted strings. The options are spliced in
  // from their own refreshed JSON and not spelled out.
  QCOMPARE(
      lines.at(1),
      QStringLiteral("{\"VERSION\":\"2\",\"NETWORKS\":{\"COUNTER_NET\":\"0\",\"COUNTER_SECTION\":"
                     "\"0\",\"NETWORKS\":[]},\"OPTIONS\":") +
          Json::Dump(s.Options->JSON) + QStringLiteral(",\"SMETA\":[]}"));
  // Without this check the comparison above could pass on options that were never filled, since
  // the expected text is built from the same JSON.
  QVERIFY(s.Options->JSON.contains("DATECALC"));

  // The networks are generated with the closed part: a new estimate's text reads back whole.
  PromptScript script;
  // No box is put in the script, because a text without objects and without networks still has to
  // be read quietly.
  TPSmeta fresh;
  QVERIFY(fresh.ParseSmeta(lines.at(1)));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(fresh.ObjectsCount(), 0);
  QCOMPARE(fresh.Options->DATECALC.VALUE, ymd(2024, 3, 15));
}

void tst_UPSmeta_Text::openPart_data() {
  QTest::addColumn<int>("level");
  QTest::addColumn<bool>("session");
  QTest::addColumn<QString>("expected");
  // The order of the keys is part of what is expected. The only placeholder stands for the level:
  // 1 for lvClose and 0 for lvOpen.
  const QString full = QStringLiteral(
      "{\"OP_KIND\":\"2\",\"OP_ORG_ID\":\"27\",\"OP_ORG_NAME\":\"ООО \\\"Проект\\\"\","
      "\"OP_USER_ID\":\"7\",\"OP_SMETA_NAME\":\"Смета № 5\",\"OP_CALC_DATE\":\"15.03.2024\","
      "\"OP_BUILD_TEXT\":\"2.4.118\",\"OP_SMETA_TYPE\":\"0\",\"OP_SMETA_LEVEL\":\"%1\","
      "\"OP_VERSION\":\"2\",\"OP_USER_TEXT\":\"Иванова А. Б.\"}");
  QTest::newRow("closed") << int(lvClose) << true << full.arg(1);
  QTest::newRow("open") << int(lvOpen) << true << full.arg(0);
  // Without a session the four organisation and user keys are still written, with empty strings.
  // The name, the date and the build text belong to the estimate and stay filled.
  QTest::newRow("no session: identity and user empty")
      << int(lvClose) << false
      << QStringLiteral("{\"OP_KIND\":\"2\",\"OP_ORG_ID\":\"\",\"OP_ORG_NAME\":\"\","
                        "\"OP_USER_ID\":\"\",\"OP_SMETA_NAME\":\"Смета № 5\",\"OP_CALC_DATE\":"
                        "\"15.03.2024\",\"OP_BUILD_TEXT\":\"2.4.118\",\"OP_SMETA_TYPE\":\"0\","
                        "\"OP_SMETA_LEVEL\":\"1\",\"OP_VERSION\":\"2\",\"OP_USER_TEXT\":\"\"}");
}

void tst_UPSmeta_Text::openPart() {
  QFETCH(int, level);
  QFETCH(bool, session);
  QFETCH(QString, expected);
  // The null global is what "no session" means here. It is cleared before the estimate is built,
  // and init sets it again for the next row.
  if (!session)
    App_Options = nullptr;
  TPSmeta s;
  setOptions(s);
  s.OP_KIND = 2;
  s.OP_SMETA_NAME = QStringLiteral("Смета № 5");
  s.SetOP_BUILD_TEXT(QStringLiteral("2.4.118"));
  // Only the first line is compared, so AsString is not called here: the open part does not depend
  // on the refreshed JSON of the objects.
  QCOMPARE(textLines(s.GetSmetaString(TSmetaLevel(level))).value(0), expected);
  // Asking for the text also changes the estimate. VERSION, unset in a fresh one as openPartRead
  // shows, becomes 2, and the level asked for is remembered in FOP_SMETA_LEVEL.
  QCOMPARE(s.VERSION.VALUE, 2);
  QCOMPARE(s.FOP_SMETA_LEVEL, TSmetaLevel(level));
}

void tst_UPSmeta_Text::openPartRead() {
  TPSmeta s;
  setOptions(s);
  s.OP_KIND = 2;
  s.OP_SMETA_NAME = QStringLiteral("Смета № 5");
  const QString open = textLines(s.GetSmetaString(lvClose)).value(0);

  // A separate estimate does the reading, so that a field the reader skips shows as unset and does
  // not pass on a value left from the writing.
  TPSmeta fresh;
  QVERIFY(fresh.ParseOpenPart(open));
  QCOMPARE(fresh.OP_KIND.VALUE, 2);
  // The ids are written in quotes, "27" and "7", but are held as integer variants after reading.
  QCOMPARE(fresh.FOP_ORG_ID, QVariant(27));
  QCOMPARE(fresh.FOP_ORG_NAME.toString(), QStringLiteral("ООО \"Проект\""));
  QCOMPARE(fresh.FOP_USER_ID, QVariant(7));
  QCOMPARE(fresh.FOP_USER_TEXT.toString(), QStringLiteral("Иванова А. Б."));
  QCOMPARE(fresh.OP_SMETA_NAME.ToString(), QStringLiteral("Смета № 5"));
  QVERIFY(!fresh.FOP_CALC_DATE.isNull());
  // SetOP_BUILD_TEXT was not called on the estimate that wrote this text, so the build text reads
  // as null and not as an empty value.
  QVERIFY(fresh.FOP_BUILD_TEXT.isNull());
  QCOMPARE(fresh.FOP_SMETA_TYPE, QVariant(0));
  QCOMPARE(fresh.FOP_SMETA_LEVEL, lvClose);
  QCOMPARE(fresh.VERSION.VALUE, 2);

  // Without the level the part is unreadable: what came before it stays read, the version
  // after it is not.
  TPSmeta noLevel;
  QVERIFY(!noLevel.ParseOpenPart(
      QStringLiteral("{\"OP_KIND\":\"3\",\"OP_SMETA_NAME\":\"Б\",\"OP_VERSION\":\"2\"}")));
  // A false return undoes nothing: the kind and the name read before the fault are already in the
  // estimate, so a caller sees it half filled.
  QCOMPARE(noLevel.OP_KIND.VALUE, 3);
  QCOMPARE(noLevel.OP_SMETA_NAME.ToString(), QStringLiteral("Б"));
  QVERIFY(noLevel.VERSION.IsNull());

  // A text that is no JSON object is no open part at all: nothing read, no failure.
  TPSmeta notJson;
  // True does not prove that anything was read. A caller that needs the kind has to look at
  // OP_KIND, which is still null here; EqualKind, by contrast, answers false for such a text.
  QVERIFY(notJson.ParseOpenPart(QStringLiteral("Смета")));
  QVERIFY(notJson.OP_KIND.IsNull());
  QVERIFY(notJson.VERSION.IsNull());
}

void tst_UPSmeta_Text::equalKind_data() {
  QTest::addColumn<int>("ownKind"); // -1: unset
  QTest::addColumn<QString>("open");
  QTest::addColumn<bool>("expected");
  QTest::addColumn<QString>("box"); // empty: none
  // Shared by the rows in which a kind lies outside 1 to 3 or is empty or unset, whichever of the
  // two estimates it belongs to.
  const QString readError = QStringLiteral("Ошибка чтения открытой части сметы");
  // The box names the opened estimate's kind first and the current one's second; kind 1 and kind 2
  // each have their own wording, so a swap of the two would be noticed.
  QTest::newRow("kind 2 into kind 1")
      << 1 << QStringLiteral("{\"OP_KIND\":\"2\",\"OP_SMETA_LEVEL\":\"1\"}") << false
      << QStringLiteral("Тип открываемой сметы (Обследовательские работы) не соответствует "
                        "типу текущей сметы (Проектные работы)");
  // This text has no OP_SMETA_LEVEL, which ParseOpenPart would refuse. The kind check looks for
  // the kind alone and still gets as far as comparing.
  QTest::newRow("kind 3 into kind 2")
      << 2 << QStringLiteral("{\"OP_KIND\":\"3\"}") << false
      << QStringLiteral("Тип открываемой сметы (Научно-исследовательские работы) не "
                        "соответствует типу текущей сметы (Обследовательские работы)");
  QTest::newRow("same kind") << 3 << QStringLiteral("{\"OP_KIND\":\"3\"}") << true << QString();
  // A missing key and an empty value are told apart: the first says that no information was found,
  // while the "kind empty" row gets the read error.
  QTest::newRow("no kind") << 1 << QStringLiteral("{\"OP_SMETA_LEVEL\":\"1\"}") << false
                           << QStringLiteral("Не найдена информация о типе открываемой сметы");
  // 0 and 4 are the values just outside the accepted range at either end.
  QTest::newRow("kind 0") << 1 << QStringLiteral("{\"OP_KIND\":\"0\"}") << false << readError;
  QTest::newRow("kind 4") << 1 << QStringLiteral("{\"OP_KIND\":\"4\"}") << false << readError;
  QTest::newRow("kind empty") << 1 << QStringLiteral("{\"OP_KIND\":\"\"}") << false << readError;
  // The opened kind is valid here, so it is the estimate's own kind that fails the range check.
  // The next row does the same with an own kind that was never set.
  QTest::newRow("estimate of kind 4")
      << 4 << QStringLiteral("{\"OP_KIND\":\"1\"}") << false << readError;
  QTest::newRow("estimate of no kind")
      << -1 << QStringLiteral("{\"OP_KIND\":\"1\"}") << false << readError;
  // Text that is no JSON object is refused without a box, so a caller gets false and the user is
  // told nothing. The array row shows that valid JSON of another type is treated alike.
  QTest::newRow("not JSON") << 1 << QStringLiteral("OP_KIND=1") << false << QString();
  QTest::newRow("JSON array") << 1 << QStringLiteral("[\"1\"]") << false << QString();
}

void tst_UPSmeta_Text::equalKind() {
  QFETCH(int, ownKind);
  QFETCH(QString, open);
  QFETCH(bool, expected);
  QFETCH(QString, box);
  TPSmeta s;
  // -1 is only the table's mark for "leave it unset"; it is never stored as a kind.
  if (ownKind >= 0)
    s.OP_KIND = ownKind;
  PromptScript script;
  // The box has to be scripted before the call, since it is answered while EqualKind is running.
  if (!box.isEmpty())
    script.expectButton(box, bOk);
  QCOMPARE(s.EqualKind(open), expected);
  QVERIFY2(script.done(), qPrintable(script.report()));
  // The text and the type are looked at only when a box was due; value(0) on an empty list would
  // give a default request and a confusing mismatch.
  if (!box.isEmpty()) {
    QCOMPARE(script.seen().value(0).Text, box);
    QCOMPARE(script.seen().value(0).MsgType, int(mError));
  }
}

void tst_UPSmeta_Text::closedPartReadBack() {
  TPSmeta s;
  setOptions(s);
  TNet *net = s.Networks->Append();
  // Quotation marks here and the backslash in the first object's name have to be escaped on
  // writing and restored on reading, or the closed part would not parse.
  net->NAME = QStringLiteral("Сеть \"А\"");
  net->LENGTH = 120.5;
  TNetSection *section = net->Append(40.25);
  section->NAME = QStringLiteral("Участок 1");
  net->ReCalcDigits(); // as the networks window leaves it: DIGITS is set
  TPObject *a = addNamedObject(s, QStringLiteral("Здание \"Север\" \\ корпус 2"), 11, 1, 2.5);
  // Object and network are tied by ids and not by pointers, so the link survives only if both
  // sides read back with the same numbers. That is checked below through GetNetSection.
  a->NET_ID = net->ID;
  a->NET_SECTION_ID = section->ID;
  a->SMR_TYPE = smtHigh;
  a->SMR_DATE_SSO = ymd(2023, 2, 1);
  // States are set at different levels: locked on the object, a warning on its base work, not
  // ready on one related work and deleted on the second object. A reader that mixed up the levels
  // would fail one of the checks below.
  a->Set_ST_Locked();
  a->WBList->Set_ST_Warning();
  addNamedWork(*a->WAList, QStringLiteral("Обмерные работы"), 2, 0.75, true);
  addNamedWork(*a->WRList, QStringLiteral("Изыскания"), 3, 1.25, false);
  // A deleted object is still written and read, so the number and the order of the objects do not
  // change with its state.
  TPObject *b = addNamedObject(s, QStringLiteral("Сети"), 12, 0, 1.0);
  b->Set_ST_Deleted();
  b->WBList->Sections->R.NZT = 4.0; // the stored base work's own NZT gives way to this
  const QString closed = closedPart(s);

  TDebugLines log;
  PromptScript script;
  TPSmeta fresh;
  setOptions(fresh);
  QVERIFY(fresh.ParseSmeta(closed));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(objectNames(fresh), objectNames(s));
  QCOMPARE(fresh.VERSION.VALUE, 2);

  const TPObject &ra = *fresh.List.at(0);
  // The parent has to be the estimate that did the reading; a pointer to anything else would tie
  // the object to a different estimate.
  QCOMPARE(ra.Parent, &fresh);
  QCOMPARE(ra.UID.VALUE, 11);
  QCOMPARE(ra.OBJECT_ID.VALUE, 111);
  QCOMPARE(ra.OBJECT_TYPE, 1);
  QCOMPARE(ra.CATNAME.ToString(), QStringLiteral("Раздел 1"));
  QCOMPARE(ra.REC_VER.VALUE, 3);
  QVERIFY(ra.OBJ_CALC);
  QCOMPARE(ra.NET_ID.VALUE, net->ID.VALUE);
  QCOMPARE(ra.NET_SECTION_ID.VALUE, section->ID.VALUE);
  QCOMPARE(ra.SMR_TYPE, smtHigh);
  QCOMPARE(ra.SMR_DATE_SSO.VALUE, ymd(2023, 2, 1));
  QVERIFY(ra.is_Locked());
  QCOMPARE(ra.WBList->Get_ST_Status(), ST_WARNING);
  QCOMPARE(ra.WBList->PARTNOSSR.VALUE, 1);
  QVERIFY(ra.WBList->BaseData->isCalcBaseData());
  QCOMPARE(ra.WBList->BaseData->NP.VALUE, 12.5);
  QCOMPARE(ra.R.NZT.VALUE, 2.5);
  QCOMPARE(ra.WAList->Count(), 1);
  QCOMPARE(ra.WAList->GetWork(0)->NAME, QStringLiteral("Обмерные работы"));
  QCOMPARE(ra.WRList->Count(), 1);
  QVERIFY(!ra.WRList->GetWork(0)->is_Ready());
  const TPObject &rb = *fresh.List.at(1);
  QVERIFY(rb.is_ST_Deleted());
  // The base work was stored with NZT 1.0 and its sections with 4.0; the sections win. The next
  // figure was left alone and still follows from nzt 1.0: 90 × 1.0 = 90.
  QCOMPARE(rb.WBList->R.NZT.VALUE, 4.0);
  QCOMPARE(rb.WBList->R.NORMPRICESSR.VALUE, 90.0);
  QCOMPARE(fresh.Networks->List.size(), std::size_t(1));
  QCOMPARE(fresh.Networks->List.at(0)->NAME.ToString(), QStringLiteral("Сеть \"А\""));
  // The section is looked up by the id it had in the first estimate, so this fails if reading
  // numbers the sections anew.
  QCOMPARE(fresh.Networks->GetNetSection(section->ID.VALUE)->LENGTH.VALUE, 40.25);

  // Steps and names are logged, never the text read.
  QVERIFY(log.Lines.contains(QStringLiteral("---> VERSION : 2")));
  QVERIFY(log.Lines.contains(QStringLiteral("   > Parse OK : Сети")));
  // A brace stands for JSON here: an object's text cannot be written without one, while the steps
  // and the names used in this test have none.
  for (const QString &line : log.Lines)
    QVERIFY2(!line.contains(u'{'), qPrintable(line));

  // Written again, the estimate read gives the same text.
  b->WBList->R.NZT = 4.0;
  // The assignment above brings the first estimate into step. Its base work still held NZT 1.0
  // where the read one took 4.0 from the sections, and the two texts would differ in that figure
  // alone.
  QCOMPARE(closedPart(fresh), closedPart(s));
}

void tst_UPSmeta_Text::closedPartNotRead_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("boxes");
  QTest::addColumn<bool>("expected");
  QTest::addColumn<int>("objects");
  const QString options = QStringLiteral("\"OPTIONS\":{\"DATECALC\":\"2024-03-15\"}");
  const QString object = QStringLiteral("{\"NAME\":\"А\",\"BASEWORK\":{}}");
  QTest::newRow("empty text") << QString() << QStringList{} << false << 0;
  // One unreadable text gives three boxes, in this order: the networks, the options and the object
  // list are each tried, and a failure in one does not stop the next.
  QTest::newRow("not JSON") << QStringLiteral("VERSION=2")
                            << QStringList{QStringLiteral("PARSING NETWORKS ERROR"),
                                           QStringLiteral("PARSING OPTIONS ERROR"),
                                           QStringLiteral("Parsing SMETA Error")}
                            << false << 0;
  // Missing networks are reported but are not fatal: the result is true and the object is there,
  // so true does not mean that no box was shown.
  QTest::newRow("no networks: the rest is read")
      << QStringLiteral("{\"VERSION\":\"2\",") + options + QStringLiteral(",\"SMETA\":[") + object +
             QStringLiteral("]}")
      << QStringList{QStringLiteral("PARSING NETWORKS ERROR [TPSmeta.ParseSmeta]")} << true << 1;
  // A missing object list is fatal, unlike missing networks: the box is followed by false.
  QTest::newRow("no object list") << QStringLiteral(
                                         "{\"VERSION\":\"2\",\"NETWORKS\":{\"NETWORKS\":[]},") +
                                         options + QStringLiteral("}")
                                  << QStringList{QStringLiteral("Parsing SMETA Error [ParseSmeta]")}
                                  << false << 0;
  // Reading stops at the second object, which has no BASEWORK. The first is kept and the third is
  // not reached although it is sound, so the estimate ends with 1 object and a false result.
  QTest::newRow("an object without its base work: those before it stay")
      << QStringLiteral("{\"VERSION\":\"2\",\"NETWORKS\":{\"NETWORKS\":[]},\"SMETA\":[") + object +
             QStringLiteral(",{\"NAME\":\"Б\"},") + object + QStringLiteral("]}")
      << QStringList{QStringLiteral("Parsing SMETA Error [ParseSmeta]")} << false << 1;
}

void tst_UPSmeta_Text::closedPartNotRead() {
  QFETCH(QString, text);
  QFETCH(QStringList, boxes);
  QFETCH(bool, expected);
  QFETCH(int, objects);
  TPSmeta s;
  PromptScript script;
  // The boxes are scripted in the order in which the parts of the text are tried.
  for (const QString &box : boxes)
    script.expectButton(box, bOk);
  TDebugLines log;
  QCOMPARE(s.ParseSmeta(text), expected);
  QVERIFY2(script.done(), qPrintable(script.report()));
  // Counted after a failure as well, because the closed part is read straight into the estimate
  // and what was read before the fault stays there.
  QCOMPARE(s.ObjectsCount(), objects);
  if (text.isEmpty()) {
    // The estimate is not touched, not even by a log line.
    QCOMPARE(log.Lines, QStringList());
    QVERIFY(s.VERSION.IsNull());
  }
}

void tst_UPSmeta_Text::objectNotRead() {
  TPSmeta s;
  std::unique_ptr<TPObject> o;
  // Three kinds of input that are not an object of the estimate: an array, a JSON string that
  // merely contains "{}", and an object whose BASEWORK is a string.
  QVERIFY(!s.InsertParsedObject(TJSON::array(), o));
  QVERIFY(!s.InsertParsedObject(TJSON(Json::Str(QStringLiteral("{}"))), o));
  TJSON noBaseWork;
  QVERIFY(Json::Parse(QStringLiteral("{\"NAME\":\"А\",\"BASEWORK\":\"\"}"), noBaseWork));
  QVERIFY(!s.InsertParsedObject(noBaseWork, o));
  // The output pointer is still null after the three refusals, so a caller can rely on it being
  // set only when the call succeeds.
  QVERIFY(!o);
  // What is missing reads unset; the object, whole, is the one read.
  TJSON bare;
  // An empty BASEWORK is enough: it has to be present and be an object, but need not hold
  // anything.
  QVERIFY(Json::Parse(QStringLiteral("{\"NAME\":\"А\",\"BASEWORK\":{}}"), bare));
  QVERIFY(s.InsertParsedObject(bare, o));
  QVERIFY(o);
  QCOMPARE(o->Parent, &s);
  // A missing OBJECT_TYPE becomes -1 and not 0, while UID stays null and the status is plain 0;
  // code that reads these has three different signs of "not given".
  QCOMPARE(o->OBJECT_TYPE, -1);
  QVERIFY(o->UID.IsNull());
  QCOMPARE(o->Get_ST_Status(), 0);
  TJSON whole;
  // Composed without a refresh, the object gives back just the JSON it was read from, with no keys
  // added for what was missing.
  o->ComposeJSON(whole);
  QCOMPARE(whole, bare);
  // Despite its name, InsertParsedObject does not put the object into the estimate's list. The
  // caller owns it through the pointer and has to add it.
  QCOMPARE(s.ObjectsCount(), 0);
}

void tst_UPSmeta_Text::asStringChapters() {
  TPSmeta s;
  setOptions(s);
  // The figures are chosen so that a wrongly counted work shows in the sum: the work that is not
  // ready, with 7.0, would turn chapter 6 from 0.625 into 7.625.
  TPObject *a = addNamedObject(s, QStringLiteral("А"), 1, 5, 2.0);
  addNamedWork(*a->WAList, QStringLiteral("Обмеры"), 6, 0.5, true);
  addNamedWork(*a->WAList, QStringLiteral("Не готова"), 6, 7.0, false);
  addNamedWork(*a->WRList, QStringLiteral("Изыскания"), 7, 0.25, true);
  // The work was made ready with its figures filled, and being marked unused is what takes it out
  // again; chapter 7 must therefore not appear at all.
  a->WRList->GetWork(0)->Set_ST_UnUsed();
  addNamedWork(*a->WRList, QStringLiteral("Обследование"), 8, 1.5, true);
  TPObject *b = addNamedObject(s, QStringLiteral("Б"), 2, 0, 3.0);
  // This drops only the object's base work with its 3.0. Its additional work is still counted and
  // adds 0.125 to chapter 6.
  b->WBList->BaseData->CALCBASEDATA = false;
  addNamedWork(*b->WAList, QStringLiteral("Снятие"), 6, 0.125, true);
  TPObject *c = addNamedObject(s, QStringLiteral("В"), 3, 0, 4.0);
  // A cleared chapter is counted under 0 and not lost; the expected list has it as "0:4".
  c->WBList->PARTNOSSR.Clear();

  // The call is made for its effects: it refreshes the JSON of the parts and leaves the breakdown
  // in PARTLISTSTRING, while the text it returns here is empty.
  QCOMPARE(s.AsString(), QString());

  // One element per object with base data and per ready work, each under its chapter.
  TJSON total;
  QVERIFY(Json::Parse(s.PARTLISTSTRING, total));
  QStringList parts;
  for (const TJSON &p : total.at("PARTS"))
    parts << JsonToText(p, QStringLiteral("ID")) + u':' + JsonToText(p, QStringLiteral("NZT"));
  // Chapter 5 is the first object's base work; chapter 6 joins works of two objects, 0.5 + 0.125 =
  // 0.625; chapter 8 is the one related work in use; chapter 0 is the third object's base work.
  // They stand in the order in which they are first met, not sorted, and the figures use a decimal
  // comma.
  QCOMPARE(parts, (QStringList{"5:2", "6:0,625", "8:1,5", "0:4"}));
  // 2 + 0.625 + 1.5 + 4 = 8.125. NORMPRICESSR is 90 times nzt in each result, so its total has to
  // be 90 × 8.125 = 731.25.
  QCOMPARE(JsonToText(total, QStringLiteral("NZT")), QStringLiteral("8,125"));
  QCOMPARE(JsonToText(total, QStringLiteral("NORMPRICESSR")), QStringLiteral("731,25"));

  // Every part's JSON is refreshed; the object, whole, carries its parts'.
  QCOMPARE(JsonToText(a->JSON, QStringLiteral("NAME")), QStringLiteral("А"));
  QCOMPARE(JsonToText(a->WBList->BaseData->JSON, QStringLiteral("NP")), QStringLiteral("12,5"));
  TJSON whole;
  a->ComposeJSON(whole);
  QCOMPARE(whole.at("ADDWORK").at("LINES").at(1), a->WAList->GetWork(1)->JSON);
  QCOMPARE(whole.at("ADDWORK").at("STATUS"), a->WAList->JSON.at("STATUS"));
  QCOMPARE(whole.at("BASEWORK").at("BASEDATA"), a->WBList->BaseData->JSON);
  QCOMPARE(whole.at("BASEWORK").at("STATUS"), a->WBList->JSON.at("STATUS"));
  QVERIFY(s.Options->JSON.contains("COST"));
  // Steps and names reach the application log, never an object's text.
  QVERIFY(m_log->LOG.contains(QStringLiteral("O.WBList.Sections.JSGenerate")));
  QVERIFY(m_log->LOG.contains(QStringLiteral("В")));
  // Checked over the whole application log, where AsString writes its steps; a brace would mean
  // that a piece of JSON had got in.
  for (const QString &line : m_log->LOG)
    QVERIFY2(!line.contains(u'{'), qPrintable(line));
}

void tst_UPSmeta_Text::summaryFromEntry() {
  TPSmeta s;
  // Without an entry there is nothing to take the totals from, and the answer is a plain false.
  QVERIFY(!s.ParseSummary());
  TTextEntry entry;
  s.CALCSMETA = &entry;
  // Collecting starts only after the call without an entry, so the first line belongs to the call
  // that succeeds and the second to the one that throws.
  TDebugLines log;
  QVERIFY(s.ParseSummary());
  // The order of GetTotals' arguments maps to OTOTAL, ATOTAL, STOTAL and FTOTAL; the four distinct
  // values 1 to 4 confirm it.
  QCOMPARE(s.OTOTAL.NZT.VALUE, 1.0);
  QCOMPARE(s.ATOTAL.NORMPRICE.VALUE, 2.0);
  QCOMPARE(s.STOTAL.SSR.VALUE, 3.0);
  QCOMPARE(s.FTOTAL.SSRIND_TOTAX.VALUE, 4.0);
  QCOMPARE(log.Lines, QStringList{QStringLiteral("TPSmeta.ParseSummary OK")});
  entry.Throw = true;
  // The exception does not leave ParseSummary: it becomes false and a log line with the
  // exception's type and its text.
  QVERIFY(!s.ParseSummary());
  QCOMPARE(log.Lines.value(1),
           QStringLiteral("TPSmeta.ParseSummary :: std::runtime_error :: entry gone"));
}

void tst_UPSmeta_Text::fileRoundTrip() {
  TPSmeta s;
  setOptions(s);
  TNet *net = s.Networks->Append();
  net->NAME = QStringLiteral("Сеть «Юг» \"2\" \\ C:\\путь");
  net->LENGTH = 10.0;
  net->Append(4.0)->NAME = QStringLiteral("Ё-участок");
  net->ReCalcDigits(); // as the networks window leaves it: DIGITS is set
  addNamedObject(s, QStringLiteral("Здание \"Север\" \\ корпус ☃ 𝄞"), 1, 1, 2.5);
  addNamedObject(s, QStringLiteral("Склад"), 2, 0, 1.0);
  s.AsString();
  const QString path = QStringLiteral("smeta.txt");
  QVERIFY(s.SaveToFile(path));
  const QByteArray bytes = TestFiles::readAll(path);
  // Bytes below 0x80 mean the same in Windows-1251 and in UTF-8, so the file reads alike whichever
  // of the two is assumed.
  for (char c : bytes)
    QVERIFY2(static_cast<unsigned char>(c) < 0x80, "a byte outside ASCII");
  const QList<QByteArray> lines = bytes.split('\n');
  QCOMPARE(lines.size(), 5); // networks, empty, two objects, nothing after the last break
  QVERIFY(lines.at(0).startsWith("{\"COUNTER_NET\":\"1\""));
  QCOMPARE(lines.at(1), QByteArray("\r"));
  // The escapes spell the start of the first object's name, with lower-case hex digits and the
  // quotation mark escaped by a backslash. The exact form matters because the second file has to
  // match byte for byte.
  QVERIFY(lines.at(2).contains("\\u0417\\u0434\\u0430\\u043d\\u0438\\u0435 \\\"\\u0421"));
  QVERIFY(lines.at(2).endsWith('\r'));

  TPSmeta fresh;
  setOptions(fresh);
  PromptScript script;
  QVERIFY(fresh.LoadFromFile(path));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(objectNames(fresh), objectNames(s));
  QCOMPARE(fresh.Networks->List.at(0)->NAME.ToString(), net->NAME.ToString());
  QCOMPARE(fresh.Networks->List.at(0)->List.at(0)->NAME.ToString(), QStringLiteral("Ё-участок"));
  // Ownership is checked at both levels: objects have to point to the loading estimate and
  // networks to its own network list.
  QCOMPARE(fresh.List.at(0)->Parent, &fresh);
  QCOMPARE(fresh.Networks->List.at(0)->Parent, fresh.Networks.get());
  // AsString is not called on the loaded estimate: loading leaves each part's JSON ready, and
  // saving straight away gives the same bytes.
  const QString again = QStringLiteral("again.txt");
  QVERIFY(fresh.SaveToFile(again));
  QCOMPARE(TestFiles::readAll(again), bytes);

  // A file loaded over an estimate replaces what it showed.
  QVERIFY(s.LoadFromFile(again));
  QCOMPARE(objectNames(s), objectNames(fresh));
  // One network and not two: the old one was replaced, where appending would have left both.
  QCOMPARE(s.Networks->List.size(), std::size_t(1));
}

void tst_UPSmeta_Text::fileWithBrokenFirstLine() {
  TPSmeta s;
  setOptions(s);
  addNamedObject(s, QStringLiteral("Первый"), 1, 1, 2.5);
  addNamedObject(s, QStringLiteral("Второй"), 2, 1, 1.5);
  s.AsString();
  // The networks line is broken JSON but it is not blank, and the empty line follows it. That is
  // enough for the file to be taken as an estimate, with the networks alone given up.
  QByteArray text = "{\"COUNTER_NET\":\"1\",\"NETWORKS\":[\r\n\r\n";
  for (const auto &o : s.List) {
    TJSON whole;
    o->ComposeJSON(whole);
    // A blank line holds no object: passed over.
    text += Json::DumpAscii(whole).toLatin1() + "\r\n \r\n";
  }
  QVERIFY(TestFiles::writeAll(QStringLiteral("broken.txt"), text));

  TPSmeta fresh;
  // The shown estimate has a network of its own, so the empty list checked at the end proves that
  // the old networks do not remain next to the new objects.
  fillShown(fresh);
  PromptScript script;
  script.expectButton(QStringLiteral("Сети не прочитаны..."), bOk);
  QVERIFY(fresh.LoadFromFile(QStringLiteral("broken.txt")));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().size(), 1);
  // An information box and not an error: the file is loaded all the same, unlike the refusals in
  // fileRefused.
  QCOMPARE(script.seen().value(0).MsgType, int(mInfo));
  QCOMPARE(objectNames(fresh), (QStringList{"Первый", "Второй"}));
  QVERIFY(fresh.Networks->List.empty());
}

// A file that is not wholly an estimate's is refused with one box naming its first faulty line,
// and the estimate shown stays exactly as it was; blank lines and an estimate of no objects load.
// Lines: "N" the saved networks line, "O1".."O3" the saved object lines, "cut:", "head:" and
// "tail:" a part of one, anything else the line itself.
void tst_UPSmeta_Text::fileRefused_data() {
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<int>("line"); // the line the box names; 0: the file loads
  QTest::addColumn<QString>("why");
  QTest::addColumn<QStringList>("loaded");
  // The messages follow the order of the checks: the first line must not be blank, the second must
  // be blank, each further line that is not blank must be a JSON object, and that object must be
  // one of the estimate's.
  const QString noNetworks = QStringLiteral("нет описания сетей, это не файл сметы");
  const QString noHead =
      QStringLiteral("нет пустой строки после описания сетей, это не файл сметы");
  const QString notJson = QStringLiteral("не объект JSON");
  const QString notObject = QStringLiteral("не объект сметы");
  const QStringList none;
  QTest::newRow("not an estimate") << QStringList{"this is not an estimate"} << 2 << noHead << none;
  QTest::newRow("empty file") << QStringList{} << 1 << noNetworks << none;
  QTest::newRow("blank lines only") << QStringList{" ", ""} << 1 << noNetworks << none;
  QTest::newRow("networks without the empty line") << QStringList{"N"} << 2 << noHead << none;
  QTest::newRow("object lines without the head")
      << QStringList{"O1", "O2", "O3"} << 2 << noHead << none;
  QTest::newRow("text in the empty line") << QStringList{"N", "x", "O1"} << 2 << noHead << none;
  QTest::newRow("object line cut")
      << QStringList{"N", "", "O1", "cut:O2", "O3"} << 4 << notJson << none;
  QTest::newRow("last object line cut")
      << QStringList{"N", "", "O1", "O2", "cut:O3"} << 5 << notJson << none;
  QTest::newRow("object line broken in two")
      << QStringList{"N", "", "O1", "head:O2", "tail:O2", "O3"} << 4 << notJson << none;
  QTest::newRow("text between objects")
      << QStringList{"N", "", "O1", "не объект", "O2"} << 4 << notJson << none;
  // An array is valid JSON, yet it gets the same message as broken text, because an object is
  // asked for.
  QTest::newRow("JSON array line")
      << QStringList{"N", "", "O1", "[\"O2\"]"} << 4 << notJson << none;
  // The networks line is a JSON object and passes that check; it fails on the next one, for want
  // of a base work, hence the other message.
  QTest::newRow("networks line repeated below")
      << QStringList{"N", "", "O1", "O2", "N"} << 5 << notObject << none;
  QTest::newRow("object without its base work")
      << QStringList{"N", "", "{\"NAME\":\"Б\"}", "O1"} << 3 << notObject << none;
  QTest::newRow("base work not an object")
      << QStringList{"N", "", "O1", "{\"NAME\":\"Б\",\"BASEWORK\":[]}"} << 4 << notObject << none;

  QTest::newRow("blank lines between and after objects")
      << QStringList{"N", "", "O1", "", "O2", " \t", "O3", ""} << 0 << QString()
      << QStringList{"Файловый 1", "Файловый 2", "Файловый 3"};
  // Repeated objects are not looked for: the same line twice gives two objects of the same name
  // and UID.
  QTest::newRow("an object repeated") << QStringList{"N", "", "O1", "O1"} << 0 << QString()
                                      << QStringList{"Файловый 1", "Файловый 1"};
  // The networks and the empty line alone make a whole file. The shown objects are then replaced
  // by none.
  QTest::newRow("no objects") << QStringList{"N", ""} << 0 << QString() << none;
}

void tst_UPSmeta_Text::fileRefused() {
  QFETCH(QStringList, lines);
  QFETCH(int, line);
  QFETCH(QString, why);
  QFETCH(QStringList, loaded);
  const QList<QByteArray> saved = savedFileLines();
  QCOMPARE(saved.size(), 5);
  // "N" is index 0 and "O1" to "O3" are 2 to 4: the digit plus one steps over the empty line, so
  // "O2" gives 3.
  const auto savedLine = [&saved](const QString &Name) {
    return Name == QLatin1String("N") ? saved.at(0) : saved.at(Name.mid(1).toInt() + 1);
  };
  QList<QByteArray> text;
  // The pieces are cut by bytes, which is harmless because a saved line is ASCII. "cut:" drops the
  // last 40 bytes and with them the closing brace; "head:" and "tail:" part at byte 60, so
  // together they make up the whole line.
  for (const QString &l : lines) {
    if (l == QLatin1String("N") || (l.size() == 2 && l.startsWith(u'O')))
      text << savedLine(l);
    else if (l.startsWith(QLatin1String("cut:")))
      text << savedLine(l.mid(4)).chopped(40);
    else if (l.startsWith(QLatin1String("head:")))
      text << savedLine(l.mid(5)).left(60);
    else if (l.startsWith(QLatin1String("tail:")))
      text << savedLine(l.mid(5)).mid(60);
    else
      text << l.toUtf8();
  }
  QVERIFY(TestFiles::writeAll(QStringLiteral("file.txt"), joinLines(text)));

  TPSmeta shown;
  fillShown(shown);
  // Taken before loading as the full closed part, so a change in any stored field is noticed and
  // not only one in the names.
  const QString before = closedPart(shown);
  const QString box = QStringLiteral("Файл сметы не загружен: строка %1 – %2").arg(line).arg(why);
  PromptScript script;
  if (line > 0)
    script.expectButton(box, bOk);
  TDebugLines log;
  QCOMPARE(shown.LoadFromFile(QStringLiteral("file.txt")), line == 0);
  QVERIFY2(script.done(), qPrintable(script.report()));
  // A successful load is checked for replacement: the file's single network and objects, with
  // nothing of the shown estimate left. The checks below the return are for refusals only.
  if (line == 0) {
    QCOMPARE(objectNames(shown), loaded);
    QCOMPARE(shown.Networks->List.size(), std::size_t(1));
    QCOMPARE(shown.Networks->List.at(0)->NAME.ToString(), QStringLiteral("Сеть «Юг»"));
    return;
  }
  QCOMPARE(script.seen().size(), 1);
  QCOMPARE(script.seen().value(0).Text, box);
  QCOMPARE(script.seen().value(0).MsgType, int(mError));
  QCOMPARE(closedPart(shown), before);
  QCOMPARE(objectNames(shown), (QStringList{"Показан 1", "Показан 2", "Показан 3"}));
  QCOMPARE(shown.Networks->List.at(0)->NAME.ToString(), QStringLiteral("Сеть показанной сметы"));
}

// Saved files damaged as files get damaged (cut short, a bit flipped, a line inserted, repeated
// or lost), seeded so that a failure repeats. Each either loads every object line it holds, in
// its order, or is refused naming a line that is none of the saved file's sound lines and
// leaves the shown estimate's text as it was.
void tst_UPSmeta_Text::fileMutated() {
  const QList<QByteArray> savedBytes = savedFileLines();
  QCOMPARE(savedBytes.size(), 5);
  // The saved lines are ASCII, so Latin-1 turns them into strings without loss, ready to be
  // compared with the decoded lines of the damaged file.
  QStringList saved;
  for (const QByteArray &line : savedBytes)
    saved << QString::fromLatin1(line);
  const QStringList savedNames{"Файловый 1", "Файловый 2", "Файловый 3"};
  // The insertions reach different checks: plain text, an object with nothing in it, an array, a
  // blank line, an object without a base work, and bytes that are no JSON.
  const QList<QByteArray> inserts{"не объект", "{}", "[]", "", "{\"NAME\":\"Б\"}", "\x01\xff"};

  // fillShown gives the same estimate each time, so its text is worked out once here and serves
  // all the rounds.
  TPSmeta reference;
  fillShown(reference);
  const QString before = closedPart(reference);

  QRandomGenerator random(30);
  int refused = 0;
  int loaded = 0;
  for (int round = 0; round < 1500; ++round) {
    QByteArray text = joinLines(savedBytes);
    // The bound is exclusive, so a round makes 1 to 3 changes, each applied to what the one before
    // left.
    const int mutations = 1 + int(random.bounded(3));
    for (int m = 0; m < mutations; ++m) {
      // The pieces keep their CR, and the last one is the empty rest after the final break. Even
      // an empty text splits into one piece, so there is always an index to draw.
      QList<QByteArray> lines = text.split('\n');
      const qsizetype at = random.bounded(lines.size());
      // The first two cases change the bytes directly and go on with continue; falling through to
      // the join would overwrite their work with the lines split off before.
      switch (random.bounded(5)) {
      case 0: // cut short
        // The added 1 lets the draw reach the full length, which leaves the text whole, and 0
        // leaves nothing.
        text.truncate(random.bounded(text.size() + 1));
        continue;
      case 1: { // a bit flipped
        // An earlier cut may have left no bytes, and then there is none to flip.
        if (text.isEmpty())
          continue;
        const qsizetype i = random.bounded(text.size());
        text[i] = char(text.at(i) ^ (1 << random.bounded(8)));
        continue;
      }
      case 2: // a line inserted
        // The join adds only LF, so the CR is put on here. The empty insertion thus becomes a
        // proper blank line.
        lines.insert(at, inserts.at(random.bounded(inserts.size())) + "\r");
        break;
      case 3: // a line repeated elsewhere
        lines.insert(random.bounded(lines.size() + 1), lines.at(at));
        break;
      default: // a line lost
        lines.removeAt(at);
        break;
      }
      text = lines.join('\n');
    }
    QVERIFY(TestFiles::writeAll(QStringLiteral("mutated.txt"), text));
    // The file's lines as the code page reads them, blank ones emptied.
    QStringDecoder cp1251("windows-1251");
    // CRLF, a lone CR and a lone LF each end a line. Flipped bits do produce the lone ones, and
    // the numbers in the boxes can be checked only if both sides count lines the same way.
    QStringList lines = QString(cp1251(text))
                            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                            .replace(u'\r', u'\n')
                            .split(u'\n');
    // A final break ends the last line and does not start another, so the empty piece after it is
    // not a line.
    if (!lines.isEmpty() && lines.last().isEmpty())
      lines.removeLast();
    for (QString &l : lines)
      if (l.trimmed().isEmpty())
        l.clear();

    TPSmeta shown;
    fillShown(shown);
    PromptScript script; // nothing expected: every box is seen and checked below
    const bool ok = shown.LoadFromFile(QStringLiteral("mutated.txt"));
    const QList<TPromptRequest> &boxes = script.seen();
    const QByteArray where = "round " + QByteArray::number(round);
    if (!ok) {
      ++refused;
      // One box for each refusal, however many lines are damaged.
      QVERIFY2(boxes.size() == 1, where.constData());
      QCOMPARE(boxes.at(0).MsgType, int(mError));
      static const QRegularExpression lineNo(
          QStringLiteral("^Файл сметы не загружен: строка (\\d+) – "));
      const QRegularExpressionMatch match = lineNo.match(boxes.at(0).Text);
      QVERIFY2(match.hasMatch(), where.constData());
      const int n = match.captured(1).toInt();
      const QString named = lines.value(n - 1);
      if (n == 1)
        QVERIFY2(named.isEmpty(), where.constData());
      else if (n == 2)
        QVERIFY2(!named.isEmpty() || lines.size() < 2, where.constData());
      else
        QVERIFY2(!named.isEmpty() && !saved.mid(2).contains(named),
                 (where + " names a sound line").constData());
      QVERIFY2(closedPart(shown) == before, (where + " changed the estimate").constData());
      continue;
    }
    ++loaded;
    // Every object line is an object, in its order; a sound one is the saved object.
    QVERIFY2(lines.size() >= 2 && lines.at(1).isEmpty(), where.constData());
    // Counting the lines that are not blank catches a loader that skips one it cannot read and
    // still reports success.
    QStringList objectLines;
    for (qsizetype i = 2; i < lines.size(); ++i)
      if (!lines.at(i).isEmpty())
        objectLines << lines.at(i);
    QVERIFY2(shown.ObjectsCount() == objectLines.size(), (where + " lost an object").constData());
    for (qsizetype i = 0; i < objectLines.size(); ++i) {
      // Indexes 2 to 4 of the saved lines match names 0 to 2. A line changed inside a value can
      // still be a readable object; it is not found, gives -1, and only its presence in the count
      // is checked.
      const qsizetype k = saved.indexOf(objectLines.at(i));
      if (k >= 2)
        QCOMPARE(shown.List.at(i)->NAME.ToString(), savedNames.at(k - 2));
    }
    // A sound networks line reads without a word; otherwise at most the one message.
    QVERIFY2(boxes.size() <= 1, where.constData());
    // An intact networks line must bring no box. A damaged one may bring one or none, because a
    // flipped bit inside a name still leaves JSON that reads.
    if (lines.at(0) == saved.at(0))
      QVERIFY2(boxes.isEmpty(), where.constData());
    if (!boxes.isEmpty())
      QCOMPARE(boxes.at(0).Text, QStringLiteral("Сети не прочитаны..."));
  }
  // The damage reaches both outcomes.
  QVERIFY(refused > 100);
  // A guard for the test itself: if nearly all rounds ended the same way, the checks of the other
  // outcome would hardly run and would pass unnoticed.
  QVERIFY(loaded > 100);
}

void tst_UPSmeta_Text::fileInWindows1251() {
  TPSmeta s;
  setOptions(s);
  TNet *net = s.Networks->Append();
  net->NAME = QStringLiteral("Сеть Юг");
  addNamedObject(s, QStringLiteral("Жилой дом \"Ёлка\" \\ 1"), 1, 1, 2.5);
  s.AsString();
  // Written unescaped in the code page by another program.
  QStringEncoder cp1251("windows-1251");
  // Dump leaves the Cyrillic letters as they are, where DumpAscii would escape them; the encoder
  // then makes one byte of each.
  QByteArray text = cp1251(Json::Dump(s.Networks->JSGenerate()));
  text += "\r\n\r\n";
  TJSON whole;
  s.List.at(0)->ComposeJSON(whole);
  text += cp1251(Json::Dump(whole));
  text += "\r\n";
  // The encoder replaces what the code page lacks and records an error. This makes sure that the
  // names really went into the file as spelled above.
  QVERIFY(!cp1251.hasError());
  QVERIFY(text.contains('\xC6')); // "Ж" as the code page has it
  QVERIFY(TestFiles::writeAll(QStringLiteral("cp1251.txt"), text));

  TPSmeta fresh;
  PromptScript script;
  QVERIFY(fresh.LoadFromFile(QStringLiteral("cp1251.txt")));
  // Letters in the upper half of the code page have to come through without a box; read as UTF-8
  // these bytes would be invalid.
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(objectNames(fresh), QStringList{QStringLiteral("Жилой дом \"Ёлка\" \\ 1")});
  QCOMPARE(fresh.Networks->List.at(0)->NAME.ToString(), QStringLiteral("Сеть Юг"));
}

void tst_UPSmeta_Text::fileMissing() {
  TPSmeta s;
  setOptions(s);
  s.Networks->Append()->NAME = QStringLiteral("Сеть");
  addNamedObject(s, QStringLiteral("Остаётся"), 1, 1, 2.5);
  TDebugLines log;
  PromptScript script;
  QVERIFY(!s.LoadFromFile(QStringLiteral("no such file.txt")));
  QVERIFY(!s.LoadFromFile(QStringLiteral("."))); // a folder reads as nothing
  QVERIFY2(script.done(), qPrintable(script.report()));
  // Checked after both failed loads: the objects and the network are still there, so nothing is
  // cleared before the file has been read.
  QCOMPARE(objectNames(s), QStringList{QStringLiteral("Остаётся")});
  QCOMPARE(s.Networks->List.size(), std::size_t(1));
  QCOMPARE(log.Lines, QStringList());
}

TESVAR_TEST_GUILESS_MAIN(tst_UPSmeta_Text)
#include "tst_UPSmeta_Text.moc"
