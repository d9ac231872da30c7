// labels: db net
// The estimate: its set-up, its objects and their questions, the status and the totals of an
// estimate, the summaries of the calculation entry, the changes applied to every object, the
// norms of construction works loaded for a calculation date from a private MariaDB server, the
// editor's tree questions and the callbacks into the editor.

#include "DtaReplicatedRows.h"
#include "WorkBaseFixture.h"
#include "DtaTestSupport.h"
#include "PromptScript.h"
#include "UAppWindows.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

#include <functional>
#include <stdexcept>

using namespace DtaTest;

using namespace EstimateTest;

namespace {



// The twelve summary fields in their order, "-" for unassigned.
QStringList fields(const TObjectSummary &S) {
  QStringList l;
  for (const VDouble *v :
       {&S.NZT, &S.NORMPRICE, &S.NZTTOTAL, &S.TOTALPRICE, &S.TOTAX, &S.TAXFREE, &S.TAXSUM,
        &S.TAXPRICE, &S.SSR, &S.SSRIND, &S.SSR_TOTAX, &S.SSRIND_TOTAX})
    l << shown(*v);
  return l;
}

// The estimate's twelve totals in the summary's order.
QStringList totals(const TForCalc &R) {
  QStringList l;
  for (const VDouble *v : {&R.NZT, &R.NORMPRICE, &R.NZTTOTAL, &R.TOTALPRICE, &R.TOTAX, &R.TAXFREE,
                           &R.TAXSUM, &R.TAXPRICE, &R.NORMPRICESSR, &R.NORMPRICESSRIND,
                           &R.NORMPRICESSROBL, &R.NORMPRICESSROBLIND})
    l << shown(*v);
  return l;
}

const QStringList kUnassigned(12, QStringLiteral("-"));

// Every one of the twelve result fields at the value.
void fill(TForCalc &R, double value) {
  for (VDouble *v : {&R.NZT, &R.NORMPRICE, &R.NZTTOTAL, &R.TOTALPRICE, &R.TOTAX, &R.TAXFREE,
                     &R.TAXSUM, &R.TAXPRICE, &R.NORMPRICESSR, &R.NORMPRICESSRIND,
                     &R.NORMPRICESSROBL, &R.NORMPRICESSROBLIND})
    *v = value;
}

// A new object of the estimate, normed by its natural indicator, with its result in place;
// calculated unless told.
TPObject *addObject(TPSmeta &smeta, double value, int status = ST_CALCULATED) {
  auto o = std::make_unique<TPObject>(&smeta);
  o->WBList->BaseData->CALCBASEDATA = true;
  fill(o->R, value);
  fill(o->WBList->R, value);
  fill(o->WAList->R, value);
  fill(o->WRList->R, value);
  o->Set_ST_Status(status);
  TPObject *raw = o.get();
  smeta.Add(std::move(o));
  return raw;
}

// An editor that records what the estimate asks of it; Broken makes its tree questions throw.
struct TSmetaRecordingEditor : IEstimateEditor {
  QStringList calls;
  QVariant top;
  QList<TRowState> rows;
  bool Broken = false;
  void SetModified(bool Value) override { calls << QStringLiteral("SetModified %1").arg(Value); }
  void DoSummary() override { calls << QStringLiteral("DoSummary"); }
  void SaveNodeExp() override { calls << QStringLiteral("SaveNodeExp"); }
  void RestoreNodeExp() override { calls << QStringLiteral("RestoreNodeExp"); }
  QVariant TopVisibleRowID() const override {
    if (Broken)
      throw std::runtime_error("tree gone");
    return top;
  }
  QList<TRowState> RowsInDisplayOrder() const override {
    if (Broken)
      throw std::runtime_error("tree gone");
    return rows;
  }
};

// The calculation entry an editor hands in.
struct TSmetaEntry : ICalcSmetaEntry {
  VDate DEVELOP_BEGIN() const override { return ymd(2024, 4, 1); }
  VDate DEVELOP_END() const override { return ymd(2024, 9, 30); }
  VDate DATE_SSR() const override { return ymd(2024, 1, 1); }
  VDate DATE_CALCULATION() const override { return ymd(2024, 3, 15); }
  int TYP() const override { return 2; }
  void GetTotals(TObjectSummary &, TObjectSummary &, TObjectSummary &,
                 TObjectSummary &) const override {}
};

// The program's windows as far as the wait window goes: its messages recorded.
struct TWaitRecorder : IAppWindows {
  QStringList *messages = nullptr;
  QWidget window;
  explicit TWaitRecorder(QStringList *Messages) : messages(Messages) {}
  TDate GetDate(QWidget *, TDate DefDate) override { return DefDate; }
  TOperationResult GetText(QWidget *, const QString &, const QString &, const QString &, int,
                           QString &) override {
    return rCancel;
  }
  int GetInteger(QWidget *, const QString &, const QString &, int DVal, int) override {
    return DVal;
  }
  TWindowRef WaitStart(QWidget *, bool) override { return &window; }
  void WaitSetMessage(const QString &Message) override { *messages << Message; }
  void WaitSetColor(const QColor &) override {}
  void WaitStop() override {}
  QWidget *ShowLogWindow() override { return nullptr; }
};

// A norms-of-construction-works record as the server sends it.
TJSON smrRecord(int id, const QString &dateSmr) {
  return Record(QStringLiteral(R"({"ID":"%1","SRT":"%1","DATE_B":"2020-01-01",)"
                               R"("DATE_E":"2099-12-31","Date_SMR":"%2","Cost_SMR":"%1000.00",)"
                               R"("NZT":"%1.5","Doc_ID":"140","Rec_Ver":"1"})")
                    .arg(id)
                    .arg(dateSmr));
}

} // namespace

class tst_UPSmeta : public QObject {
  Q_OBJECT

  TDtaFixture f;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UPSmeta")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    f.dta->RazIndexList = {QStringLiteral("5=1,2")};
  }
  // The collection tables a case reads, made anew and empty.
  void collection(std::initializer_list<const char *> Tables) {
    for (const char *t : Tables)
      f.CreateFromCatalogue(QString::fromLatin1(t));
  }
  void cleanup() { f.Leave(); }

  void emptyEstimate();
  void initForms();
  void calcDate_data();
  void calcDate();
  void objects();
  void objectByUID_data();
  void objectByUID();
  void smetaStatus_data();
  void smetaStatus();
  void calculate();
  void summaryRounded();
  void deletedCalculatedObject();
  void summaryFilters();
  void periodBounds();
  void visibleWorks();
  void networks();
  void borrowedOptionsAndNetworks();
  void newObjectUID();
  void clear();
  void apply_data();
  void apply();
  void recalcWaitMessages();
  void recalcSSR();
  void setDateCalc_data();
  void setDateCalc();
  void callbacks();
  void treeQuestions_data();
  void treeQuestions();
  void treeQuestionsFail();
  void redraw();
  void redrawFailures();
  void redrawOnHandle();
  void redrawObject_data();
  void redrawObject();
};

