// labels: unit gui
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UButtons.h"
#include "UFileAssociationDetails.h"
#include "FAppWindows.h"
#include "TesvarApplication.h"
#include "UInterfaceHelpers.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QStandardItemModel>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

#include <vector>

namespace {
// Stands in for the reference-books layer: a construction object carrying two lists, and a
// rights window that "saves" fixed lists.
class TestConstrObject : public QObject {
public:
  VString NB_PERMISS_VIEW;
  VString NB_PERMISS_EDIT;
  // Number of carriers now in existence; dlgEditPermissions compares it with 0 to prove that the
  // carrier does not outlive the dialog call.
  static int alive;
  TestConstrObject() { ++alive; }
  ~TestConstrObject() override { --alive; }
};
int TestConstrObject::alive = 0;

// Plays the rights window without any user interface. PermissionsEdit records what it was given,
// then either overwrites both lists and calls back at once, while the carrier still exists, or
// with save set to false returns like a cancelled window, changing nothing and calling nobody.
class TestRightsEditor : public IRightsEditor {
public:
  bool save = true;
  TPermissionsRec seenPerm;
  QString seenView, seenEdit;
  // The caller owns the carrier. Deleting it through the QObject pointer still runs the derived
  // destructor, which keeps the alive count right.
  std::unique_ptr<QObject> NewConstrObject(const QString &AView, const QString &AEdit) override {
    auto o = std::make_unique<TestConstrObject>();
    o->NB_PERMISS_VIEW = AView;
    o->NB_PERMISS_EDIT = AEdit;
    return o;
  }
  void PermissionsEdit(QObject *AObject, const TPermissionsRec &APerm,
                       const wFCallBack &CallBack) override {
    seenPerm = APerm;
    // Valid only because the objects passed in come from NewConstrObject above; qobject_cast is no
    // option, as TestConstrObject has no Q_OBJECT macro.
    auto *o = static_cast<TestConstrObject *>(AObject);
    // Read before the lists are overwritten below, so the test sees what the dialog passed in.
    seenView = o->NB_PERMISS_VIEW.VALUE;
    seenEdit = o->NB_PERMISS_EDIT.VALUE;
    if (!save)
      return;
    o->NB_PERMISS_VIEW = QStringLiteral("[1,2,3]");
    o->NB_PERMISS_EDIT = QStringLiteral("[1]");
    if (CallBack)
      CallBack(o);
  }
};

// Builds an open, empty table. The order of the fields matters to the callers: ID is column 0,
// NAME 1 and SORT 2, and applyRightsVisibility checks columns by these numbers.
TMemTable *makeTable(QObject *parent) {
  auto *t = new TMemTable(parent);
  t->AddField("ID", TFieldType::Integer);
  t->AddField("NAME", TFieldType::String, 50, "Наименование");
  t->AddField("SORT", TFieldType::Integer);
  t->Open();
  return t;
}
} // namespace

// Qt Test runs the private slots in the order they are declared here, whatever the order of the
// definitions below. Slots ending in _data are not tests themselves but supply the rows of their
// namesakes.
class tst_UInterfaceHelpers : public QObject {
  Q_OBJECT
private slots:
  // Runs after every test and every data row, also after a failed one, because the helpers keep
  // state between calls. The default list goes back first, so that checking id 0 against it clears
  // the privileged flag, which checkIdInList expects at its start. The last line drops the address
  // of the editor that dlgEditPermissions keeps on its stack.
  void cleanup() {
    SetPrivilegedUserIds(DefaultPrivilegedUserIds());
    CheckIdInList(0);
    SetRightsEditor(nullptr);
  }

  void controlListsSkipOtherObjects();
  void checkIdInList_data();
  void checkIdInList();
  void applyRightsVisibility_data();
  void applyRightsVisibility();
  void buttonSetStates();
  void controlKinds();
  void scaleControl_data();
  void scaleControl();
  void copyStyles();
  void gridColumns_data();
  void gridColumns();
  void wrappedCaptions_data();
  void wrappedCaptions();
  void fileAssociationDetails();
  void fileDetailsWithoutExtension();
  void dlgEditPermissions();
  void fittedGeometry_data();
  void fittedGeometry();
  void placedWindowsLieOnTheScreen_data();
  void placedWindowsLieOnTheScreen();
  void reservedCaptionsKeepTheRow();
  // Last: it installs Qt's Russian texts on the application for the rest of the run.
  void qtDialogsSpeakRussian();
};

