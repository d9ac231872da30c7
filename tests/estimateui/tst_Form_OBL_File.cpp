// labels: db net gui
// The estimate file through the editor's actions over the private MariaDB: seeded estimates
// stored as entries of a calculation and opened through the entry points, written through
// "Сохранить смету в файл" and read into another entry's editor through "Открыть смету из
// файла", the file dialogs answered by the scripted answerer. Every file that is refused,
// whichever step refuses it, leaves the open estimate as it was.

#include "CalcEntrySeed.h"
#include "CalcTestSupport.h"
#include "EstimateSeed.h"
#include "Form_OBL.h"
#include "PromptScript.h"
#include "TestIdentity.h"
#include "UCiphers.h"
#include "UEstimateFile.h"
#include "UPSmeta.h"

#include <QAction>
#include <QDir>
#include <QTreeView>
#include <QtTest>

using namespace CalcTest;

namespace FileTest {
constexpr int kCalc = 1, kPlan = 2;
// Keys of the installations: the application key of this one and of another program, and the
// key identifier of another organisation.
const QString kAppKey = TestIdentity::AppKey;
const QString kOtherAppKey = QStringLiteral("enl4d3Z1dHNycXBvbm1sa2o=");
const QString kOtherClientKey = QStringLiteral("cXdlcnR5dWlvcGFzZGZnaA==");
} // namespace FileTest

class tst_Form_OBL_File : public QObject {
  Q_OBJECT

  TCalcFixture f;
  std::unique_ptr<CalcTest::TOneCalc> calcs;
  TPCalc *calc = nullptr;
  TBase_Form *parent = nullptr;

  TPCalcSmeta *storeEntry(quint32 seed, int objects, const QString &name, quint8 kind = 1) {
    return CalcTest::StoreSeededEntry(*calc, {.PID = FileTest::kPlan,
                                              .CID = FileTest::kCalc,
                                              .UserID = f.userId,
                                              .TYP = kind,
                                              .Name = name,
                                              .Seed = seed,
                                              .Objects = objects});
  }

  QString path(const QString &name) const { return QDir::current().filePath(name); }

  // The editor's estimate written through its action into the file named.
  void saveThroughAction(TOBL &w, const QString &name, PromptScript &script) {
    script.expectText(TPromptKind::File, QStringLiteral("Файл"), name)
        .expectButton(QStringLiteral("Cмета успешно сохранена в файл:\r"), bOk);
    w.Action(QStringLiteral("caSaveToFile"))->trigger();
  }

  QStringList objectNames(const TPSmeta &s) {
    QStringList names;
    for (const auto &o : s.List)
      names << o->NAME.ToString();
    return names;
  }

  // The parts of a file written as the editor writes it, of a seeded estimate of the kind.
  void seededParts(quint8 kind, QString &open, QString &closed) {
    EstimateSeed::TMemoryWorld world;
    TPSmeta s;
    EstimateSeed::Build(s, {.Seed = 11, .Objects = 2});
    s.OP_KIND = kind;
    s.OP_SMETA_NAME = QStringLiteral("Смета из файла");
    s.AsString();
    const QString text = s.GetSmetaString(lvClose);
    const qsizetype split = text.indexOf(QStringLiteral("\r\n"));
    open = text.left(split);
    closed = text.mid(split + 2).chopped(2);
  }

private slots:
  void initTestCase() {
    f.Start(QStringLiteral("tst_Form_OBL_File"));
    for (const QString &t : EditorTables())
      f.CreateFromCatalogue(t);
  }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    for (const QString &t : EditorTables())
      QVERIFY(f.Exec(QStringLiteral("DELETE FROM `%1`").arg(t)));
    // The installation's application key and its program folder, where the dialogs open.
    App_Options->RC4_Key = FileTest::kAppKey;
    App_Options->AppPath = QDir::currentPath();
    calcs = std::make_unique<CalcTest::TOneCalc>(FileTest::kCalc, FileTest::kPlan);
    calc = calcs->Calc;
    calc->OBJECT_TEXT = QStringLiteral("Объект строительства");
    parent = new TBase_Form;
    parent->show();
  }
  void cleanup() {
    delete parent;
    parent = nullptr;
    calcs.reset();
    f.Leave();
  }

  void saveAndLoad_data();
  void saveAndLoad();
  void refused_data();
  void refused();
  void saveFailsOrIsCancelled_data();
  void saveFailsOrIsCancelled();
};