void tst_UPSmeta::emptyEstimate() {
  TPSmeta smeta;
  fill(smeta.R, 5.0);
  smeta.Calculate();
  QCOMPARE(totals(smeta.R), kUnassigned);
  QCOMPARE(smeta.GetSmetaStatus(), 10);
  TObjectSummary s;
  s.NZT = 1.0;
  smeta.GetSummary(s);
  QCOMPARE(fields(s), kUnassigned);
  QCOMPARE(fields(smeta.FTOTAL), kUnassigned);
  for (auto get : {&TPSmeta::GetSummaryA, &TPSmeta::GetSummaryO, &TPSmeta::GetSummaryS}) {
    TObjectSummary other;
    other.TAXSUM = 3.0;
    (smeta.*get)(other);
    QCOMPARE(fields(other), kUnassigned);
  }
  QCOMPARE(TextFormat::dateText(smeta.GetMinimalDateBegin()), QStringLiteral("01.01.2100"));
  QCOMPARE(TextFormat::dateText(smeta.GetMaximumDateEnd()), QStringLiteral("01.01.1900"));
  QCOMPARE(smeta.GetCountObjectsWithBaseData(), 0);
  QVERIFY(!smeta.HaveObjectsWithBaseData());
  QVERIFY(!smeta.HasVisibleAdd() && !smeta.HasVisibleRel());
}

// Without a table of the editor the estimate's own tree table is used; either is emptied. The
// entry's form takes the entry's dates and kind and says so in the log window.
void tst_UPSmeta::initForms() {
  TPSmeta own;
  TMemTable *ownTable = own.Table;
  ownTable->Append();
  ownTable->FieldByName(QStringLiteral("ID")).SetAsInteger(1);
  ownTable->Post();
  own.Options->COST = 77.0;
  TCalculation_List_Rec rec;
  rec.TYP = 3;
  rec.ID = 15;
  own.Init(nullptr, rec);
  QCOMPARE(own.Table, ownTable);
  QVERIFY(own.Table->Active() && own.Table->IsEmpty());
  QCOMPARE(own.OP_KIND.VALUE, 3);
  QCOMPARE(TPSmeta::KindNames(), (QStringList{"Проектные работы", "Обследовательские работы",
                                              "Научно-исследовательские работы"}));
  QCOMPARE(own.CLR.ID, 15);
  // Fresh parameters and networks.
  QVERIFY(own.Options->COST.IsNull());
  QVERIFY(own.Networks->List.empty() && own.Networks->Parent == &own);

  TMemTable editorTable;
  EstimateTables::DefineOL(editorTable);
  editorTable.Append();
  editorTable.FieldByName(QStringLiteral("ID")).SetAsInteger(1);
  editorTable.Post();
  TDebugLines lines;
  TPSmeta edited;
  TSmetaEntry entry;
  edited.Init(&editorTable, entry);
  QCOMPARE(edited.Table, &editorTable);
  QVERIFY(editorTable.IsEmpty());
  QCOMPARE(TDate(edited.Options->DATECALC), ymd(2024, 3, 15));
  QCOMPARE(TDate(edited.Options->DATEB), ymd(2024, 4, 1));
  QCOMPARE(TDate(edited.Options->DATEE), ymd(2024, 9, 30));
  QCOMPARE(edited.OP_KIND.VALUE, 2);
  QCOMPARE(lines.Lines, (QStringList{QStringLiteral("---> TID : 2"), QString()}));

  // A closed table of the editor is opened.
  TMemTable closed;
  EstimateTables::DefineOL(closed);
  closed.Close();
  TPSmeta third;
  third.Init(&closed, rec);
  QVERIFY(closed.Active());
}

void tst_UPSmeta::calcDate_data() {
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QString>("expected"); // "-": Null
  QTest::newRow("day serial") << QVariant(ymd(2024, 3, 5)) << "05.03.2024";
  QTest::newRow("serial with a time") << QVariant(ymd(2024, 3, 5) + 0.75) << "05.03.2024";
  QTest::newRow("date") << QVariant(QDate(2023, 12, 31)) << "31.12.2023";
  QTest::newRow("moment") << QVariant(QDateTime(QDate(2023, 1, 2), QTime(13, 30))) << "02.01.2023";
  QTest::newRow("short date text") << QVariant(QStringLiteral("07.08.2022")) << "07.08.2022";
  QTest::newRow("stored date text") << QVariant(QStringLiteral("2022-08-07")) << "07.08.2022";
  QTest::newRow("no date text") << QVariant(QStringLiteral("32.01.2022")) << "-";
  QTest::newRow("empty text") << QVariant(QString()) << "-";
  QTest::newRow("null") << QVariant() << "-";
}

void tst_UPSmeta::calcDate() {
  QFETCH(QVariant, value);
  QFETCH(QString, expected);
  TPSmeta smeta;
  smeta.FOP_CALC_DATE = QStringLiteral("old");
  smeta.SetOP_CALC_DATE(value);
  if (expected == QLatin1String("-")) {
    QVERIFY(smeta.FOP_CALC_DATE.isNull());
    return;
  }
  QCOMPARE(smeta.FOP_CALC_DATE.typeId(), int(QMetaType::QDateTime));
  const QDateTime moment = smeta.FOP_CALC_DATE.toDateTime();
  QCOMPARE(moment.time(), QTime(0, 0));
  QCOMPARE(moment.date().toString(QStringLiteral("dd.MM.yyyy")), expected);
}

void tst_UPSmeta::objects() {
  TPSmeta smeta;
  TPSmeta other;
  auto made = std::make_unique<TPObject>(&other);
  TPObject *raw = made.get();
  smeta.Add(std::move(made));
  smeta.Add(nullptr);
  QCOMPARE(smeta.ObjectsCount(), 1);
  QCOMPARE(raw->Parent, &smeta);
  QCOMPARE(raw->Smeta(), &smeta);
  QCOMPARE(raw->Options(), smeta.Options.get());
  QCOMPARE(smeta.GetObject(0), raw);
  QCOMPARE(smeta.GetObject(1), nullptr);
  QCOMPARE(smeta.GetObject(-1), nullptr);
  // Objects whose base data is calculated from the natural indicator.
  QVERIFY(!raw->isCalcBaseData());
  QCOMPARE(smeta.GetCountObjectsWithBaseData(), 0);
  QVERIFY(!smeta.HaveObjectsWithBaseData());
  TPObject *normed = addObject(smeta, 1.0);
  QCOMPARE(smeta.GetCountObjectsWithBaseData(), 1);
  QVERIFY(smeta.HaveObjectsWithBaseData());
  raw->WBList->BaseData->CALCBASEDATA = true;
  QCOMPARE(smeta.GetCountObjectsWithBaseData(), 2);
  normed->WBList->BaseData->CALCBASEDATA = false;
  raw->WBList->BaseData->CALCBASEDATA = false;
  QVERIFY(!smeta.HaveObjectsWithBaseData());
}