void tst_UInterfaceHelpers::controlListsSkipOtherObjects() {
  QWidget window;
  auto *label = new QLabel("x", &window);
  QAction item("пункт");
  QObject dataModule;
  // The list mixes a widget, an action, a plain QObject and a null pointer; the helpers must act
  // on the first two and pass over the others without failing.
  const ControlList list{label, &item, &dataModule, nullptr};
  ControlsDisable(list);
  QVERIFY(!label->isEnabled());
  QVERIFY(!item.isEnabled());
  ControlsEnable(list);
  QVERIFY(label->isEnabled());
  QVERIFY(item.isEnabled());
  // Shown before hiding, so that the label is really visible and ControlsHide has something to
  // change.
  window.show();
  ControlsHide(list);
  QVERIFY(label->isHidden());
  QVERIFY(!item.isVisible());
}

void tst_UInterfaceHelpers::checkIdInList_data() {
  QTest::addColumn<QString>("setting"); // empty: the installation did not set the list
  QTest::addColumn<int>("user");
  QTest::addColumn<bool>("privileged");
  QTest::newRow("default list: 53") << "" << 53 << true;
  QTest::newRow("default list: another id") << "" << 7 << false;
  QTest::newRow("setting: listed") << "[7][9]" << 9 << true;
  // A setting replaces the default list and does not add to it.
  QTest::newRow("setting: 53 no longer listed") << "[7][9]" << 53 << false;
  // Only a number inside brackets counts: "x" is no number, the 5 stands outside and the last pair
  // is empty, which leaves 12.
  QTest::newRow("setting: broken items skipped") << "[x][12]5[]" << 12 << true;
  // "[]" is a list that names nobody, whereas the empty string above means no setting at all and
  // keeps the default.
  QTest::newRow("setting: empty list") << "[]" << 53 << false;
}

void tst_UInterfaceHelpers::checkIdInList() {
  QFETCH(QString, setting);
  QFETCH(int, user);
  QFETCH(bool, privileged);
  QVERIFY(!IsPrivilegedUser());
  if (!setting.isEmpty())
    SetPrivilegedUserIds(ParsePrivilegedUserIds(setting));
  CheckIdInList(user);
  QCOMPARE(IsPrivilegedUser(), privileged);
  // Each check overwrites the result of the one before, so an unlisted id takes the privilege away
  // again.
  CheckIdInList(-1);
  QVERIFY(!IsPrivilegedUser()); // cleared again by the next check
}

void tst_UInterfaceHelpers::applyRightsVisibility_data() {
  QTest::addColumn<bool>("privileged");
  QTest::newRow("privileged user") << true;
  QTest::newRow("other user") << false;
}

void tst_UInterfaceHelpers::applyRightsVisibility() {
  QFETCH(bool, privileged);
  QWidget window;
  TMemTable *table = makeTable(&window);
  TMemTreeModel model(table, "ID", "SORT");
  auto *tree = new QTreeView(&window);
  tree->setModel(&model);
  auto *button = new QPushButton("Админ", &window);
  auto *panel = new QFrame(&window);
  auto *memo = new QPlainTextEdit(&window);
  auto *label = new QLabel("метка", &window);
  window.show();
  // The field is called "ID" and is looked up as "id", so case does not matter; an unknown name
  // gives an invalid column instead of column 0.
  const TViewColumn idColumn = FindViewColumn(tree, "id");
  QCOMPARE(idColumn.Column, 0);
  QVERIFY(!FindViewColumn(tree, "NOPE").IsValid());

  // Has to come first: ApplyRightsVisibility gets no user and goes by the result of the latest
  // check. With the default list 53 is privileged and 1 is not.
  CheckIdInList(privileged ? 53 : 1);
  ApplyRightsVisibility({idColumn, button, panel, memo, label});
  // The column's tag follows its visibility, 1 or 0. Column 1 was not in the list and stays shown,
  // and the label stays shown for both users although it was listed.
  QCOMPARE(ColumnTag(tree, 0), privileged ? 1 : 0);
  QCOMPARE(tree->header()->isSectionHidden(0), !privileged);
  QCOMPARE(tree->header()->isSectionHidden(1), false);
  QCOMPARE(button->isVisible(), privileged);
  QCOMPARE(panel->isVisible(), privileged);
  QCOMPARE(memo->isVisible(), privileged);
  QVERIFY(label->isVisible());

  // A privileged user shows hidden buttons but leaves panels as they are.
  button->hide();
  panel->hide();
  // Both data rows reach this point, so for the second one the same window goes from an ordinary
  // user to a privileged one.
  CheckIdInList(53);
  ApplyRightsVisibility({button, panel});
  QVERIFY(button->isVisible());
  QVERIFY(panel->isHidden());
}

