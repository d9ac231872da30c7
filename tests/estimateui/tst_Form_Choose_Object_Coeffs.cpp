// labels: db net gui
// The coefficients page of the design-object editor, opened on its own by the estimate editor's
// "Коэффициенты" and by its page button while an object is added, over the demo factors and two
// of index 1 besides: a range factor and one of a type that gives no value. The seeded object
// carries coefficients of indexes 1 to 4 (ids 1 to 4, the demo factors' own; the fourth marked
// deleted).

#include "ChooseObjectPagesFixture.h"
#include "Form_Choose_Object_Coeffs.h"
#include "Form_Weight.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"
#include "UObjectCoeffs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTreeView>

using namespace ChoosePagesTest;

namespace {

// A factor's row id is not its KOEFF_ID (a factor has a row per period).
QList<TJSON> extraFactors() {
  const auto factor = [](int id, int type, const QString &min, const QString &max,
                         const QString &name) {
    return DtaTest::Record(
        QStringLiteral(R"({"ID":"%6","KOEFF_ID":"%1","PL":"90","SB":"30","PART":"0","CHAPT":"0",)"
                       R"("TAB":"0","OBJECT":"0","DATE_B":"2020-01-01","DATE_E":"2099-12-31",)"
                       R"("PARENT":"0","DOC_ID":"130","DOC_P":"9","NK":"1","DOC_NAME":"МУ",)"
                       R"("NAME_FACTOR":"%5","NAME_KOEFF":"%5","S_NAME":"%5","COMMENT":"",)"
                       R"("TYPE":"%2","KODUSL":"1","VAL_MIN":"%3","VAL_MAX":"%4","REC_VER":"1"})")
            .arg(id)
            .arg(type)
            .arg(min, max, name)
            .arg(id * 10));
  };
  return {factor(951, 2, QStringLiteral("1.1"), QStringLiteral("1.4"),
                 QStringLiteral("Оползневой склон")),
          factor(952, 3, QStringLiteral("1.2"), QStringLiteral("1.3"),
                 QStringLiteral("Фактор без типа"))};
}

// A collection object of an organisation's own type (1001) under the demo table "Индивидуальные
// дома": it has neither coefficients nor works.
TJSON userTypeObject() {
  return DtaTest::Record(QStringLiteral(
      R"({"ID":"9801","OBJ_ID":"9801","PARENT_ID":"1120","TYPE":"1001","SB":"1","CHAPT":"1",)"
      R"("PART":"1","TAB":"2","OBJECT":"31","Max_K":"1.5","NAME":"Своя фикстура",)"
      R"("S_NAME":"Своя фикстура","INF":"","NAT_INDIC_ID":"3","MEASURE_ID":"4","DOC_ID":"101",)"
      R"("REC_VER":"1","STATE":"0","PL":"90","DATE_B":"2020-01-01","DATE_E":"2099-12-31"})"));
}

TChooseCoeffPage &coeffPageOf(TChoose_Object &c) {
  return *c.tabCoeff;
}

QList<int> coeffIds(const TCoeffList &l) {
  QList<int> ids;
  for (const auto &k : l.List)
    ids << k->ID.VALUE;
  return ids;
}

// The factor tree's focus on the factor, as a click would put it.
void focusFactor(TChooseCoeffPage &p, int koeffId) {
  const int row = p.M_LK.FindRow({QStringLiteral("KOEFF_ID")}, {koeffId});
  QVERIFY2(row >= 0, qPrintable(QString::number(koeffId)));
  p.TreeK->setCurrentIndex(static_cast<TMemTreeModel *>(p.TreeK->model())->IndexOfTableRow(row));
}

// A click on the chosen coefficient of the index.
void clickCoeff(TChooseCoeffPage &p, int nk) {
  const int row = p.LKSelected.FindRow({QStringLiteral("NK")}, {nk});
  QVERIFY2(row >= 0, qPrintable(QString::number(nk)));
  const QModelIndex at = p.GridSelectedCoef->model()->index(
      row, p.LKSelected.FindFieldIndex(QStringLiteral("NAME_FACTOR")));
  p.GridSelectedCoef->scrollTo(at);
  QTest::mouseClick(p.GridSelectedCoef->viewport(), Qt::LeftButton, {},
                    p.GridSelectedCoef->visualRect(at).center());
}

// Runs the weight dialog through drive while it lives.
class WeightDriver {
public:
  explicit WeightDriver(std::function<void(TWGHT &)> drive) {
    SetModalDriver([drive](QDialog *d) {
      auto *w = qobject_cast<TWGHT *>(d);
      if (!w)
        return false;
      drive(*w);
      return true;
    });
  }
  ~WeightDriver() { SetModalDriver({}); }
};

} // namespace

