// labels: gui db net
// The local database window through its real widgets, against the private MariaDB server and
// our web API server, every prompt answered by the script: a missing database and "No" closes
// the window; "Yes" creates the database and checks every table with the log in the window's
// memo (and back in its own sink afterwards), then loads the document templates; the templates
// button loads them again, or reports the server's refusal; the state table's reload only says
// it is automatic; a reload with nothing to do (or a full one) ends with its box and the button up;
// dropping the database. Also the main window's button, which opens one window at a time.
//
// The module's database name is fixed ("Tesvar_Local"): this program drops it and the module
// account before it starts and when it ends, and the net tests never run side by side.

#include "AdminWindowsTestSupport.h"
#include "Form_DB_Admin.h"
#include "Form_DownloadProgress.h"
#include "Form_MainF.h"
#include "LocDBTestSupport.h"
#include "MemTable.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UChild_List.h"
#include "UDownloadProgress.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

namespace {
// The log's own window, as far as the log can tell.
struct TLinesSink : ILogSink {
  QStringList lines;
  void AddLines(const QStringList &l) override { lines += l; }
  void ShowLines(const QStringList &l) override { lines = l; }
};
} // namespace

class tst_Form_DB_Admin : public QObject, LocDBTest::TLocalDbFixture {
  Q_OBJECT

  TLinesSink sink;
  QPointer<TDB_Admin> window;

  bool databaseExists() {
    QSqlQuery q(admin());
    return q.exec(QStringLiteral("SHOW DATABASES LIKE 'tesvar_local'")) && q.next();
  }

  // The database made and every table loaded, as the module does it, when it is not there yet.
  void ensureDatabase() {
    QSqlQuery q(admin());
    if (databaseExists() &&
        q.exec(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.loc_tables_state")) && q.next() &&
        q.value(0).toInt() > 0)
      return;
    createDatabase();
    if (QTest::currentTestFailed())
      return;
    options->Loc_Connection().close();
    log->LOG.clear();
    sink.lines.clear();
  }

  // The window as the main window makes it: the root account connected first.
  int templateRows() {
    QSqlQuery q(admin());
    return q.exec(QStringLiteral("SELECT COUNT(*) FROM tesvar_local.templates")) && q.next()
               ? q.value(0).toInt()
               : -1;
  }

  void openWindow() {
    QCOMPARE(options->Local_DB_Connect_root(), rOk);
    window = new TDB_Admin();
    window->OpenForm();
  }

  // Clicks the grid row of a table, as the administrator does.
  void focusTable(const QString &name) {
    TMemTable &t = dtaca->MLocTables;
    const int column = t.FindFieldIndex(QStringLiteral("TAble_Name"));
    int row = -1;
    for (int r = 0; r < t.RecordCount(); ++r)
      if (t.CellValue(r, column).toString() == name)
        row = r;
    QVERIFY2(row >= 0, qPrintable(name + QStringLiteral(" is not in the grid")));
    const QModelIndex index = window->Grid->model()->index(row, column);
    window->Grid->scrollTo(index);
    QTest::mouseClick(window->Grid->viewport(), Qt::LeftButton, {},
                      window->Grid->visualRect(index).center());
    QCOMPARE(window->LT.Table_Name, name);
  }

private slots:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void missingDatabaseAndNoClosesTheWindow();
  void missingDatabaseAndYesCreatesAndChecks();
  void templatesButton_data();
  void templatesButton();
  void stateTableReloadOnlyShowsAttention();
  void reloadOfOneTable_data();
  void reloadOfOneTable();
  void catalogueUnavailable();
  void deleteDatabase_data();
  void deleteDatabase();
  void mainWindowButtonOpensOneWindow();
  void opensOnTheScreen();
};

// A place stored off the screen comes back inside it; no caption of the menu is cut (the
// hyphenated one breaks into two lines).
void tst_Form_DB_Admin::opensOnTheScreen() {
  AdminWindowsTest::StoreOffScreenPlace(*options, QStringLiteral("TDB_Admin"));
  openWindow();
  AdminWindowsTest::CheckOnScreen(window);
  QCOMPARE(window->btnCreateTab->text(), QStringLiteral("Создать струк-\nтуру таблиц"));
}

void tst_Form_DB_Admin::initTestCase() {
  Start(QStringLiteral("dbadmin_admin"));
}

void tst_Form_DB_Admin::cleanupTestCase() {
  Stop();
}

// The module as start-up builds it, its log shown in a sink of the test's.
void tst_Form_DB_Admin::init() {
  Enter();
  if (QTest::currentTestFailed())
    return;
  log->SetSink(&sink);
  sink.lines.clear();
  // The program body's download window, which the templates are fetched through.
  SetDownloadProgressMaker(DownloadProgressMaker(options->Install()));
}

void tst_Form_DB_Admin::cleanup() {
  delete window.data();
  FreeDownloadProgress();
  SetDownloadProgressMaker({});
  Leave();
}

void tst_Form_DB_Admin::missingDatabaseAndNoClosesTheWindow() {
  dropAll();
  PromptScript script;
  script.expectButton(QStringLiteral("Локальная база данных не найдена"), bNo);
  openWindow();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().Text,
           QStringLiteral("Локальная база данных не найдена. \r\rСоздать базу данных?"));
  // Closed at once, and freed.
  QTRY_VERIFY(window.isNull());
  QVERIFY(!databaseExists());
}

