// labels: db net gui
// The tags window as the template library and the estimate use it, on our web API server's
// templates in the private MariaDB, offscreen through the real windows: a template's list edited
// from the library's action and stored enciphered when the tags window closes, or when the
// library closes over it; an estimate's tag values set across its two active templates (one list
// enciphered, one in clear) and kept in its options, or left as they were when the window closes
// without saving.

#include "FTags.h"
#include "FTemplates.h"
#include "MemTableModels.h"
#include "TemplatesTestSupport.h"
#include "UCiphers.h"
#include "UInterfaceHelpers.h"
#include "UPSmeta.h"
#include "UTags.h"

#include <QAction>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

using namespace TemplatesTest;

class tst_FTags_Library : public QObject {
  Q_OBJECT
  TTemplatesFixture f;

  // A user template of type 1 carrying the base template's list (six items: a group with two
  // tags, a table of two columns).
  int userTemplate() {
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Моя смета"));
    if (!f.Exec(QStringLiteral("UPDATE templates SET TAGS = (SELECT t FROM (SELECT TAGS AS t "
                               "FROM templates WHERE ID = ?) x) WHERE ID = ?"),
                {f.base1, user}))
      return 0;
    return user;
  }
  static void focusItem(TFormTags &w, int AID) {
    auto *m = static_cast<TMemTreeModel *>(w.Tree->model());
    const QModelIndex i = m->FindKey(AID);
    QVERIFY(i.isValid());
    w.Tree->setCurrentIndex(i);
  }
  int storedItems(int AID) {
    TTagList list;
    if (!list.Parse(RC4DecryptText(f.Column(QStringLiteral("TAGS"), AID).toString(), f.KeyIdent()),
                    true))
      return -1;
    return int(list.Items.size());
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_FTags_Library")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    TTemplates::SetTagsOpener(&TFormTags::OpenForTemplate);
  }
  void cleanup() {
    SetModalDriver({});
    TTemplates::SetTagsOpener({});
    f.Leave();
  }

  void templateTagsStored_data();
  void templateTagsStored();
  void estimateValues_data();
  void estimateValues();
};

void tst_FTags_Library::templateTagsStored_data() {
  QTest::addColumn<bool>("libraryCloses"); // else the tags window closes itself
  QTest::newRow("the tags window closed") << false;
  QTest::newRow("the library closed over it") << true;
}

void tst_FTags_Library::templateTagsStored() {
  QFETCH(bool, libraryCloses);
  const int user = userTemplate();
  QVERIFY(user > 0);
  TPSmeta smeta;
  QPointer<TTemplates> library = TTemplates::ShowTemplates(1, &smeta, nullptr, [](TPSmeta *) {});
  QVERIFY(library && library->FocusID(user));
  QVERIFY(library->acEditTag->isEnabled());
  library->acEditTag->trigger();
  QPointer<TFormTags> tags = qobject_cast<TFormTags *>(library->FormTags.data());
  QVERIFY(tags);
  QVERIFY(tags->isVisible());
  QCOMPARE(tags->parentWidget(), library.data());
  QCOMPARE(tags->MODE(), TFormTags::TFormMode::fmTemplate);
  QCOMPARE(tags->Data.V_ID, user);
  QCOMPARE(int(tags->Data.TagList->Items.size()), 6);

  // A tag added into the first group and named through the dialog.
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите тег"), QStringLiteral("Объект"));
  focusItem(*tags, 2);
  tags->acNewTag->trigger();
  tags->acName->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(tags->Data.Current()->TAGNAME, QStringLiteral("#Объект"));
  QCOMPARE(tags->Data.Current()->PARENT_ID, 1);

  if (libraryCloses) {
    library->close();
  } else {
    tags->acClose->trigger();
    QVERIFY(library->isVisible());
  }
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(tags.isNull());
  QCOMPARE(library.isNull(), libraryCloses);
  QCOMPARE(storedItems(user), 7);
  QVERIFY(!f.Column(QStringLiteral("TAGS"), user).toString().contains(QStringLiteral("Объект")));
  QVERIFY(f.LogText().contains(QStringLiteral("RESULT TAGS : <ID = %1;").arg(user)));
  if (libraryCloses)
    return;

  // Opened again, the window reads the stored list.
  QVERIFY(!library->FormTags);
  library->acEditTag->trigger();
  tags = qobject_cast<TFormTags *>(library->FormTags.data());
  QVERIFY(tags);
  QCOMPARE(int(tags->Data.TagList->Items.size()), 7);
  library->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QVERIFY(library.isNull() && tags.isNull());
}

