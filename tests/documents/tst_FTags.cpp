// labels: unit gui
// The tags window through its real widgets, offscreen: template mode building a list with its
// actions and dialogs and telling the library when it closes (changed or not); deletion and its
// question; value mode over two templates: a value reaching both, the report panel, the table
// editor opened from a column, and the close question's three answers.

#include "FEditTable.h"
#include "FTags.h"
#include "MemTableModels.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

// Runs the modal windows through the given hands; a window without hands is declined.
class Driver {
public:
  std::function<void(TFormTags &)> Tags;
  std::function<void(TEditTable &)> Table;
  Driver() {
    SetModalDriver([this](QDialog *d) {
      if (auto *t = qobject_cast<TFormTags *>(d); t && Tags) {
        Tags(*t);
        return true;
      }
      if (auto *e = qobject_cast<TEditTable *>(d); e && Table) {
        Table(*e);
        return true;
      }
      return false;
    });
  }
  ~Driver() { SetModalDriver({}); }
};

// A template's list: group 1 with tag 2 "#U_Город" and table 3 of columns 4 and 5.
void buildTemplate(TTagList &AList, const QString &ATagCaption) {
  struct Row {
    int id, parent;
    TTagItemType type;
    const char *name;
  };
  const Row rows[] = {{1, 0, itNode, ""},
                      {2, 1, itTag, "#U_Город"},
                      {3, 1, itTable, "$TAB-Работы"},
                      {4, 3, itColumn, "$COL-Наименование"},
                      {5, 3, itColumn, "$COL-Сумма"}};
  for (const Row &r : rows) {
    auto item = std::make_unique<TTagItem>();
    item->ID = item->SRT = r.id;
    item->PARENT_ID = r.parent;
    item->ITEMTYPE = r.type;
    item->TAGNAME = QString::fromUtf8(r.name);
    item->CAPTION = r.id == 2 ? ATagCaption : QStringLiteral("Элемент %1").arg(r.id);
    AList.Items.push_back(std::move(item));
  }
}

void focusItem(TFormTags &w, int AID) {
  auto *m = static_cast<TMemTreeModel *>(w.Tree->model());
  const QModelIndex i = m->FindKey(AID);
  QVERIFY(i.isValid());
  w.Tree->setCurrentIndex(i);
}

int currentID(const TFormTags &w) {
  const TTagItem *item = w.Data.Current();
  return item ? item->ID : 0;
}

// The window in value mode over the two templates, as the estimate editor sets it up.
void setUpValues(TFormTags &w, TTagList &ACombined, TTagValueList &AValues) {
  TTagList first, second;
  buildTemplate(first, QStringLiteral("Город заказчика"));
  buildTemplate(second, QStringLiteral("Город"));
  w.Data.TagList = &ACombined;
  w.AddNodeWithData(first, 1);
  w.AddNodeWithData(second, 2);
  AValues.Fill(ACombined);
  w.ShowList();
  w.SetMODE(TFormTags::TFormMode::fmEdit);
  w.SetCHANGED(false);
  w.Data.TagValueList = &AValues;
}

} // namespace

class tst_FTags : public QObject {
  Q_OBJECT
private slots:
  void templateMode();
  void closedUnchangedStillStores();
  void deletion();
  void valueMode_data();
  void valueMode();
  void tableFromColumn();
  void doubleClick_data();
  void doubleClick();
  void keys();
};

