// labels: db net gui
// The template library window offscreen through its real actions over `templates` from our web
// API server: the active-template choice saved through the callback for an estimate and for a
// calculation (whose own object stays untouched), the close question, copy and paste with the
// copy's failure box, rename through the text dialog, delete with its refusals and focus, the
// actions enabled by row, the view action (refused without the office editor, once per template
// with one, refused on a base template), closing refused while an editor runs, download through
// the file dialog, and the tags window's list stored when it closes.

#include "FTemplates.h"
#include "MemTableModels.h"
#include "TemplatesTestSupport.h"
#include "UCalculation.h"
#include "UCiphers.h"
#include "UPSmeta.h"
#include "UTags.h"

#include <QAction>
#include <QPointer>
#include <QTreeView>
#include <QtTest>

using namespace TemplatesTest;

// Drives the template library window through its actions and checks what reaches the save
// callback, the database and the log. Each test gets its rows from the shared fixture, opens a
// window through open(), puts the focus on a row with focus() and then triggers an action. Boxes
// and dialogs are answered by a PromptScript that has to be set up before the action that raises
// them, and its done() check shows that the expected ones came. The window, the estimate and the
// list of saves are members, so init() empties the saves and cleanup() deletes a window still open
// before the fixture is left.
class tst_FTemplates : public QObject {
  Q_OBJECT
  TTemplatesFixture f;
  // Shared by the tests in this class, but open() overwrites its TemplatesList, so a choice saved
  // by one test does not reach the next.
  TPSmeta smeta;
  // One entry per call of the save callback, so its size is the number of saves since init().
  QList<TPSmeta *> savedSmeta;
  // Becomes null by itself when the window is destroyed, which is how closeWindow() tells a real
  // close from a refused one.
  QPointer<TTemplates> w;