// Written from one entry's editor, read into another's: the level follows the extension
// written, whatever the file is called when read; the estimate read replaces the open one in
// its entry, collapsed and modified, and a save stores it there.
void tst_Form_OBL_File::saveAndLoad_data() {
  QTest::addColumn<QString>("written");
  QTest::addColumn<QString>("read"); // the file renamed to this before reading
  QTest::addColumn<int>("level");
  QTest::newRow(".spc") << "Смета.spc"
                        << "Смета.spc" << int(lvClose);
  QTest::newRow(".spo") << "Смета.spo"
                        << "Смета.spo" << int(lvOpen);
  QTest::newRow("X.SPC protected") << "X.SPC"
                                   << "X.SPC" << int(lvClose);
  QTest::newRow("no extension: .spc added") << "Смета"
                                            << "Смета.spc" << int(lvClose);
  QTest::newRow(".spc renamed .spo") << "Смета.spc"
                                     << "Смета.spo" << int(lvClose);
  QTest::newRow(".spo renamed .spc") << "Смета.spo"
                                     << "Смета.spc" << int(lvOpen);
}

void tst_Form_OBL_File::saveAndLoad() {
  QFETCH(QString, written);
  QFETCH(QString, read);
  QFETCH(int, level);
  TPCalcSmeta *source = storeEntry(5, 3, QStringLiteral("Смета источник"));
  TPCalcSmeta *target = storeEntry(9, 2, QStringLiteral("Смета приемник"));
  QVERIFY(source && target);
  PromptScript script;

  QPointer<TOBL> from = TOBL::EditSmeta(source, parent, {});
  QVERIFY(from);
  QVERIFY(from->Action(QStringLiteral("caSaveToFile"))->isEnabled());
  const QStringList names = objectNames(*from->Smeta);
  saveThroughAction(*from, written, script);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(!from->Modified());
  from->close();

  // What the file holds: two Base64 lines, the level in the open part, the closed part readable
  // under the organisation's key only at the protected level.
  const QString writtenPath =
      path(written.contains(u'.') ? written : written + QStringLiteral(".spc"));
  QByteArray bytes = TestFiles::readAll(writtenPath);
  QVERIFY(!bytes.isEmpty());
  QVERIFY(bytes.endsWith("\r\n"));
  QByteArray line1, line2;
  QString open, closed;
  QVERIFY(EstimateFile::SplitLines(bytes, line1, line2));
  QVERIFY(EstimateFile::DecipherOpen(line1, FileTest::kAppKey, open));
  TJSON openPart;
  QVERIFY(Json::Parse(open, openPart));
  QCOMPARE(Json::MemberText(openPart, "OP_SMETA_LEVEL").value_or(QString()),
           QString::number(level));
  QCOMPARE(Json::MemberText(openPart, "OP_SMETA_NAME").value_or(QString()),
           QStringLiteral("Смета источник"));
  QCOMPARE(Json::MemberText(openPart, "OP_KIND").value_or(QString()), QStringLiteral("1"));
  QCOMPARE(RC4DecryptTextRC(QString::fromLatin1(line2), FileTest::kAppKey, closed) == rOk,
           level == lvOpen);
  QCOMPARE(RowDecryptRC(QString::fromLatin1(line2), f.KeyIdent(), 1, closed, false) == rOk,
           level == lvClose);
  if (writtenPath != path(read))
    QVERIFY(QFile::rename(writtenPath, path(read)));

  QPointer<TOBL> to = TOBL::EditSmeta(target, parent, {});
  QVERIFY(to);
  to->Tree->expandAll();
  TPSmeta *before = to->Smeta.get();
  script.expectText(TPromptKind::File, QStringLiteral("Файл"), path(read))
      .expectButton(QStringLiteral("Смета успешно загружена"), bOk);
  to->Action(QStringLiteral("caLoadFromFile"))->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(to->Smeta.get() != before);
  QCOMPARE(objectNames(*to->Smeta), names);
  QCOMPARE(to->Smeta->fOBL, static_cast<IEstimateEditor *>(to.data()));
  QCOMPARE(to->TreeModel->rowCount(), 3);
  for (const IEstimateEditor::TRowState &r : to->RowsInDisplayOrder())
    QVERIFY(!r.Expanded);
  QVERIFY(to->Modified());
  QVERIFY(to->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  // The file's texts, the entry's caption.
  QCOMPARE(to->Smeta->OP_SMETA_NAME.ToString(), QStringLiteral("Смета источник"));
  QVERIFY(to->windowTitle().startsWith(QStringLiteral("Смета приемник")));
  // The design-object editor's scratch estimate calculates under the loaded parameters.
  QCOMPARE(to->ESmeta->Options.get(), to->Smeta->Options.get());
  QCOMPARE(to->ESmeta->Networks.get(), to->Smeta->Networks.get());

  // Saved, the entry holds the file's estimate.
  QVERIFY(to->SaveSmeta());
  const TJSON stored = f.DecipheredObject(QStringLiteral("DESCRIPTION"), target->ID);
  const TJSON *objects = Json::Member(stored, "SMETA");
  QVERIFY(Json::IsArray(objects));
  QCOMPARE(int(objects->size()), 3);
  to->close();
  QVERIFY2(script.done(), qPrintable(script.report()));
}

// Each of the ways a file is refused, in the order the reading meets them: the boxes shown, and
// the open estimate untouched (its objects, texts, tree and modified flag).
void tst_Form_OBL_File::refused_data() {
  QTest::addColumn<QString>("fault");
  QTest::addColumn<QStringList>("boxes");
  const QString readError = QStringLiteral("Ошибка чтения файла \r");
  QTest::newRow("missing file") << "missing" << QStringList{readError};
  QTest::newRow("one line") << "one line" << QStringList{readError};
  QTest::newRow("not Base64") << "not Base64" << QStringList{readError};
  QTest::newRow("third line") << "third line" << QStringList{readError};
  QTest::newRow("another application key")
      << "app key" << QStringList{QStringLiteral("Ошибка расшифровки открытой части сметы")};
  QTest::newRow("open part not JSON")
      << "open not JSON" << QStringList{QStringLiteral("Ошибка чтения открытой части сметы")};
  QTest::newRow("another kind") << "kind 2"
                                << QStringList{QStringLiteral(
                                       "Тип открываемой сметы (Обследовательские работы) не "
                                       "соответствует типу текущей сметы (Проектные работы)")};
  QTest::newRow("no level") << "no level"
                            << QStringList{QStringLiteral("Ошибка чтения открытой части сметы")};
  QTest::newRow("protected, another organisation's key")
      << "wrong key" << QStringList{QStringLiteral("Ошибка расшифровки закрытой части сметы")};
  QTest::newRow("broken closed part")
      << "broken closed"
      << QStringList{QStringLiteral("PARSING NETWORKS ERROR"),
                     QStringLiteral("PARSING OPTIONS ERROR"), QStringLiteral("Parsing SMETA Error"),
                     QStringLiteral("Ошибка открытия сметы")};
}

void tst_Form_OBL_File::refused() {
  QFETCH(QString, fault);
  QFETCH(QStringList, boxes);
  TPCalcSmeta *e = storeEntry(9, 2, QStringLiteral("Смета"));
  QVERIFY(e);
  QString open, closed;
  seededParts(fault == QLatin1String("kind 2") ? 2 : 1, open, closed);
  const TSmetaLevel level = lvClose;
  QString appKey = FileTest::kAppKey, clientKey = f.KeyIdent();
  if (fault == QLatin1String("app key"))
    appKey = FileTest::kOtherAppKey;
  if (fault == QLatin1String("wrong key"))
    clientKey = FileTest::kOtherClientKey;
  if (fault == QLatin1String("open not JSON"))
    open = QStringLiteral("OP_KIND=1");
  if (fault == QLatin1String("no level"))
    open = QStringLiteral(R"({"OP_KIND":"1","OP_SMETA_NAME":"Смета из файла"})");
  if (fault == QLatin1String("broken closed"))
    closed = QStringLiteral(R"({"VERSION":"2","SMETA":[{"NAME":")");
  QByteArray text;
  QVERIFY(EstimateFile::Compose(open, closed, level, appKey, clientKey, text));
  if (fault == QLatin1String("one line"))
    text.truncate(text.indexOf('\n') + 1);
  if (fault == QLatin1String("not Base64"))
    text.insert(5, '*');
  if (fault == QLatin1String("third line"))
    text += "QUJD\r\n";
  const QString file = path(QStringLiteral("Смета.spc"));
  if (fault != QLatin1String("missing"))
    QVERIFY(TestFiles::writeAll(file, text));

  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, {});
  QVERIFY(w);
  w->Tree->expand(w->TreeModel->index(0, 0));
  const TPSmeta *smeta = w->Smeta.get();
  const QStringList names = objectNames(*w->Smeta);
  const int rows = w->OL.RecordCount();
  const QString name = w->Smeta->OP_SMETA_NAME.ToString();
  for (const QString &box : boxes)
    script.expectButton(box, bOk);
  QVERIFY(!w->LoadSmetaFromFile(file));
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().value(0).MsgType, int(mError));
  const QString readError = QStringLiteral("Ошибка чтения файла \r");
  if (boxes.first() == readError)
    QCOMPARE(script.seen().value(0).Text, readError + file);

  QCOMPARE(w->Smeta.get(), smeta);
  QCOMPARE(objectNames(*w->Smeta), names);
  QCOMPARE(w->Smeta->OP_SMETA_NAME.ToString(), name);
  QCOMPARE(w->OL.RecordCount(), rows);
  QVERIFY(w->Tree->isExpanded(w->TreeModel->index(0, 0)));
  QVERIFY(!w->Modified());
  QVERIFY(!w->Action(QStringLiteral("acSaveSmeta"))->isEnabled());
  w->close();
}