void tst_UInterfaceHelpers::buttonSetStates() {
  QWidget window;
  auto *a = new QPushButton("a", &window);
  auto *b = new QPushButton("b", &window);
  auto *c = new QPushButton("c", &window);
  // Disabled before it joins the set, to show that adding a button records its current state in
  // the tag: 1 for a, 0 for c.
  c->setEnabled(false);
  TPButtons set;
  QVERIFY(set.Add(a));
  QVERIFY(set.Adds({b, c}));
  QVERIFY(!set.Add(nullptr));
  QCOMPARE(set.Count(), 3);
  QCOMPARE(ControlTag(a), 1);
  QCOMPARE(ControlTag(c), 0);
  QCOMPARE(set.Item(1), b);
  // An index past the end or below zero gives null, so callers can probe without knowing the
  // count.
  QCOMPARE(set.Item(3), nullptr);
  QCOMPARE(set.Item(-1), nullptr);

  // States change nothing visible until Paint.
  QVERIFY(set.SetOff(a));
  // States can be set by button or by index; index 2 is c. Index 5 lies outside the set of three
  // and is reported as false.
  QVERIFY(set.SetOn(2));
  QVERIFY(!set.SetOn(5));
  QVERIFY(a->isEnabled());
  QVERIFY(!c->isEnabled());
  // Only now do the tags reach the buttons: a has 0, b still has 1 from being added and c has just
  // been given 1.
  set.Paint();
  QVERIFY(!a->isEnabled());
  QVERIFY(b->isEnabled());
  QVERIFY(c->isEnabled());

  set.SetOffAll();
  QVERIFY(c->isEnabled());
  set.Paint();
  QVERIFY(!a->isEnabled() && !b->isEnabled() && !c->isEnabled());

  // The null entry is skipped and the call still succeeds for the two real buttons.
  QVERIFY(set.SetOn({a, nullptr, b}));
  SetControlTag(c, 2); // another tag: Paint leaves the button alone
  set.Paint();
  QVERIFY(a->isEnabled() && b->isEnabled() && !c->isEnabled());
  // SetOnAll overwrites the foreign tag 2 with 1, which puts c back under Paint's control.
  set.SetOnAll();
  set.Paint();
  QVERIFY(c->isEnabled());
}

void tst_UInterfaceHelpers::controlKinds() {
  QWidget window;
  // Lives on the stack but has the window as parent. Declared after the window, it is destroyed
  // first and leaves the parent's list of children; the other way round the window would delete a
  // stack object.
  QLineEdit masked(&window);
  masked.setInputMask("00.00.0000");
  QCOMPARE(ControlKindOf(new QLabel(&window)), TControlKind::Label);
  QCOMPARE(ControlKindOf(new QLineEdit(&window)), TControlKind::TextEdit);
  // An input mask alone turns a line edit from TextEdit into MaskEdit.
  QCOMPARE(ControlKindOf(&masked), TControlKind::MaskEdit);
  QCOMPARE(ControlKindOf(new QPushButton(&window)), TControlKind::Button);
  // QLabel, QPlainTextEdit and QTreeView derive from QFrame too, yet they are Label, Memo and
  // Other here. The kind therefore cannot rest on a bare cast to QFrame, or these three would come
  // out as panels.
  QCOMPARE(ControlKindOf(new QFrame(&window)), TControlKind::Panel);
  QCOMPARE(ControlKindOf(new QWidget(&window)), TControlKind::Panel);
  QCOMPARE(ControlKindOf(new QStatusBar(&window)), TControlKind::StatusBar);
  QCOMPARE(ControlKindOf(new QPlainTextEdit(&window)), TControlKind::Memo);
  QCOMPARE(ControlKindOf(new QCheckBox(&window)), TControlKind::Other);
  QCOMPARE(ControlKindOf(new QTreeView(&window)), TControlKind::Other);
  QCOMPARE(ControlKindOf(nullptr), TControlKind::Other);
}

// The expected value is the base 100 plus step times factor, rounded to the nearest whole number,
// with an exact half going to the even neighbour.
void tst_UInterfaceHelpers::scaleControl_data() {
  QTest::addColumn<int>("step");
  QTest::addColumn<double>("factor");
  QTest::addColumn<int>("expected"); // base 100
  QTest::newRow("step 0") << 0 << 2.0 << 100;
  QTest::newRow("whole factor") << 3 << 2.0 << 106;
  // 1 * 0.5 is 0.5, which goes to 0; rounding halves up would give 101.
  QTest::newRow("half rounds to even, down") << 1 << 0.5 << 100;
  // 3 * 0.5 is 1.5, which goes to 2.
  QTest::newRow("half rounds to even, up") << 3 << 0.5 << 102;
  QTest::newRow("above half") << 1 << 0.6 << 101;
  // 5 * -0.5 is -2.5, which goes to -2 and gives 98; rounding away from zero would give 97.
  QTest::newRow("negative factor") << 5 << -0.5 << 98;
}