void tst_Form_DB_Admin::missingDatabaseAndYesCreatesAndChecks() {
  dropAll();
  PromptScript script;
  script.expectButton(QStringLiteral("Локальная база данных не найдена"), bYes)
      .expectButton(QStringLiteral("Создание базы данных Tesvar_Local успешно"), bOk)
      .expectButton(QStringLiteral("Обновление таблиц базы данных успешно завершено"), bOk);
  openWindow();
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QVERIFY(window);
  QVERIFY(databaseExists());
  QVERIFY(window->DbCreate_Panel->isVisible());
  QCOMPARE(window->DbCreate_Panel->pos(),
           QPoint((window->width() - window->DbCreate_Panel->width()) / 2, 100));
  // Every line of the three steps went to the memo, none to the log's own sink.
  const QString memo = window->Memo->toPlainText();
  for (const QString &line :
       {QStringLiteral("Создание базы данных Tesvar_Local"),
        QStringLiteral("Проверка состояния таблиц базы данных"), QStringLiteral("Таблица: measure"),
        QStringLiteral("Получение списка шаблонов с сервера"),
        QStringLiteral("Проверка актуальности шаблона: [101]")})
    QVERIFY2(memo.contains(line), qPrintable(line + QStringLiteral("\n---\n") + memo));
  QVERIFY(sink.lines.filter(QStringLiteral("Проверка состояния таблиц")).isEmpty());
  QVERIFY(log->LOG.join(u'\n').contains(QStringLiteral("Проверка состояния таблиц")));
  for (QPushButton *b : {window->btnCreateDB, window->btnCreateTab, window->btnTemlpates})
    QVERIFY(!b->isChecked());
  QCOMPARE(templateRows(), 5);

  // "Закрыть" on the panel: the module account's connection, the states in the grid, and the
  // log back in its own sink.
  QTest::mouseClick(window->btnPnlClose, Qt::LeftButton);
  QVERIFY(!window->DbCreate_Panel->isVisible());
  QCOMPARE(options->Loc_Connection().userName(), QStringLiteral("Tesvar_Loc_Admin"));
  QVERIFY(window->Grid->model()->rowCount() >= 21);
  QVERIFY(!window->lblEmpty->isVisible());
  QVERIFY(!sink.lines.filter(QStringLiteral("Подключение к базе от имени пользователя")).isEmpty());
  const QAbstractItemModel *m = window->Grid->model();
  const int typeColumn = dtaca->MLocTables.FindFieldIndex(QStringLiteral("Table_Type_Str"));
  QCOMPARE(m->headerData(typeColumn, Qt::Horizontal).toString(), QStringLiteral("Тип таблицы"));
  QVERIFY(
      window->Grid->isColumnHidden(dtaca->MLocTables.FindFieldIndex(QStringLiteral("JSON_Value"))));
}

