// labels: db net gui office
// The estimate editor's documents through its real widgets, on our web API server's templates
// stored by the template update and one office shared by the whole program: the three printed
// documents through the print menu (the viewer's pages, an empty part left out, the totals
// brought up to date for the summary estimate only), the export saved and cancelled, the
// templates chosen through the library, the tag values closed unsaved and saved, and the
// template actions off in a read-only editor. The period-index mark on its own.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "FTags.h"
#include "FTemplates.h"
#include "FlexXLS.h"
#include "Form_OBL.h"
#include "Form_PDFView.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "TemplatesTestSupport.h"
#include "TesvarUtil.h"
#include "UInterfaceHelpers.h"
#include "UMyDocument.h"
#include "UOfficeEngine.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "WorkbookTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <memory>

namespace {

constexpr int kDocCalc = 1, kDocPlan = 2;

// The library's fixture with the tables of the calculation list and of the editor besides.
struct TDocumentsFixture : TemplatesTest::TTemplatesFixture {
  static QStringList calcTables() { return CalcTest::Tables() + CalcTest::EditorTables(); }
  void Start(const QString &name) {
    TTemplatesFixture::Start(name);
    if (QTest::currentTestFailed())
      return;
    for (const QString &t : calcTables()) {
      CreateFromCatalogue(t);
      if (QTest::currentTestFailed())
        return;
    }
  }
  void Enter() {
    TTemplatesFixture::Enter();
    if (QTest::currentTestFailed())
      return;
    for (const QString &t : calcTables())
      QVERIFY(Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
  }
};

// What the viewer showed: its pages' captions and whether each page's file was there.
struct TShown {
  int Times = 0;
  QStringList Tabs;
  QStringList Files;
  bool FilesThere = true;
  bool AsProgramViewer = false;
};

} // namespace

class tst_Form_OBL_Documents : public QObject {
  Q_OBJECT

  TDocumentsFixture f;
  std::unique_ptr<TOfficeEngine> engine;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TBase_Form *parent = nullptr;
  QString docRoot;

  TOBL *open(TSmetaEditMode mode = semEdit) {
    TPCalcSmeta *e = CalcTest::StoreSeededEntry(
        *calcs->Calc,
        {.PID = kDocPlan, .CID = kDocCalc, .UserID = f.userId, .Seed = 2, .Objects = 3});
    if (!e)
      return nullptr;
    TOBL *w = mode == semReadOnly ? TOBL::ViewSmeta(e, parent, {}) : TOBL::EditSmeta(e, parent, {});
    if (w)
      for (const auto &o : w->Smeta->List)
        o->Set_ST_Calculated();
    return w;
  }
  static void close(TOBL *w) {
    PromptScript script;
    if (w->Modified())
      script.expectButton(QStringLiteral("В смете есть изменения. Сохранить?"), bNo);
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  // The documents' folders still there.
  int leftOver() const {
    return QDir(docRoot).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
  }
  static QAction *printItem(TOBL &w, const QString &action) {
    for (QAction *a : w.btnPrint->menu()->actions())
      if (a->objectName() == action)
        return a;
    return nullptr;
  }
  static void focusItem(TFormTags &w, int AID) {
    auto *m = static_cast<TMemTreeModel *>(w.Tree->model());
    const QModelIndex i = m->FindKey(AID);
    QVERIFY(i.isValid());
    w.Tree->setCurrentIndex(i);
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_OBL_Documents"));
    if (QTest::currentTestFailed())
      return;
    engine = std::make_unique<TOfficeEngine>(WorkbookTest::settings(), [](const QString &line) {
      qWarning("office: %s", qPrintable(line));
    });
    SetResidentOffice(engine.get());
    const QString probe = TDoc::NewFolder();
    QVERIFY(!probe.isEmpty());
    docRoot = QFileInfo(probe).absolutePath();
    QDir(probe).removeRecursively();
  }
  void cleanupTestCase() {
    SetResidentOffice(nullptr);
    engine.reset();
    f.Stop();
  }
  void init() {
    f.Enter();
    calcs = std::make_unique<CalcTest::TOneCalc>(kDocCalc, kDocPlan);
    calcs->Calc->OBJECT_TEXT = QStringLiteral("Объект строительства");
    parent = new TBase_Form;
    parent->show();
  }
  void cleanup() {
    SetModalDriver({});
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
    QCOMPARE(leftOver(), 0);
  }

  void print_data();
  void print();
  void exportWorkbook_data();
  void exportWorkbook();
  void templatesChosen_data();
  void templatesChosen();
  void tagValues_data();
  void tagValues();
  void readOnly();
  void getIndex();
};

void tst_Form_OBL_Documents::print_data() {
  QTest::addColumn<QString>("action");
  QTest::addColumn<bool>("withRelated");
  QTest::addColumn<QString>("firstFile");
  QTest::addColumn<bool>("totalsRefreshed");
  QTest::newRow("contract estimate") << "acSmetaShort" << true << "~basepdf" << false;
  QTest::newRow("summary estimate, no related works")
      << "acSmetaSSR" << false << "~smeta_ssr_base_" << true;
  QTest::newRow("summary estimate without indexation")
      << "acSmetaSSR2" << true << "~smeta_ssr_base_" << true;
}

void tst_Form_OBL_Documents::print() {
  QFETCH(QString, action);
  QFETCH(bool, withRelated);
  QFETCH(QString, firstFile);
  QFETCH(bool, totalsRefreshed);
  QPointer<TOBL> w = open();
  QVERIFY(w);
  QCOMPARE(w->btnPrint->text(), QStringLiteral("Печать"));
  QAction *full = printItem(*w, QStringLiteral("PrintFull"));
  QVERIFY(full && !full->isVisible() && !full->isEnabled());
  if (!withRelated)
    for (const auto &o : w->Smeta->List)
      o->WRList->List.clear();
  // A total the entry shows that the estimate does not hold.
  w->WorkSmeta->T4.VSet(-1.0);

  TShown shown;
  SetModalDriver([&](QDialog *d) {
    auto *view = qobject_cast<TPDFView *>(d);
    if (!view)
      return false;
    ++shown.Times;
    shown.AsProgramViewer = PDFView == view;
    for (int i = 0; i < view->TabList->count(); ++i)
      shown.Tabs << view->TabList->tabText(i);
    TJSON pages;
    Json::Parse(view->Sample, pages);
    for (const TJSON &page : pages) {
      const QString file = WorkbookTest::text(page["FILENAME"]);
      shown.Files << QFileInfo(file).fileName();
      shown.FilesThere = shown.FilesThere && QFileInfo::exists(file);
    }
    QTest::mouseClick(view->btnClose, Qt::LeftButton);
    return true;
  });
  PromptScript script;
  QAction *item = printItem(*w, action);
  QVERIFY(item && item->isVisible() && item->isEnabled());
  item->trigger();
  SetModalDriver({});
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + f.LogText()));