  TTemplates *open(const QString &list = QString()) {
    smeta.Options->TemplatesList = list;
    w = TTemplates::ShowTemplates(1, &smeta, nullptr,
                                  [this](TPSmeta *s) { savedSmeta << s; });
    return w;
  }
  // A failed check marks the test as failed but returns only from this helper; the calling test
  // runs on with the old focus.
  void focus(int id) { QVERIFY(w->FocusID(id)); }
  // Closes the window with the answers the script holds; true when it closed.
  bool closeWindow() {
    w->close();
    // A window that deletes itself through deleteLater() would stay alive until control returned
    // to an event loop. Delivering the deferred deletes here makes the pointer's state final
    // before it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return w.isNull();
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_FTemplates")); }
  void cleanupTestCase() { f.Stop(); }
  void init() {
    f.Enter();
    savedSmeta.clear();
    // No office here: a case that wants an editor registers its own maker.
    TTemplates::SetEditorFactory({});
  }
  void cleanup() {
    // Both hooks are static and outlive the window. The makers that tests register capture their
    // local variables by reference, so they must be gone before another test could call them.
    TTemplates::SetEditorFactory({});
    TTemplates::SetTagsOpener({});
    // Several tests, calculationChoiceOnACopy among them, leave their window open. After a test
    // that closed it the pointer is null, and deleting null does nothing.
    delete w.data();
    f.Leave();
  }

  void estimateChoiceSaved() {
    const int copy = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Моя смета"));
    // Text that cannot be read as a list must not stop the window from opening, nor count as a
    // change: saving stays off until a template is chosen.
    open(QStringLiteral("not a list"));
    QVERIFY(w && w->isVisible());
    QVERIFY(!w->acSave->isEnabled());
    focus(copy);
    QVERIFY(w->acActive->isEnabled());
    w->acActive->trigger();
    QVERIFY(w->acSave->isEnabled());
    w->acSave->trigger();
    QCOMPARE(savedSmeta.size(), 1);
    QCOMPARE(savedSmeta[0], &smeta);
    // Only type 1 was chosen here, yet the saved list names both types: the copy for type 1 and
    // the base template filled in for type 3.
    QCOMPARE(smeta.Options->TemplatesList,
             QStringLiteral(R"([{"ID":"%1","TYPE":"1"},{"ID":"%2","TYPE":"3"}])")
                 .arg(copy)
                 .arg(f.base3));
    QVERIFY(!w->acSave->isEnabled());
    // Nothing of the choice is stored by the library itself.
    QCOMPARE(f.Count(), 6);
    // The script expects nothing, so a question at this close would be an error: the choice is
    // already saved and there is nothing left to ask about.
    PromptScript script;
    QVERIFY(closeWindow());
    QVERIFY2(script.done(), qPrintable(script.report()));
  }

  void calculationChoiceOnACopy() {
    TPCalc calc;
    calc.ACTTEMPLATES.VSet(QStringLiteral("[]"));
    QList<TPCalc *> saved;
    w = TTemplates::ShowTemplates(1, calc, nullptr, [&saved](TPCalc *c) { saved << c; });
    focus(f.base1);
    w->acActive->trigger();
    w->acSave->trigger();
    QCOMPARE(saved.size(), 1);
    // The callback gets another object than the one passed in. The new choice is found only in
    // that object, while the caller's calculation still holds the empty list.
    QVERIFY(saved[0] != &calc);
    QCOMPARE(saved[0]->ACTTEMPLATES.ToString(),
             QStringLiteral(R"([{"ID":"%1","TYPE":"1"},{"ID":"%2","TYPE":"3"}])")
                 .arg(f.base1)
                 .arg(f.base3));
    QCOMPARE(calc.ACTTEMPLATES.ToString(), QStringLiteral("[]"));
  }

  void closeAsksWhenChanged_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saves");
    // After Cancel the window is still there with its unsaved choice, and cleanup() removes it.
    QTest::newRow("cancel keeps the window") << int(bCancel) << false << 0;
    QTest::newRow("no closes without saving") << int(bNo) << true << 0;
    // Yes has to run the save callback once before the window goes; No closes with no call at all.
    QTest::newRow("yes saves and closes") << int(bYes) << true << 1;
  }
  void closeAsksWhenChanged() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(int, saves);
    const int copy = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Копия"));
    open();
    focus(copy);
    w->acActive->trigger();
    PromptScript script;
    script.expectButton(QStringLiteral("Сохранить изменения?"), answer);
    QCOMPARE(closeWindow(), closed);
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(savedSmeta.size(), saves);
  }

  void actionsFollowTheFocus_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("copy");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("view");
    QTest::addColumn<QString>("caption");
    QTest::newRow("document node") << "node" << false << false << false << "Документ : ";
    QTest::newRow("base template") << "base" << true << false << false << "Шаблон : ";
    QTest::newRow("user template") << "user" << true << true << true << "Шаблон : ";
  }
  void actionsFollowTheFocus() {
    QFETCH(QString, row);
    QFETCH(bool, copy);
    QFETCH(bool, remove);
    QFETCH(bool, view);
    QFETCH(QString, caption);
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Копия"));
    open();
    focus(row == QLatin1String("node") ? f.node1 : row == QLatin1String("base") ? f.base1 : user);
    QCOMPARE(w->acCopy->isEnabled(), copy);
    QCOMPARE(w->acDelete->isEnabled(), remove);
    // acUp has no column of its own in the data: it is expected to be on for the same rows as
    // acDelete, so a base template cannot be moved either.
    QCOMPARE(w->acUp->isEnabled(), remove);
    QCOMPARE(w->acView->isEnabled(), view);
    // Upload stays off on all three rows for this user, even on the user's own template.
    QVERIFY(!w->acUpload->isEnabled());
    QVERIFY(w->acPaste->isEnabled() && w->acRefresh->isEnabled() && w->acClose->isEnabled());
    QVERIFY(w->windowTitle().startsWith(caption));
    // The technical columns are hidden from a user who is not privileged.
    QVERIFY(w->Tree->isColumnHidden(w->Data.MT.FindFieldIndex(QStringLiteral("DOC_ID"))));
    QVERIFY(!w->Tree->isColumnHidden(w->Data.MT.FindFieldIndex(QStringLiteral("NAME"))));
  }

  void copyPasteThroughKeys() {
    open();
    w->activateWindow();
    // Key shortcuts work only in the active window, so the key presses must wait for the
    // activation.
    QVERIFY(QTest::qWaitForWindowActive(w));
    focus(f.base1);
    QTest::keyClick(w->Tree, Qt::Key_C, Qt::ControlModifier);
    // The paste goes by the row in focus at that moment, so the focus moves from the copied
    // template to its document node first.
    focus(f.node1);
    QTest::keyClick(w->Tree, Qt::Key_V, Qt::ControlModifier);
    // The pasted row is the newest one and therefore has the highest ID.
    const int copy = f.Scalar(QStringLiteral("SELECT MAX(ID) FROM templates")).toInt();
    QCOMPARE(f.Column(QStringLiteral("DOC_ID"), copy).toInt(), 1);
    QCOMPARE(w->Data.CurrentID(), copy);
    QVERIFY(w->Data.MT.FieldByName(QStringLiteral("NAME")).AsString().endsWith(
        QStringLiteral("(Копия1)")));
  }

  void copyFailureShowsItsBox() {
    // Makes the insert fail on the server. The script is set up only after acCopy, so the box is
    // expected from the paste, where the row is written.
    f.FailWhen("INSERT", QStringLiteral("1"));
    open();
    focus(f.base1);
    w->acCopy->trigger();
    PromptScript script;
    script.expectButton(QStringLiteral("Ошибка копирования шаблона"), bClose);
    w->acPaste->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    // Five is the fixture's own row count; estimateChoiceSaved counts six after adding one
    // template. A failed paste leaves no partial row behind.
    QCOMPARE(f.Count(), 5);
  }

  void renameThroughTheDialog_data() {
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // The spaces around the name are cut off before it is stored. In the last row of this table
    // nothing is left after that, so an accepted dialog still keeps the old name.
    QTest::newRow("a new name") << true << "  Новое имя " << "Новое имя";
    QTest::newRow("cancelled") << false << "Другое" << "Старое";
    QTest::newRow("empty") << true << "   " << "Старое";
  }
  void renameThroughTheDialog() {
    QFETCH(bool, accepted);
    QFETCH(QString, text);
    QFETCH(QString, stored);
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Старое"));
    open();
    focus(user);
    PromptScript script;
    script.expectText(TPromptKind::Text, QStringLiteral("Введите наименование:"), text, accepted);
    w->acRename->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.Column(QStringLiteral("NAME"), user).toString(), stored);
    QCOMPARE(w->Data.CurrentID(), user);
    // The name is checked in the window's own table as well as in the database, so a rename that
    // did not refresh the tree would fail here.
    QCOMPARE(w->Data.MT.FieldByName(QStringLiteral("NAME")).AsString(), stored);
  }

  void deleteThroughTheWindow_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("only child, yes") << "only" << "Удалить элемент?" << int(bYes) << true;
    QTest::newRow("only child, no") << "only" << "Удалить элемент?" << int(bNo) << false;
    // A base template gets a message with a single OK instead of the question, and its row must
    // still be there afterwards.
    QTest::newRow("base template") << "base" << "Невозможно удалить базовый шаблон" << int(bOk)
                                   << false;
  }
  void deleteThroughTheWindow() {
    QFETCH(QString, row);
    QFETCH(QString, box);
    QFETCH(int, answer);
    QFETCH(bool, deleted);
    // A second node with just one template: once that is deleted no sibling is left to take the
    // focus, so it has to move up to the node.
    const int node2 = f.AddNode(2, QStringLiteral("Документ второго типа"));
    const int only = f.AddUserTemplate(node2, 2, 1, 1, QStringLiteral("Один"));
    open();
    const int id = row == QLatin1String("only") ? only : f.base1;
    focus(id);
    // The action is off on a base template; its handler refuses all the same.
    w->acDelete->setEnabled(true);
    PromptScript script;
    script.expectButton(box, answer);
    w->acDelete->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(f.Count(QStringLiteral("ID = %1").arg(id)), deleted ? 0 : 1);
    if (deleted)
      QCOMPARE(w->Data.CurrentID(), node2);
  }

  // The moved template keeps the focus and the tree shows the new order.
  void reorderKeepsTheFocus() {
    const int a = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"));
    const int b = f.AddUserTemplate(f.node1, 1, 2, 2, QStringLiteral("B"));
    open();
    focus(b);
    QVERIFY(w->acUp->isEnabled());
    w->acUp->trigger();
    QCOMPARE(w->Data.CurrentID(), b);
    // The node is looked up after the move, because a model index taken earlier need not survive a
    // reload of the tree.
    const QModelIndex node = w->Model->FindKey(f.node1);
    auto idAt = [&](int row) {
      return w->Model->index(row, w->Data.MT.FindFieldIndex(QStringLiteral("ID")), node).data()
          .toInt();
    };
    QCOMPARE(idAt(0), f.base1);
    // The children started as base, A, B. Moving B up once gives base, B, A, with the base
    // template still first.
    QCOMPARE(idAt(1), b);
    QCOMPARE(idAt(2), a);
    // Indexes are equal only if their columns match too, so the current one is brought to column 0
    // before the comparison.
    QCOMPARE(w->Tree->currentIndex().siblingAtColumn(0),
             w->Model->index(1, 0, node));
  }

  void viewWithoutTheEditor() {
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"), QByteArray("x"));
    open();
    focus(user);
    PromptScript script;
    // init() left no editor maker registered, so acView has to end in this box with no editor
    // counted.
    script.expectButton(QStringLiteral("недоступно"), bOk);
    w->acView->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QCOMPARE(w->EditorCount(), 0);
  }

  // With an editor maker registered: one editor per template, the file it opens holds the
  // template's workbook, the window refuses to close while it runs and closes once it is let go.
  void editorsKeepTheWindowOpen() {
    const QByteArray bytes("the template's workbook");
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"), bytes);
    static char editorObject;
    int made = 0, freed = 0;
    QString openedFile;
    // The deleter captures nothing and can reach the counter only through a static. It is set
    // again on each run because the counter itself is a local variable.
    static int *freedCounter = nullptr;
    freedCounter = &freed;
    QString madeFor;
    TTemplates::SetEditorFactory([&](int id, const QString &name, const QString &file,
                                     TTemplateEditorHost &) {
      ++made;
      openedFile = file;
      madeFor = QStringLiteral("%1 %2").arg(id).arg(name);
      return TTemplates::TEditorPtr(reinterpret_cast<TPExcel *>(&editorObject),
                                    [](TPExcel *) { ++*freedCounter; });
    });
    open();
    focus(user);
    w->acView->trigger();
    QCOMPARE(made, 1);
    QCOMPARE(madeFor, QStringLiteral("%1 A").arg(user));
    QFile file(openedFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), bytes);
    QVERIFY(openedFile.endsWith(QStringLiteral("~edittemplate%1.xlsx").arg(user)));

    PromptScript script;
    script.expectButton(QStringLiteral("Шаблон уже открыт"), bOk);
    // The second view of the same template must stop at the box without calling the maker, so the
    // count of made editors stays at one.
    w->acView->trigger();
    QCOMPARE(made, 1);
    // The base window's refusal: no question about the choice is asked before it.
    script.expectButton(QStringLiteral("Редактирование шаблона"), bOk);
    QVERIFY(!closeWindow());
    QVERIFY2(script.done(), qPrintable(script.report()));

    w->ReleaseEditor(reinterpret_cast<TPExcel *>(&editorObject));
    QCOMPARE(w->EditorCount(), 0);
    // The editor leaves the count at once, but its deletion may come later from the event loop, so
    // this check waits for it.
    QTRY_COMPARE(freed, 1);
    QVERIFY(closeWindow());
    // The working file is checked only after the window has closed, since the library removes it
    // and not the editor.
    QVERIFY(!QFile::exists(openedFile));
  }

  void viewBaseRefused() {
    TTemplates::SetEditorFactory([](int, const QString &, const QString &, TTemplateEditorHost &) {
      return TTemplates::TEditorPtr(nullptr, [](TPExcel *) {});
    });
    open();
    focus(f.base1);
    // Called directly because acView is off on a base template. With a maker registered, the
    // refusal in the log comes from the row and not from a missing editor.
    w->ViewTemplate();
    QVERIFY(f.LogText().contains(QStringLiteral("VIEW ACCESS DENIED")));
    QCOMPARE(w->EditorCount(), 0);
  }

  void downloadThroughTheFileDialog() {
    // Set before the window is opened, so that the window comes up with the rights of a privileged
    // user.
    f.Privileged(true);
    open();
    focus(f.base1);
    QVERIFY(w->acDownLoad->isEnabled());
    const QString target = QDir::current().filePath(QStringLiteral("выгрузка.xlsx"));
    PromptScript script;
    script.expectText(TPromptKind::File, QString(), target);
    w->acDownLoad->trigger();
    QVERIFY2(script.done(), qPrintable(script.report()));
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), f.Column(QStringLiteral("BLOB"), f.base1).toByteArray());
  }

  // The tags window opened from the library: its list stored enciphered when the library
  // closes, and no line of the log carries it.
  void tagsStoredWhenTheLibraryCloses() {
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"));
    QPointer<QWidget> tagsWindow;
    TTagList *given = nullptr;
    int openedFor = 0;
    // The opener is handed the library's own list, not a copy to be returned: what the test adds
    // to it below is what gets stored at the close.
    TTemplates::SetTagsOpener([&](int id, TTemplates *, TTagList *tags) {
      openedFor = id;
      given = tags;
      // The window has no parent, so nothing but the library can end it; the null check after the
      // close proves that it does.
      tagsWindow = new QWidget;
      return tagsWindow.data();
    });
    open();
    focus(user);
    w->acEditTag->trigger();
    QVERIFY(given && tagsWindow);
    QCOMPARE(openedFor, user);
    TTagItem *item = given->Add(0, itTag);
    QVERIFY(item);
    item->SetTagName(QStringLiteral("#СЕКРЕТНЫЙ"));
    // No script is set up, as no question is expected: edited tags are stored without asking and
    // do not count as a changed choice of templates.
    QVERIFY(closeWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(tagsWindow.isNull());
    const QString stored = f.Column(QStringLiteral("TAGS"), user).toString();
    QVERIFY(RC4DecryptText(stored, f.KeyIdent()).contains(QStringLiteral("#СЕКРЕТНЫЙ")));
    QVERIFY(!f.LogText().contains(QStringLiteral("СЕКРЕТНЫЙ")));
    QVERIFY(f.LogText().contains(QStringLiteral("RESULT TAGS : <ID = %1;").arg(user)));
  }
};

TESVAR_TEST_MAIN(tst_FTemplates)
#include "tst_FTemplates.moc"
