// labels: unit gui
// The child window registry (PChildList) and the version records (PApp_Ver, PApp_List).

#include "Form_WinList.h"
#include "UChild_List.h"

#include <QApplication>
#include <QtTest>

#include <memory>
#include <stdexcept>

namespace {
// Q_OBJECT gives the class its own meta-object. Without it metaObject()->className() would report
// QWidget, and a look-up by "TUsers" would have nothing to match.
class TUsers : public QWidget {
  Q_OBJECT
public:
  // The object name must be set before a node is built on the window, because the node's FormName
  // is expected to equal it.
  explicit TUsers(const QString &name) { setObjectName(name); }
};
class TWP : public QWidget {
  Q_OBJECT
public:
  explicit TWP(const QString &name) { setObjectName(name); }
};

// A window whose destruction is written into a shared list.
QWidget *tracked(QWidget *w, QStringList *log) {
  // The name is copied because destroyed is emitted from the QObject destructor, when the widget
  // part is already gone. The log is captured by pointer, so the list has to outlive every tracked
  // window.
  const QString name = w->objectName();
  QObject::connect(w, &QObject::destroyed, [log, name] { *log << name; });
  return w;
}

// Add is what puts the node into the parent's Childs. Passing the parent to the constructor does
// not, or the child counts expected below would be doubled. With a null parent the node stays
// unattached.
PChildList *node(QWidget *w, PChildList *parent) {
  auto *n = new PChildList(w, parent);
  if (parent)
    parent->Add(n);
  return n;
}
} // namespace

class tst_UChild_List : public QObject {
  Q_OBJECT
private slots:
  void createAndAdd();
  void closeFormClosesDeepestAndYoungestFirst();
  void closeChildFormsKeepsTheOwnWindow();
  void showByClassName();
  void findByClassNameLooksAtDirectChildrenOnly();
  void getListIndexGivesTheLastMatch();
  void deleteLinksLeaveWindowsAlone();
  void windowThatFreedItselfIsPassedOver();
  void destroyFreesNodesButNoWindow();
  void showWindowsListLooksUpOrCreates();

  void fullVersion_data();
  void fullVersion();
  void fullVersionOverflowRaises();
  void setAppType();
  void appListOwnsItsItems();
};

void tst_UChild_List::createAndAdd() {
  TUsers main(QStringLiteral("MainF"));
  // The node is declared after its window, so it is destroyed first. The other tests with a window
  // on the stack keep this order too.
  PChildList root(&main, nullptr);
  QCOMPARE(root.Form.data(), &main);
  QCOMPARE(root.FormName, QStringLiteral("MainF"));
  // The ID is the address of the window taken as a number.
  QCOMPARE(root.ID, reinterpret_cast<quintptr>(&main));
  QCOMPARE(root.Parent, nullptr);
  QVERIFY(root.Childs.isEmpty());

  // Both nodes are built with a null parent, so the Parent checked below can come from Add alone.
  auto *a = new PChildList(new TUsers(QStringLiteral("A")), nullptr);
  auto *b = new PChildList(new TWP(QStringLiteral("B")), nullptr);
  root.Add(a);
  root.Add(b);
  QCOMPARE(root.Childs, (QList<PChildList *>{a, b}));
  QCOMPARE(a->Parent, &root);
  // Frees the two windows made with new. Deleting the nodes would not do it, as
  // destroyFreesNodesButNoWindow shows.
  root.CloseChildForms();
}

// Closing walks the children from last to first, empties each child's subtree before its own
// window, and frees the node's own window at the end. Here Second goes first, then Grandchild
// before its parent First, then Node.
void tst_UChild_List::closeFormClosesDeepestAndYoungestFirst() {
  QStringList closed;
  // This window must be on the heap, since CloseForm destroys it. A window on the stack would be
  // destroyed twice.
  PChildList top(tracked(new TUsers(QStringLiteral("Node")), &closed), nullptr);
  PChildList *first = node(tracked(new TUsers(QStringLiteral("First")), &closed), &top);
  node(tracked(new TUsers(QStringLiteral("Grandchild")), &closed), first);
  node(tracked(new TUsers(QStringLiteral("Second")), &closed), &top);

  top.CloseForm();
  QCOMPARE(closed, (QStringList{QStringLiteral("Second"), QStringLiteral("Grandchild"),
                                QStringLiteral("First"), QStringLiteral("Node")}));
  // The nodes stay in the tree, without windows.
  QCOMPARE(top.Childs.size(), 2);
  QCOMPARE(first->Childs.size(), 1);
  QVERIFY(top.Form.isNull());
  QVERIFY(first->Form.isNull());
  // A second close finds nothing left to free.
  top.CloseForm();
  QCOMPARE(closed.size(), 4);
}