void tst_UInterfaceHelpers::scaleControl() {
  QFETCH(int, step);
  QFETCH(double, factor);
  QFETCH(int, expected);
  QWidget window;
  auto *button = new QPushButton("b", &window);
  // A position unlike any expected value shows that x is computed from the base of 100 and not
  // from where the button stands.
  button->move(7, 9);
  // The arguments are five bases for left, top, width, height and font size, then their five
  // factors in the same order, then the step and the control. The top has base 0 and factor 1, so
  // a y other than 9 would mean that the zero base was not honoured.
  ScaleControl(100, 0, 100, 100, 100, factor, 1, factor, factor, factor, step, button);
  QCOMPARE(button->x(), expected);
  QCOMPARE(button->y(), 9); // a base of 0 leaves the property alone
  QCOMPARE(button->width(), expected);
  QCOMPARE(button->height(), expected);
  QCOMPARE(button->font().pixelSize(), expected);
  // Not one of the scaled kinds.
  auto *check = new QCheckBox("c", &window);
  const QSize before = check->size();
  ScaleControl(0, 0, 100, 100, 0, 0, 0, factor, factor, 0, step, check);
  QCOMPARE(check->size(), before);
  // The maximum step.
  auto *label = new QLabel("l", &window);
  // The step of 20 is capped at 10, so the width is 50 + 10 * 1 = 60 and not 70.
  ScaleControlMax(0, 0, 50, 0, 0, 0, 0, 1, 0, 0, 20, 10, label);
  QCOMPARE(label->width(), 60);
}

// The listed fields show in the listed order under their captions, whatever their order in the
// table; the others are hidden and a field the table lacks is passed over.
void tst_UInterfaceHelpers::gridColumns_data() {
  QTest::addColumn<QList<QByteArray>>("fields");
  QTest::addColumn<QStringList>("shown"); // the fields of the visible columns, left to right
  QTest::newRow("table order") << QList<QByteArray>{"ID", "NAME"} << QStringList{"ID", "NAME"};
  QTest::newRow("reversed") << QList<QByteArray>{"SORT", "NAME", "ID"}
                            << QStringList{"SORT", "NAME", "ID"};
  QTest::newRow("one missing") << QList<QByteArray>{"NAME", "NOPE", "SORT"}
                               << QStringList{"NAME", "SORT"};
  // An empty list hides every column; it does not mean "show them all".
  QTest::newRow("none") << QList<QByteArray>{} << QStringList{};
}

void tst_UInterfaceHelpers::gridColumns() {
  QFETCH(QList<QByteArray>, fields);
  QFETCH(QStringList, shown);
  QWidget window;
  TMemTable *table = makeTable(&window);
  TMemTableModel model(table);
  QTableView *grid = NewBrowseGrid(QStringLiteral("Grid"), &window);
  grid->setModel(&model);
  QList<QByteArray> captions;
  std::vector<TGridColumn> columns;
  for (const QByteArray &f : fields) {
    // The list keeps the caption bytes alive until ShowGridColumns has run, since a column is
    // given raw pointers. Growing the list moves the QByteArray objects but not their character
    // data, so pointers taken earlier stay valid.
    captions << ("Колонка " + f);
    columns.push_back({f.constData(), captions.last().constData()});
  }
  ShowGridColumns(grid, *table, columns);

  QStringList visible;
  const QHeaderView *header = grid->horizontalHeader();
  // Walks the columns by position on screen and maps each to its logical number, because the order
  // of the columns is what the row checks. Walking logical numbers would give the table's order
  // every time.
  for (int v = 0; v < header->count(); ++v) {
    const int c = header->logicalIndex(v);
    if (grid->isColumnHidden(c))
      continue;
    // The logical column number also indexes the table's fields, as the model shows the fields one
    // to one.
    visible << table->FieldDef(c).Name;
    QCOMPARE(model.headerData(c, Qt::Horizontal).toString(),
             QStringLiteral("Колонка ") + visible.last());
  }
  QCOMPARE(visible, shown);
}