void tst_UPSmeta::objectByUID_data() {
  QTest::addColumn<QString>("uid");
  QTest::addColumn<int>("found"); // position, -1: none
  QTest::newRow("unknown") << "99" << -1;
  QTest::newRow("empty: first object without one") << "" << 1;
  QTest::newRow("a UID held twice: the first") << "5" << 0;
  QTest::newRow("another") << "6" << 2;
  QTest::newRow("not a number") << "abc" << -1;
}

void tst_UPSmeta::objectByUID() {
  QFETCH(QString, uid);
  QFETCH(int, found);
  TPSmeta smeta;
  addObject(smeta, 1.0)->UID = 5;
  addObject(smeta, 1.0);
  addObject(smeta, 1.0)->UID = 6;
  addObject(smeta, 1.0);
  addObject(smeta, 1.0)->UID = 5;
  QCOMPARE(smeta.GetObjectByUID(uid), found < 0 ? nullptr : smeta.GetObject(found));
}

void tst_UPSmeta::smetaStatus_data() {
  QTest::addColumn<QList<int>>("statuses"); // -1: deleted at 90, -2: unused at 10
  QTest::addColumn<int>("expected");
  QTest::newRow("locked and calculated") << QList<int>{99, 90} << 90;
  QTest::newRow("one deleted") << QList<int>{99, 90, -1} << 7;
  QTest::newRow("deleted first") << QList<int>{-1, 50} << 7;
  QTest::newRow("locked alone") << QList<int>{99} << 90;
  QTest::newRow("the lowest") << QList<int>{90, 80, 95} << 80;
  QTest::newRow("not calculated") << QList<int>{90, 10} << 10;
  QTest::newRow("an unused object is not looked at") << QList<int>{-2, 90} << 90;
  QTest::newRow("none used") << QList<int>{-2} << 10;
}

void tst_UPSmeta::smetaStatus() {
  QFETCH(QList<int>, statuses);
  QFETCH(int, expected);
  TPSmeta smeta;
  for (int s : statuses) {
    TPObject *o = addObject(smeta, 1.0, s < 0 ? (s == -1 ? 90 : 10) : s);
    if (s == -1)
      o->Set_ST_Deleted();
    if (s == -2)
      o->Set_ST_UnUsed();
  }
  QCOMPARE(smeta.GetSmetaStatus(), expected);
}

// Plain sums: a sum is set once an object is added even when its values are unset; the taxable
// and tax-free amounts are set only while not 0; the obligation prices are not summed. An
// uncalculated object is left out.
void tst_UPSmeta::calculate() {
  TPSmeta smeta;
  TPObject *a = addObject(smeta, 100.004);
  a->R.TOTAX = 40.0;
  a->R.TAXFREE = 0.5;
  TPObject *b = addObject(smeta, 0.0);
  for (VDouble *v :
       {&b->R.NZT, &b->R.NORMPRICE, &b->R.NZTTOTAL, &b->R.TOTALPRICE, &b->R.TAXSUM, &b->R.TAXPRICE,
        &b->R.NORMPRICESSR, &b->R.NORMPRICESSRIND, &b->R.TOTAX, &b->R.TAXFREE})
    v->Clear();
  b->R.TOTAX = -40.0;
  b->R.TAXFREE = 0.25;
  addObject(smeta, 1000.0, 10);
  smeta.Calculate();
  QCOMPARE(totals(smeta.R), (QStringList{"100,004", "100,004", "100,004", "100,004", "-", "0,75",
                                         "100,004", "100,004", "100,004", "100,004", "-", "-"}));
  // The unset values of the second object alone: set zeros.
  a->Set_ST_Status(10);
  smeta.Calculate();
  QCOMPARE(totals(smeta.R),
           (QStringList{"0", "0", "0", "0", "-40", "0,25", "0", "0", "0", "0", "-", "-"}));
}

// Each object's values are rounded to kopecks before they are added: 0,004 twice is 0, which a
// summary leaves unset; the taxable and tax-free amounts and the summary-estimate prices are
// added as they are.
void tst_UPSmeta::summaryRounded() {
  TPSmeta smeta;
  addObject(smeta, 0.004);
  addObject(smeta, 0.004);
  TObjectSummary s;
  smeta.GetSummary(s);
  QCOMPARE(fields(s), (QStringList{"-", "-", "-", "-", "0,008", "0,008", "-", "-", "0,008", "0,008",
                                   "0,008", "0,008"}));
  QCOMPARE(fields(smeta.FTOTAL), fields(s));
  smeta.Calculate();
  QCOMPARE(shown(smeta.R.NZT), QStringLiteral("0,008"));
  // Rounded half away from zero: 0,005 twice is 0,02.
  TPSmeta half;
  addObject(half, 0.005);
  addObject(half, 0.005);
  half.GetSummary(s);
  QCOMPARE(shown(s.NZT), QStringLiteral("0,02"));
}

