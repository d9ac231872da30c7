// labels: unit
// The rows a design object adds to the estimate editor's tree table: which rows, in which order,
// linked to which parents, and which figures, texts and status images they carry.

#include "MemTable.h"
#include "WorkBaseFixture.h"
#include "UEstimateEditor.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"

#include <QtTest>

using namespace EstimateTest;

namespace {


// Every amount is nzt times a fixed factor, so a test can work out the expected cell from the
// number it passed in: 50 gives NORMPRICE 500, NORMPRICESSRIND 600 and TAXPRICE 1200. TOTALPRICE
// and TOTAX share the factor 20, so a swap of those two would not show. RAZ is text, while the
// table cell is later read as a number.
void price(TForCalc &R, double nzt) {
  R.DATEB = ymd(2024, 4, 1);
  R.DATEE = ymd(2024, 6, 30);
  R.NZT = nzt;
  R.RAZ = QStringLiteral("8");
  R.KRAZ = 1.2;
  R.KIND = 3.5;
  R.BASECOST = 100.0;
  R.COSTINDEX = 3.5;
  R.NORMPRICE = nzt * 10;
  R.NZTTOTAL = nzt;
  R.COSTTOTAL = nzt * 2;
  R.TOTALPRICE = nzt * 20;
  R.TOTAX = nzt * 20;
  R.TAXFREE = 0.0;
  R.TAX = 20.0;
  R.TAXSUM = nzt * 4;
  R.TAXPRICE = nzt * 24;
  R.NORMPRICESSR = nzt * 11;
  R.NORMPRICESSRIND = nzt * 12;
  R.PRICESSRUSED = nzt * 13;
}

// An estimate of the given kind holding one calculated design object with a normed base work,
// the editor's tree table beside it.
struct TFixture {
  // Owns the object through its List; obj below is only a borrowed pointer and stays valid as long
  // as that list entry does.
  TPSmeta smeta;
  TPObject *obj = nullptr;
  TMemTable table;

  // Passing 0 leaves OP_KIND unassigned instead of storing a zero, which is how the "unassigned"
  // case of the stage rows test is built.
  explicit TFixture(int opKind = 1) {
    if (opKind != 0)
      smeta.OP_KIND = opKind;
    smeta.List.push_back(std::make_unique<TPObject>(&smeta));
    obj = smeta.List.back().get();
    obj->NAME = QStringLiteral("Жилой дом");
    obj->CATNAME = QStringLiteral("Здания жилые");
    obj->OBJECT_ID = 501;
    obj->UID = 77;
    obj->NET_ID = 4;
    obj->NET_SECTION_ID = 9;
    // The labour costs differ from level to level so that a row filled from the wrong source is
    // noticed: 50 for the object, 40 for the base work, 30 for the base data. The later steps form
    // a chain: 30 * 1.5 = 45, 45 * 0.6 = 27, 27 * 1 = 27 and 27 * 0.9 = 24.3.
    price(obj->R, 50.0);
    TWorkBase &wb = *obj->WBList;
    price(wb.R, 40.0);
    wb.PARTNOSSRTEXT = QStringLiteral("Глава 1");
    TBaseData &bd = *wb.BaseData;
    // This flag brings in the WO row and everything beneath it; a test that clears it is left with
    // the object and the two work lists.
    bd.CALCBASEDATA = true;
    bd.NP = 12.0;
    price(bd.R, 30.0);
    TCoeffList &cl = *wb.CoeffList;
    cl.VALUE = 1.5;
    cl.MAXVALUE = 2.0;
    cl.NZT = 45.0;
    wb.STAGE->STAGETEXT = QStringLiteral("Рабочая документация");
    wb.STAGE->VALUE = 0.6;
    wb.STAGE->NZT = 27.0;
    wb.ConType->CON_TYPE_TEXT = QStringLiteral("Новое строительство");
    wb.ConType->VALUE = 1.0;
    wb.ConType->NZT = 27.0;
    // The NR row and the sections under it show figures only in a calculated state, so the state
    // is set here explicitly.
    wb.Sections->Set_ST_Calculated();
    wb.Sections->VALUE = 0.9;
    price(wb.Sections->R, 24.3);
    // The columns have to exist before the first draw, because rows are written and read back by
    // column name.
    EstimateTables::DefineOL(table);
  }

  // FACTOR ends up in the NAME column and SNAME in DATA, hence the suffix that keeps the two texts
  // apart.
  TCoeff *addCoeff(const QString &factor, double valuew) {
    TCoeff *c = obj->WBList->CoeffList->Append();
    c->FACTOR = factor;
    c->SNAME = factor + QStringLiteral(" кратко");
    c->USE = true;
    c->VALUEW = valuew;
    c->Set_ST_Calculated();
    return c;
  }
  // The short name is the first two letters, so "Архитектура" is drawn as "Архитектура (Ар)".
  // SC_USE decides whether the section gets a row at all, and the base and weight values give the
  // text "12,5% (40%)".
  TSection *addSection(const QString &name, bool used) {
    TSection *s = obj->WBList->Sections->Append();
    s->SC_NAME = name;
    s->SC_SNAME = name.left(2);
    s->SC_USE = used;
    s->SC_BASE = 12.5;
    s->SC_WEIGHT = 40.0;
    price(s->R, 3.0);
    return s;
  }
  // The spaces around CATNAME and DOCNAME are deliberate: workRows() uses them to tell trimmed
  // text from untrimmed. Figures are filled in whatever the state, so an empty cell in an
  // uncalculated work proves that the state suppressed it.
  TWork *addWork(TWorkList &list, const QString &name, bool calculated) {
    TWork *w = list.Append();
    w->NAME = name;
    w->CATNAME = QStringLiteral(" Изыскания ");
    w->DOCNAME = QStringLiteral(" СП 47 ");
    w->PARTNOSSRTEXT = QStringLiteral("Глава 2");
    price(w->R, 5.0);
    if (calculated)
      w->Set_ST_Calculated();
    else
      w->Set_ST_Non_Calculated();
    return w;
  }

