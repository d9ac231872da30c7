// labels: unit gui
// The base window: its window tree, active operations and close query, and the window list
// that shows the tree and closes a window through its own close.

#include "Form_WinList.h"
#include "PromptScript.h"
#include "TesvarUtil.h"
#include "UBase_Form.h"
#include "ULogStrings.h"

#include <QApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {
// Records when windows begin to be destroyed (with what their parent still lists then) and
// when their destruction has ended.
struct DestroyLog {
  // Names in the order the ~TTestForm bodies run. A parent comes before its children here, because
  // its own destructor body runs before the base class takes the children down.
  QStringList begun;
  // Parallel to begun: entry i belongs to the window begun[i]. It is -1 when that window has no
  // base window as parent.
  QList<qsizetype> parentChildCounts;
  QStringList ended;
};

// A base window titled "Окно " plus its object name, so a check can tell which of the two a
// message used. With a log it also reports its own destruction.
class TTestForm : public TBase_Form {
  Q_OBJECT
public:
  TTestForm(QWidget *owner, const QString &name, DestroyLog *log = nullptr)
      : TBase_Form(owner), m_log(log) {
    setObjectName(name);
    setWindowTitle(QStringLiteral("Окно ") + name);
    // The destroyed signal comes from the base class destructors, when the members of this class
    // are already gone, so the lambda keeps its own copies of the log pointer and the name.
    if (log)
      connect(this, &QObject::destroyed, [log, name] { log->ended << name; });
  }
  ~TTestForm() override {
    if (m_log) {
      // Runs before the TBase_Form destructor, so the window's own children still exist here,
      // while the count shows what its parent lists at that moment.
      m_log->begun << objectName();
      m_log->parentChildCounts << (getParent_Form() ? getParent_Form()->getChild_Forms().size()
                                                    : -1);
    }
  }

private:
  // Not owned and may be null. A log that is passed in must outlive the window, since both
  // destruction steps write to it.
  DestroyLog *m_log;
};

// Window classes whose names choose a picture in the window list.
class TKnowlBase_HTML : public TBase_Form {
  Q_OBJECT
public:
  using TBase_Form::TBase_Form;
};
class TCalculations : public TBase_Form {
  Q_OBJECT
public:
  using TBase_Form::TBase_Form;
};

// The address of the object as a number, which is what the ID and Parent of a window list row are
// compared with.
qint64 idOf(const QObject *o) {
  return qint64(reinterpret_cast<quintptr>(o));
}

// Ends only because a deleted list is no longer returned by FindOpen. Deleting directly frees the
// list at once, without waiting for the event loop.
void closeOpenLists() {
  while (TWinList *list = TWinList::FindOpen())
    delete list;
}
} // namespace

class tst_UBase_Form : public QObject {
  Q_OBJECT
private slots:
  // The program body registers the window list; so do these tests.
  void initTestCase() { TWinList::Register(); }
  void cleanupTestCase() { TWinList::Unregister(); }
  // Runs after each test function has returned, so windows local to the test are already destroyed
  // while the list that showed them may still be open. The list has to survive that.
  void cleanup() { closeOpenLists(); }

  void ownerMakesTheTree();
  void ownerThatIsNotABaseWindow();
  void addOperationRecordsTheWindow();
  void refusesToCloseWhileAnOperationRuns();
  void everyWayOfClosingAsksTheCloseQuery_data();
  void everyWayOfClosingAsksTheCloseQuery();
  void escDoesNotCloseABaseWindow();
  void refusalOfAGrandchildNamesIt();
  void refusalsOfTwoChildrenLastChildFirst();
  void closeMessageOfTheWindowsOwnOperations();
  void beforeCloseHookIsLoggedAndCalled();
  void destroyingTearsDownYoungestFirst();
  void destroyingReleasesRemainingOperations();
  void findFormByHandle();

  void windowListShowsTheTreeUnderTheTopWindow();
  void windowListOfALoneWindowIsEmpty();
  void oneWindowListAtATime();
  void noWindowListWhileNoneIsRegistered();
  void windowListRefreshesWhenActivated();
  void windowListGoesToAWindow();
  void windowListClosesThroughTheCloseQuery();
  void windowListBackClosesIt();
};