// A file that cannot be written says so; a dialog cancelled writes nothing. Either way the
// estimate stays as modified as it was. The name suggested is the estimate's, its separators
// replaced.
void tst_Form_OBL_File::saveFailsOrIsCancelled_data() {
  QTest::addColumn<bool>("cancel");
  QTest::newRow("missing folder") << false;
  QTest::newRow("cancelled") << true;
}

void tst_Form_OBL_File::saveFailsOrIsCancelled() {
  QFETCH(bool, cancel);
  TPCalcSmeta *e = storeEntry(5, 2, QStringLiteral("Смета 1/2\\3"));
  QVERIFY(e);
  PromptScript script;
  QPointer<TOBL> w = TOBL::EditSmeta(e, parent, {});
  QVERIFY(w);
  w->SetModified(true);
  const QString target = path(QStringLiteral("нет/Смета.spc"));
  if (cancel) {
    script.expectText(TPromptKind::File, QStringLiteral("Файл"), QString(), false);
  } else {
    script.expectText(TPromptKind::File, QStringLiteral("Файл"), target)
        .expectButton(QStringLiteral("Ошибка записи сметы в файл:\r") + target, bOk);
  }
  w->Action(QStringLiteral("caSaveToFile"))->trigger();
  QVERIFY2(script.done(), qPrintable(script.report()));
  // The dialog opens in the program folder with the estimate's name, which chooses no folder.
  QCOMPARE(script.seen().value(0).Preset, path(QStringLiteral("Смета 1_2_3")));
  QVERIFY(w->Modified());
  QVERIFY(!QFile::exists(target));
  QVERIFY(QDir::current().entryList({QStringLiteral("*.spc")}, QDir::Files).isEmpty());
  script.expectButton(QStringLiteral("В смете есть изменения. Сохранить?"), bNo);
  w->close();
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_Form_OBL_File)
#include "tst_Form_OBL_File.moc"