  // The index becomes the NUM cell of the object row. Drawing appends to the table without
  // emptying it, so a second call adds its rows after those already there.
  void draw(int index = 0) { obj->Redraw(index, table); }
  // The ordinal is passed as text, and the result is the number that appears in ID for the
  // object's fixed rows and in PARENT_ID for their children.
  qint64 handle(int ordinal) const { return qint64(obj->GetIDByIndex(QString::number(ordinal))); }

  QStringList classes() const {
    QStringList out;
    const int c = table.FindFieldIndex(QStringLiteral("CLASS"));
    for (int r = 0; r < table.RecordCount(); ++r)
      out << table.CellValue(r, c).toString();
    return out;
  }
  QVariant cell(int row, const char *column) const {
    return table.CellValue(row, table.FindFieldIndex(QString::fromLatin1(column)));
  }
  // The row of the n-th row of a kind, -1 when there are fewer.
  int rowOf(const QString &cls, int n = 0) const {
    const QStringList all = classes();
    // The counter is decremented only when the class matches, because && stops at the first false
    // operand. With K rows at 5 and 6, rowOf("K", 1) passes row 5 while lowering n to 0 and
    // returns 6.
    for (int r = 0; r < all.size(); ++r)
      if (all[r] == cls && n-- == 0)
        return r;
    return -1;
  }
  QVariant cell(const QString &cls, const char *column, int n = 0) const {
    const int r = rowOf(cls, n);
    // An absent row yields a text rather than an invalid value; otherwise the many isNull() checks
    // would pass for a row that was never drawn.
    return r < 0 ? QVariant(QStringLiteral("<no row>")) : cell(r, column);
  }
};

} // namespace

// Each test builds its own fixture, so no state passes from one test to another. Qt Test runs the
// private slots and feeds a slot from the slot of the same name ending in _data, so the two names
// must change together.
class tst_UPObject_Redraw : public QObject {
  Q_OBJECT

private slots:
  void rowsOfFullObject();
  void objectRow();
  void deletedObject();
  void objectWithoutNormedBaseWork();
  void stageRowsOnlyForDesignEstimate_data();
  void stageRowsOnlyForDesignEstimate();
  void baseWorkRows();
  void coefficientList_data();
  void coefficientList();
  void volumeCoefficient_data();
  void volumeCoefficient();
  void sections();
  void sectionsWithoutUsed();
  void workListTotals_data();
  void workListTotals();
  void workRows();
  void oneResetPerObject();
  void failedRowIsDropped();
};