// Only direct children are listed, in order of creation: A1 appears under A and not under Root.
// The children are on the heap because their owner deletes them; Root is on the stack and goes
// last.
void tst_UBase_Form::ownerMakesTheTree() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  auto *a = new TTestForm(&root, QStringLiteral("A"));
  auto *b = new TTestForm(&root, QStringLiteral("B"));
  auto *a1 = new TTestForm(a, QStringLiteral("A1"));
  QCOMPARE(root.getParent_Form(), nullptr);
  QCOMPARE(root.getChild_Forms(), (QList<TBase_Form *>{a, b}));
  QCOMPARE(a->getChild_Forms(), (QList<TBase_Form *>{a1}));
  QCOMPARE(a1->getParent_Form(), a);
  // Still top-level windows of their own, not widgets inside the owner.
  QVERIFY(a->isWindow());
  QVERIFY(a1->isWindow());
}

void tst_UBase_Form::ownerThatIsNotABaseWindow() {
  // Declared outside the block so that it can still be checked after the owner is gone.
  QPointer<TTestForm> form;
  {
    QWidget owner;
    form = new TTestForm(&owner, QStringLiteral("Orphan"));
    // The plain widget owns the window in Qt's sense, but the window tree consists of base windows
    // only, so this window is the top of its own tree.
    QCOMPARE(form->getParent_Form(), nullptr);
    TTestForm other(nullptr, QStringLiteral("Other"));
    QVERIFY(other.getChild_Forms().isEmpty());
  }
  // It is still destroyed with its owner.
  QVERIFY(form.isNull());
}

void tst_UBase_Form::addOperationRecordsTheWindow() {
  TTestForm form(nullptr, QStringLiteral("Docs"));
  // The operation takes the window's title, not its object name, as FormCaption: "Окно Docs" for
  // the window named "Docs".
  TActiveOperation *op = form.AddOperation(QStringLiteral("Открыт файл смета.xlsx"), optFileEdit);
  QVERIFY(op);
  QCOMPARE(op->Caption, QStringLiteral("Открыт файл смета.xlsx"));
  QCOMPARE(op->OperationType, optFileEdit);
  QCOMPARE(op->FormCaption, QStringLiteral("Окно Docs"));
  QCOMPARE(op->ParentForm, &form);
  QCOMPARE(form.getOperations().size(), 1);
  QVERIFY(!form.ValidateClose());

  TActiveOperation *second = form.AddOperation(QStringLiteral("Передача"), optTransfer);
  // Extracting takes the operation off the window's list without freeing it. The caller owns it
  // from here on, so the test detaches it from the window and deletes it.
  form.ExtractOperation(second);
  QCOMPARE(form.getOperations(), (QList<TActiveOperation *>{op}));
  second->ParentForm = nullptr;
  delete second;

  form.EndOperation(op);
  QVERIFY(form.getOperations().isEmpty());
  QVERIFY(form.ValidateClose());
}

void tst_UBase_Form::refusesToCloseWhileAnOperationRuns() {
  TTestForm form(nullptr, QStringLiteral("Docs"));
  form.show();
  TActiveOperation *op = form.AddOperation(QStringLiteral("Открыт файл смета.xlsx"), optFileEdit);
  {
    PromptScript script;
    // The number after the caption is the position of the operation in its window's list, counted
    // from 0. The script has to be set up before close(), which does not return until the message
    // is answered.
    script.expectButton(QStringLiteral("Открыт файл смета.xlsx 0"), bOk);
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(script.seen().constFirst().MsgType, int(mInfo));
  }
  // With the operation gone nothing objects to closing, so the same call that was refused above
  // now succeeds.
  form.EndOperation(op);
  PromptScript none; // a second message would fail the test
  QVERIFY(form.close());
  QVERIFY(!form.isVisible());
  QVERIFY2(none.done(), qPrintable(none.report()));
}

void tst_UBase_Form::everyWayOfClosingAsksTheCloseQuery_data() {
  QTest::addColumn<int>("way");
  QTest::newRow("close()") << 0;
  QTest::newRow("reject()") << 1;
  QTest::newRow("accept()") << 2;
  QTest::newRow("done()") << 3;
}

// The four calls reach the dialog by different routes. Each must ask exactly once while an
// operation runs, and must close without a message when none does.
void tst_UBase_Form::everyWayOfClosingAsksTheCloseQuery() {
  QFETCH(int, way);
  const auto closeIt = [way](TBase_Form &f) {
    switch (way) {
    case 0:
      f.close();
      break;
    case 1:
      f.reject();
      break;
    case 2:
      f.accept();
      break;
    default:
      // 7 is neither Accepted nor Rejected, so an arbitrary result code is covered as well.
      f.done(7);
      break;
    }
  };
  TTestForm form(nullptr, QStringLiteral("Picker"));
  form.show();
  TActiveOperation *op = form.AddOperation(QStringLiteral("Изменения"), optModified);
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Изменения 0"), bOk);
    closeIt(form);
    QVERIFY(form.isVisible());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  form.EndOperation(op);
  PromptScript none;
  closeIt(form);
  QVERIFY(!form.isVisible());
  QVERIFY2(none.done(), qPrintable(none.report()));
}