void tst_UInterfaceHelpers::copyStyles() {
  TcxStyle source;
  source.Color = Qt::yellow;
  source.Font.setFamily("Sans");
  source.Font.setPixelSize(17);
  source.Font.setBold(true);
  source.Font.setStyleHint(QFont::Monospace);
  source.FontColor = Qt::red;
  source.TextColor = Qt::blue;
  source.AssignedValues = svColor | svFont | svTextColor;
  TcxStyle dest;
  // Differs from the source on purpose, so that a copied style hint would be noticed below.
  dest.Font.setStyleHint(QFont::Serif);
  CopyStyle(dest, source);
  QCOMPARE(dest.Color, QColor(Qt::yellow));
  QCOMPARE(dest.Font.family(), QStringLiteral("Sans"));
  QCOMPARE(dest.Font.pixelSize(), 17);
  QVERIFY(dest.Font.bold());
  QCOMPARE(dest.FontColor, QColor(Qt::red));
  QCOMPARE(dest.TextColor, QColor(Qt::blue));
  QCOMPARE(dest.AssignedValues, source.AssignedValues);
  QCOMPARE(dest.Font.styleHint(), QFont::Serif); // the pitch is not a style value

  QPushButton button;
  CopyButtonFont(&button, source);
  QCOMPARE(button.font().pixelSize(), 17);
  QVERIFY(button.font().bold());
  // Here the whole font is taken over, style hint included, unlike in CopyStyle above.
  QCOMPARE(button.font().styleHint(), QFont::Monospace);
  // Red and blue tell the two sources apart: a button's text takes FontColor, while the label
  // below takes TextColor.
  QCOMPARE(button.palette().color(QPalette::ButtonText), QColor(Qt::red));

  QLabel label;
  ApplyStyle(&label, source);
  QCOMPARE(label.font().pixelSize(), 17);
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  QCOMPARE(label.palette().color(QPalette::Window), QColor(Qt::yellow));

  TcxEditStyleController from, to;
  from.Style.NativeStyle = true;
  // Edges is set both here and on StyleHot, because the base style copies it and the hot state
  // does not: 3 arrives, 5 is left behind.
  from.Style.Edges = 3;
  from.StyleHot.BorderColor = Qt::green;
  from.StyleHot.Edges = 5;
  from.StyleHot.TextStyle = 2;
  CopyEditStyleController(to, from);
  QVERIFY(to.Style.NativeStyle);
  QCOMPARE(to.Style.Edges, 3);
  QCOMPARE(to.StyleHot.BorderColor, QColor(Qt::green));
  QCOMPARE(to.StyleHot.TextStyle, 2);
  QCOMPARE(to.StyleHot.Edges, 0); // the states copy only their listed values
}

// A caption wider than its column is shown on as many lines as it needs, all of it inside the
// header, and the header goes back to one line when the column is wide enough. The view keeps
// what it had set on its own header.
void tst_UInterfaceHelpers::wrappedCaptions_data() {
  QTest::addColumn<bool>("tree");
  QTest::newRow("grid") << false;
  QTest::newRow("tree") << true;
}

void tst_UInterfaceHelpers::wrappedCaptions() {
  QFETCH(bool, tree);
  const QString caption =
      QStringLiteral("Средства на ПИР, израсходованные на дату начала разработки СД");
  QStandardItemModel model(2, 3);
  model.setHorizontalHeaderLabels({QStringLiteral("Код"), caption, QStringLiteral("Итого")});
  QWidget window;
  window.resize(900, 300);
  QAbstractItemView *view = nullptr;
  QHeaderView *header = nullptr;
  if (tree) {
    auto *t = new QTreeView(&window);
    t->setModel(&model);
    UseWrappedCaptions(t);
    // Fetched after UseWrappedCaptions, so that the checks look at the header the tree really uses
    // from then on.
    header = t->header();
    view = t;
    // QTreeView switches these two on for its own header, and a bare QHeaderView has them off, so
    // they would be lost if a new header did not take them over.
    QVERIFY(header->stretchLastSection());
    QVERIFY(header->sectionsMovable());
  } else {
    QTableView *g = NewBrowseGrid(QStringLiteral("Grid"), &window);
    g->setModel(&model);
    header = g->horizontalHeader();
    view = g;
    // The same concern for the grid: a table's own header is clickable, a bare QHeaderView is not.
    QVERIFY(header->sectionsClickable());
  }
  view->resize(880, 280);
  window.show();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  const QFontMetrics fm(header->font());
  const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);

  // Room for the caption on one line plus some slack, which gives the height to compare with
  // later.
  header->resizeSection(1, fm.horizontalAdvance(caption) + 4 * margin + 20);
  // The header may settle its new height only when events are handled, so each change of width is
  // followed by this before measuring.
  QCoreApplication::processEvents();
  const int oneLine = header->sizeHint().height();

  header->resizeSection(1, 120);
  QCoreApplication::processEvents();
  // Measures the wrapped text independently, in the header's own font and within 120 pixels less a
  // margin on each side. The height of 10000 is merely large enough not to limit the result.
  const QRect need = fm.boundingRect(QRect(0, 0, 120 - 2 * margin, 10000), Qt::TextWordWrap,
                                     caption);
  // Guards the test itself: with a font so small that the caption hardly wraps, the checks below
  // would prove little.
  QVERIFY2(need.height() >= 3 * fm.height(), "the caption must need several lines at 120 px");
  // One line's height less the text height is the header's padding, to which the wrapped text is
  // added. With a text height of 15, a one-line header of 21 and wrapped text of 60, at least 66
  // is required.
  QVERIFY(header->sizeHint().height() >= oneLine - fm.height() + need.height());
  QCOMPARE(header->height(), header->sizeHint().height());

  header->resizeSection(1, fm.horizontalAdvance(caption) + 4 * margin + 20);
  QCoreApplication::processEvents();
  QCOMPARE(header->sizeHint().height(), oneLine);
  // Makes sure that the reference height was a single line to begin with; otherwise equal heights
  // would prove nothing.
  QVERIFY(oneLine < 2 * fm.height());
}