void tst_UChild_List::closeChildFormsKeepsTheOwnWindow() {
  QStringList closed;
  // The own window can live on the stack here because CloseChildForms leaves it alone.
  TUsers own(QStringLiteral("Own"));
  PChildList top(&own, nullptr);
  node(tracked(new TUsers(QStringLiteral("A")), &closed), &top);
  node(tracked(new TUsers(QStringLiteral("B")), &closed), &top);
  top.CloseChildForms();
  QCOMPARE(closed, (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
  QCOMPARE(top.Form.data(), &own);
}

void tst_UChild_List::showByClassName() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  // The root's own window is a TUsers as well, yet the answer is false: the search covers the
  // children, not the node itself.
  QVERIFY(!root.ShowByClassName(QStringLiteral("TUsers")));

  auto *users = new TUsers(QStringLiteral("Users"));
  node(users, &root);
  QVERIFY(!users->isVisible());
  QVERIFY(!root.ShowByClassName(QStringLiteral("tusers"))); // case matters
  QVERIFY(!root.ShowByClassName(QStringLiteral("FClient")));
  QVERIFY(!users->isVisible());
  QVERIFY(root.ShowByClassName(QStringLiteral("TUsers")));
  QVERIFY(users->isVisible());

  users->hide();
  // Showing by index uses the position in Childs. The window was hidden just before, so its
  // visibility proves the call.
  root.ShowForm_by_Index(0);
  QVERIFY(users->isVisible());
  root.ShowForm_by_Index(5); // out of range: nothing
  root.CloseChildForms();
}

void tst_UChild_List::findByClassNameLooksAtDirectChildrenOnly() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  auto *wp1 = new TWP(QStringLiteral("WP1"));
  PChildList *n = node(wp1, &root);
  node(new TUsers(QStringLiteral("Deep")), n);
  node(new TWP(QStringLiteral("WP2")), &root);
  // WP1 and WP2 both match, and the earlier child is returned.
  QCOMPARE(root.FindByClassName(QStringLiteral("TWP")), wp1);
  // Two TUsers windows exist, the root's own and the one below WP1. Neither is a direct child's
  // window, so the result is null.
  QCOMPARE(root.FindByClassName(QStringLiteral("TUsers")), nullptr);
  root.CloseChildForms();
}

void tst_UChild_List::getListIndexGivesTheLastMatch() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  auto *w = new TUsers(QStringLiteral("W"));
  TUsers other(QStringLiteral("Other"));
  node(w, &root);
  node(new TUsers(QStringLiteral("X")), &root);
  // The same window is registered twice, at positions 0 and 2, with X between them. The index
  // found is 2.
  node(w, &root);
  QCOMPARE(root.GetListIndex(w), std::optional<qsizetype>(2));
  QCOMPARE(root.GetListIndex(&other), std::nullopt);
  QCOMPARE(root.GetListIndex(nullptr), std::nullopt);
  // Delete_FormLink hands the detached node to the caller, who must delete it. The window
  // survives, since node 0 still refers to it and closes it on the next line.
  delete root.Delete_FormLink(2);
  root.CloseChildForms();
}

// A link can be removed by window, by node or by index. In each form the node leaves Childs and
// passes to the caller, hence the unique_ptr, while its window stays open. When nothing matches,
// the result is null and the list is unchanged.
void tst_UChild_List::deleteLinksLeaveWindowsAlone() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  TUsers a(QStringLiteral("A"));
  TUsers b(QStringLiteral("B"));
  TUsers c(QStringLiteral("C"));
  TUsers stranger(QStringLiteral("Stranger"));
  node(&a, &root);
  PChildList *nb = node(&b, &root);
  node(&c, &root);

  // A window that is not registered changes nothing.
  QCOMPARE(root.Delete_FormLink(&stranger), nullptr);
  QCOMPARE(root.Childs.size(), 3);

  std::unique_ptr<PChildList> takenA(root.Delete_FormLink(&a));
  QVERIFY(takenA);
  QCOMPARE(takenA->Form.data(), &a);
  std::unique_ptr<PChildList> takenB(root.Delete_Child(nb));
  QCOMPARE(takenB.get(), nb);
  // With the nodes of a and b gone, c has moved from index 2 to index 0.
  std::unique_ptr<PChildList> takenC(root.Delete_FormLink(0));
  QCOMPARE(takenC->Form.data(), &c);
  QVERIFY(root.Childs.isEmpty());
  QCOMPARE(root.Delete_FormLink(0), nullptr);
  // nb is still a valid pointer, owned by takenB, but it is no longer in the list.
  QCOMPARE(root.Delete_Child(nb), nullptr);
  // No window was closed; the look-ups no longer find them.
  QCOMPARE(root.FindByClassName(QStringLiteral("TUsers")), nullptr);
}

void tst_UChild_List::windowThatFreedItselfIsPassedOver() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  auto *gone = new TUsers(QStringLiteral("Gone"));
  auto *kept = new TUsers(QStringLiteral("Kept"));
  node(gone, &root);
  node(kept, &root);
  // Deleting the window clears the node's guarded Form pointer. The node itself stays at index 0,
  // so searching and closing must step over an empty Form.
  delete gone;
  QVERIFY(root.Childs[0]->Form.isNull());
  QCOMPARE(root.FindByClassName(QStringLiteral("TUsers")), kept);
  root.CloseChildForms();
  QVERIFY(root.Childs[1]->Form.isNull());
}