// A QDialog normally rejects itself on Esc. No operation runs here, so the close query would allow
// closing; the window stays only because the key itself is ignored.
void tst_UBase_Form::escDoesNotCloseABaseWindow() {
  TTestForm form(nullptr, QStringLiteral("Editor"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTest::keyClick(&form, Qt::Key_Escape);
  QVERIFY(form.isVisible());
}

void tst_UBase_Form::refusalOfAGrandchildNamesIt() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  auto *child = new TTestForm(&root, QStringLiteral("Child"));
  auto *grandchild = new TTestForm(child, QStringLiteral("Grandchild"));
  // The grandchild is never shown. An operation blocks the windows above it whether or not its own
  // window is visible.
  TActiveOperation *op = grandchild->AddOperation(QStringLiteral("Загрузка"), optTransfer);
  root.show();

  PromptScript script;
  // The script matches a part of the message; the full text is compared below.
  script.expectButton(QStringLiteral("Загрузка"), bOk);
  QVERIFY(!root.close());
  QVERIFY(root.isVisible());
  QVERIFY2(script.done(), qPrintable(script.report()));
  // A window below the closing one is introduced by a carriage return and its object name, without
  // the "Окно " of its title. Its own message "Загрузка 0\r" follows directly. Child has no
  // operations and so adds nothing.
  QCOMPARE(script.seen().constFirst().Text,
           QStringLiteral("\rGrandchild") + QStringLiteral("Загрузка 0\r"));

  grandchild->EndOperation(op);
  QVERIFY(root.close());
}

void tst_UBase_Form::refusalsOfTwoChildrenLastChildFirst() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  auto *first = new TTestForm(&root, QStringLiteral("First"));
  auto *second = new TTestForm(&root, QStringLiteral("Second"));
  first->AddOperation(QStringLiteral("Файл 1"), optFileEdit);
  first->AddOperation(QStringLiteral("Файл 2"), optFileEdit);
  second->AddOperation(QStringLiteral("Занято"), optBusy);

  QString msg;
  QVERIFY(!root.isCanClose(msg));
  // The query does not stop at the first refusal. Second, the younger child, gives "\rSecond" and
  // "Занято 0\r"; First then gives "\rFirst", "Файл 1 0\r" and "Файл 2 1\r". Numbering starts
  // again at 0 in each window, and operations stay in the order they were added.
  QCOMPARE(msg, QStringLiteral("\rSecondЗанято 0\r\rFirstФайл 1 0\rФайл 2 1\r"));
  // Each window below also answers for itself.
  QString own;
  QVERIFY(!first->isCanClose(own));
  QString free;
  TTestForm lone(nullptr, QStringLiteral("Lone"));
  // When nothing objects, the message is left empty.
  QVERIFY(lone.isCanClose(free));
  QVERIFY(free.isEmpty());
}

void tst_UBase_Form::closeMessageOfTheWindowsOwnOperations() {
  TTestForm form(nullptr, QStringLiteral("Form"));
  auto *child = new TTestForm(&form, QStringLiteral("Child"));
  // This operation would block closing too; it is here to show that it stays out of the text when
  // the window has operations of its own.
  child->AddOperation(QStringLiteral("Ниже"), optBusy);
  form.AddOperation(QStringLiteral("Первая"), optBusy);
  form.AddOperation(QStringLiteral("Вторая"), optModified);
  QCOMPARE(form.getCloseMessage(), QStringLiteral("Первая 0\rВторая 1\r"));
  form.show();

  // The window's own operations are named alone, without the name and without the windows
  // below it.
  PromptScript script;
  script.expectButton(QStringLiteral("Первая"), bOk);
  QVERIFY(!form.close());
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(script.seen().constFirst().Text, QStringLiteral("Первая 0\rВторая 1\r"));
}