// Order of the rows, the links from child to parent, the handles and the child order.
void tst_UPObject_Redraw::rowsOfFullObject() {
  TFixture f;
  // Switches on the optional KB row that comes first under the base work. Without it the base work
  // is followed directly by the B row.
  f.obj->WBList->BaseData->KOB_ACTIVE = true;
  TCoeff *k1 = f.addCoeff(QStringLiteral("K1"), 1.1);
  TCoeff *k2 = f.addCoeff(QStringLiteral("K2"), 1.2);
  TSection *s1 = f.addSection(QStringLiteral("Архитектура"), true);
  // The unused section sits between two used ones, so the expected rows show that it is skipped
  // without disturbing its neighbours.
  f.addSection(QStringLiteral("Отопление"), false);
  TSection *s3 = f.addSection(QStringLiteral("Электрика"), true);
  TWork *a1 = f.addWork(*f.obj->WAList, QStringLiteral("Доп 1"), true);
  TWork *a2 = f.addWork(*f.obj->WAList, QStringLiteral("Доп 2"), true);
  TWork *r1 = f.addWork(*f.obj->WRList, QStringLiteral("Соп 1"), true);
  f.draw(3);

  // KB occurs twice with different meanings: row 2 is the optional coefficient of the base data,
  // row 7 the volume coefficient. The class alone does not identify them; the names checked below
  // do.
  QCOMPARE(f.classes(), QStringList({"O", "WO", "KB", "B", "N", "K", "K", "KB", "NS", "NV", "NR",
                                     "RR", "RR", "DR", "WA", "WA", "SR", "WS"}));
  const qint64 obj = f.handle(oiObject), base = f.handle(oiBaseWork), coeffs = f.handle(oiCoeffs),
               sections = f.handle(oiSections), add = f.handle(oiAddWork),
               rel = f.handle(oiRelWork);
  // Per row: ID (0 for none), PARENT_ID, SORT (0 for none), NAME.
  struct TExpected {
    // A zero in id or sort means that the cell must be Null, while a zero parent marks the top
    // row.
    qint64 id, parent;
    int sort;
    QString name;
  };
  // The child order runs from 1 to 6 under the base work only. The optional KB row has neither an
  // ID nor a SORT, and the volume coefficient has a SORT but no ID.
  const QList<TExpected> expected = {{obj, 0, 0, "Жилой дом"},
                                     {base, obj, 0, "Основные работы"},
                                     {0, base, 0, "Коэффициент объема работ"},
                                     {f.handle(oiBaseData), base, 1, "Базовые затраты труда"},
                                     {coeffs, base, 2, "Коэффициенты"},
                                     {k1->Handle, coeffs, 0, "K1"},
                                     {k2->Handle, coeffs, 0, "K2"},
                                     {0, base, 3, "Объемный коэффициент"},
                                     {f.handle(oiStage), base, 4, "Стадия проектирования"},
                                     {f.handle(oiContype), base, 5, "Вид строительства"},
                                     {sections, base, 6, "Разрабатываемые разделы"},
                                     {s1->Handle, sections, 0, "Архитектура (Ар)"},
                                     {s3->Handle, sections, 0, "Электрика (Эл)"},
                                     {add, obj, 0, "Дополнительные работы"},
                                     {a1->ID, add, 0, "Доп 1"},
                                     {a2->ID, add, 0, "Доп 2"},
                                     {rel, obj, 0, "Сопутствующие работы"},
                                     {r1->ID, rel, 0, "Соп 1"}};
  QCOMPARE(f.table.RecordCount(), int(expected.size()));
  QSet<qint64> ids;
  for (int r = 0; r < expected.size(); ++r) {
    const TExpected &e = expected[r];
    const QByteArray where = QByteArray::number(r) + " " + f.classes()[r].toLatin1();
    if (e.id == 0) {
      QVERIFY2(f.cell(r, "ID").isNull(), where.constData());
    } else {
      // Checked before the comparison so that an unassigned handle, equal on both sides, cannot
      // pass as a match.
      QVERIFY2(e.id > 0, where.constData());
      QCOMPARE(f.cell(r, "ID").toLongLong(), e.id);
      ids.insert(e.id);
    }
    // A Null cell also converts to 0 here, so for the object row this accepts either Null or a
    // stored 0 as "no parent".
    QCOMPARE(f.cell(r, "PARENT_ID").toLongLong(), e.parent);
    if (e.sort == 0)
      QVERIFY2(f.cell(r, "SORT").isNull(), where.constData());
    else
      QCOMPARE(f.cell(r, "SORT").toInt(), e.sort);
    QCOMPARE(f.cell(r, "NAME").toString(), e.name);
    // Only the object row carries its place, identity and network binding.
    for (const char *own : {"NUM", "UID", "OBJ_ID", "NET_ID", "NET_SECTION_ID"})
      QVERIFY2(r == 0 || f.cell(r, own).isNull(), (where + " " + own).constData());
  }
  // Children find their parent by ID, so a repeated ID would make the tree ambiguous. Of the 18
  // rows the two KB rows have none, which leaves 16 values that must all differ, although they
  // come from handles and from the works' own ID field.
  QCOMPARE(ids.size(), expected.size() - 2);
}

void tst_UPObject_Redraw::objectRow() {
  TFixture f;
  // The locked state is drawn as image 15, checked below; unlike deletion, it leaves the object's
  // totals visible.
  f.obj->Set_ST_Status(ST_LOCKED);
  f.draw(3);
  QCOMPARE(f.cell(0, "UID").toLongLong(), 77);
  QCOMPARE(f.cell(0, "NUM").toInt(), 3);
  QCOMPARE(f.cell(0, "NET_ID").toInt(), 4);
  QCOMPARE(f.cell(0, "NET_SECTION_ID").toInt(), 9);
  QCOMPARE(f.cell(0, "DATA").toString(), QStringLiteral("Здания жилые"));
  QCOMPARE(f.cell(0, "OBJ_ID").toInt(), 501);
  QCOMPARE(f.cell(0, "STATUS").toInt(), 15);
  // Dates are date values of the date columns.
  QCOMPARE(f.table.FieldByName(QStringLiteral("DATEB")).DataType(), TFieldType::Date);
  QCOMPARE(f.cell(0, "DATEB").toDouble(), ymd(2024, 4, 1));
  QCOMPARE(f.cell(0, "DATEE").toDouble(), ymd(2024, 6, 30));
  // From here the figures follow from the 50 given to the object in the fixture: 50 * 10 = 500, 50
  // * 24 = 1200 and 50 * 12 = 600.
  QCOMPARE(f.cell(0, "NZT").toDouble(), 50.0);
  QCOMPARE(f.cell(0, "NORMPRICE").toDouble(), 500.0);
  QCOMPARE(f.cell(0, "TAXPRICE").toDouble(), 1200.0);
  QCOMPARE(f.cell(0, "NORMPRICESSRIND").toDouble(), 600.0);
  // Not among an object's figures.
  for (const char *other : {"RAZ", "KRAZ", "KIND", "COSTTOTAL", "TAX", "PRICESSRUSED", "VALUE"})
    QVERIFY2(f.cell(0, other).isNull(), other);

  // An unassigned figure or binding is Null, not 0.
  TFixture g;
  // One integer identity, one binding, one amount and one date are cleared, so that the Null rule
  // is tried on different kinds of column.
  g.obj->UID.Clear();
  g.obj->NET_ID.Clear();
  g.obj->R.NZT.Clear();
  g.obj->R.DATEB.Clear();
  g.draw();
  for (const char *unset : {"UID", "NET_ID", "NZT", "DATEB"})
    QVERIFY2(g.cell(0, unset).isNull(), unset);
}