  QCOMPARE(shown.Times, 1);
  QVERIFY(shown.AsProgramViewer);
  QVERIFY(PDFView.isNull());
  QStringList tabs = {"Основные работы", "Дополнительные работы", "Сопутствующие работы",
                      "Индексы периодов"};
  if (!withRelated)
    tabs.removeAt(2);
  QCOMPARE(shown.Tabs, tabs);
  QCOMPARE(shown.Files.size(), tabs.size());
  QVERIFY2(shown.Files[0].startsWith(firstFile), qPrintable(shown.Files[0]));
  QVERIFY(shown.FilesThere);
  QCOMPARE(w->WorkSmeta->T4.VALUE != -1.0, totalsRefreshed);
  // Printing changes nothing of the estimate.
  QVERIFY(!w->Modified());
  close(w);
}

// Saved: the file in the program folder with the default extension, a workbook without the
// template's sheet. Cancelled: nothing written. Either way the document's files are gone (the
// fixture's cleanup counts them).
void tst_Form_OBL_Documents::exportWorkbook_data() {
  QTest::addColumn<bool>("save");
  QTest::newRow("saved") << true;
  QTest::newRow("cancelled") << false;
}

void tst_Form_OBL_Documents::exportWorkbook() {
  QFETCH(bool, save);
  QPointer<TOBL> w = open();
  QVERIFY(w);
  const QString target = QDir(App_Options->AppPath).filePath(QStringLiteral("Смета.xlsx"));
  PromptScript script;
  script.expectText(TPromptKind::File, QStringLiteral("Файл"),
                    save ? QStringLiteral("Смета") : QString(), save);
  printItem(*w, QStringLiteral("acXLExport"))->trigger();
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + f.LogText()));
  QCOMPARE(w->SaveExcelDialog->directory().absolutePath(),
           QDir(App_Options->AppPath).absolutePath());
  QCOMPARE(w->SaveExcelDialog->defaultSuffix(), QStringLiteral("xlsx"));
  QCOMPARE(QFileInfo::exists(target), save);
  if (save) {
    TMyExcelFile book(*engine);
    book.Init(target);
    QVERIFY(book.SheetCount() > 0);
    QVERIFY2(!book.SheetNames().contains(QStringLiteral("TEMPLATE")),
             qPrintable(book.SheetNames().join(u' ')));
  }
  QVERIFY(!w->Modified());
  close(w);
}

// The library opened from the editor saves its choice into the editor's estimate, also when a
// file's estimate has taken the place of the one it was opened on; asked again, the one library
// comes up.
void tst_Form_OBL_Documents::templatesChosen_data() {
  QTest::addColumn<bool>("fileLoaded");
  QTest::newRow("the estimate opened") << false;
  QTest::newRow("an estimate loaded from a file meanwhile") << true;
}