void tst_UPSmeta::deletedCalculatedObject() {
  TPSmeta smeta;
  addObject(smeta, 10.0);
  addObject(smeta, 1000.0)->Set_ST_Deleted();
  smeta.Calculate();
  QCOMPARE(shown(smeta.R.TOTALPRICE), QStringLiteral("10"));
  QCOMPARE(shown(smeta.R.TOTAX), QStringLiteral("10"));
  const QStringList ten = {"10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "10", "10"};
  TObjectSummary s;
  smeta.GetSummary(s);
  QCOMPARE(fields(s), ten);
  smeta.GetSummaryA(s);
  QCOMPARE(fields(s), ten);
  smeta.GetSummaryO(s);
  QCOMPARE(fields(s), ten);
  smeta.GetSummaryS(s);
  QCOMPARE(fields(s), ten);
}

// Each summary has its source and filter and leaves its copy in its own total.
void tst_UPSmeta::summaryFilters() {
  TPSmeta smeta;
  TPObject *calculated = addObject(smeta, 1.0);
  fill(calculated->WBList->R, 2.0);
  fill(calculated->WAList->R, 3.0);
  fill(calculated->WRList->R, 4.0);
  // Not calculated, but its base data is: only the main works' summary takes it.
  TPObject *open = addObject(smeta, 100.0, 10);
  fill(open->WBList->R, 200.0);
  // Calculated, its base data not from the natural indicator: left out of the main works.
  TPObject *noBase = addObject(smeta, 1000.0);
  noBase->WBList->BaseData->CALCBASEDATA = false;
  TObjectSummary s;
  smeta.GetSummary(s);
  QCOMPARE(shown(s.TOTALPRICE), QStringLiteral("1001"));
  QCOMPARE(fields(smeta.FTOTAL), fields(s));
  smeta.GetSummaryO(s);
  QCOMPARE(shown(s.TOTALPRICE), QStringLiteral("202"));
  QCOMPARE(shown(s.SSRIND_TOTAX), QStringLiteral("202"));
  QCOMPARE(fields(smeta.OTOTAL), fields(s));
  smeta.GetSummaryA(s);
  QCOMPARE(shown(s.TOTALPRICE), QStringLiteral("1003"));
  QCOMPARE(fields(smeta.ATOTAL), fields(s));
  smeta.GetSummaryS(s);
  QCOMPARE(shown(s.TOTALPRICE), QStringLiteral("1004"));
  QCOMPARE(fields(smeta.STOTAL), fields(s));
  // The copies stay each their own.
  QCOMPARE(shown(smeta.FTOTAL.TOTALPRICE), QStringLiteral("1001"));
  QCOMPARE(shown(smeta.OTOTAL.TOTALPRICE), QStringLiteral("202"));
  TObjectSummary copy;
  TPSmeta::AssignSummary(copy, smeta.STOTAL);
  QCOMPARE(fields(copy), fields(smeta.STOTAL));
}

void tst_UPSmeta::periodBounds() {
  TPSmeta smeta;
  TPObject *a = addObject(smeta, 1.0);
  a->R.DATEB = ymd(2024, 5, 1);
  a->R.DATEE = ymd(2024, 7, 31);
  TPObject *b = addObject(smeta, 1.0, 10);
  b->R.DATEB = ymd(2024, 2, 1);
  b->R.DATEE = ymd(2024, 6, 30);
  b->Set_ST_Deleted();
  QCOMPARE(smeta.GetMinimalDateBegin(), ymd(2024, 2, 1));
  QCOMPARE(smeta.GetMaximumDateEnd(), ymd(2024, 7, 31));
}

void tst_UPSmeta::visibleWorks() {
  TPSmeta smeta;
  TPObject *o = addObject(smeta, 1.0);
  TWork *w = o->WAList->Append();
  w->Set_ST_Non_Calculated();
  QVERIFY(!smeta.HasVisibleAdd());
  w->Set_ST_Calculated();
  QVERIFY(smeta.HasVisibleAdd());
  QVERIFY(!smeta.HasVisibleRel());
  addObject(smeta, 1.0)->WRList->Append()->Set_ST_Calculated();
  QVERIFY(smeta.HasVisibleRel());
  // The works of an uncalculated object are not shown.
  o->Set_ST_Status(10);
  QVERIFY(!smeta.HasVisibleAdd());
}

void tst_UPSmeta::networks() {
  TPSmeta smeta;
  TNet *net = smeta.Networks->Append();
  net->LENGTH = 100.0;
  TNetSection *used = net->Append(40.0);
  TNetSection *free = net->Append(30.0);
  TNetSection unnumbered(net);
  TPObject *plain = addObject(smeta, 1.0);
  plain->NAME = QStringLiteral("Здание");
  TPObject *bound = addObject(smeta, 1.0);
  bound->NAME = QStringLiteral("Теплосеть");
  bound->OBJECT_TYPE = 120;
  bound->NET_ID = net->ID;
  bound->NET_SECTION_ID = used->ID;
  bound->WBList->BaseData->NP = 40.0;
  QVERIFY(smeta.isNetSectionUsed(*used));
  QVERIFY(!smeta.isNetSectionUsed(*free));
  QVERIFY(!smeta.isNetSectionUsed(unnumbered));
  QCOMPARE(smeta.GetObjectByNetSection(*used), bound);
  QCOMPARE(smeta.GetObjectByNetSection(*free), nullptr);
  QCOMPARE(smeta.GetObjectNameByNetSection(*used), QStringLiteral("Теплосеть"));
  QCOMPARE(smeta.GetObjectNameByNetSection(*free), QString());

  // A network object whose section is gone is unbound; one whose section is there stays.
  TPObject *orphan = addObject(smeta, 1.0);
  orphan->OBJECT_TYPE = 120;
  orphan->NET_ID = net->ID;
  orphan->NET_SECTION_ID = free->ID.VALUE + 10;
  orphan->WBList->BaseData->NP = 12.0;
  TDebugLines lines;
  smeta.CheckNetworks();
  QVERIFY(orphan->NET_SECTION_ID.IsNull() && orphan->WBList->BaseData->NP.IsNull());
  QCOMPARE(bound->NET_SECTION_ID.VALUE, used->ID.VALUE);
  QCOMPARE(lines.Lines, QStringList{QStringLiteral("---> CHECK NETWORKS :: OK")});
}

// A scratch estimate works under the parameters and networks of the estimate it borrows them
// from: a change through either is seen by both, and the lender's next Init leaves the borrower
// with live objects of its own.
void tst_UPSmeta::borrowedOptionsAndNetworks() {
  auto lender = std::make_unique<TPSmeta>();
  lender->Options->COST = 55.0;
  TNet *net = lender->Networks->Append();
  net->NAME = QStringLiteral("Сеть 1");
  TNetSection *section = net->Append(40.0);
  TPSmeta scratch;
  scratch.BorrowOptionsAndNetworks(*lender);
  TPObject *o = addObject(scratch, 1.0);
  QCOMPARE(o->Options(), lender->Options.get());
  QCOMPARE(o->GetNetworks(), lender->Networks.get());
  QCOMPARE(o->GetNetworks()->GetNetSection(section->ID.VALUE), section);
  scratch.Options->NDS = 12.0;
  QCOMPARE(lender->Options->NDS.VALUE, 12.0);
  scratch.Networks->Append()->NAME = QStringLiteral("Сеть 2");
  QCOMPARE(int(lender->Networks->List.size()), 2);

  TCalculation_List_Rec rec;
  rec.TYP = 1;
  lender->Init(nullptr, rec);
  QVERIFY(lender->Options.get() != scratch.Options.get());
  QVERIFY(lender->Networks->List.empty());
  lender.reset();
  // The lent objects outlive their lender.
  QCOMPARE(scratch.Options->COST.VALUE, 55.0);
  QCOMPARE(o->GetNetworks()->GetNetByID(net->ID.VALUE)->NAME.VALUE, QStringLiteral("Сеть 1"));
}

// A UID the clock gives that an object of the estimate already holds (made elsewhere, or a
// moment ago) moves on to the next free number; two objects added in one second differ.
void tst_UPSmeta::newObjectUID() {
  TPSmeta smeta;
  const int now = NewNumericID();
  // The next fifty seconds' ids are taken: the clock cannot get past them during the test.
  for (int i = 1; i <= 50; ++i)
    addObject(smeta, 1.0)->UID = now + i;
  const int first = smeta.NewObjectUID();
  QCOMPARE(first, now + 51);
  addObject(smeta, 1.0)->UID = first;
  const int second = smeta.NewObjectUID();
  QCOMPARE(second, now + 52);
  QCOMPARE(smeta.GetObjectByUID(QString::number(first))->UID.VALUE, first);
  QVERIFY(smeta.GetObjectByUID(QString::number(second)) == nullptr);
}

// The networks are emptied, the objects released from the last; the parameters stay.
void tst_UPSmeta::clear() {
  TPSmeta smeta;
  smeta.Options->COST = 55.0;
  smeta.Networks->Append()->NAME = QStringLiteral("Сеть");
  addObject(smeta, 1.0)->NAME = QStringLiteral("Первый");
  addObject(smeta, 1.0)->NAME = QStringLiteral("Второй");
  TDebugLines lines;
  smeta.Clear();
  QCOMPARE(smeta.ObjectsCount(), 0);
  QVERIFY(smeta.Networks->List.empty());
  QCOMPARE(smeta.Networks->COUNTER_NET, 0);
  QCOMPARE(shown(smeta.Options->COST), QStringLiteral("55"));
  QCOMPARE(lines.Lines.last(), QStringLiteral("---> Очистка сетей :: ОК"));
  const QStringList log = f.log->LOG;
  const qsizetype start = log.indexOf(QStringLiteral("TPSMETA > Очистка списка объектов"));
  QVERIFY(start >= 0);
  QCOMPARE(log.mid(start, 3), (QStringList{QStringLiteral("TPSMETA > Очистка списка объектов"),
                                           QStringLiteral("TPSMETA > DELETE OBJECT <Второй> OK"),
                                           QStringLiteral("TPSMETA > DELETE OBJECT <Первый> OK")}));
  // An empty estimate clears as well; the estimate takes new objects after.
  smeta.Clear();
  addObject(smeta, 1.0);
  QCOMPARE(smeta.ObjectsCount(), 1);
}

void tst_UPSmeta::apply_data() {
  using TApply = std::function<void(TPSmeta &)>;
  QTest::addColumn<TApply>("apply");
  QTest::addColumn<QString>("check"); // what the objects took
  QTest::newRow("period") << TApply([](TPSmeta &s) {
    s.ApplyPeriod(VDate(ymd(2024, 5, 1)), VDate(ymd(2024, 5, 31)));
  }) << "DATEB 01.05.2024";
  QTest::newRow("tax rate") << TApply([](TPSmeta &s) {
    s.Options->NDS = 10.0;
    s.ApplyNDS(VDouble(10.0));
  }) << "TAXSUM";
  QTest::newRow("man-day cost") << TApply([](TPSmeta &s) {
    s.Options->COST = 100.0;
    s.ApplyCost(VDouble(100.0));
  }) << "BASECOST 100";
  QTest::newRow("contract labour coefficient")
      << TApply([](TPSmeta &s) { s.ApplyDogNZT(VDouble(0.5)); }) << "DOGNZT 0,5";
  QTest::newRow("contract cost coefficient")
      << TApply([](TPSmeta &s) { s.ApplyDogIndex(VDouble(0.8)); }) << "DOGINDEX 0,8";
}

// Every object takes the change and is priced again; the estimate's totals follow.
void tst_UPSmeta::apply() {
  using TApply = std::function<void(TPSmeta &)>;
  QFETCH(TApply, apply);
  QFETCH(QString, check);
  collection({"cost_indexes"});
  TPSmeta smeta;
  POptions &o = *smeta.Options;
  o.DATECALC = ymd(2024, 6, 1);
  o.DATEPRO = ymd(2024, 1, 1);
  o.COSTDATE = ymd(2024, 3, 1);
  o.DATEB = ymd(2024, 3, 1);
  o.DATEE = ymd(2024, 3, 31);
  o.COST = 50.0;
  o.NDS = 20.0;
  for (double nzt : {100.0, 40.0}) {
    auto obj = std::make_unique<TPObject>(&smeta);
    TWorkBase &wb = *obj->WBList;
    TBaseData &bd = *wb.BaseData;
    bd.R.NZT = nzt;
    bd.R.RAZ = QStringLiteral("5");
    bd.R.KIND = 1.0;
    bd.R.BASECOST = 50.0;
    bd.R.DATEB = ymd(2024, 3, 1);
    bd.R.DATEE = ymd(2024, 3, 31);
    bd.NP = 10.0;
    bd.CALCBASEDATA = true;
    wb.CoeffList->MAXVALUE = 2.0;
    wb.STAGE->SetStage(stSingle);
    wb.ConType->SetConstructionType(vsConstruction);
    smeta.Add(std::move(obj));
  }
  // Both priced at a cost of 50 first; the estimate's totals are then left stale.
  smeta.ApplyCost(VDouble(50.0));
  const QString before = shown(smeta.R.TOTALPRICE);
  const QString taxBefore = shown(smeta.R.TAXSUM);
  QCOMPARE(before, QStringLiteral("8400"));
  fill(smeta.R, 1.0);
  TDebugLines lines;
  PromptScript script;
  apply(smeta);
  QVERIFY2(script.done(), qPrintable(script.report()));
  for (const auto &obj : smeta.List) {
    const TForCalc &bd = obj->WBList->BaseData->R;
    const QStringList c = check.split(u' ');
    if (c[0] == QLatin1String("DATEB"))
      QCOMPARE(bd.DATEB.ToString(), c[1]);
    else if (c[0] == QLatin1String("BASECOST"))
      QCOMPARE(shown(bd.BASECOST), c[1]);
    else if (c[0] == QLatin1String("DOGNZT"))
      QCOMPARE(shown(bd.DOGNZT), c[1]);
    else if (c[0] == QLatin1String("DOGINDEX"))
      QCOMPARE(shown(bd.DOGINDEX), c[1]);
    QVERIFY(obj->is_Calculated());
  }
  const TForCalc &a = smeta.List[0]->R, &b = smeta.List[1]->R;
  QCOMPARE(shown(smeta.R.TOTALPRICE), (a.TOTALPRICE + b.TOTALPRICE).ToString());
  QCOMPARE(shown(smeta.R.TAXSUM), (a.TAXSUM + b.TAXSUM).ToString());
  QCOMPARE(shown(smeta.R.NZT), (a.NZT + b.NZT).ToString());
  if (check == QLatin1String("TAXSUM"))
    QVERIFY(shown(smeta.R.TAXSUM) != taxBefore);
  else if (!check.startsWith(QLatin1String("DATEB")))
    QVERIFY(shown(smeta.R.TOTALPRICE) != before);
}

// Each object is recalculated at the calculation date with its name in the wait window first.
void tst_UPSmeta::recalcWaitMessages() {
  collection({"zarn_norms"});
  QStringList messages;
  SetAppWindows(std::make_unique<TWaitRecorder>(&messages));
  f.options->Wait_win = true;
  f.options->WaitWin_Start(nullptr);
  TPSmeta smeta;
  smeta.Options->DATECALC = ymd(2024, 3, 1);
  for (const char *name : {"Дом", "Гараж"}) {
    TPObject *o = addObject(smeta, 1.0);
    o->NAME = QString::fromUtf8(name);
    o->OBJECT_TYPE = 1000;
    o->WBList->BaseData->NP.Clear();
  }
  TDebugLines lines;
  PromptScript script;
  smeta.Recalc();
  QVERIFY2(script.done(), qPrintable(script.report()));
  f.options->WaitWin_Stop();
  SetAppWindows(nullptr);
  QCOMPARE(messages, (QStringList{QStringLiteral("Перерасчет объекта <Дом>"),
                                  QStringLiteral("Перерасчет объекта <Гараж>")}));
  QCOMPARE(lines.Lines.count(QStringLiteral("---> USER OBJECT RECALC")), 2);
  // Without a wait window nothing is shown and the recalculation runs all the same.
  smeta.Recalc();
  QCOMPARE(messages.size(), 2);
}

// Each object's summary-estimate price is made again from its parts'; the estimate's totals
// wait for the next calculation.
void tst_UPSmeta::recalcSSR() {
  TPSmeta smeta;
  smeta.Options->SSR_DATE = ymd(2024, 1, 1);
  smeta.Options->SSR_COSTINDEX = 40.0;
  for (double price : {1000.0, 250.0}) {
    TPObject *o = addObject(smeta, price);
    o->R.NORMPRICESSR = 999.0;
    TWork *w = o->WAList->Append();
    w->Set_ST_Calculated();
    w->R.NORMPRICE = price / 10;
    w->R.TOTALPRICE = price / 10;
  }
  smeta.R.NORMPRICESSR = 5.0;
  TDebugLines lines;
  smeta.RecalcSSR();
  for (const auto &o : smeta.List) {
    const VDouble parts =
        o->WBList->R.NORMPRICESSR + o->WAList->R.NORMPRICESSR + o->WRList->R.NORMPRICESSR;
    QCOMPARE(shown(o->R.NORMPRICESSR), parts.ToString());
    QVERIFY(shown(o->R.NORMPRICESSR) != QLatin1String("999"));
  }
  QCOMPARE(shown(smeta.R.NORMPRICESSR), QStringLiteral("5"));
}

void tst_UPSmeta::setDateCalc_data() {
  QTest::addColumn<QStringList>("rows"); // "x": a row that does not decipher; "drop": no table
  QTest::addColumn<QString>("base");     // "keep": the old base date stays; "-": unassigned
  QTest::addColumn<int>("loaded");
  QTest::newRow("rows loaded: the last one's date")
      << QStringList{"2023-01-01", "2023-01-01", "2024-01-01"} << "01.01.2024" << 3;
  QTest::newRow("one row") << QStringList{"2020-01-01"} << "01.01.2020" << 1;
  QTest::newRow("the last row loaded, not the last row read")
      << QStringList{"2023-01-01", "2024-01-01", "x"} << "01.01.2024" << 2;
  QTest::newRow("no row deciphered: unassigned") << QStringList{"x", "x"} << "-" << 0;
  QTest::newRow("no rows: unchanged") << QStringList{} << "keep" << 0;
  QTest::newRow("no table: unchanged") << QStringList{"drop"} << "keep" << 0;
}

void tst_UPSmeta::setDateCalc() {
  QFETCH(QStringList, rows);
  QFETCH(QString, base);
  QFETCH(int, loaded);
  collection({"norms_smr"});
  QList<TJSON> records;
  int id = 0;
  for (const QString &r : rows) {
    ++id;
    if (r == QLatin1String("drop"))
      QVERIFY(f.Exec(QStringLiteral("DROP TABLE norms_smr")));
    else if (r == QLatin1String("x"))
      StoreUndecodable(f, QStringLiteral("norms_smr"), QStringLiteral("ID, SRT, DATE_B, DATE_E"),
                       {id, id, QStringLiteral("2020-01-01"), QStringLiteral("2099-12-31")});
    else
      records << smrRecord(id, r);
  }
  if (!records.isEmpty())
    StoreReplicated(f, QStringLiteral("norms_smr"), records);
  if (QTest::currentTestFailed())
    return;
  TPSmeta smeta;
  smeta.Options->SMR_DATE_BASE = ymd(2019, 5, 5);
  TDebugLines lines;
  PromptScript script;
  if (rows.contains(QStringLiteral("x")))
    script.expectButton(QStringLiteral("[SMR_Parse_Data]"), bOk);
  if (rows.contains(QStringLiteral("drop")))
    script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
  smeta.SetDateCalc(ymd(2024, 3, 1));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(TDate(smeta.Options->DATECALC), ymd(2024, 3, 1));
  QCOMPARE(smeta.MSMR->RecordCount(), loaded);
  if (base == QLatin1String("keep"))
    QCOMPARE(smeta.Options->SMR_DATE_BASE.ToString(), QStringLiteral("05.05.2019"));
  else if (base == QLatin1String("-"))
    QVERIFY(smeta.Options->SMR_DATE_BASE.IsNull());
  else
    QCOMPARE(smeta.Options->SMR_DATE_BASE.ToString(), base);
}

void tst_UPSmeta::callbacks() {
  TPSmeta smeta;
  // Nothing without an editor.
  smeta.fOBL_SetModified();
  smeta.fOBL_DoSummary();
  smeta.fOBL_ExpandsSave();
  smeta.fOBL_ExpandsRestore();
  addObject(smeta, 1.0)->fOBL_SetModified();
  TSmetaRecordingEditor editor;
  smeta.fOBL = &editor;
  smeta.fOBL_ExpandsSave();
  smeta.fOBL_SetModified();
  smeta.fOBL_DoSummary();
  smeta.fOBL_ExpandsRestore();
  smeta.GetObject(0)->fOBL_SetModified();
  QCOMPARE(editor.calls, (QStringList{"SaveNodeExp", "SetModified 1", "DoSummary", "RestoreNodeExp",
                                      "SetModified 1"}));
}

void tst_UPSmeta::treeQuestions_data() {
  using TRows = QList<IEstimateEditor::TRowState>;
  QTest::addColumn<QVariant>("top");
  QTest::addColumn<TRows>("rows");
  QTest::addColumn<int>("topRow");
  QTest::addColumn<quintptr>("addr");
  QTest::addColumn<bool>("expanded");
  const TRows rows = {{QVariant(11), true},
                      {QVariant(12), false},
                      {QVariant(13), true},
                      {QVariant(14), true},
                      {QVariant(12), true}};
  QTest::newRow("top row in the middle, a row expanded")
      << QVariant(13) << rows << 2 << quintptr(14) << true;
  QTest::newRow("found by text") << QVariant(QStringLiteral("14")) << rows << 3 << quintptr(13)
                                 << true;
  // The first row with the handle is collapsed; a later one with it is expanded.
  QTest::newRow("a later row with the handle") << QVariant(11) << rows << 0 << quintptr(12) << true;
  // The walk starts after the first row.
  QTest::newRow("the first row is not looked at")
      << QVariant(11) << rows << 0 << quintptr(11) << false;
  QTest::newRow("no such row") << QVariant(99) << rows << -1 << quintptr(99) << false;
  QTest::newRow("no top row") << QVariant() << rows << -1 << quintptr(13) << true;
  QTest::newRow("no top row, a row without a handle")
      << QVariant() << (TRows{{QVariant(11), true}, {QVariant(), true}}) << -1 << quintptr(11)
      << false;
  QTest::newRow("an empty tree") << QVariant() << TRows{} << -1 << quintptr(13) << false;
}

void tst_UPSmeta::treeQuestions() {
  using TRows = QList<IEstimateEditor::TRowState>;
  QFETCH(QVariant, top);
  QFETCH(TRows, rows);
  QFETCH(int, topRow);
  QFETCH(quintptr, addr);
  QFETCH(bool, expanded);
  TPSmeta smeta;
  TSmetaRecordingEditor editor;
  editor.top = top;
  editor.rows = rows;
  smeta.fOBL = &editor;
  smeta.SetTopVisibleNode();
  QCOMPARE(smeta.TopVisibleNode, top);
  QCOMPARE(smeta.GetTopVisibleNode(), topRow);
  QCOMPARE(smeta.CheckNodeByPointer(addr), expanded);
  QVERIFY(editor.calls.isEmpty());
}

// Without an editor, or when its tree fails: no top row, nothing expanded.
void tst_UPSmeta::treeQuestionsFail() {
  TPSmeta smeta;
  smeta.TopVisibleNode = 5;
  smeta.SetTopVisibleNode();
  QVERIFY(smeta.TopVisibleNode.isNull());
  QCOMPARE(smeta.GetTopVisibleNode(), -1);
  QVERIFY(!smeta.CheckNodeByPointer(5));
  TSmetaRecordingEditor editor;
  editor.top = 5;
  editor.rows = {{QVariant(5), true}, {QVariant(5), true}};
  smeta.fOBL = &editor;
  smeta.SetTopVisibleNode();
  QCOMPARE(smeta.GetTopVisibleNode(), 0);
  QVERIFY(smeta.CheckNodeByPointer(5));
  editor.Broken = true;
  smeta.SetTopVisibleNode();
  QVERIFY(smeta.TopVisibleNode.isNull());
  QCOMPARE(smeta.GetTopVisibleNode(), -1);
  QVERIFY(!smeta.CheckNodeByPointer(5));
}

// The tree table refilled in one reset of its views: each object's rows in list order.
void tst_UPSmeta::redraw() {
  TPSmeta smeta;
  smeta.OP_KIND = 1;
  TMemTable *ol = smeta.Table;
  ol->Append();
  ol->FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("прежняя строка"));
  ol->Post();
  for (const char *name : {"Первый", "Второй"}) {
    TPObject *o = addObject(smeta, 1.0);
    o->NAME = QString::fromUtf8(name);
    o->WBList->BaseData->CALCBASEDATA = false;
  }
  QSignalSpy resets(ol, &TMemTable::resetDone);
  QSignalSpy inserted(ol, &TMemTable::rowInserted);
  smeta.Redraw();
  QCOMPARE(resets.count(), 1);
  QCOMPARE(inserted.count(), 0);
  QVERIFY(!ol->ControlsDisabled());
  QStringList rows;
  for (int r = 0; r < ol->RecordCount(); ++r) {
    ol->SetRow(r);
    rows << ol->FieldByName(QStringLiteral("CLASS")).AsString() + u' ' +
                ol->FieldByName(QStringLiteral("NAME")).AsString();
  }
  QCOMPARE(rows, (QStringList{"O Первый", "DR Дополнительные работы", "SR Сопутствующие работы",
                              "O Второй", "DR Дополнительные работы", "SR Сопутствующие работы"}));
  ol->First();
  QCOMPARE(ol->FieldByName(QStringLiteral("NUM")).AsInteger(), 0);
  ol->SetRow(3);
  QCOMPARE(ol->FieldByName(QStringLiteral("NUM")).AsInteger(), 1);
  // An empty estimate leaves an empty table.
  smeta.Clear();
  smeta.Redraw();
  QVERIFY(ol->IsEmpty());
}