void tst_Form_DB_Admin::templatesButton_data() {
  QTest::addColumn<bool>("listRefused");
  QTest::newRow("loaded") << false;
  QTest::newRow("list refused") << true;
}
void tst_Form_DB_Admin::templatesButton() {
  QFETCH(bool, listRefused);
  ensureDatabase();
  adminExec(QStringLiteral("DELETE FROM tesvar_local.templates"));
  openWindow();
  QVERIFY(window);
  QVERIFY(window->btnTemlpates->isEnabled());
  PromptScript script;
  if (listRefused) {
    QVERIFY(control->Fault(QStringLiteral("get_doc_temlpates_list"), QStringLiteral("result"),
                           QStringLiteral("500")));
    script.expectButton(QString(), bOk); // the web client's box
  }
  QTest::mouseClick(window->btnTemlpates, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QVERIFY(window->DbCreate_Panel->isVisible());
  QVERIFY(!window->btnTemlpates->isChecked());
  const QString memo = window->Memo->toPlainText();
  QVERIFY2(memo.contains(QStringLiteral("Получение списка шаблонов с сервера")), qPrintable(memo));
  QCOMPARE(memo.contains(QStringLiteral("Ошибка получения списка шаблонов с сервера")),
           listRefused);
  QCOMPARE(templateRows(), listRefused ? 0 : 5);
}

void tst_Form_DB_Admin::stateTableReloadOnlyShowsAttention() {
  ensureDatabase();
  openWindow();
  QVERIFY(window);
  QVERIFY(!window->DbCreate_Panel->isVisible());
  focusTable(QStringLiteral("loc_tables_state"));
  PromptScript script;
  script.expectButton(QStringLiteral("Обновление данной таблицы производится автоматически"), bOk);
  QTest::mouseClick(window->btnLoad_TableData, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().first().MsgType, int(mAttention));
  QVERIFY(!logText().contains(QStringLiteral("Ручное обновление таблицы")));
  QVERIFY(!window->btnLoad_TableData->isChecked());
}

void tst_Form_DB_Admin::reloadOfOneTable_data() {
  QTest::addColumn<bool>("full");
  QTest::addColumn<QString>("box");
  QTest::newRow("nothing to do") << false << QStringLiteral("Обновление не требуется");
  QTest::newRow("full reload") << true << QStringLiteral("Обновление упешно завершено");
}
void tst_Form_DB_Admin::reloadOfOneTable() {
  QFETCH(bool, full);
  QFETCH(QString, box);
  ensureDatabase();
  openWindow();
  QVERIFY(window);
  focusTable(QStringLiteral("measure"));
  if (full)
    QTest::mouseClick(window->chFull, Qt::LeftButton);
  QCOMPARE(window->chFull->isChecked(), full);
  PromptScript script;
  script.expectButton(box, bOk);
  QTest::mouseClick(window->btnLoad_TableData, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(script.seen().first().Text, box);
  QVERIFY(logText().contains(QStringLiteral("Ручное обновление таблицы: measure")));
  QVERIFY(logText().contains(QStringLiteral("Список таблиц загружен с сервера")));
  QCOMPARE(logText().contains(QStringLiteral("Принудительная полная загрузка данных")), full);
  QVERIFY(!window->btnLoad_TableData->isChecked());
  // The grid was refilled and the reloaded table is still the focused one.
  QCOMPARE(window->LT.Table_Name, QStringLiteral("measure"));
}

void tst_Form_DB_Admin::catalogueUnavailable() {
  ensureDatabase();
  openWindow();
  QVERIFY(window);
  focusTable(QStringLiteral("measure"));
  QVERIFY(control->Fault(QStringLiteral("view_loc_tables_struct"), QStringLiteral("result"),
                         QStringLiteral("500")));
  PromptScript script;
  // The web client's own box, then the window's.
  script.expectButton(QString(), bOk)
      .expectButton(QStringLiteral("Ошибка получения списка локальных таблиц с сервера..."), bOk);
  QTest::mouseClick(window->btnLoad_TableData, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report()));
  QVERIFY(
      logText().contains(QStringLiteral("Ошибка получения списка локальных таблиц с сервера...")));
  QVERIFY(!window->btnLoad_TableData->isChecked());
}

void tst_Form_DB_Admin::deleteDatabase_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("yes") << int(bYes);
  QTest::newRow("no") << int(bNo);
}
void tst_Form_DB_Admin::deleteDatabase() {
  QFETCH(int, answer);
  ensureDatabase();
  openWindow();
  QVERIFY(window);
  PromptScript script;
  script.expectButton(
      QStringLiteral("База данных АИС и вся пользовательская информация будут удалены. "
                     "Продолжить?"),
      answer);
  if (answer == bYes)
    script.expectButton(QStringLiteral("База данных удалена"), bOk);
  QTest::mouseClick(window->btnDeleteDB, Qt::LeftButton);
  QVERIFY2(script.done(), qPrintable(script.report() + u'\n' + logText()));
  QCOMPARE(databaseExists(), answer != bYes);
  if (answer == bYes)
    QTRY_VERIFY(window.isNull());
  else
    QVERIFY(window && window->isVisible());
}

void tst_Form_DB_Admin::mainWindowButtonOpensOneWindow() {
  ensureDatabase();
  TMainF main;
  QVERIFY(main.btnDataBase->isEnabled());
  QTest::mouseClick(main.btnDataBase, Qt::LeftButton);
  auto *opened =
      qobject_cast<TDB_Admin *>(main.Childs->FindByClassName(QStringLiteral("TDB_Admin")));
  QVERIFY(opened);
  QPointer<TDB_Admin> guard(opened);
  QVERIFY(opened->isVisible());
  QVERIFY(opened->Grid->model()->rowCount() > 0);
  // A second click brings the same window forward.
  QTest::mouseClick(main.btnDataBase, Qt::LeftButton);
  int windows = 0;
  for (QWidget *w : QApplication::topLevelWidgets())
    windows += qobject_cast<TDB_Admin *>(w) != nullptr;
  QCOMPARE(windows, 1);
  QTest::mouseClick(opened->btnClose, Qt::LeftButton);
  QTRY_VERIFY(guard.isNull());
  QCOMPARE(main.Childs->Childs.size(), 0);
}

TESVAR_TEST_MAIN(tst_Form_DB_Admin)
#include "tst_Form_DB_Admin.moc"