void tst_Form_OBL_Documents::templatesChosen() {
  QFETCH(bool, fileLoaded);
  const int mine = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Моя смета"));
  QVERIFY(mine > 0);
  QPointer<TOBL> w = open();
  QVERIFY(w);
  QAction *action = w->Action(QStringLiteral("acDocTemplates"));
  QVERIFY(action->isVisible() && action->isEnabled());
  action->trigger();
  QPointer<TTemplates> library = w->DocTemplates;
  QVERIFY(library && library->isVisible());
  action->trigger();
  QCOMPARE(w->DocTemplates.data(), library.data());
  QVERIFY(!w->Modified());
  if (fileLoaded) {
    const QString file = QDir(App_Options->AppPath).filePath(QStringLiteral("смета.spo"));
    PromptScript script;
    script.expectButton(QStringLiteral("успешно сохранена"), bOk)
        .expectButton(QStringLiteral("Смета успешно загружена"), bOk);
    const TPSmeta *before = w->Smeta.get();
    QVERIFY(w->SaveSmetaToFile(file, lvOpen));
    QVERIFY(w->LoadSmetaFromFile(file));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QVERIFY(w->Smeta.get() != before);
  }

  QVERIFY(library->FocusID(mine));
  library->acActive->trigger();
  library->acSave->trigger();
  const QString list =
      QStringLiteral(R"([{"ID":"%1","TYPE":"1"},{"ID":"%2","TYPE":"3"}])").arg(mine).arg(f.base3);
  QCOMPARE(w->Smeta->Options->TemplatesList, list);
  QVERIFY(w->Modified());
  QVERIFY(w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  QVERIFY2(f.LogText().contains(QStringLiteral("CallBack OBL.SaveSelectedTemplates : ") + list),
           qPrintable(f.LogText()));
  // Closing the editor takes the library with it.
  close(w);
  QVERIFY(library.isNull());
}

// The estimate's tag values: a value given and then kept or dropped; only a save modifies.
void tst_Form_OBL_Documents::tagValues_data() {
  QTest::addColumn<bool>("save");
  QTest::newRow("closed without saving") << false;
  QTest::newRow("saved") << true;
}

void tst_Form_OBL_Documents::tagValues() {
  QFETCH(bool, save);
  QPointer<TOBL> w = open();
  QVERIFY(w);
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите значение"),
                    QStringLiteral("Директор Петров П. П."));
  if (!save)
    script.expectButton(QStringLiteral("Сохранить изменения?"), bNo);
  bool driven = false;
  SetModalDriver([&](QDialog *d) {
    auto *tags = qobject_cast<TFormTags *>(d);
    if (!tags)
      return false;
    driven = true;
    focusItem(*tags, 100002);
    tags->acChangeValue->trigger();
    if (save)
      tags->acSave->trigger();
    tags->acCloseValues->trigger();
    return true;
  });
  QAction *action = w->Action(QStringLiteral("acDocParams"));
  QVERIFY(action->isVisible() && action->isEnabled());
  action->trigger();
  SetModalDriver({});
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(driven);
  QCOMPARE(w->Modified(), save);
  const QVariant given = w->Smeta->Options->TagValues.GetValue(QStringLiteral("#U_УТВ_ДОЛЖН"));
  QCOMPARE(given.toString(), save ? QStringLiteral("Директор Петров П. П.") : QString());
  close(w);
}

void tst_Form_OBL_Documents::readOnly() {
  QPointer<TOBL> w = open(semReadOnly);
  QVERIFY(w);
  for (const char *name : {"acDocTemplates", "acDocParams"})
    QVERIFY2(!w->Action(QLatin1String(name))->isEnabled(), name);
  for (const char *name : {"acSmetaShort", "acSmetaSSR", "acSmetaSSR2", "acXLExport"})
    QVERIFY2(w->Action(QLatin1String(name))->isEnabled(), name);
  QVERIFY(w->btnPrint->isEnabled());
  close(w);
}

// A period is marked by the row it was first registered with; another period gets the next row.
void tst_Form_OBL_Documents::getIndex() {
  QPointer<TOBL> w = open();
  QVERIFY(w);
  TMemTable &t = w->MIndex;
  QCOMPARE(w->GetIndex("2025-01-01", "2025-03-31", "1,05", "1,02*1,03", "1000"),
           QStringLiteral("[И1]"));
  QCOMPARE(w->GetIndex("2025-04-01", "2025-06-30", "1,1", "1,1", "1100"), QStringLiteral("[И2]"));
  QCOMPARE(w->GetIndex("2025-01-01", "2025-03-31", "9", "9", "9"), QStringLiteral("[И1]"));
  QCOMPARE(t.RecordCount(), 2);
  t.First();
  QCOMPARE(t.FieldByName(QStringLiteral("TEXT")).AsString(), QStringLiteral("1,02*1,03"));
  QCOMPARE(t.FieldByName(QStringLiteral("VALUE")).AsString(), QStringLiteral("1,05"));
  QCOMPARE(t.FieldByName(QStringLiteral("BASECOST")).AsString(), QStringLiteral("1000"));
  QCOMPARE(t.FieldByName(QStringLiteral("DATEB")).AsDateTime(),
           UnixDateToDate(QStringLiteral("2025-01-01")));
  close(w);
}

TESVAR_TEST_MAIN(tst_Form_OBL_Documents)
#include "tst_Form_OBL_Documents.moc"