// An object whose rows cannot be written is skipped with a line in the log window; the rows
// written before it stay, the objects after it are drawn, and the views are given back the
// table whatever failed.
void tst_UPSmeta::redrawFailures() {
  // The editor's table with DATA taking numbers only: a catalogue name cannot be written.
  TMemTable reference;
  EstimateTables::DefineOL(reference);
  TMemTable editorTable;
  for (int i = 0; i < reference.FieldCount(); ++i) {
    const TFieldDef &d = reference.FieldDef(i);
    editorTable.AddField(d.Name,
                         d.Name == QLatin1String("DATA") ? TFieldType::Integer : d.DataType);
  }
  editorTable.Open();
  TPSmeta smeta;
  smeta.Init(&editorTable, TCalculation_List_Rec());
  for (const char *name : {"Первый", "Второй", "Третий"}) {
    TPObject *o = addObject(smeta, 1.0);
    o->NAME = QString::fromUtf8(name);
    o->WBList->BaseData->CALCBASEDATA = false;
  }
  smeta.GetObject(1)->CATNAME = QStringLiteral("Склад");
  TDebugLines lines;
  QSignalSpy resets(&editorTable, &TMemTable::resetDone);
  smeta.Redraw();
  QCOMPARE(resets.count(), 1);
  QVERIFY(!editorTable.ControlsDisabled());
  QCOMPARE(editorTable.State(), TDataSetState::Browse);
  QStringList names;
  for (int r = 0; r < editorTable.RecordCount(); ++r) {
    editorTable.SetRow(r);
    if (editorTable.FieldByName(QStringLiteral("CLASS")).AsString() == QLatin1String("O"))
      names << editorTable.FieldByName(QStringLiteral("NAME")).AsString();
  }
  QCOMPARE(names, (QStringList{"Первый", "Третий"}));
  QCOMPARE(editorTable.RecordCount(), 6);
  QCOMPARE(lines.Lines.size(), 1);
  QVERIFY(QRegularExpression(QStringLiteral(R"(^\[\d\d:\d\d:\d\d:\d\d\d\] ---> ERROR IN REDRAW$)"))
              .match(lines.Lines[0])
              .hasMatch());

  // A table that lacks a column: every object fails, nothing is drawn, the views get it back.
  TMemTable narrow;
  narrow.AddField(QStringLiteral("ID"), TFieldType::Integer);
  narrow.Open();
  smeta.Table = &narrow;
  lines.Lines.clear();
  smeta.Redraw();
  QVERIFY(narrow.IsEmpty());
  QVERIFY(!narrow.ControlsDisabled());
  QCOMPARE(lines.Lines.size(), 3);
}