void tst_UInterfaceHelpers::fileAssociationDetails() {
  const QMimeDatabase db;
  TFileAssociationDetails details;
  // The extension starts at the last dot, so the ".v2" in the name does not become part of it.
  TDetail *pdf = details.CreateFileDetail("/tmp/отчёт.v2.pdf");
  QVERIFY(pdf);
  QCOMPARE(pdf->Extension, QStringLiteral(".pdf"));
  // Computed from the MIME database instead of written out, because the text depends on the
  // machine's data and language. Descriptions are cut to 80 characters.
  QCOMPARE(pdf->Description,
           db.mimeTypeForFile("*.pdf", QMimeDatabase::MatchExtension).comment().left(80));
  QVERIFY(!pdf->Description.isEmpty());
  QCOMPARE(pdf->ImageIndex, 0);
  // Null means that no new entry was made, not that the call failed: ".pdf" has its entry and
  // image already.
  QVERIFY(!details.CreateFileDetail("other.pdf")); // known already
  TDetail *upper = details.CreateFileDetail("X.PDF");
  QVERIFY(upper); // the extension's case matters
  QCOMPARE(upper->ImageIndex, 1);
  // An extension nobody knows still gets an entry and an image, at index 2, since indexes follow
  // the order of creation.
  QVERIFY(details.CreateFileDetail("a.zzqq"));
  details.CreateSpecialDetail(details.Images(), 0, ".dir", "Папка", dtFolder);
  QCOMPARE(details.Images().size(), 4);
  QCOMPARE(details.Count(), 4);

  QVERIFY(details.Exist(".pdf"));
  QVERIFY(!details.Exist(".Pdf"));
  QVERIFY(!details.Exist(".dir")); // folders are not file types
  QCOMPARE(details.GetDescription("b.pdf"), pdf->Description);
  QCOMPARE(details.GetDescription("b.dir"), QString());
  QCOMPARE(details.GetFileImageIndex("b.PDF"), 1);
  QCOMPARE(details.GetFileImageIndex("b.zzqq"), 2);
  // The folder entry is found by its image index, although Exist denies it and its description
  // comes back empty.
  QCOMPARE(details.GetFileImageIndex("b.dir"), 3);
  QCOMPARE(details.GetFileImageIndex("b.doc"), -1);
  // In order of creation, with both spellings of pdf and without the folder entry.
  QCOMPARE(details.ExtensionsString(), QStringLiteral("<.pdf><.PDF><.zzqq>"));
  QVERIFY(details.DescriptionsString().startsWith(u'<' + pdf->Description + u'>'));
  // Covers the images of the three file types only; the folder's image at index 3 is left out.
  for (const QIcon &icon : details.Images().mid(0, 3))
    QVERIFY(!icon.isNull()); // a generic icon where the machine's theme has none
  details.Clear();
  QCOMPARE(details.Count(), 0);
  QCOMPARE(details.Images().size(), 0);
}