void tst_UBase_Form::beforeCloseHookIsLoggedAndCalled() {
  PLogStrings log(QStringLiteral("test"), QStringLiteral("test.log"));
  // The log is a local object, so the application log is set back to null once the line has been
  // checked.
  SetAppLog(&log);
  int calls = 0;
  TTestForm form(nullptr, QStringLiteral("Hooked"));
  form.setOnBeforeClose([&calls] { ++calls; });
  form.show();
  QVERIFY(form.close());
  QCOMPARE(calls, 1);
  // The line carries the window title, unlike the refusal messages, which use the object name.
  QVERIFY(log.LOG.contains(QStringLiteral("***** onCloseQuery Окно Hooked")));
  SetAppLog(nullptr);

  // Without a hook nothing is logged.
  const qsizetype lines = log.LOG.size();
  TTestForm plain(nullptr, QStringLiteral("Plain"));
  plain.show();
  // Set only around close(), so that creating and showing the window cannot change the line count.
  SetAppLog(&log);
  QVERIFY(plain.close());
  SetAppLog(nullptr);
  QCOMPARE(log.LOG.size(), lines);
}

void tst_UBase_Form::destroyingTearsDownYoungestFirst() {
  DestroyLog log;
  auto *root = new TTestForm(nullptr, QStringLiteral("Root"), &log);
  auto *a = new TTestForm(root, QStringLiteral("A"), &log);
  // The pointers can be dropped because each window belongs to its owner.
  new TTestForm(a, QStringLiteral("A1"), &log);
  new TTestForm(a, QStringLiteral("A2"), &log);
  new TTestForm(root, QStringLiteral("B"), &log);
  new TTestForm(root, QStringLiteral("C"), &log);
  delete root;
  // Depth-first, youngest first: a window's destruction ends after that of its children.
  QCOMPARE(log.ended,
           (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A2"),
                        QStringLiteral("A1"), QStringLiteral("A"), QStringLiteral("Root")}));
  // A child has left its parent's list before its own destruction begins.
  QCOMPARE(log.begun,
           (QStringList{QStringLiteral("Root"), QStringLiteral("C"), QStringLiteral("B"),
                        QStringLiteral("A"), QStringLiteral("A2"), QStringLiteral("A1")}));
  // Root has no parent, hence -1. C leaves A and B behind (2), B leaves A (1) and A leaves none
  // (0). A2 then leaves A1 in A's list (1), and A1 leaves it empty (0).
  QCOMPARE(log.parentChildCounts, (QList<qsizetype>{-1, 2, 1, 0, 1, 0}));
}

void tst_UBase_Form::destroyingReleasesRemainingOperations() {
  auto *form = new TTestForm(nullptr, QStringLiteral("Busy"));
  form->AddOperation(QStringLiteral("Первая"), optBusy);
  form->AddOperation(QStringLiteral("Вторая"), optFileEdit);
  // Destroying never asks the close query: no message may come.
  PromptScript none;
  // With two operations running close() would be refused; delete does not go through the query at
  // all.
  delete form;
  QVERIFY2(none.done(), qPrintable(none.report()));
}

void tst_UBase_Form::findFormByHandle() {
  TTestForm form(nullptr, QStringLiteral("Handle"));
  form.show();
  // The handle of a window leads back to the same object; zero and a handle that belongs to no
  // base window give null.
  QCOMPARE(FindFormByHandle(form.winId()), &form);
  QCOMPARE(FindFormByHandle(WId(0)), nullptr);
  QCOMPARE(FindFormByHandle(form.winId() + 100000), nullptr);
}