void tst_UPObject_Redraw::deletedObject() {
  TFixture f;
  // The totals were filled by the fixture and stay in the object; only its state changes, so the
  // Null cells below come from the deleted state and not from missing data.
  f.obj->Set_ST_Deleted();
  f.draw();
  QCOMPARE(f.cell(0, "NAME").toString(), QStringLiteral("Жилой дом"));
  QCOMPARE(f.cell(0, "STATUS").toInt(), 12);
  for (const char *total : {"DATEB", "DATEE", "NZT", "NORMPRICE", "NZTTOTAL", "TOTALPRICE", "TOTAX",
                            "TAXFREE", "TAXSUM", "TAXPRICE", "NORMPRICESSR", "NORMPRICESSRIND"})
    QVERIFY2(f.cell(0, total).isNull(), total);
}

void tst_UPObject_Redraw::objectWithoutNormedBaseWork() {
  TFixture f;
  // The coefficient and section added next must not appear: their parent rows hang under the base
  // work, which is left out as a whole.
  f.obj->WBList->BaseData->CALCBASEDATA = false;
  f.addCoeff(QStringLiteral("K1"), 1.1);
  f.addSection(QStringLiteral("Архитектура"), true);
  f.addWork(*f.obj->WAList, QStringLiteral("Доп 1"), true);
  // An uncalculated work still gets its row; the state affects its figures, not its presence.
  // Hence the two WS rows in the expected list.
  f.addWork(*f.obj->WRList, QStringLiteral("Соп 1"), false);
  f.addWork(*f.obj->WRList, QStringLiteral("Соп 2"), true);
  f.draw();
  QCOMPARE(f.classes(), QStringList({"O", "DR", "WA", "SR", "WS", "WS"}));

  // Empty work lists still show their rows.
  TFixture g;
  g.obj->WBList->BaseData->CALCBASEDATA = false;
  g.draw();
  QCOMPARE(g.classes(), QStringList({"O", "DR", "SR"}));
}

void tst_UPObject_Redraw::stageRowsOnlyForDesignEstimate_data() {
  QTest::addColumn<int>("opKind");
  QTest::addColumn<bool>("shown");
  QTest::newRow("design") << 1 << true;
  QTest::newRow("survey") << 2 << false;
  QTest::newRow("kind 3") << 3 << false;
  QTest::newRow("unassigned") << 0 << false;
}

void tst_UPObject_Redraw::stageRowsOnlyForDesignEstimate() {
  QFETCH(int, opKind);
  QFETCH(bool, shown);
  TFixture f(opKind);
  f.draw();
  // Only NS and NV depend on the estimate kind. The other rows under the base work keep their
  // order when those two are left out.
  const QStringList expected =
      shown ? QStringList({"O", "WO", "B", "N", "KB", "NS", "NV", "NR", "DR", "SR"})
            : QStringList({"O", "WO", "B", "N", "KB", "NR", "DR", "SR"});
  QCOMPARE(f.classes(), expected);
  if (!shown)
    return;
  QCOMPARE(f.cell("NS", "DATA").toString(), QStringLiteral("Рабочая документация"));
  // VALUE holds formatted text with a decimal comma and no trailing zeros, so 0.6 reads "0,6" and
  // 1.0 reads "1". It is therefore compared as a string, unlike NZT.
  QCOMPARE(f.cell("NS", "VALUE").toString(), QStringLiteral("0,6"));
  QCOMPARE(f.cell("NS", "NZT").toDouble(), 27.0);
  QCOMPARE(f.cell("NS", "STATUS").toInt(), 10);
  QCOMPARE(f.cell("NV", "DATA").toString(), QStringLiteral("Новое строительство"));
  QCOMPARE(f.cell("NV", "VALUE").toString(), QStringLiteral("1"));

  // A deleted stage or an uncalculated construction type shows no figures.
  TFixture g(opKind);
  // Two different states are used on purpose: both suppress the figures, but they have separate
  // images, 12 for deleted and 14 for not calculated. The descriptive text in DATA must survive
  // both.
  g.obj->WBList->STAGE->Set_ST_Deleted();
  g.obj->WBList->ConType->Set_ST_Non_Calculated();
  g.draw();
  QCOMPARE(g.cell("NS", "STATUS").toInt(), 12);
  QCOMPARE(g.cell("NV", "STATUS").toInt(), 14);
  for (const char *cls : {"NS", "NV"}) {
    QVERIFY2(g.cell(cls, "VALUE").isNull(), cls);
    QVERIFY2(g.cell(cls, "NZT").isNull(), cls);
    QVERIFY2(!g.cell(cls, "DATA").isNull(), cls);
  }
}