void tst_FTags_Library::estimateValues_data() {
  QTest::addColumn<bool>("save");
  QTest::newRow("saved") << true;
  QTest::newRow("closed without saving") << false;
}

// The estimate's list names the user template for type 1; type 3 has none, so its base template
// (whose list the server publishes in clear) is active.
void tst_FTags_Library::estimateValues() {
  QFETCH(bool, save);
  const int user = userTemplate();
  QVERIFY(user > 0);
  TPSmeta smeta;
  smeta.Options->TemplatesList = QStringLiteral(R"([{"ID":"%1","TYPE":"1"}])").arg(user);
  smeta.Options->TagValues.Add(QStringLiteral("#U_СОСТАВИЛ"), QStringLiteral("Иванов И. И."));

  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите значение"),
                    QStringLiteral("Директор Петров П. П."));
  if (!save)
    script.expectButton(QStringLiteral("Сохранить изменения?"), bNo);
  bool driven = false, valueMode = false, changedAtStart = true;
  QStringList roots;
  QString stored1, stored3, given3;
  const auto value = [](const TFormTags &w, int AID) {
    const TTagItem *item = w.Data.TagList->ItemByID(AID);
    return item ? item->VALUE : QStringLiteral("<no item %1>").arg(AID);
  };
  SetModalDriver([&](QDialog *d) {
    auto *w = qobject_cast<TFormTags *>(d);
    if (!w)
      return false;
    driven = true;
    valueMode = w->MODE() == TFormTags::TFormMode::fmEdit;
    changedAtStart = w->CHANGED();
    for (const int root : {100000, 300000})
      if (const TTagItem *item = w->Data.TagList->ItemByID(root))
        roots << item->CAPTION;
    stored1 = value(*w, 100003);
    stored3 = value(*w, 300003);
    focusItem(*w, 100002);
    w->acChangeValue->trigger();
    given3 = value(*w, 300002);
    if (save)
      w->acSave->trigger();
    w->acCloseValues->trigger();
    return true;
  });
  const bool saved = EditSmetaTagValues(smeta, nullptr);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(driven && valueMode && !changedAtStart);
  QCOMPARE(roots, (QStringList{QStringLiteral("Сокращенная смета"), QStringLiteral("Смета ССР")}));
  QCOMPARE(stored1, QStringLiteral("Иванов И. И."));
  QCOMPARE(stored3, QStringLiteral("Иванов И. И."));
  QCOMPARE(given3, QStringLiteral("Директор Петров П. П."));
  QCOMPARE(saved, save);

  // What the estimate's options keep.
  smeta.Options->JSGenerate();
  POptions back;
  QVERIFY(back.Parse(smeta.Options->ToString()));
  QCOMPARE(back.TagValues.GetValue(QStringLiteral("#U_СОСТАВИЛ")).toString(),
           QStringLiteral("Иванов И. И."));
  const QVariant given = back.TagValues.GetValue(QStringLiteral("#U_УТВ_ДОЛЖН"));
  if (save)
    QCOMPARE(given.toString(), QStringLiteral("Директор Петров П. П."));
  else
    QVERIFY(!given.isValid());
  // The library's lists themselves are not touched by the values.
  QCOMPARE(storedItems(user), 6);
}

TESVAR_TEST_MAIN(tst_FTags_Library)
#include "tst_FTags_Library.moc"