class tst_Form_Choose_Object_Coeffs : public QObject {
  Q_OBJECT

  TChoosePagesFixture fx;

  // The estimate editor and the coefficients page of its object, changed first by AAdjust.
  TChoose_Object *openPage(QPointer<TOBL> &w,
                           const std::function<void(TCoeffList &)> &AAdjust = {}) {
    w = fx.OpenEditor(1);
    if (!w)
      return nullptr;
    if (AAdjust)
      AAdjust(*w->Smeta->GetObject(0)->WBList->CoeffList);
    QAction *a = w->Action(QStringLiteral("caEditCoeff"));
    if (!a->isVisible() || !a->isEnabled())
      return nullptr;
    a->trigger();
    return OpenedChooser(*w);
  }

private slots:
  void initTestCase() { fx.Start(QStringLiteral("tst_Form_Choose_Object_Coeffs")); }
  void cleanupTestCase() { fx.Stop(); }
  void init() {
    fx.Enter({{QStringLiteral("correction_factors"), extraFactors()},
              {QStringLiteral("zarn_obj"), {userTypeObject()}}});
  }
  void cleanup() { fx.Leave(); }

  void editSession();
  void addFactor_data();
  void addFactor();
  void replaceFactor_data();
  void replaceFactor();
  void weight_data();
  void weight();
  void deletedNotSwitched();
  void factorOfCoeff_data();
  void factorOfCoeff();
  void addModePage();
  void positionRefreshed();
};

// The page alone: one coefficient deleted, one factor added, the deleted one of index 4
// replaced by a range factor whose value is then set and which is switched off; the estimate's
// object changes only on the save.
void tst_Form_Choose_Object_Coeffs::editSession() {
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w);
  QVERIFY(c);
  TPObject *o = w->Smeta->GetObject(0);
  TChooseCoeffPage &p = coeffPageOf(*c);
  QCOMPARE(c->MODE, TChooseObjectMode::coEditCoeff);
  QCOMPARE(c->windowTitle(), QStringLiteral("КОЭФФИЦИЕНТЫ: ") + o->NAME.VALUE);
  QVERIFY(!c->TabPanel->isVisibleTo(c));
  QCOMPARE(c->Tabs->currentWidget(), static_cast<QWidget *>(&p));
  QVERIFY(c->btnSave->isEnabled());
  QCOMPARE(p.LKSelected.RecordCount(), 4);
  QVERIFY(p.M_LK.FindRow({QStringLiteral("KOEFF_ID")}, {951}) >= 0);
  QCOMPARE(p.LBL_NAME_OBJ->text(), o->NAME.VALUE);

  clickCoeff(p, 2);
  script.expectButton(QStringLiteral("Удалить коэффициент?"), int(bYes));
  p.acCoeffDelete->trigger();
  focusFactor(p, 2);
  p.acAddCoeff->trigger();
  QCOMPARE(p.SelectedCoeff()->ID.VALUE, 2);
  script.expectButton(QStringLiteral("Заменить?"), int(bYes));
  focusFactor(p, 4);
  p.acAddCoeff->trigger();
  QCOMPARE(p.SelectedCoeff()->ID.VALUE, 4);
  QVERIFY(p.acCoeffValue->isEnabled());
  script.expectText(TPromptKind::Number, QStringLiteral("в интервале от 0,3 до 0,5"),
                    QStringLiteral("0,4"));
  p.acCoeffValue->trigger();
  QCOMPARE(p.SelectedCoeff()->VALUE.VALUE, 0.4);
  QCOMPARE(p.SelectedCoeff()->VALUEW.VALUE, 0.4);
  p.acCoeffUse->trigger();
  QVERIFY(!p.SelectedCoeff()->is_ST_Used());
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TCoeffList &work = *c->WorkObject->WBList->CoeffList;
  QCOMPARE(coeffIds(work), (QList<int>{1, 3, 2, 4}));
  QCOMPARE(p.LBL_COEF_RESULT->text(), TextFormat::formatFloat(u"0.###", work.VALUE.VALUE));
  QVERIFY(c->WorkObject->MODIFY_FLAG);
  QCOMPARE(coeffIds(*o->WBList->CoeffList), (QList<int>{1, 2, 3, 4}));
  QVERIFY(!w->Modified());

  const double total = work.VALUE.VALUE;
  c->btnSave->click();
  const TCoeffList &saved = *o->WBList->CoeffList;
  QCOMPARE(coeffIds(saved), (QList<int>{1, 3, 2, 4}));
  QCOMPARE(saved.GetCoeff(3)->VALUE.VALUE, 0.4);
  QVERIFY(!saved.GetCoeff(3)->is_ST_Used());
  QCOMPARE(saved.VALUE.VALUE, total);
  QVERIFY(w->Modified());
  QVERIFY(OpenedChooser(*w) == nullptr || !OpenedChooser(*w)->isVisible());
}