void tst_UPObject_Redraw::baseWorkRows() {
  TFixture f;
  TBaseData &bd = *f.obj->WBList->BaseData;
  // With the flag on, the first KB row is the base data's coefficient, and that is the one the
  // lookups by class below find.
  bd.KOB_ACTIVE = true;
  bd.KOB_VALUE = 0.85;
  // A warning state changes the image to 13 but hides nothing, so the B row must still show its
  // figures.
  bd.Set_ST_Warning();
  f.draw();
  QCOMPARE(f.cell("WO", "STATUS").toInt(), 10);
  // The base work was priced with 40, giving 40 * 13 = 520 here and 40 * 12 = 480 for
  // NORMPRICESSRIND.
  QCOMPARE(f.cell("WO", "PRICESSRUSED").toDouble(), 520.0);
  QCOMPARE(f.cell("WO", "NZT").toDouble(), 40.0);
  QCOMPARE(f.cell("WO", "NORMPRICESSRIND").toDouble(), 480.0);
  QCOMPARE(f.cell("WO", "SSRTEXT").toString(), QStringLiteral("Глава 1"));
  QVERIFY(f.cell("WO", "RAZ").isNull());
  // The volume-work coefficient carries the base data's status.
  QCOMPARE(f.cell("KB", "VALUE").toString(), QStringLiteral("0,85"));
  QCOMPARE(f.cell("KB", "STATUS").toInt(), 13);
  QCOMPARE(f.cell("B", "STATUS").toInt(), 13);
  QCOMPARE(f.cell("B", "VALUE").toString(), QStringLiteral("12"));
  QCOMPARE(f.cell("B", "RAZ").toDouble(), 8.0);
  QCOMPARE(f.cell("B", "KRAZ").toDouble(), 1.2);
  // The base data has its own price of 30, so 30 * 2 = 60. Had the row taken the base work's
  // figures, it would show 80.
  QCOMPARE(f.cell("B", "COSTTOTAL").toDouble(), 60.0);
  QCOMPARE(f.cell("B", "DATEE").toDouble(), ymd(2024, 6, 30));
  for (const char *other : {"TAXSUM", "TAXPRICE", "NORMPRICESSR", "TOTAX"})
    QVERIFY2(f.cell("B", other).isNull(), other);

  // A deleted base work keeps its status and used price only; an uncalculated base data its
  // status only.
  TFixture g;
  // The states of the parent and of the child are independent: the deleted base work still draws
  // its B row, and that row goes by the state of the base data alone.
  g.obj->WBList->Set_ST_Deleted();
  g.obj->WBList->BaseData->Set_ST_Non_Calculated();
  g.draw();
  QCOMPARE(g.cell("WO", "STATUS").toInt(), 12);
  QCOMPARE(g.cell("WO", "PRICESSRUSED").toDouble(), 520.0);
  for (const char *total : {"NZT", "DATEB", "TAXPRICE", "SSRTEXT"})
    QVERIFY2(g.cell("WO", total).isNull(), total);
  QCOMPARE(g.cell("B", "STATUS").toInt(), 14);
  for (const char *figure : {"VALUE", "NZT", "RAZ", "DATEB"})
    QVERIFY2(g.cell("B", figure).isNull(), figure);
}

void tst_UPObject_Redraw::coefficientList_data() {
  QTest::addColumn<QVariant>("value"); // the list's VALUE; invalid for unassigned
  QTest::addColumn<double>("maxValue");
  QTest::addColumn<int>("status");
  QTest::addColumn<QVariant>("shownValue"); // invalid for Null
  QTest::addColumn<QVariant>("data");
  const QVariant none;
  // VALUE keeps the uncapped product, while DATA explains the cap in the order "applied
  // (calculated > maximum)".
  QTest::newRow("over the cap") << QVariant(2.5) << 2.0 << 90 << QVariant("2,5")
                                << QVariant("K = 2 (2,5 > 2)");
  // The explanation needs a value strictly above the cap; 2 against 2 leaves DATA empty.
  QTest::newRow("at the cap") << QVariant(2.0) << 2.0 << 90 << QVariant("2") << none;
  // An unassigned product in a calculated list is drawn as "0", not as Null. Only the uncalculated
  // state empties the cell.
  QTest::newRow("unassigned") << none << 2.0 << 90 << QVariant("0") << none;
  // Status 80 is the warning state, image 13, and it still counts as calculated for showing
  // figures.
  QTest::newRow("over, fractional cap")
      << QVariant(3.75) << 2.25 << 80 << QVariant("3,75") << QVariant("K = 2,25 (3,75 > 2,25)");
  QTest::newRow("not calculated") << QVariant(2.5) << 2.0 << 10 << none << none;
}

void tst_UPObject_Redraw::coefficientList() {
  QFETCH(QVariant, value);
  QFETCH(double, maxValue);
  QFETCH(int, status);
  QFETCH(QVariant, shownValue);
  QFETCH(QVariant, data);
  TFixture f;
  TCoeffList &cl = *f.obj->WBList->CoeffList;
  // An invalid variant stands for "unassigned" and must clear the field, since converting it would
  // store a real 0.
  if (value.isValid())
    cl.VALUE = value.toDouble();
  else
    cl.VALUE.Clear();
  cl.MAXVALUE = maxValue;
  cl.Set_ST_Status(status);
  TCoeff *used = f.addCoeff(QStringLiteral("K1"), 1.15);
  // USE and the state are separate fields and are set separately: one feeds the USE column, the
  // other the image 11. In contrast to sections, an unused coefficient keeps its row.
  TCoeff *unused = f.addCoeff(QStringLiteral("K2"), 0.9);
  unused->USE = false;
  unused->Set_ST_UnUsed();
  TCoeff *unset = f.addCoeff(QStringLiteral("K3"), 0);
  unset->VALUEW.Clear();
  unset->Set_ST_Deleted();
  Q_UNUSED(used);
  f.draw();

  QCOMPARE(f.cell("N", "VALUE"), shownValue);
  QCOMPARE(f.cell("N", "DATA"), data);
  // Maps the stored status to its image: 90 to 10, 80 to 13 and the remaining case, 10, to 14.
  QCOMPARE(f.cell("N", "STATUS").toInt(), status == 90 ? 10 : status == 80 ? 13 : 14);
  // The list's labour cost appears and disappears together with its VALUE.
  if (shownValue.isValid())
    QCOMPARE(f.cell("N", "NZT").toDouble(), 45.0);
  else
    QVERIFY(f.cell("N", "NZT").isNull());

  // Every coefficient, whatever its state, with its own figures.
  QCOMPARE(f.cell("K", "DATA", 0).toString(), QStringLiteral("K1 кратко"));
  QCOMPARE(f.cell("K", "VALUE", 0).toString(), QStringLiteral("1,15"));
  QCOMPARE(f.cell("K", "USE", 0).toBool(), true);
  QCOMPARE(f.cell("K", "STATUS", 0).toInt(), 10);
  QCOMPARE(f.cell("K", "USE", 1).toBool(), false);
  QCOMPARE(f.cell("K", "STATUS", 1).toInt(), 11);
  QVERIFY(f.cell("K", "VALUE", 2).isNull());
  QCOMPARE(f.cell("K", "STATUS", 2).toInt(), 12);
  // A single coefficient has no labour cost of its own; that figure belongs to the list row.
  QVERIFY(f.cell("K", "NZT", 0).isNull());
}

