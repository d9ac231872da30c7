// labels: db net gui
// The current user's settings in loc_settings and M_Loc_Settings, window positions of real
// windows and the column layouts of real tree and grid views (offscreen).

#include "DtaTestSupport.h"
#include "FDtaLayouts.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTreeView>

class TTestWindow : public QWidget {
  Q_OBJECT
public:
  TTestWindow() : QWidget(nullptr, Qt::Window) {}
};

class TTestDialog : public QDialog {
  Q_OBJECT
};

namespace {
const QString kNotFound = QStringLiteral("# not found #");

// The columns a reference-book tree shows: the technical ones carry tag 0.
struct TBook {
  TMemTable table;
  TBook() {
    table.AddField(QStringLiteral("ID"), TFieldType::Integer);
    table.AddField(QStringLiteral("PARENT"), TFieldType::Integer);
    table.AddField(QStringLiteral("NAME"), TFieldType::String, 0, QStringLiteral("Наименование"));
    table.AddField(QStringLiteral("S_NAME"), TFieldType::String, 0, QStringLiteral("Кратко"));
    table.AddField(QStringLiteral("PRICE"), TFieldType::Float, 0, QStringLiteral("Цена"));
    table.Open();
    table.Append();
    table.FieldByName(QStringLiteral("ID")).SetAsInteger(1);
    table.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("Строка"));
    table.Post();
  }
  enum { ID, PARENT, NAME, S_NAME, PRICE };
};

// Columns keep the widths they are given: the last one does not stretch.
template <class View> void tagBookColumns(View &view) {
  if (QHeaderView *header = ViewHeader(&view))
    header->setStretchLastSection(false);
  for (int c : {int(TBook::NAME), int(TBook::S_NAME), int(TBook::PRICE)})
    SetColumnTag(&view, c, 1);
}
} // namespace

class tst_Datamodule_Settings : public QObject {
  Q_OBJECT
  DtaTest::TDtaFixture f;

  int rows() { return f.Scalar(QStringLiteral("SELECT COUNT(*) FROM loc_settings")).toInt(); }
  // What another client of the same user reads.
  QString reread(const QString &name) {
    TDTA other(*f.options);
    other.Loc_Settings_Load();
    QString value;
    other.GetParValue(name, value);
    return value;
  }
  QString value(const QString &name) {
    QString v;
    f.dta->GetParValue(name, v);
    return v;
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_Datamodule_Settings")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() {
    SetPrivilegedUserIds(DefaultPrivilegedUserIds());
    CheckIdInList(0);
    f.Exec(QStringLiteral("DROP TRIGGER IF EXISTS loc_settings_refuse"));
    f.Leave();
  }

  // A name stored twice is one row, of the current user, holding the last value.
  void oneNameTwice() {
    PromptScript script;
    QVERIFY(f.dta->SetParValue(QStringLiteral("TCalcPar"), QStringLiteral("first")));
    QVERIFY(f.dta->SetParValue(QStringLiteral("TCalcPar"), QStringLiteral("second")));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(rows(), 1);
    QCOMPARE(f.dta->M_Loc_Settings.RecordCount(), 1);
    QCOMPARE(value(QStringLiteral("TCalcPar")), QStringLiteral("second"));
    QCOMPARE(reread(QStringLiteral("TCalcPar")), QStringLiteral("second"));
    QCOMPARE(f.Scalar(QStringLiteral("SELECT ID_User FROM loc_settings")).toInt(), f.userId);
    QCOMPARE(f.dta->M_Loc_Settings.FieldByName(QStringLiteral("USER_ID")).AsInteger(), f.userId);
    // A module that has not loaded the settings yet still finds the stored row.
    TDTA other(*f.options);
    QVERIFY(other.SetParValue(QStringLiteral("TCalcPar"), QStringLiteral("third")));
    QCOMPARE(rows(), 1);
    QCOMPARE(reread(QStringLiteral("TCalcPar")), QStringLiteral("third"));
  }

  // Names are compared exactly: two spellings are two settings.
  void namesDifferingInCase() {
    PromptScript script;
    QVERIFY(f.dta->SetParValue(QStringLiteral("TCalcPar"), QStringLiteral("lower")));
    QVERIFY(f.dta->SetParValue(QStringLiteral("TCALCPAR"), QStringLiteral("upper")));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(rows(), 2);
    QCOMPARE(value(QStringLiteral("TCalcPar")), QStringLiteral("lower"));
    QCOMPARE(value(QStringLiteral("TCALCPAR")), QStringLiteral("upper"));
    QCOMPARE(value(QStringLiteral("tcalcpar")), kNotFound);
    QVariant missing = QStringLiteral("x");
    f.dta->GetParValueVar(QStringLiteral("tcalcpar"), missing);
    QVERIFY(missing.isNull());
  }

