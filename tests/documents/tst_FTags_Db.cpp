// labels: db net gui
// The tags window on the client's database (a private MariaDB server, the templates table as
// our server's catalogue creates it): a document type outside the named ten takes its root's
// caption from its document node, and the window keeps its place per mode and its tree layout
// for the current user.

#include "DtaTestSupport.h"
#include "FTags.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QtTest>

class tst_FTags_Db : public QObject {
  Q_OBJECT

  DtaTest::TDtaFixture f;

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_FTags_Db"));
    if (QTest::currentTestFailed())
      return;
    f.CreateFromCatalogue(QStringLiteral("templates"));
    // Document nodes (no DOC_ID) of a type beyond the ten and of a named one; a template of
    // type 14 that is no node.
    QVERIFY(f.Exec(QStringLiteral("insert into templates (name, type, doc_id) values "
                                  "(?, 12, null), (?, 2, null), (?, 14, 0)"),
                   {QStringLiteral("Акт сдачи-приемки"), QStringLiteral("Другое имя"),
                    QStringLiteral("Шаблон без узла")}));
  }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  void rootCaption_data();
  void rootCaption();
  void placeKeptPerMode();
};

void tst_FTags_Db::rootCaption_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("caption");
  QTest::newRow("beyond the ten: its document node's name") << 12 << "Акт сдачи-приемки";
  QTest::newRow("beyond the ten without a node") << 14 << "Нет данных";
  QTest::newRow("one of the ten keeps its own name") << 2 << "Расширенная смета";
}

void tst_FTags_Db::rootCaption() {
  QFETCH(int, type);
  QFETCH(QString, caption);
  TTagList combined, templ;
  TFormTags w;
  w.Data.TagList = &combined;
  w.AddNodeWithData(templ, type);
  QCOMPARE(combined.ItemByID(type * 100000)->CAPTION, caption);
}

// Template mode under the suffix "2", value mode under "0"; the tree's layout under "dg_Tree".
void tst_FTags_Db::placeKeptPerMode() {
  TTagList list;
  {
    TFormTags w;
    w.TemplateTags(1, nullptr, &list);
    w.move(40, 50);
    w.close();
  }
  QVERIFY(DTA->StoredFormPlace(QStringLiteral("TFormTags2")).has_value());
  QVERIFY(!DTA->StoredFormPlace(QStringLiteral("TFormTags0")).has_value());
  QVERIFY(DTA->TreeLayout(QStringLiteral("dg_Tree")).has_value());
  SetModalDriver([](QDialog *d) {
    d->close();
    return true;
  });
  {
    TFormTags w;
    w.Data.TagList = &list;
    w.ShowList();
    w.SetMODE(TFormTags::TFormMode::fmEdit);
    w.ShowModal();
  }
  SetModalDriver({});
  QVERIFY(DTA->StoredFormPlace(QStringLiteral("TFormTags0")).has_value());
}

TESVAR_TEST_MAIN(tst_FTags_Db)
#include "tst_FTags_Db.moc"