void tst_UPObject_Redraw::volumeCoefficient_data() {
  QTest::addColumn<double>("percent");
  QTest::addColumn<int>("status");
  QTest::addColumn<bool>("deleted");
  QTest::addColumn<QVariant>("value");
  QTest::addColumn<QVariant>("nzt");
  // PERCENT is divided by 100 for the VALUE cell, and the coefficient list's 45 is multiplied by
  // that share: 45 * 0.5 = 22.5.
  QTest::newRow("half") << 50.0 << 90 << false << QVariant("0,5") << QVariant(22.5);
  QTest::newRow("whole") << 100.0 << 90 << false << QVariant("1") << QVariant(45.0);
  // The labour cost follows the share as shown, to four places.
  QTest::newRow("a third") << 100.0 / 3 << 90 << false << QVariant("0,3333")
                           << QVariant(45.0 * 0.3333);
  QTest::newRow("rounded up") << 12.345678 << 90 << false << QVariant("0,1235")
                              << QVariant(45.0 * 0.1235);
  // The base data keeps its 50 percent here. What empties the row is the state of the coefficient
  // list, whose labour cost the share is applied to.
  QTest::newRow("deleted list") << 50.0 << 90 << true << QVariant() << QVariant();
  QTest::newRow("uncalculated list") << 50.0 << 10 << false << QVariant() << QVariant();
}

void tst_UPObject_Redraw::volumeCoefficient() {
  QFETCH(double, percent);
  QFETCH(int, status);
  QFETCH(bool, deleted);
  QFETCH(QVariant, value);
  QFETCH(QVariant, nzt);
  TFixture f;
  f.obj->WBList->BaseData->PERCENT = percent;
  TCoeffList &cl = *f.obj->WBList->CoeffList;
  cl.Set_ST_Status(status);
  // Has to follow the status assignment above, so that the deleted state is the last one set.
  if (deleted)
    cl.Set_ST_Deleted();
  f.draw();
  // The fixture leaves the optional KB row off, so the first KB is the volume coefficient; the
  // NAME check confirms it.
  const int r = f.rowOf(QStringLiteral("KB"));
  QCOMPARE(f.cell(r, "NAME").toString(), QStringLiteral("Объемный коэффициент"));
  QCOMPARE(f.cell(r, "VALUE"), value);
  QCOMPARE(f.cell(r, "NZT"), nzt);
  // The expected image is asked from the coefficient list itself, which ties this row to that
  // list's state in all the cases without repeating the mapping.
  QCOMPARE(f.cell(r, "STATUS").toInt(), f.obj->WBList->CoeffList->ST_ImageIndex());
}

void tst_UPObject_Redraw::sections() {
  TFixture f;
  f.addSection(QStringLiteral("Архитектура"), true);
  f.addSection(QStringLiteral("Отопление"), false);
  TSection *s = f.addSection(QStringLiteral("Электрика"), true);
  s->SC_BASE = 7.25;
  // An unassigned weight is written as 0 in the text, giving "7,25% (0%)" rather than an empty
  // pair of brackets.
  s->SC_WEIGHT.Clear();
  // Deleting a single section must change nothing in its row, because the figures depend on the
  // state of the whole list.
  s->Set_ST_Deleted();
  f.draw();
  QCOMPARE(f.cell("NR", "DATA").toString(),
           QStringLiteral("Удельный вес раздела (Коэффициент переработки)"));
  QCOMPARE(f.cell("NR", "STATUS").toInt(), 10);
  QCOMPARE(f.cell("NR", "VALUE").toString(), QStringLiteral("0,9"));
  QCOMPARE(f.cell("NR", "TAXSUM").toDouble(), 24.3 * 4);
  QVERIFY(f.cell("NR", "TAX").isNull());
  QVERIFY(f.cell("NR", "NORMPRICESSR").isNull());

  QCOMPARE(f.cell("RR", "DATA", 0).toString(), QStringLiteral("12,5% (40%)"));
  // Ordinal 1 is the third section added: the unused one has no row and is not counted.
  QCOMPARE(f.cell("RR", "DATA", 1).toString(), QStringLiteral("7,25% (0%)"));
  QCOMPARE(f.cell("RR", "NAME", 1).toString(), QStringLiteral("Электрика (Эл)"));
  for (int n : {0, 1}) {
    // The sections carry no status image; their figures follow the list's state.
    QVERIFY(f.cell("RR", "STATUS", n).isNull());
    QCOMPARE(f.cell("RR", "USE", n).toBool(), true);
    QCOMPARE(f.cell("RR", "TAX", n).toDouble(), 20.0);
    // A section is priced with 3, so 3 * 11 = 33. The column is filled here but Null in the list
    // row above, so the two rows do not share one set of figures.
    QCOMPARE(f.cell("RR", "NORMPRICESSR", n).toDouble(), 33.0);
    QVERIFY(f.cell("RR", "DATEB", n).isNull());
    QVERIFY(f.cell("RR", "NORMPRICESSRIND", n).isNull());
  }

  // A list left uncalculated shows its used sections without figures.
  TFixture g;
  g.addSection(QStringLiteral("Архитектура"), true);
  // The state is changed after the fixture has filled in the list's figures, so the empty cells
  // result from the state alone. Even USE is Null then, although the section is marked used.
  g.obj->WBList->Sections->Set_ST_Non_Calculated();
  g.draw();
  QCOMPARE(g.cell("NR", "STATUS").toInt(), 14);
  for (const char *figure : {"VALUE", "NZT", "DATEB", "TAXSUM"})
    QVERIFY2(g.cell("NR", figure).isNull(), figure);
  QCOMPARE(g.cell("RR", "NAME").toString(), QStringLiteral("Архитектура (Ар)"));
  QCOMPARE(g.cell("RR", "DATA").toString(), QStringLiteral("12,5% (40%)"));
  for (const char *figure : {"USE", "NZT", "TAX"})
    QVERIFY2(g.cell("RR", figure).isNull(), figure);
}