void tst_UInterfaceHelpers::fileDetailsWithoutExtension() {
  // The dot belongs to the directory, so the file has no extension.
  QCOMPARE(FileExtension("dir.d/file"), QString());
  QCOMPARE(FileExtension("archive.tar.gz"), QStringLiteral(".gz"));
  QCOMPARE(FileExtension("README"), QString());
  TFileAssociationDetails details;
  details.CreateFileDetail("a.txt");
  QCOMPARE(details.GetFileImageIndex("README"), -1);
  QVERIFY(details.CreateFileDetail("Makefile"));
  // All names without an extension share one entry under the empty extension, so README finds the
  // one made for Makefile. Before that entry existed the answer was -1.
  QCOMPARE(details.GetFileImageIndex("README"), 1);
  QVERIFY(details.Exist(QString()));
}

void tst_UInterfaceHelpers::dlgEditPermissions() {
  TPermissionsRec perm;
  perm.View = "[5]";
  perm.Edit = "[]";
  perm.Owner_ID = 5;
  perm.PermissionsType = ptC_Object;
  int calls = 0;
  QString gotView, gotEdit;
  // The values are copied out during the call because the carrier is gone once Dlg_EditPermissions
  // returns; keeping the pointer would leave it dangling.
  const wFCallBack callBack = [&](QObject *o) {
    ++calls;
    auto *carrier = static_cast<TestConstrObject *>(o);
    gotView = carrier->NB_PERMISS_VIEW.VALUE;
    gotEdit = carrier->NB_PERMISS_EDIT.VALUE;
  };

  // No rights editor yet: nothing happens.
  Dlg_EditPermissions(perm, callBack);
  QCOMPARE(calls, 0);

  TestRightsEditor editor;
  // Registers the address of a local object, which must not be used after this test; cleanup
  // resets it even if a check below fails.
  SetRightsEditor(&editor);
  Dlg_EditPermissions(perm, callBack);
  QCOMPARE(editor.seenView, QStringLiteral("[5]"));
  QCOMPARE(editor.seenEdit, QStringLiteral("[]"));
  QCOMPARE(editor.seenPerm.Owner_ID, 5);
  QCOMPARE(calls, 1);
  QCOMPARE(gotView, QStringLiteral("[1,2,3]"));
  QCOMPARE(gotEdit, QStringLiteral("[1]"));
  QCOMPARE(TestConstrObject::alive, 0);       // the carrier is freed afterwards
  QCOMPARE(perm.View, QStringLiteral("[5]")); // the caller's record is not touched

  // A cancelled window must not reach the callback, so the count stays at 1 from the earlier call,
  // and the carrier must be freed on this path as well.
  editor.save = false;
  Dlg_EditPermissions(perm, callBack);
  QCOMPARE(calls, 1);
  QCOMPARE(TestConstrObject::alive, 0);
}

// A window's outer top-left and contents' size, its frame and minimum, the screen less its panels.
void tst_UInterfaceHelpers::fittedGeometry_data() {
  QTest::addColumn<QRect>("wanted");
  QTest::addColumn<QMargins>("frame");
  QTest::addColumn<QSize>("minimum");
  QTest::addColumn<QRect>("fitted");
  const QMargins none;
  // In the order left, top, right, bottom: the frame adds 8 to the width and 34 to the height.
  const QMargins framed(4, 30, 4, 4);
  QTest::newRow("inside") << QRect(100, 100, 600, 400) << none << QSize() << QRect(100, 100, 600, 400);
  // 500 + 1188 is 1688, past the edge at 1280, so the window moves left to 1280 - 1188 = 92 and
  // keeps its size.
  QTest::newRow("past the right edge")
      << QRect(500, 100, 1188, 600) << none << QSize() << QRect(92, 100, 1188, 600);
  QTest::newRow("above and left") << QRect(-300, -50, 600, 400) << none << QSize()
                                  << QRect(0, 30, 600, 400);
  // Only a window that cannot fit by moving is shrunk, here to the whole free area.
  QTest::newRow("larger than the screen")
      << QRect(0, 0, 2000, 1500) << none << QSize() << QRect(0, 30, 1280, 770);
  // The outer size is 408 x 234, which puts the outer corner at 1280 - 408 = 872 and 800 - 234 =
  // 566. The contents keep 400 x 200.
  QTest::newRow("frame counted") << QRect(900, 600, 400, 200) << framed << QSize()
                                 << QRect(872, 566, 400, 200);
  // The frame comes off the free area: 1280 - 8 = 1272 and 770 - 34 = 736.
  QTest::newRow("shrunk with its frame")
      << QRect(0, 0, 2000, 1500) << framed << QSize() << QRect(0, 30, 1272, 736);
  // The minimum wins over the screen, so the window runs over the right and bottom edges while its
  // top-left corner, with the title bar, stays reachable.
  QTest::newRow("minimum larger than the screen: top-left kept on it")
      << QRect(-20, -20, 2000, 1500) << none << QSize(1400, 900) << QRect(0, 30, 1400, 900);
}