// After a redraw on a handle the cursor is on the row of that item, and the views hear of the
// refill once and of that row only (not of the last row filled first); an unknown handle leaves
// it where the fill left it.
void tst_UPSmeta::redrawOnHandle() {
  TPSmeta smeta;
  for (const char *name : {"Первый", "Второй"}) {
    TPObject *o = addObject(smeta, 1.0);
    o->NAME = QString::fromUtf8(name);
  }
  TMemTable &ol = *smeta.Table;
  TPObject *second = smeta.GetObject(1);
  smeta.Redraw();
  QSignalSpy refills(&ol, &TMemTable::resetDone);
  QSignalSpy current(&ol, &TMemTable::currentRowChanged);
  smeta.Redraw(second->GetIDByIndex(QString::number(oiObject)));
  QCOMPARE(refills.count(), 1);
  QCOMPARE(current.count(), 1);
  QCOMPARE(current.first().first().toInt(), ol.Row());
  QCOMPARE(ol.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Второй"));
  QCOMPARE(ol.FieldByName(QStringLiteral("CLASS")).AsString(), QStringLiteral("O"));
  smeta.Redraw(second->GetIDByIndex(QString::number(oiBaseData)));
  QCOMPARE(ol.FieldByName(QStringLiteral("CLASS")).AsString(), QStringLiteral("B"));
  QCOMPARE(ol.FieldByName(QStringLiteral("PARENT_ID")).AsLargeInt(),
           qint64(second->GetIDByIndex(QString::number(oiBaseWork))));
  smeta.Redraw();
  const int filled = ol.Row();
  smeta.Redraw(quintptr(0x7fffff00));
  QCOMPARE(ol.Row(), filled);
}

// One object redrawn alone: its rows written again in their place, the others' rows left as
// they were (the views are told how many at each end), the same rows as a whole redraw writes,
// the cursor on the handle. A table out of step with the list is redrawn whole.
void tst_UPSmeta::redrawObject_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("keptHead"); // -1: redrawn whole
  QTest::addColumn<int>("keptTail");
  QTest::newRow("rows gained") << "gained" << 3 << 3;
  QTest::newRow("rows lost") << "lost" << 3 << 3;
  QTest::newRow("added last") << "added" << 9 << 0;
  QTest::newRow("an object gone without a redraw") << "gone" << -1 << -1;
  QTest::newRow("an object not in the estimate") << "stranger" << -1 << -1;
  QTest::newRow("its first row fails") << "fails" << 3 << 3;
}