void tst_UPObject_Redraw::sectionsWithoutUsed() {
  TFixture f;
  f.addSection(QStringLiteral("Архитектура"), false);
  f.addSection(QStringLiteral("Отопление"), false);
  f.draw();
  // The heading text in DATA describes the used sections, so it disappears with the last of them,
  // while the NR row itself stays.
  QVERIFY(f.cell("NR", "DATA").isNull());
  QCOMPARE(f.rowOf(QStringLiteral("RR")), -1);
  QCOMPARE(f.classes().last(2), QStringList({"DR", "SR"}));
}

void tst_UPObject_Redraw::workListTotals_data() {
  QTest::addColumn<bool>("related");
  QTest::addColumn<bool>("calculated"); // whether the list has a calculated work
  QTest::addColumn<double>("tax");      // the list's TAXSUM and TAXPRICE
  // Calculated works and tax vary independently, because the tax columns follow a rule of their
  // own: they depend on a positive amount and not on a calculated work.
  QTest::newRow("additional, calculated, taxed") << false << true << 12.0;
  QTest::newRow("additional, calculated, no tax") << false << true << 0.0;
  QTest::newRow("additional, none calculated, taxed") << false << false << 12.0;
  QTest::newRow("additional, none calculated, no tax") << false << false << 0.0;
  QTest::newRow("related, calculated, taxed") << true << true << 12.0;
  QTest::newRow("related, none calculated, negative tax") << true << false << -3.0;
}

void tst_UPObject_Redraw::workListTotals() {
  QFETCH(bool, related);
  QFETCH(bool, calculated);
  QFETCH(double, tax);
  TFixture f;
  TWorkList &list = related ? *f.obj->WRList : *f.obj->WAList;
  // The first work is uncalculated in every case, so the calculated cases show that one calculated
  // work among several is enough to bring up the totals.
  f.addWork(list, QStringLiteral("Работа 1"), false);
  TWork *other = f.addWork(list, QStringLiteral("Работа 2"), calculated);
  // Leaves one uncalculated and one deleted work; neither of them counts as calculated.
  if (!calculated)
    other->Set_ST_Deleted();
  price(list.R, 7.0);
  // Must come after price(), which would otherwise put 7 * 4 = 28 and 7 * 24 = 168 back into the
  // two tax fields.
  list.R.TAXSUM = tax;
  list.R.TAXPRICE = tax;
  // The list's own state only picks the image, 13 here. Whether totals appear depends on the
  // states of its works.
  list.Set_ST_Warning();
  f.draw();
  const QString cls = related ? QStringLiteral("SR") : QStringLiteral("DR");
  QCOMPARE(f.cell(cls, "STATUS").toInt(), 13);
  // Comparing isNull() with "not equal to calculated" covers both directions: the totals must be
  // present with a calculated work and absent without one.
  for (const char *total : {"DATEB", "DATEE", "NZT", "NORMPRICE", "NZTTOTAL", "TOTALPRICE", "TOTAX",
                            "TAXFREE", "NORMPRICESSR"})
    QVERIFY2(f.cell(cls, total).isNull() != calculated, total);
  if (calculated)
    QCOMPARE(f.cell(cls, "NZT").toDouble(), 7.0);
  // Of the two lists only the additional works show this total, and only with a calculated work.
  // For related works it stays Null even though the figure is filled in.
  QCOMPARE(f.cell(cls, "NORMPRICESSRIND").isNull(), related || !calculated);
  for (const char *taxed : {"TAXSUM", "TAXPRICE"}) {
    // Zero and negative amounts are both left out, so the case with -3 expects Null. With 12 the
    // cells are filled even if no work is calculated.
    if (tax > 0)
      QCOMPARE(f.cell(cls, taxed).toDouble(), tax);
    else
      QVERIFY2(f.cell(cls, taxed).isNull(), taxed);
  }
  for (const char *other : {"RAZ", "KIND", "TAX", "COSTTOTAL", "PRICESSRUSED", "SSRTEXT"})
    QVERIFY2(f.cell(cls, other).isNull(), other);
}