// An empty list: only adding; a tag made, named and captioned through the dialogs; the library
// told on close with the template's id.
void tst_FTags::templateMode() {
  TTagList list;
  TFormTags w;
  QSignalSpy closed(&w, &TFormTags::TagsClosed);
  w.TemplateTags(57, nullptr, &list);
  QVERIFY(w.isVisible());
  QVERIFY(w.EMPTY());
  QVERIFY(w.StructureBar->isVisible() && !w.BottomPanel->isVisible());
  for (QAction *a : {w.acNewNode, w.acNewTag, w.acNewTable})
    QVERIFY2(a->isEnabled(), qPrintable(a->text()));
  for (QAction *a : {w.acNewChild, w.acNewColumn, w.acCaption, w.acName, w.acDelete, w.acCopy,
                     w.acCut, w.acPaste, w.acChangeValue, w.acSave})
    QVERIFY2(!a->isEnabled(), qPrintable(a->text()));

  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите тег"), QStringLiteral("Адрес"))
      .expectText(TPromptKind::Text, QStringLiteral("Введите название"),
                  QStringLiteral("Адрес объекта"));
  w.acNewTable->trigger();
  w.acNewColumn->trigger();
  QCOMPARE(w.Data.Current()->ITEMTYPE, itColumn);
  QVERIFY(!w.acNewTable->isEnabled() && w.acCopy->isEnabled());
  // The new tag goes beside the table, not into it.
  w.acNewTag->trigger();
  const TTagItem *tag = w.Data.Current();
  QCOMPARE(tag->PARENT_ID, 0);
  QCOMPARE(w.Tree->currentIndex()
               .siblingAtColumn(w.Data.MT.FindFieldIndex(QStringLiteral("TAGNAME")))
               .data()
               .toString(),
           QStringLiteral("#U_Без_имени"));
  w.acName->trigger();
  w.acCaption->trigger();
  QCOMPARE(tag->TAGNAME, QStringLiteral("#Адрес"));
  QCOMPARE(tag->CAPTION, QStringLiteral("Адрес объекта"));
  QCOMPARE(w.Data.V_TAG, QStringLiteral("#Адрес"));
  QVERIFY2(script.done(), qPrintable(script.report()));

  w.acClose->trigger();
  QVERIFY(!w.isVisible());
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.first().first().toInt(), 57);
  QCOMPARE(int(list.Items.size()), 3);
}

void tst_FTags::closedUnchangedStillStores() {
  TTagList list;
  buildTemplate(list, QStringLiteral("Город"));
  TFormTags w;
  QSignalSpy closed(&w, &TFormTags::TagsClosed);
  w.TemplateTags(3, nullptr, &list);
  // Shown collapsed, the first row current.
  QCOMPARE(currentID(w), 1);
  QVERIFY(!w.Tree->isExpanded(w.Tree->currentIndex()));
  w.close();
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.first().first().toInt(), 3);
}

// A node with children is not deleted and nothing is asked; a tag goes after "Yes" only, and
// its parent becomes current.
void tst_FTags::deletion() {
  TTagList list;
  buildTemplate(list, QStringLiteral("Город"));
  TFormTags w;
  w.TemplateTags(3, nullptr, &list);
  PromptScript script;
  script.expectButton(QStringLiteral("Удалить элемент?"), bNo)
      .expectButton(QStringLiteral("Удалить элемент?"), bYes);
  focusItem(w, 3);
  w.acDelete->trigger();
  QVERIFY(list.ItemByID(3) != nullptr);
  focusItem(w, 2);
  w.acDelete->trigger();
  QVERIFY(list.ItemByID(2) != nullptr);
  w.acDelete->trigger();
  QVERIFY(list.ItemByID(2) == nullptr);
  QCOMPARE(currentID(w), 1);
  QCOMPARE(w.Tree->currentIndex().siblingAtColumn(0).data().toInt(), 1);
  QVERIFY2(script.done(), qPrintable(script.report()));
  w.close();
}

void tst_FTags::valueMode_data() {
  QTest::addColumn<int>("answer"); // to "Сохранить изменения?"
  QTest::addColumn<bool>("saved");
  QTest::newRow("Yes: saved and closed") << int(bYes) << true;
  QTest::newRow("No: closed without saving") << int(bNo) << false;
  QTest::newRow("Cancel: the window stays open") << int(bCancel) << false;
}