void tst_UChild_List::destroyFreesNodesButNoWindow() {
  QStringList closed;
  auto *w = tracked(new TUsers(QStringLiteral("Child")), &closed);
  {
    TUsers main(QStringLiteral("MainF"));
    auto *root = new PChildList(&main, nullptr);
    node(w, node(new TUsers(QStringLiteral("Mid")), root));
    // The window pointer has to be read before the root is deleted, because the node that holds it
    // goes with the root.
    auto *mid = root->Childs[0]->Form.data();
    delete root;
    QVERIFY(closed.isEmpty());
    // Mid has no owner left after its node is gone, so the test frees it by hand. It is not
    // tracked and leaves no entry in the log.
    delete mid;
  }
  QVERIFY(closed.isEmpty());
  delete w;
  QCOMPARE(closed, QStringList{QStringLiteral("Child")});
}

void tst_UChild_List::showWindowsListLooksUpOrCreates() {
  TUsers main(QStringLiteral("MainF"));
  PChildList root(&main, nullptr);
  // Without a registered window list there is none to open.
  QCOMPARE(root.ShowWindowsList(), nullptr);
  TWinList::Register();
  QCOMPARE(TWinList::FindOpen(), nullptr);
  auto *list = qobject_cast<TWinList *>(root.ShowWindowsList());
  // Unregistering comes before QVERIFY, which returns from the test on failure. Otherwise a failed
  // check would leave the registration behind for later tests.
  TWinList::Unregister();
  QVERIFY(list);
  TWinList::Register();
  QCOMPARE(TWinList::FindOpen(), list);
  // While a list is open, a second call returns that same window instead of creating another.
  QCOMPARE(root.ShowWindowsList(), list);
  TWinList::Unregister();
  QCOMPARE(list->windowTitle(), QStringLiteral("Список открытых окон:"));
  delete list;
}

// The full version is major * 10000 + minor * 100 + micro, so 2.15.3 gives 20000 + 1500 + 3 =
// 21503. Parts are not limited to two digits: 1.150.0 gives 25000, the same as 2.50.0 would. The
// largest row is exactly the maximum of a 32-bit int.
void tst_UChild_List::fullVersion_data() {
  QTest::addColumn<int>("major");
  QTest::addColumn<int>("minor");
  QTest::addColumn<int>("micro");
  QTest::addColumn<int>("full");
  QTest::newRow("1.1.4") << 1 << 1 << 4 << 10104;
  QTest::newRow("2.15.3") << 2 << 15 << 3 << 21503;
  QTest::newRow("0.0.0") << 0 << 0 << 0 << 0;
  QTest::newRow("minor over 99 spills") << 1 << 150 << 0 << 25000;
  QTest::newRow("largest") << 214748 << 36 << 47 << 2147483647;
}

void tst_UChild_List::fullVersion() {
  QFETCH(int, major);
  QFETCH(int, minor);
  QFETCH(int, micro);
  QFETCH(int, full);
  PApp_Ver v;
  v.MAJOR_VER = major;
  v.MINOR_VER = minor;
  v.MICRO_VER = micro;
  QCOMPARE(v.GetFullVer(), full);
}

// One more in the micro part than the largest valid row gives 2147483648, which no longer fits. A
// major of -300000 gives about -3000000000 and leaves the range at the lower end.
void tst_UChild_List::fullVersionOverflowRaises() {
  PApp_Ver v;
  v.MAJOR_VER = 214748;
  v.MINOR_VER = 36;
  v.MICRO_VER = 48;
  QVERIFY_THROWS_EXCEPTION(std::overflow_error, v.GetFullVer());
  v.MAJOR_VER = -300000;
  QVERIFY_THROWS_EXCEPTION(std::overflow_error, v.GetFullVer());
}

// SetApp_Type and App_Type work on APP_ID itself, so there is no second copy to keep in step.
void tst_UChild_List::setAppType() {
  PApp_Ver v;
  v.SetApp_Type(21);
  QCOMPARE(v.APP_ID, 21);
  QCOMPARE(v.App_Type(), quint8(21));
  v.SetApp_Type(2);
  QCOMPARE(v.APP_ID, 2);
}

// Add drops a null pointer, so three calls leave two items, in the order they were added.
void tst_UChild_List::appListOwnsItsItems() {
  PApp_List list;
  auto *a = new PApp_Ver;
  a->APP_NAME = QStringLiteral("Тесвар");
  list.Add(a);
  list.Add(nullptr);
  list.Add(new PApp_Ver);
  QCOMPARE(list.Items.size(), 2);
  QCOMPARE(list.Items.constFirst()->APP_NAME, QStringLiteral("Тесвар"));
}

// The moc output is included below because the Q_OBJECT classes are declared in this .cpp and not
// in a header.
TESVAR_TEST_MAIN(tst_UChild_List)
#include "tst_UChild_List.moc"
