#pragma once
// What the tests of the design-object editor's list pages share: the calculation fixture with
// the editor's tables filled from our server's demo rows (and rows a test adds), an estimate
// entry of seeded objects opened in the estimate editor, and the editor window its action
// opened.
//
//   TChoosePagesFixture f;
//   void initTestCase() { f.Start(QStringLiteral("tst_X")); }
//   void init() { f.Enter({{QStringLiteral("work_additional"), rows}}); }
//   void cleanup() { f.Leave(); }

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "DtaReplicatedRows.h"
#include "Form_Choose_Object.h"
#include "Form_OBL.h"
#include "UPSmeta.h"

#include <QAction>
#include <QHash>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

namespace ChoosePagesTest {

struct TChoosePagesFixture {
  CalcTest::TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  void Start(const QString &AName) {
    f.Start(AName);
    for (const QString &t : CalcTest::EditorTables())
      f.CreateFromCatalogue(t);
  }
  void Stop() { f.Stop(); }

  // The editor's tables emptied, then filled with the demo rows of these tables and the rows
  // the test adds to each.
  void Enter(const QHash<QString, QList<TJSON>> &AExtra = {}) {
    f.Enter();
    for (const QString &t : CalcTest::EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    for (const QString &t : {QStringLiteral("zarn_obj"), QStringLiteral("zarn_norms"),
                             QStringLiteral("norms_smr"), QStringLiteral("cost_indexes"),
                             QStringLiteral("diffic_indexes"), QStringLiteral("correction_factors"),
                             QStringLiteral("work_additional"), QStringLiteral("work_related")}) {
      const TJSON demo = f.control->State(QStringLiteral("ref_") + t);
      QVERIFY2(demo.is_array() && !demo.empty(), qPrintable(t));
      QList<TJSON> rows;
      for (const TJSON &r : demo)
        rows << r;
      rows << AExtra.value(t);
      // Our server sends a factor's comment in Base64; its data folder keeps the text.
      if (t == QLatin1String("correction_factors"))
        for (TJSON &r : rows)
          if (const auto comment = Json::MemberText(r, QStringLiteral("COMMENT")))
            Json::SetPair(r, QStringLiteral("COMMENT"),
                          QString::fromLatin1(comment->toUtf8().toBase64()));
      DtaTest::StoreReplicated(f, t, rows);
    }
    calcs = std::make_unique<CalcTest::TOneCalc>(1, 2);
    calc = calcs->Calc;
    parent = new TBase_Form;
    parent->show();
  }

  void Leave() {
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
  }

  // The estimate editor on a stored entry of seeded objects, its first object's row focused.
  TOBL *OpenEditor(int AObjects) {
    TPCalcSmeta *e = CalcTest::StoreSeededEntry(
        *calc, {.PID = 2, .CID = 1, .UserID = f.userId, .TYP = 1, .Seed = 7, .Objects = AObjects});
    TOBL *w = e ? TOBL::EditSmeta(e, parent, [](TPCalcSmeta *) {}) : nullptr;
    if (w != nullptr) {
      w->Tree->setCurrentIndex(w->TreeModel->index(0, 0));
      w->TreeSelectionChanged();
    }
    return w;
  }
};

// The design-object editor the estimate editor opened last.
inline TChoose_Object *OpenedChooser(TOBL &AEditor) {
  const auto all = AEditor.findChildren<TChoose_Object *>();
  return all.isEmpty() ? nullptr : all.last();
}

} // namespace ChoosePagesTest