// A factor added to an object without coefficients: a single value takes VAL_MIN, a range
// VAL_MAX, always at weight 100; only a range offers "Установить значение".
void tst_Form_Choose_Object_Coeffs::addFactor_data() {
  QTest::addColumn<int>("factor");
  QTest::addColumn<double>("value");
  QTest::addColumn<bool>("range");
  QTest::newRow("TYPE 1: VAL_MIN") << 2 << 1.05 << false;
  QTest::newRow("TYPE 2: VAL_MAX") << 4 << 0.5 << true;
}

void tst_Form_Choose_Object_Coeffs::addFactor() {
  QFETCH(int, factor);
  QFETCH(double, value);
  QFETCH(bool, range);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, [](TCoeffList &l) { l.List.clear(); });
  QVERIFY(c);
  TChooseCoeffPage &p = coeffPageOf(*c);
  // Nothing chosen: only adding is offered.
  QVERIFY(p.EmptyText->isVisibleTo(c));
  QCOMPARE(p.EmptyText->text(), QStringLiteral("Коэффициенты не выбраны"));
  QVERIFY(p.acAddCoeff->isEnabled());
  for (QAction *a : {p.acCoeffValue, p.acCoeffOptions, p.acCoeffDelete, p.acCoeffUse})
    QVERIFY(!a->isEnabled());

  focusFactor(p, factor);
  p.acAddCoeff->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TCoeffList &l = *c->WorkObject->WBList->CoeffList;
  QCOMPARE(l.Count(), 1);
  const TCoeff &k = *l.GetCoeff(0);
  QCOMPARE(p.SelectedCoeff(), &k);
  QCOMPARE(k.VALUE.VALUE, value);
  QCOMPARE(k.WEIGHT.VALUE, 100.0);
  QCOMPARE(k.VALUEW.VALUE, value);
  QVERIFY(k.is_Calculated());
  QCOMPARE(p.acCoeffValue->isEnabled(), range);
  for (QAction *a : {p.acCoeffOptions, p.acCoeffDelete, p.acCoeffUse})
    QVERIFY(a->isEnabled());
  QVERIFY(!p.EmptyText->isVisibleTo(c));
  QCOMPARE(l.VALUE.VALUE, value);
  QVERIFY(c->WorkObject->MODIFY_FLAG);
}

// A factor of an index already chosen (index 1, coefficient 1): the old coefficient leaves
// the list only when the answer is Yes and the new one is set up.
void tst_Form_Choose_Object_Coeffs::replaceFactor_data() {
  QTest::addColumn<int>("factor");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QList<int>>("ids");
  QTest::addColumn<bool>("refused");
  QTest::newRow("No: list unchanged") << 951 << int(bNo) << QList<int>{1, 2, 3, 4} << false;
  QTest::newRow("Yes: replaced, the new one last")
      << 951 << int(bYes) << QList<int>{2, 3, 4, 951} << false;
  QTest::newRow("Yes, the new one fails: the old one stays")
      << 952 << int(bYes) << QList<int>{1, 2, 3, 4} << true;
}