void tst_UPObject_Redraw::workRows() {
  TFixture f;
  f.addWork(*f.obj->WAList, QStringLiteral("Доп 1"), true);
  TWork *a2 = f.addWork(*f.obj->WAList, QStringLiteral("Доп 2"), false);
  // Without a document name the category is drawn alone and untrimmed, so its spaces are still
  // expected below; only the combined text is trimmed.
  a2->DOCNAME.clear();
  f.addWork(*f.obj->WRList, QStringLiteral("Соп 1"), true);
  f.addWork(*f.obj->WRList, QStringLiteral("Соп 2"), false);
  f.draw();

  // Additional works trim both names; related works show them as they stand.
  QCOMPARE(f.cell("WA", "DATA", 0).toString(), QStringLiteral("Изыскания (СП 47)"));
  QCOMPARE(f.cell("WA", "DATA", 1).toString(), QStringLiteral(" Изыскания "));
  QCOMPARE(f.cell("WS", "DATA", 0).toString(), QStringLiteral(" Изыскания  ( СП 47 )"));

  // Figures that an uncalculated work must hide. KIND and the two dates are kept out of the list
  // because they follow different rules.
  const QStringList results = {
      "NZT",          "RAZ",      "KRAZ",     "DOGINDEX",  "DOGNZT",       "COSTINDEX",
      "NORMPRICE",    "BASECOST", "NZTTOTAL", "COSTTOTAL", "TOTALPRICE",   "TOTAX",
      "TAXFREE",      "TAX",      "TAXSUM",   "TAXPRICE",  "NORMPRICESSR", "NORMPRICESSRIND",
      "PRICESSRUSED", "SSRTEXT"};
  for (const QString &cls : {QStringLiteral("WA"), QStringLiteral("WS")}) {
    QCOMPARE(f.cell(cls, "STATUS", 0).toInt(), 10);
    QCOMPARE(f.cell(cls, "STATUS", 1).toInt(), 14);
    for (int n : {0, 1}) {
      // Checked for both works: the dates remain visible without a calculation, unlike the
      // results.
      QCOMPARE(f.cell(cls, "DATEB", n).toDouble(), ymd(2024, 4, 1));
      QCOMPARE(f.cell(cls, "DATEE", n).toDouble(), ymd(2024, 6, 30));
    }
    QCOMPARE(f.cell(cls, "KIND", 0).toDouble(), 3.5);
    QCOMPARE(f.cell(cls, "RAZ", 0).toDouble(), 8.0);
    // Works are priced with 5, so TAXPRICE is 5 * 24 = 120 and PRICESSRUSED is 5 * 13 = 65.
    QCOMPARE(f.cell(cls, "TAXPRICE", 0).toDouble(), 120.0);
    QCOMPARE(f.cell(cls, "PRICESSRUSED", 0).toDouble(), 65.0);
    QCOMPARE(f.cell(cls, "SSRTEXT", 0).toString(), QStringLiteral("Глава 2"));
    for (const QString &c : results)
      QVERIFY2(f.cell(cls, c.toLatin1().constData(), 1).isNull(), qPrintable(cls + " " + c));
  }
  // A related work shows its cost index kind even uncalculated.
  QVERIFY(f.cell("WA", "KIND", 1).isNull());
  QCOMPARE(f.cell("WS", "KIND", 1).toDouble(), 3.5);
}

// The rows of an object reach a view as one reset, not as a change per row.
void tst_UPObject_Redraw::oneResetPerObject() {
  TFixture f;
  f.addCoeff(QStringLiteral("K1"), 1.1);
  f.addWork(*f.obj->WAList, QStringLiteral("Доп 1"), true);
  // The spies are attached after the object is complete and before it is drawn, so the counts
  // cover the drawing alone.
  QSignalSpy resets(&f.table, &TMemTable::aboutToReset);
  QSignalSpy inserted(&f.table, &TMemTable::rowInserted);
  f.draw();
  // Ten rows come from the plain design object (O, WO, B, N, KB, NS, NV, NR, DR, SR), plus one K
  // and one WA.
  QCOMPARE(f.table.RecordCount(), 12);
  QCOMPARE(resets.count(), 1);
  QCOMPARE(inserted.count(), 0);
  // Notifications held back while drawing must be released again, or a view would stop following
  // the table.
  QVERIFY(!f.table.ControlsDisabled());
}

// A value the table refuses stops the object at that row: the rows before it stay, the
// unfinished row is dropped and the table is left browsing, so the next object's rows append.
void tst_UPObject_Redraw::failedRowIsDropped() {
  TFixture f;
  // RAZ is text in the object but numeric in the table, so this text is accepted here and refused
  // only when the B row is being filled.
  f.obj->WBList->BaseData->R.RAZ = QStringLiteral("не число");
  QVERIFY_THROWS_EXCEPTION(EDataSetError, f.draw());
  // O and WO were already complete when B failed. The optional KB row is off, so nothing stands
  // between WO and B.
  QCOMPARE(f.classes(), QStringList({"O", "WO"}));
  QCOMPARE(f.table.State(), TDataSetState::Browse);
  // The exception leaves Redraw early, so the release of the controls has to happen on that path
  // as well.
  QVERIFY(!f.table.ControlsDisabled());

  f.obj->WBList->BaseData->R.RAZ = QStringLiteral("8");
  f.draw(1);
  // The two rows of the failed attempt are still there and the repeated drawing adds its full ten,
  // so the new object row is at index 2.
  QCOMPARE(f.table.RecordCount(), 2 + 10);
  QCOMPARE(f.cell(2, "CLASS").toString(), QStringLiteral("O"));
  QCOMPARE(f.cell(2, "NUM").toInt(), 1);
}

// The test class is declared in a .cpp file, so the .moc file included below has to supply its Qt
// meta-object code.
TESVAR_TEST_GUILESS_MAIN(tst_UPObject_Redraw)
#include "tst_UPObject_Redraw.moc"