  // A write the database refuses: False after the box, and M_Loc_Settings keeps what it held.
  void failedWrite_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("before");
    QTest::newRow("new setting") << "INSERT"
                                 << "TNew" << kNotFound;
    QTest::newRow("existing setting") << "UPDATE"
                                      << "TOld"
                                      << "kept";
  }
  void failedWrite() {
    QFETCH(QString, event);
    QFETCH(QString, name);
    QFETCH(QString, before);
    PromptScript script;
    QVERIFY(f.dta->SetParValue(QStringLiteral("TOld"), QStringLiteral("kept")));
    QVERIFY(f.Exec(QStringLiteral("CREATE TRIGGER loc_settings_refuse BEFORE %1 ON loc_settings "
                                  "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = "
                                  "'refused'")
                       .arg(event)));
    const int tableRows = f.dta->M_Loc_Settings.RecordCount();
    script.expectButton(QStringLiteral("Ошибка выполнения запроса"), bOk);
    QVERIFY(!f.dta->SetParValue(name, QStringLiteral("lost")));
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.dta->M_Loc_Settings.RecordCount(), tableRows);
    QCOMPARE(value(name), before);
    QCOMPARE(reread(name), before);
  }

  // The load takes the current user's rows only; rows that do not decode give one box with
  // their count, their ids go to the log, and no deciphered value does.
  void loadCurrentUsersRows() {
    PromptScript script;
    QVERIFY(f.dta->SetParValue(QStringLiteral("TMine"), QStringLiteral("my-own-value")));
    f.options->Act_User.ID = 8;
    QVERIFY(f.dta->SetParValue(QStringLiteral("TTheirs"), QStringLiteral("their-value")));
    f.options->Act_User.ID = f.userId;
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO loc_settings (ID, ID_User, TEXT) VALUES "
                                  "(40, ?, 'not a row text'), (41, ?, '')"),
                   {f.userId, f.userId}));
    script.expectButton(QStringLiteral("[Loc_Settings_Load] Ошибка распаковки данных (записей: 2)"),
                        bOk);
    QVERIFY(f.dta->Loc_Settings_Load());
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.dta->M_Loc_Settings.RecordCount(), 1);
    QCOMPARE(value(QStringLiteral("TMine")), QStringLiteral("my-own-value"));
    QCOMPARE(value(QStringLiteral("TTheirs")), kNotFound);
    QVERIFY(f.LogText().contains(QStringLiteral("40, 41")));
    QVERIFY(!f.LogText().contains(QStringLiteral("my-own-value")));
    QVERIFY(!f.LogText().contains(QStringLiteral("their-value")));
  }

  // The rules that keep a restored window on the screen, in their order.
  void fitToScreen_data() {
    QTest::addColumn<QList<int>>("screen");
    QTest::addColumn<QList<int>>("stored"); // left, top, width, height
    QTest::addColumn<QList<int>>("fitted");
    QTest::newRow("taller and past the right edge")
        << QList<int>{1920, 1080} << QList<int>{1800, 50, 400, 2000}
        << QList<int>{1520, 40, 400, 1040};
    QTest::newRow("inside stays") << QList<int>{1920, 1080} << QList<int>{100, 100, 800, 600}
                                  << QList<int>{100, 100, 800, 600};
    QTest::newRow("exactly the screen")
        << QList<int>{1920, 1080} << QList<int>{0, 0, 1920, 1080} << QList<int>{0, 0, 1920, 1080};
    QTest::newRow("wider than the screen")
        << QList<int>{1280, 1024} << QList<int>{300, 10, 1600, 500} << QList<int>{0, 10, 1280, 500};
    QTest::newRow("below the bottom")
        << QList<int>{1280, 1024} << QList<int>{10, 900, 400, 300} << QList<int>{10, 724, 400, 300};
    QTest::newRow("negative left and top")
        << QList<int>{1920, 1080} << QList<int>{-50, -10, 400, 300} << QList<int>{0, 0, 400, 300};
    QTest::newRow("off the left of a second screen")
        << QList<int>{1920, 1080} << QList<int>{-1900, 200, 1000, 700}
        << QList<int>{0, 200, 1000, 700};
  }
  void fitToScreen() {
    QFETCH(QList<int>, screen);
    QFETCH(QList<int>, stored);
    QFETCH(QList<int>, fitted);
    int left = stored[0], top = stored[1], width = stored[2], height = stored[3];
    TDTA::FitToScreen(left, top, width, height, screen[0], screen[1]);
    QCOMPARE((QList<int>{left, top, width, height}), fitted);
  }

  // A window comes back where and as large as it was; the suffix keeps a second place.
  void windowRoundTrip() {
    PromptScript script;
    TTestWindow w;
    w.setGeometry(30, 40, 300, 200);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QRect saved = w.geometry();
    const QPoint savedPos = w.pos();
    DtaLayouts::SaveFormPos(*f.dta, &w);
    w.move(80, 90);
    w.resize(250, 150);
    DtaLayouts::SaveFormPos(*f.dta, &w, QStringLiteral("List"));

    TTestWindow again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QVERIFY(DtaLayouts::RestoreFormPos(*f.dta, &again));
    QCOMPARE(again.pos(), savedPos);
    QCOMPARE(again.size(), saved.size());
    QVERIFY(DtaLayouts::RestoreFormPos(*f.dta, &again, QStringLiteral("List")));
    QCOMPARE(again.size(), QSize(250, 150));
    QVERIFY(!DtaLayouts::RestoreFormPos(*f.dta, &again, QStringLiteral("Other")));
    QCOMPARE(again.size(), QSize(250, 150));
    QVERIFY2(script.done(), qPrintable(script.report()));
    // Stored for the window's class, as a position object.
    TJSON obj;
    QVERIFY(Json::ParseObject(value(QStringLiteral("TTestWindow")), obj) == Json::ParseResult::Ok);
    QCOMPARE(JsonToText(obj, QStringLiteral("Width")), QStringLiteral("300"));
  }

  // A dialog keeps its own size: only its place comes back.
  void dialogRoundTrip() {
    PromptScript script;
    TTestDialog d;
    d.setGeometry(50, 60, 300, 200);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QPoint savedPos = d.pos();
    DtaLayouts::SaveFormPos(*f.dta, &d);
    d.move(0, 0);
    d.resize(200, 120);
    QVERIFY(DtaLayouts::RestoreFormPos(*f.dta, &d));
    QCOMPARE(d.pos(), savedPos);
    QCOMPARE(d.size(), QSize(200, 120));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // Stored objects that are partly or wholly unusable: what is missing or not a number keeps
  // the window's value; a text that is no object changes nothing.
  void partialPosition_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QRect>("expected");
    const QRect start(20, 30, 200, 100);
    QTest::newRow("all four") << R"({"Left":"40","Top":"50","Width":"220","Height":"110"})"
                              << QRect(40, 50, 220, 110);
    QTest::newRow("numbers as numbers")
        << R"({"Left":41,"Top":51,"Width":221,"Height":111})" << QRect(41, 51, 221, 111);
    QTest::newRow("Left not a number, Height missing")
        << R"({"Left":"abc","Top":"50","Width":"220"})" << QRect(20, 50, 220, 100);
    QTest::newRow("empty object") << "{}" << start;
    QTest::newRow("not an object") << "[1,2]" << start;
    QTest::newRow("not JSON") << "Left=40" << start;
  }
  void partialPosition() {
    QFETCH(QString, stored);
    QFETCH(QRect, expected);
    PromptScript script;
    TTestWindow w;
    w.move(20, 30);
    w.resize(200, 100);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pos(), QPoint(20, 30));
    QVERIFY(f.dta->SetParValue(QStringLiteral("TTestWindow"), stored));
    QVERIFY(DtaLayouts::RestoreFormPos(*f.dta, &w));
    QCOMPARE(QRect(w.pos(), w.size()), expected);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A position saved on a larger screen is brought onto this one.
  void restoreOntoSmallerScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    PromptScript script;
    TTestWindow w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(
        f.dta->SetParValue(QStringLiteral("TTestWindow"),
                           QStringLiteral(R"({"Left":"%1","Top":"5","Width":"300","Height":"%2"})")
                               .arg(screen.width() - 100)
                               .arg(screen.height() + 500)));
    QVERIFY(DtaLayouts::RestoreFormPos(*f.dta, &w));
    QCOMPARE(w.height(), screen.height() - 40);
    QCOMPARE(w.pos(), QPoint(screen.width() - 300, 5));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A tree's layout by field name: width, place and visibility of the tagged columns; then the
  // tag-0 columns hidden unless the user is privileged.
  void treeLayout_data() {
    QTest::addColumn<bool>("privileged");
    QTest::newRow("other user") << false;
    QTest::newRow("privileged user") << true;
  }
  void treeLayout() {
    QFETCH(bool, privileged);
    SetPrivilegedUserIds(privileged ? QList<int>{f.userId} : QList<int>{53});
    PromptScript script;
    TBook book;
    TMemTreeModel model(&book.table, QStringLiteral("ID"), QStringLiteral("PARENT"));
    {
      QTreeView saved;
      saved.setModel(&model);
      tagBookColumns(saved);
      saved.setColumnWidth(TBook::NAME, 150);
      saved.setColumnWidth(TBook::S_NAME, 80);
      saved.setColumnWidth(TBook::PRICE, 60);
      saved.header()->moveSection(saved.header()->visualIndex(TBook::PRICE), 1);
      saved.setColumnHidden(TBook::S_NAME, true);
      DtaLayouts::SaveTreeLayout(*f.dta, &saved, QStringLiteral("BookTree"));
    }
    QTreeView tree;
    tree.setModel(&model);
    tagBookColumns(tree);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QVERIFY(DtaLayouts::RestoreTreeLayout(*f.dta, &tree, QStringLiteral("BookTree")));
    QCOMPARE(tree.columnWidth(TBook::NAME), 150);
    QCOMPARE(ColumnWidth(&tree, TBook::S_NAME), 80);
    QCOMPARE(tree.columnWidth(TBook::PRICE), 60);
    QCOMPARE(tree.header()->visualIndex(TBook::PRICE), 1);
    QVERIFY(!tree.isColumnHidden(TBook::NAME));
    QVERIFY(tree.isColumnHidden(TBook::S_NAME));
    QCOMPARE(tree.isColumnHidden(TBook::ID), !privileged);
    QCOMPARE(tree.isColumnHidden(TBook::PARENT), !privileged);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A stored layout naming none of the tree's columns, and no layout at all: the columns stay,
  // the tag-0 ones are hidden for a user who is not privileged.
  void treeLayoutThatDoesNotFit_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("unmatched names") << true;
    QTest::newRow("nothing stored") << false;
  }
  void treeLayoutThatDoesNotFit() {
    QFETCH(bool, stored);
    SetPrivilegedUserIds({53});
    PromptScript script;
    if (stored) {
      TMemTable other;
      other.AddField(QStringLiteral("CODE"), TFieldType::String);
      other.AddField(QStringLiteral("TITLE"), TFieldType::String);
      other.Open();
      TMemTreeModel otherModel(&other, QStringLiteral("CODE"), QStringLiteral("TITLE"));
      QTreeView otherTree;
      otherTree.setModel(&otherModel);
      SetColumnTag(&otherTree, 0, 1);
      SetColumnTag(&otherTree, 1, 1);
      otherTree.setColumnWidth(0, 33);
      otherTree.setColumnHidden(1, true);
      DtaLayouts::SaveTreeLayout(*f.dta, &otherTree, QStringLiteral("BookTree"));
    }
    TBook book;
    TMemTreeModel model(&book.table, QStringLiteral("ID"), QStringLiteral("PARENT"));
    QTreeView tree;
    tree.setModel(&model);
    tagBookColumns(tree);
    const int nameWidth = tree.columnWidth(TBook::NAME);
    QCOMPARE(DtaLayouts::RestoreTreeLayout(*f.dta, &tree, QStringLiteral("BookTree")), stored);
    QCOMPARE(tree.columnWidth(TBook::NAME), nameWidth);
    for (int c : {int(TBook::NAME), int(TBook::S_NAME), int(TBook::PRICE)})
      QVERIFY(!tree.isColumnHidden(c));
    QVERIFY(tree.isColumnHidden(TBook::ID));
    QVERIFY(tree.isColumnHidden(TBook::PARENT));
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  // A grid's layout: every column by field name (not by its caption), width and visibility; no
  // hiding of the tag-0 columns.
  void gridLayout() {
    SetPrivilegedUserIds({53});
    PromptScript script;
    TBook book;
    TMemTableModel model(&book.table);
    {
      QTableView saved;
      saved.setModel(&model);
      saved.setColumnWidth(TBook::ID, 44);
      saved.setColumnWidth(TBook::NAME, 170);
      saved.setColumnHidden(TBook::PRICE, true);
      DtaLayouts::SaveGridLayout(*f.dta, &saved, QStringLiteral("BookGrid"));
    }
    QTableView grid;
    grid.setModel(&model);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    QVERIFY(DtaLayouts::RestoreGridLayout(*f.dta, &grid, QStringLiteral("BookGrid")));
    QCOMPARE(grid.columnWidth(TBook::ID), 44);
    QCOMPARE(grid.columnWidth(TBook::NAME), 170);
    QVERIFY(grid.isColumnHidden(TBook::PRICE));
    QVERIFY(!grid.isColumnHidden(TBook::ID));
    QVERIFY(!grid.isColumnHidden(TBook::PARENT));

    QTableView fresh;
    fresh.setModel(&model);
    const int width = fresh.columnWidth(TBook::NAME);
    QVERIFY(!DtaLayouts::RestoreGridLayout(*f.dta, &fresh, QStringLiteral("OtherGrid")));
    QCOMPARE(fresh.columnWidth(TBook::NAME), width);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
};

TESVAR_TEST_MAIN(tst_Datamodule_Settings)
#include "tst_Datamodule_Settings.moc"