void tst_UBase_Form::windowListShowsTheTreeUnderTheTopWindow() {
  TTestForm root(nullptr, QStringLiteral("Main"));
  auto *estimates = new TCalculations(&root);
  estimates->setObjectName(QStringLiteral("Calculations"));
  estimates->setWindowTitle(QStringLiteral("Расчёты"));
  auto *help = new TKnowlBase_HTML(estimates);
  help->setObjectName(QStringLiteral("Help"));
  help->setWindowTitle(QStringLiteral("Справка"));
  auto *docs = new TTestForm(&root, QStringLiteral("Docs"));

  // Opened from a grandchild on purpose: the list climbs to the top of the tree and shows all of
  // it, not just the part below Help.
  help->ShowWindowsList();
  TWinList *list = TWinList::FindOpen();
  QVERIFY(list);
  QVERIFY(list->isVisible());
  QCOMPARE(list->windowTitle(), QStringLiteral("Список открытых окон:"));
  QCOMPARE(list->size(), QSize(469, 540));
  QCOMPARE(list->TopForm(), &root);

  const QList<TWinListRow> &rows = list->Rows();
  // The top window has no row of its own. The others follow depth-first, each window before its
  // children: Calculations, Help, Docs.
  QCOMPARE(rows.size(), 3);
  QCOMPARE(rows[0].Window.data(), estimates);
  QCOMPARE(rows[0].ID, idOf(estimates));
  // Root appears only as a parent value, which marks the rows of the first level.
  QCOMPARE(rows[0].Parent, idOf(&root));
  QCOMPARE(rows[0].Name, QStringLiteral("Calculations"));
  QCOMPARE(rows[0].Caption, QStringLiteral("Расчёты"));
  QCOMPARE(rows[0].Class, QStringLiteral("TCalculations"));
  // The picture follows the class name: 2 for TCalculations, 1 for TKnowlBase_HTML and 0 for other
  // classes such as TTestForm.
  QCOMPARE(rows[0].Img_Index, 2);
  QCOMPARE(rows[0].Pointer, rows[0].ID);
  QCOMPARE(rows[1].Window.data(), help);
  QCOMPARE(rows[1].Parent, idOf(estimates));
  QCOMPARE(rows[1].Img_Index, 1);
  QCOMPARE(rows[2].Window.data(), docs);
  QCOMPARE(rows[2].Img_Index, 0);

  // The tree: the top window's children at the first level, captions only.
  QCOMPARE(list->Tree->topLevelItemCount(), 2);
  QCOMPARE(list->Tree->topLevelItem(0)->text(0), QStringLiteral("Расчёты"));
  QCOMPARE(list->Tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Справка"));
  QCOMPARE(list->Tree->topLevelItem(1)->text(0), QStringLiteral("Окно Docs"));
  QVERIFY(list->Tree->isHeaderHidden());

  // Centred on the window it was opened for.
  help->setGeometry(100, 100, 900, 700);
  help->ShowWindowsList();
  // Outer sizes on both sides.
  QCOMPARE(list->x(),
           help->x() + (help->frameGeometry().width() - list->frameGeometry().width()) / 2);
  QCOMPARE(list->y(),
           help->y() + (help->frameGeometry().height() - list->frameGeometry().height()) / 2);
}

void tst_UBase_Form::windowListOfALoneWindowIsEmpty() {
  TTestForm lone(nullptr, QStringLiteral("Lone"));
  lone.ShowWindowsList();
  TWinList *list = TWinList::FindOpen();
  // The list opens even when there is nothing to show.
  QVERIFY(list);
  QVERIFY(list->Rows().isEmpty());
  QCOMPARE(list->Tree->topLevelItemCount(), 0);
  // Nothing to act on.
  list->GoToWindow();
  list->CloseWindow();
  QVERIFY(list->Rows().isEmpty());
}

void tst_UBase_Form::oneWindowListAtATime() {
  TTestForm a(nullptr, QStringLiteral("A"));
  TTestForm b(nullptr, QStringLiteral("B"));
  new TTestForm(&b, QStringLiteral("B1"));
  a.ShowWindowsList();
  TWinList *first = TWinList::FindOpen();
  b.ShowWindowsList();
  // The second call reuses the open list and points it at the other tree, where B1 is the only
  // row.
  QCOMPARE(TWinList::FindOpen(), first);
  QCOMPARE(first->TopForm(), &b);
  QCOMPARE(first->Rows().size(), 1);
  int lists = 0;
  // Counting the top-level widgets also catches a second list that FindOpen would not return.
  for (QWidget *w : QApplication::topLevelWidgets())
    lists += qobject_cast<TWinList *>(w) ? 1 : 0;
  QCOMPARE(lists, 1);
}

// The base window knows the list only through what the program body registered.
void tst_UBase_Form::noWindowListWhileNoneIsRegistered() {
  TWinList::Unregister();
  TTestForm lone(nullptr, QStringLiteral("Lone"));
  lone.ShowWindowsList();
  // Registered again before the first check, because a failing check leaves the function and later
  // tests need the list.
  TWinList::Register();
  QCOMPARE(TWinList::FindOpen(), nullptr);
  lone.ShowWindowsList();
  QVERIFY(TWinList::FindOpen());
}

void tst_UBase_Form::windowListRefreshesWhenActivated() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  new TTestForm(&root, QStringLiteral("A"));
  root.ShowWindowsList();
  TWinList *list = TWinList::FindOpen();
  QCOMPARE(list->Rows().size(), 1);
  new TTestForm(&root, QStringLiteral("B"));
  // The rows are a snapshot: a new window does not appear until the list is activated.
  QCOMPARE(list->Rows().size(), 1);
  QEvent activate(QEvent::WindowActivate);
  // Sent by hand because real activation depends on the window system. sendEvent delivers at once,
  // so the rows can be checked on the next line.
  QApplication::sendEvent(list, &activate);
  QCOMPARE(list->Rows().size(), 2);
}