void tst_FTags::valueMode() {
  QFETCH(int, answer);
  QFETCH(bool, saved);
  TTagList combined;
  TTagValueList estimate;
  estimate.Add(QStringLiteral("#U_Город"), QStringLiteral("Тверь"));
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите значение"), QStringLiteral("Москва"))
      .expectButton(QStringLiteral("Сохранить изменения?"), answer);
  if (answer == bCancel)
    script.expectButton(QStringLiteral("Сохранить изменения?"), bNo);
  bool stayedOpen = false;
  QString memo;
  bool memoShown = false;
  Driver drive;
  drive.Tags = [&](TFormTags &w) {
    QVERIFY(!w.StructureBar->isVisible() && w.BottomPanel->isVisible());
    QVERIFY(!w.acNewTag->isEnabled() && !w.acDelete->isEnabled() && !w.acSave->isEnabled());
    // The stored value was put in.
    QCOMPARE(w.Data.TagList->ItemByID(200002)->VALUE, QStringLiteral("Тверь"));
    focusItem(w, 100002);
    QVERIFY(w.acChangeValue->isEnabled() && !w.acEditTable->isEnabled());
    w.acChangeValue->trigger();
    QVERIFY(w.CHANGED() && w.acSave->isEnabled());
    memoShown = w.MemoPanel->isVisible();
    memo = w.Memo->toPlainText();
    w.acCloseValues->trigger();
    stayedOpen = w.isVisible();
    if (stayedOpen)
      w.close();
  };
  TFormTags w;
  setUpValues(w, combined, estimate);
  w.ShowModal();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(stayedOpen, answer == bCancel);
  QVERIFY(memoShown);
  QCOMPARE(memo, QStringLiteral("Значение \"Москва\" присвоено:\n<Сокращенная смета>.<Город "
                                "заказчика>\n<Расширенная смета>.<Город>"));
  QCOMPARE(combined.ItemByID(200002)->VALUE, QStringLiteral("Москва"));
  QCOMPARE(w.SAVED(), saved);
  QCOMPARE(estimate.GetValue(QStringLiteral("#U_Город")).toString(),
           saved ? QStringLiteral("Москва") : QStringLiteral("Тверь"));
  QCOMPARE(w.Data.TagValueListString.contains(QStringLiteral("Москва")), saved);
}

// "Редактировать таблицу" on a column: the editor shows its table; what it saves marks the
// values changed and reaches the same table of the other template.
void tst_FTags::tableFromColumn() {
  TTagList combined;
  TTagValueList estimate;
  estimate.Add(QStringLiteral("$COL-Сумма"), QStringLiteral(R"(["10","20"])"));
  QStringList headers;
  int rows = -1;
  Driver drive;
  drive.Table = [&](TEditTable &e) {
    QCOMPARE(e.windowTitle(), QStringLiteral("EditTable"));
    for (int c = 1; c < e.GridView->model()->columnCount(); ++c)
      headers << e.GridView->model()->headerData(c, Qt::Horizontal).toString();
    QVERIFY(e.GridView->isColumnHidden(0));
    rows = e.GridView->model()->rowCount();
    QVERIFY(!e.acSave->isEnabled());
    QVERIFY(e.GridView->model()->setData(e.GridView->model()->index(1, 1),
                                         QStringLiteral("Изыскания")));
    QVERIFY(e.acSave->isEnabled());
    e.acSave->trigger();
    e.acClose->trigger();
  };
  drive.Tags = [&](TFormTags &w) {
    focusItem(w, 100004);
    QVERIFY(w.acChangeValue->isEnabled() && w.acEditTable->isEnabled());
    w.acEditTable->trigger();
    QVERIFY(w.CHANGED());
    w.acSave->trigger();
    w.acCloseValues->trigger();
  };
  TFormTags w;
  setUpValues(w, combined, estimate);
  PromptScript script; // nothing is asked: everything was saved
  w.ShowModal();
  QVERIFY2(script.done(), qPrintable(script.report()));
  QCOMPARE(headers, (QStringList{QStringLiteral("Элемент 4 ($COL-Наименование)"),
                                 QStringLiteral("Элемент 5 ($COL-Сумма)")}));
  QCOMPARE(rows, 2);
  QCOMPARE(combined.ItemByID(100004)->VALUE, QStringLiteral(R"(["","Изыскания"])"));
  QCOMPARE(combined.ItemByID(200004)->VALUE, QStringLiteral(R"(["","Изыскания"])"));
  QCOMPARE(estimate.GetValue(QStringLiteral("$COL-Наименование"), 1).toString(),
           QStringLiteral("Изыскания"));
  QCOMPARE(estimate.GetValue(QStringLiteral("$COL-Сумма"), 1).toString(), QStringLiteral("20"));
}