void tst_Form_Choose_Object_Coeffs::replaceFactor() {
  QFETCH(int, factor);
  QFETCH(int, answer);
  QFETCH(QList<int>, ids);
  QFETCH(bool, refused);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w);
  QVERIFY(c);
  TChooseCoeffPage &p = coeffPageOf(*c);
  const TCoeffList &l = *c->WorkObject->WBList->CoeffList;
  const double before = l.GetCoeff(0)->VALUE.VALUE;
  DtaTest::TDebugLines lines;
  focusFactor(p, factor);
  script.expectButton(QStringLiteral("Коэффициент с таким индексом есть в списке\rЗаменить?"),
                      answer);
  p.acAddCoeff->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(coeffIds(l), ids);
  QCOMPARE(p.LKSelected.RecordCount(), ids.size());
  QCOMPARE(lines.Lines.contains(QStringLiteral(
               "EXCEPT > Ошибка установки типа коэффициента [TChoose_Object.acAddCoeffExecute]")),
           refused);
  if (ids.first() == 1)
    QCOMPARE(l.GetCoeff(0)->VALUE.VALUE, before);
  QCOMPARE(c->WorkObject->MODIFY_FLAG, ids.last() == 951);
}

// The weight dialog on the chosen coefficient (1,05 at 100%): a weight of 50% reaches the
// coefficient, the grid and the total only through "Готово"; the copy counts as changed either
// way.
void tst_Form_Choose_Object_Coeffs::weight_data() {
  QTest::addColumn<bool>("done");
  QTest::addColumn<double>("valueW");
  QTest::addColumn<double>("weight");
  QTest::newRow("Готово") << true << 1.025 << 50.0;
  QTest::newRow("Отмена") << false << 1.05 << 100.0;
}

void tst_Form_Choose_Object_Coeffs::weight() {
  QFETCH(bool, done);
  QFETCH(double, valueW);
  QFETCH(double, weight);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, [](TCoeffList &l) { l.List.clear(); });
  QVERIFY(c);
  TChooseCoeffPage &p = coeffPageOf(*c);
  focusFactor(p, 2);
  p.acAddCoeff->trigger();
  c->WorkObject->MODIFY_FLAG = false;
  script.expectText(TPromptKind::Number, QString(), QStringLiteral("50"));
  WeightDriver drive([done](TWGHT &d) {
    d.ED_PERCENT_Button->trigger();
    (done ? d.btnOk : d.btnCancel)->click();
  });
  p.acCoeffOptions->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const TCoeff &k = *c->WorkObject->WBList->CoeffList->GetCoeff(0);
  QCOMPARE(k.WEIGHT.VALUE, weight);
  QCOMPARE(k.VALUEW.VALUE, valueW);
  QCOMPARE(c->WorkObject->WBList->CoeffList->VALUE.VALUE, valueW);
  QCOMPARE(p.LKSelected.FieldByName(QStringLiteral("WEIGHT")).AsFloat(), weight);
  QCOMPARE(p.LBL_COEF_RESULT->text(), TextFormat::formatFloat(u"0.###", valueW));
  QVERIFY(c->WorkObject->MODIFY_FLAG);
}

// The coefficient of index 4 is marked deleted: switching it is refused with the date and
// changes nothing.
void tst_Form_Choose_Object_Coeffs::deletedNotSwitched() {
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w);
  QVERIFY(c);
  TChooseCoeffPage &p = coeffPageOf(*c);
  clickCoeff(p, 4);
  TCoeff *k = p.SelectedCoeff();
  QVERIFY(k && k->is_ST_Deleted());
  const int status = k->ST_Generate();
  QVERIFY(p.acCoeffUse->isEnabled());
  script.expectButton(QStringLiteral("Нельзя использовать коэффициент на дату расчета 15.01.2025"),
                      int(bOk));
  p.acCoeffUse->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(k->ST_Generate(), status);
  QVERIFY(!c->WorkObject->MODIFY_FLAG);
}

// A click on a chosen coefficient brings the factor tree to the factor it was added from; one
// whose factor is not in the catalogue, to the first factor of its index.
void tst_Form_Choose_Object_Coeffs::factorOfCoeff_data() {
  QTest::addColumn<int>("added"); // the factor added first, 0 none
  QTest::addColumn<int>("nk");
  QTest::addColumn<int>("expected");
  // Factor 951 has index 1 like factor 1, which comes first in the catalogue; the coefficient of
  // index 3 is given an id no factor has.
  QTest::newRow("its own factor") << 951 << 1 << 951;
  QTest::newRow("no factor of its id: the first of its index") << 0 << 3 << 3;
}