void tst_UBase_Form::windowListGoesToAWindow() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  auto *a = new TTestForm(&root, QStringLiteral("A"));
  auto *b = new TTestForm(&root, QStringLiteral("B"));
  root.ShowWindowsList();
  TWinList *list = TWinList::FindOpen();

  QVERIFY(list->SelectForm(a));
  QTest::mouseClick(list->btnGoTo, Qt::LeftButton);
  // The window was never shown before, so being visible now proves that the button brought it up.
  QVERIFY(a->isVisible());

  // Enter presses "Перейти к окну".
  QVERIFY(list->SelectForm(b));
  // The key has to start from the tree, not from a focused button, to show that Enter works while
  // a row is being chosen.
  list->Tree->setFocus();
  QTest::keyClick(list->Tree, Qt::Key_Return);
  QVERIFY(b->isVisible());

  // So does a double-click on a row.
  b->hide();
  QVERIFY(QTest::qWaitForWindowExposed(list));
  QTreeWidgetItem *item = list->Tree->topLevelItem(1);
  const QRect rect = list->Tree->visualItemRect(item);
  // A real double-click: a click, then the second press that the system reports as a double one.
  QTest::mouseClick(list->Tree->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(list->Tree->viewport(), Qt::LeftButton, {}, rect.center());
  QVERIFY(b->isVisible());
}

void tst_UBase_Form::windowListClosesThroughTheCloseQuery() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  // Guarded pointers, because closing through the list destroys the windows and the test has to
  // notice it.
  QPointer<TTestForm> editor = new TTestForm(&root, QStringLiteral("Editor"));
  QPointer<TTestForm> below = new TTestForm(editor, QStringLiteral("Below"));
  QPointer<TTestForm> other = new TTestForm(&root, QStringLiteral("Other"));
  editor->show();
  TActiveOperation *op = below->AddOperation(QStringLiteral("Открыт файл акт.docx"), optFileEdit);
  root.ShowWindowsList();
  TWinList *list = TWinList::FindOpen();
  QCOMPARE(list->Rows().size(), 3);

  // An operation below the window keeps it (and everything below it) open.
  QVERIFY(list->SelectForm(editor));
  {
    PromptScript script;
    script.expectButton(QStringLiteral("Открыт файл акт.docx 0"), bOk);
    QTest::mouseClick(list->btnCloseWindow, Qt::LeftButton);
    QVERIFY2(script.done(), qPrintable(script.report()));
  }
  QVERIFY(editor);
  QVERIFY(below);
  QVERIFY(editor->isVisible());
  QCOMPARE(list->Rows().size(), 3);
  // The selection survives the refusal, so the second click below acts on the same window without
  // selecting it again.
  QCOMPARE(list->CurrentForm(), editor.data());

  // Once the operation has ended the window closes with the windows below it, and the list
  // shows what is left.
  below->EndOperation(op);
  PromptScript none;
  QTest::mouseClick(list->btnCloseWindow, Qt::LeftButton);
  QVERIFY2(none.done(), qPrintable(none.report()));
  // Both windows are gone as soon as the click returns; no wait for the event loop is needed. Of
  // the three rows only Other remains.
  QVERIFY(editor.isNull());
  QVERIFY(below.isNull());
  QVERIFY(other);
  QCOMPARE(list->Rows().size(), 1);
  QCOMPARE(list->Rows().constFirst().Window.data(), other.data());
  QCOMPARE(root.getChild_Forms(), (QList<TBase_Form *>{other.data()}));
}

void tst_UBase_Form::windowListBackClosesIt() {
  TTestForm root(nullptr, QStringLiteral("Root"));
  root.ShowWindowsList();
  QPointer<TWinList> list = TWinList::FindOpen();
  QTest::mouseClick(list->btnBack, Qt::LeftButton);
  QVERIFY(!list->isVisible());
  // The list is hidden at once but freed later, so the check keeps the event loop running until
  // the pointer is null.
  QTRY_VERIFY(list.isNull()); // closing frees it
  QCOMPARE(TWinList::FindOpen(), nullptr);
}

// The Q_OBJECT classes are defined in this source file, so the moc output has to be included after
// them.
TESVAR_TEST_MAIN(tst_UBase_Form)
#include "tst_UBase_Form.moc"