void tst_UInterfaceHelpers::fittedGeometry() {
  QFETCH(QRect, wanted);
  QFETCH(QMargins, frame);
  QFETCH(QSize, minimum);
  QFETCH(QRect, fitted);
  // A 1,280 x 800 screen with a 30 pixel panel at the top.
  QCOMPARE(FittedGeometry(wanted, frame, minimum, QRect(0, 30, 1280, 770)), fitted);
}

// Placed by a stored place (or none) that does not fit, a window opens inside the screen: a
// window not shown yet is centred on the size its contents ask for.
void tst_UInterfaceHelpers::placedWindowsLieOnTheScreen_data() {
  QTest::addColumn<bool>("stored");
  QTest::addColumn<QRect>("place");
  QTest::newRow("no stored place, wide contents") << false << QRect();
  QTest::newRow("stored off the screen") << true << QRect(-5000, 99999, 300, 200);
  QTest::newRow("stored larger than the screen") << true << QRect(50, 50, 9000, 9000);
}

void tst_UInterfaceHelpers::placedWindowsLieOnTheScreen() {
  QFETCH(bool, stored);
  QFETCH(QRect, place);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  QDialog window;
  auto *layout = new QHBoxLayout(&window);
  auto *wide = new QLabel(QStringLiteral("Широкое содержимое окна"), &window);
  // Wide enough to expose centring by a wrong size. On a 1280 pixel screen the label asks for 960;
  // a window centred as if 400 wide would start at 440 and end at 1400, off the screen.
  wide->setMinimumWidth(available.width() * 3 / 4);
  layout->addWidget(wide);
  TAppWindows windows;
  if (stored)
    windows.PlaceForm(&window, place.left(), place.top(), place.width(), place.height());
  else
    windows.PlaceForm(&window, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
  window.show();
  // The frame's real size is known only once the window is on screen, and the next check includes
  // the frame.
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QVERIFY2(available.contains(window.frameGeometry()),
           qPrintable(QStringLiteral("%1,%2 %3x%4")
                          .arg(window.frameGeometry().x())
                          .arg(window.frameGeometry().y())
                          .arg(window.frameGeometry().width())
                          .arg(window.frameGeometry().height())));
  // Fitting must not squeeze the contents: on a 1280 pixel screen the stored width of 300 has to
  // grow to at least 960.
  QVERIFY(window.width() >= wide->minimumWidth());
}

// A caption that changes between two texts leaves the row of buttons where it was.
void tst_UInterfaceHelpers::reservedCaptionsKeepTheRow() {
  QWidget row;
  auto *layout = new QHBoxLayout(&row);
  auto *toggled = new QPushButton(QStringLiteral("Снять блокировку"), &row);
  auto *next = new QPushButton(QStringLiteral("Закрыть"), &row);
  layout->addStretch(1);
  layout->addWidget(toggled);
  layout->addWidget(next);
  // Reserves room for the longer of the two captions in advance, without changing the text shown
  // now.
  ReserveCaptions(toggled, {QStringLiteral("Снять блокировку"),
                            QStringLiteral("Блокировать учетную запись")});
  QCOMPARE(toggled->text(), QStringLiteral("Снять блокировку"));
  row.show();
  QVERIFY(QTest::qWaitForWindowExposed(&row));
  const QRect before = next->geometry();
  const QRect toggledBefore = toggled->geometry();
  toggled->setText(QStringLiteral("Блокировать учетную запись"));
  // Forces any pending layout work to happen now; otherwise the old geometry could still be in
  // place and the comparisons would pass without proving anything.
  QApplication::processEvents();
  layout->activate();
  QCOMPARE(next->geometry(), before);
  QCOMPARE(toggled->geometry(), toggledBefore);
  // The wider caption is not cut.
  QVERIFY(toggled->width() >= toggled->sizeHint().width());
}

void tst_UInterfaceHelpers::qtDialogsSpeakRussian() {
  QVERIFY2(TesvarApplication::LoadQtTranslations(qApp),
           "Qt's translations missing (Debian package qt6-translations-l10n)");
  // Built after the texts are loaded, because a standard button gets its text when it is created.
  QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Отмена"));
}

TESVAR_TEST_MAIN(tst_UInterfaceHelpers)
#include "tst_UInterfaceHelpers.moc"