void tst_FTags::doubleClick_data() {
  QTest::addColumn<bool>("valueMode");
  QTest::addColumn<int>("item");
  QTest::addColumn<QString>("opens"); // "value", "table" or nothing
  QTest::newRow("values: a tag asks its value") << true << 100002 << "value";
  QTest::newRow("values: a column opens its table") << true << 100004 << "table";
  QTest::newRow("values: a table does nothing") << true << 100003 << "";
  QTest::newRow("values: a group does nothing") << true << 100001 << "";
  QTest::newRow("template: a tag does nothing") << false << 100002 << "";
}

void tst_FTags::doubleClick() {
  QFETCH(bool, valueMode);
  QFETCH(int, item);
  QFETCH(QString, opens);
  TTagList combined;
  TTagValueList estimate;
  PromptScript script;
  if (opens == QLatin1String("value"))
    script.expectText(TPromptKind::Text, QStringLiteral("Введите значение"), QString(), false);
  bool tableOpened = false;
  Driver drive;
  drive.Table = [&](TEditTable &e) {
    tableOpened = true;
    e.close();
  };
  TFormTags w;
  setUpValues(w, combined, estimate);
  if (!valueMode)
    w.SetMODE(TFormTags::TFormMode::fmTemplate);
  w.show();
  w.Tree->expandAll();
  focusItem(w, item);
  const QRect rect = w.Tree->visualRect(
      w.Tree->currentIndex().siblingAtColumn(w.Data.MT.FindFieldIndex(QStringLiteral("CAPTION"))));
  QVERIFY(rect.isValid());
  // The view takes a double click on the row its press landed on.
  QTest::mousePress(w.Tree->viewport(), Qt::LeftButton, {}, rect.center());
  QTest::mouseDClick(w.Tree->viewport(), Qt::LeftButton, {}, rect.center());
  QCOMPARE(tableOpened, opens == QLatin1String("table"));
  QVERIFY2(script.done(), qPrintable(script.report()));
  w.Data.CHANGED = false;
  w.close();
}

// F2 and Esc belong to both action lists; only the mode's own list may answer them, or the keys
// would be ambiguous and do nothing.
void tst_FTags::keys() {
  TTagList list;
  TFormTags w;
  QSignalSpy closed(&w, &TFormTags::TagsClosed);
  w.TemplateTags(9, nullptr, &list);
  QApplication::setActiveWindow(&w);
  QVERIFY(QTest::qWaitForWindowActive(&w));
  PromptScript script;
  script.expectText(TPromptKind::Text, QStringLiteral("Введите название"), QStringLiteral("Имя"))
      .expectText(TPromptKind::Text, QStringLiteral("Введите значение"), QStringLiteral("1"))
      .expectButton(QStringLiteral("Сохранить изменения?"), bNo);
  QTest::keyClick(w.Tree, Qt::Key_N, Qt::ControlModifier);
  QCOMPARE(int(list.Items.size()), 1);
  QTest::keyClick(w.Tree, Qt::Key_F2);
  QCOMPARE(list.Items.front()->CAPTION, QStringLiteral("Имя"));
  QTest::keyClick(w.Tree, Qt::Key_Escape);
  QCOMPARE(closed.count(), 1);

  TTagList combined;
  TTagValueList estimate;
  TFormTags v;
  setUpValues(v, combined, estimate);
  v.show();
  QApplication::setActiveWindow(&v);
  QVERIFY(QTest::qWaitForWindowActive(&v));
  focusItem(v, 200002);
  QTest::keyClick(v.Tree, Qt::Key_F2);
  QCOMPARE(combined.ItemByID(100002)->VALUE, QStringLiteral("1"));
  QTest::keyClick(v.Tree, Qt::Key_Escape);
  QVERIFY(!v.isVisible());
  QVERIFY2(script.done(), qPrintable(script.report()));
}

TESVAR_TEST_MAIN(tst_FTags)
#include "tst_FTags.moc"