void tst_Form_Choose_Object_Coeffs::factorOfCoeff() {
  QFETCH(int, added);
  QFETCH(int, nk);
  QFETCH(int, expected);
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, [added](TCoeffList &l) {
    if (added != 0)
      l.List.clear();
    else
      l.GetCoeff(2)->ID = 777;
  });
  QVERIFY(c);
  TChooseCoeffPage &p = coeffPageOf(*c);
  if (added != 0) {
    focusFactor(p, added);
    p.acAddCoeff->trigger();
  }
  focusFactor(p, 2);
  clickCoeff(p, nk);
  QCOMPARE(p.M_LK.FieldByName(QStringLiteral("KOEFF_ID")).AsInteger(), expected);
}

// Add mode: the page buttons are on for a collection object, off for one of the organisation's
// own types, and on again for the next collection object; the coefficients page opens on the
// chosen object's factors and the coefficient travels with the object into the estimate. Edit
// mode offers no page button.
void tst_Form_Choose_Object_Coeffs::addModePage() {
  PromptScript script;
  QPointer<TOBL> w = fx.OpenEditor(1);
  QVERIFY(w);
  w->caEditObjectExecute();
  TChoose_Object *edit = OpenedChooser(*w);
  QVERIFY(edit);
  QVERIFY(!edit->btnKoeff->isEnabled());
  edit->btnClose->click();

  w->caAddObjectExecute();
  TChoose_Object *c = OpenedChooser(*w);
  QVERIFY(c && c != edit);
  // The list pages are offered for collection objects only.
  c->sM_OBJ.Locate(QStringLiteral("ID"), 9801);
  QCOMPARE(c->WorkObject->OBJECT_ID.VALUE, 9801);
  for (QPushButton *b : {c->btnKoeff, c->btnAddWork, c->btnRelWork})
    QVERIFY(!b->isEnabled());
  c->Search(QStringLiteral("общежитие"));
  c->FindNext();
  QCOMPARE(c->WorkObject->OBJECT_ID.VALUE, 1113);
  for (QPushButton *b : {c->btnKoeff, c->btnAddWork, c->btnRelWork})
    QVERIFY(b->isEnabled());
  script.expectText(TPromptKind::Integer, QStringLiteral("Значение"), QStringLiteral("150"));
  c->EditNP();
  QVERIFY(c->btnKoeff->isEnabled());
  c->btnKoeff->click();
  TChooseCoeffPage &p = coeffPageOf(*c);
  QCOMPARE(c->Tabs->currentWidget(), static_cast<QWidget *>(&p));
  QVERIFY(c->btnKoeff->isChecked());
  QVERIFY(p.M_LK.RecordCount() > 0);
  QCOMPARE(p.LBL_NP->text(), QStringLiteral("150"));
  focusFactor(p, 1);
  p.acAddCoeff->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  const int count = w->Smeta->ObjectsCount();
  c->btnSave->click();
  QCOMPARE(w->Smeta->ObjectsCount(), count + 1);
  const TPObject *added = w->Smeta->GetObject(count);
  QCOMPARE(coeffIds(*added->WBList->CoeffList), QList<int>{1});
  QCOMPARE(added->WBList->CoeffList->VALUE.VALUE, 1.1);
}

// The estimate's object takes its collection position from the estimate editor's collection
// table before the page opens, so the factors of that position are offered (factor 5 belongs
// to collection 1 alone).
void tst_Form_Choose_Object_Coeffs::positionRefreshed() {
  PromptScript script;
  QPointer<TOBL> w;
  TChoose_Object *c = openPage(w, [](TCoeffList &l) {
    TPObject &o = *l.GetObject();
    o.OBJECT_ID = 1113;
    o.SB = 30;
    o.MAX_K.Clear();
  });
  QVERIFY(c);
  const TPObject &o = *w->Smeta->GetObject(0);
  QCOMPARE(o.SB, 1);
  QCOMPARE(o.CHAPT, 1);
  QCOMPARE(o.OBJ, 3);
  QCOMPARE(o.MAX_K.VALUE, 1.8);
  QVERIFY(coeffPageOf(*c).M_LK.FindRow({QStringLiteral("KOEFF_ID")}, {5}) >= 0);
}

TESVAR_TEST_MAIN(tst_Form_Choose_Object_Coeffs)
#include "tst_Form_Choose_Object_Coeffs.moc"
