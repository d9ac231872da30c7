// labels: db net gui office
// Loading a file into a template through the library window, the office judging whether it is a
// workbook: a workbook is stored as it is; a text file is refused with its box and the log's
// line, the template's workbook left as it was; the editors' write-back refuses it the same way.
// A template opened from the window in the program's own editor, changed and closed there, is
// written back on Yes.

#include "FTemplates.h"
#include "FTemplates_Excel.h"
#include "OfficeDocDriver.h"
#include "TemplatesTestSupport.h"
#include "UOfficeEngine.h"
#include "UPSmeta.h"
#include "WorkbookTestSupport.h"

#include <QAction>
#include <QPointer>
#include <QtTest>

using namespace TemplatesTest;

class tst_FTemplates_Upload : public QObject {
  Q_OBJECT
  TTemplatesFixture f;
  TPSmeta smeta;
  QPointer<TTemplates> w;
  QString workbook;

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_FTemplates_Upload")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    if (QTest::currentTestFailed())
      return;
    workbook = QDir::current().filePath(QStringLiteral("шаблон.xlsx"));
    QVERIFY(WorkbookTest::make(QStringLiteral("markers"), workbook));
    f.Privileged(true);
    w = TTemplates::ShowTemplates(1, &smeta, nullptr, {});
    QVERIFY(w->FocusID(f.base1));
  }
  void cleanup() {
    delete w.data();
    f.Leave();
  }

  void upload_data() {
    QTest::addColumn<bool>("isWorkbook");
    QTest::newRow("a workbook") << true;
    QTest::newRow("a text file") << false;
  }
  void upload() {
    QFETCH(bool, isWorkbook);
    const QByteArray before = f.Column(QStringLiteral("BLOB"), f.base1).toByteArray();
    QString file = workbook;
    if (!isWorkbook) {
      file = QDir::current().filePath(QStringLiteral("notes.xlsx"));
      QFile text(file);
      QVERIFY(text.open(QIODevice::WriteOnly));
      text.write("just some text, no workbook");
    }
    QFile source(file);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    PromptScript script;
    script.expectText(TPromptKind::File, QString(), file);
    if (!isWorkbook)
      script.expectButton(QStringLiteral("Ошибка загрузки шаблона"), bClose);
    QVERIFY(w->acUpload->isEnabled());
    w->acUpload->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.Column(QStringLiteral("BLOB"), f.base1).toByteArray(), isWorkbook ? bytes : before);
    QCOMPARE(w->Data.CurrentID(), f.base1);
    const QString line = (isWorkbook ? QStringLiteral("BLOB > UPDATE OK <ID = %1; FILENAME = \"%2\">")
                                     : QStringLiteral("BLOB > UPDATE ERROR <ID = %1; FILENAME = \"%2\">"))
                             .arg(f.base1)
                             .arg(file);
    QVERIFY2(f.LogText().contains(line), qPrintable(f.LogText()));
    // The tree shows the stored workbook's size.
    QCOMPARE(w->Data.MT.FieldByName(QStringLiteral("BLOB")).AsInteger(),
             isWorkbook ? bytes.size() : before.size());
  }

  // What an editor in the office calls when the user answers Yes: the same check.
  void writeBackRefusesANonWorkbook() {
    const QString file = QDir::current().filePath(QStringLiteral("copy.xlsx"));
    QFile text(file);
    QVERIFY(text.open(QIODevice::WriteOnly));
    text.write("broken");
    text.close();
    TTemplateEditorHost &host = *w;
    QVERIFY(!host.SetBlob(file, f.base1));
    QVERIFY(host.SetBlob(workbook, f.base1));
  }

  void editedInTheOffice_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes: written back") << int(bYes);
    QTest::newRow("No: kept out") << int(bNo);
  }
  void editedInTheOffice() {
    QFETCH(int, answer);
    TTemplates::SetEditorFactory(TTemplates::OfficeEditorFactory());
    TTemplateEditorHost &host = *w;
    QVERIFY(host.SetBlob(workbook, f.base1));
    const QByteArray before = f.Column(QStringLiteral("BLOB"), f.base1).toByteArray();
    w->acView->trigger();
    TPExcel *editor = w->EditorOf(f.base1);
    QVERIFY(editor);
    TOfficeEngine &office = editor->Office();
    const QString file = editor->FILENAME;
    OfficeDocDriver::SetCell(office, file, 0, 0, QStringLiteral("правка в офисе"));
    PromptScript script;
    script.expectButton(QStringLiteral("Обновить шаблон"), answer);
    OfficeDocDriver::Close(office, file);
    QTRY_COMPARE_WITH_TIMEOUT(w->EditorCount(), 0, 30000);
    QVERIFY2(script.done(), qPrintable(script.report()));
    const QByteArray after = f.Column(QStringLiteral("BLOB"), f.base1).toByteArray();
    QCOMPARE(after != before, answer == bYes);
  }
};

TESVAR_TEST_MAIN(tst_FTemplates_Upload)
#include "tst_FTemplates_Upload.moc"