void tst_UPSmeta::redrawObject() {
  QFETCH(QString, change);
  QFETCH(int, keptHead);
  QFETCH(int, keptTail);
  // The editor's table; for a failure, with DATA taking numbers only, so that a catalogue name
  // fails its row.
  const bool fails = change == QLatin1String("fails");
  TMemTable reference;
  EstimateTables::DefineOL(reference);
  TMemTable ol;
  for (int i = 0; i < reference.FieldCount(); ++i) {
    const TFieldDef &d = reference.FieldDef(i);
    ol.AddField(d.Name,
                fails && d.Name == QLatin1String("DATA") ? TFieldType::Integer : d.DataType);
  }
  ol.Open();
  TPSmeta smeta;
  smeta.Init(&ol, TCalculation_List_Rec());
  for (const char *name : {"Первый", "Второй", "Третий"}) {
    TPObject *o = addObject(smeta, 1.0);
    o->NAME = QString::fromUtf8(name);
    o->WBList->BaseData->CALCBASEDATA = false;
  }
  smeta.Redraw();
  QCOMPARE(ol.RecordCount(), 9);
  TPObject *o = smeta.GetObject(1);
  TPObject stranger(&smeta);
  TDebugLines lines;
  if (change == QLatin1String("gained")) {
    o->WBList->BaseData->CALCBASEDATA = true;
  } else if (change == QLatin1String("lost")) {
    o->WAList.reset();
  } else if (change == QLatin1String("added")) {
    o = addObject(smeta, 2.0);
  } else if (change == QLatin1String("gone")) {
    smeta.List.erase(smeta.List.begin());
    o = smeta.GetObject(0);
  } else if (change == QLatin1String("stranger")) {
    o = &stranger;
  } else {
    o->CATNAME = QStringLiteral("Склад");
  }
  o->NAME = QStringLiteral("Изменённый");
  QSignalSpy resets(&ol, &TMemTable::resetDone);
  const quintptr handle = o->GetIDByIndex(QString::number(oiObject));
  smeta.RedrawObject(*o, handle);
  QCOMPARE(resets.count(), 1);
  QVERIFY(!ol.ControlsDisabled());
  QCOMPARE(ol.State(), TDataSetState::Browse);
  QCOMPARE(ol.ResetKeptHead(), std::max(keptHead, 0));
  QCOMPARE(ol.ResetKeptTail(), std::max(keptTail, 0));
  QCOMPARE(lines.Lines.filter(QStringLiteral("ERROR IN REDRAW")).size(), fails ? 1 : 0);
  if (!fails && change != QLatin1String("stranger")) {
    QCOMPARE(ol.FieldByName(QStringLiteral("ID")).AsLargeInt(), qint64(handle));
    QCOMPARE(ol.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("Изменённый"));
  }
  std::vector<QList<QVariant>> rows;
  for (int r = 0; r < ol.RecordCount(); ++r)
    rows.push_back(ol.RowValues(r));
  smeta.Redraw();
  QCOMPARE(ol.RecordCount(), int(rows.size()));
  for (int r = 0; r < ol.RecordCount(); ++r)
    QVERIFY2(ol.RowValues(r) == rows[size_t(r)], qPrintable(QString::number(r)));
}

TESVAR_TEST_MAIN(tst_UPSmeta)
#include "tst_UPSmeta.moc"
