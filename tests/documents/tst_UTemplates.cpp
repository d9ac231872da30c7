// labels: db net
// The template library's logic over `templates` loaded from our web API server into the private
// MariaDB: loading (no rows, the active list completed, blobs not read), activation, copy, cut
// and paste with the copy as one step (a failing insert leaves nothing), reordering as one step
// (a failing second update changes neither), deleting and what it refuses, the actions by row
// and privilege, viewing rights, tag lists enciphered, plain and undecipherable, and the type
// captions of the combined tag tree.

#include "TemplatesTestSupport.h"
#include "UCiphers.h"
#include "UTags.h"
#include "UTemplates.h"

#include <QtTest>

using namespace TemplatesTest;

namespace {
// Gives each entry as TYPE:ID in list order, so {"ID":"77","TYPE":"5"} becomes "5:77". JsonToInt
// makes ids held as text and as numbers compare equal, which the rows with both forms depend on.
QStringList listIds(const TJSON &list) {
  QStringList out;
  for (const TJSON &e : list)
    out << QStringLiteral("%1:%2").arg(JsonToInt(e, "TYPE")).arg(JsonToInt(e, "ID"));
  return out;
}
} // namespace

// One fixture serves the whole class, and Qt Test runs init() and cleanup() around each data row
// as well as each plain test. The tests count on five rows in the table at the start, four of them
// in group 1, so a changed fixture row alters the expected counts below.
class tst_UTemplates : public QObject {
  Q_OBJECT
  TTemplatesFixture f;

  // A library on group 1 with the list, the current row on AID.
  std::unique_ptr<TTemplatesData> load(const QString &list = QString(), int focus = 0) {
    // Init hands over the saved active list before LoadTemplates, which completes that list from
    // the rows it finds. Results are not checked here. With focus 0 the current row stays where
    // the load left it; tests of commands that act on the current row pass an id.
    auto d = std::make_unique<TTemplatesData>();
    d->Init(list);
    d->LoadTemplates(1);
    if (focus > 0)
      d->FocusID(focus);
    return d;
  }
  bool active(TTemplatesData &d, int id) {
    // An id that is not in the loaded tree reads as not active, so a negative check alone does not
    // show that the row exists.
    const int row = d.MT.FindRow({QStringLiteral("ID")}, {id});
    return row >= 0 && d.MT.CellValue(row, d.MT.FindFieldIndex(QStringLiteral("ACTIVE"))).toBool();
  }

private slots:
  void initTestCase() { f.Start(QStringLiteral("tst_UTemplates")); }
  void cleanupTestCase() { f.Stop(); }
  void init() { f.Enter(); }
  void cleanup() { f.Leave(); }

  void loadGroup_data() {
    QTest::addColumn<int>("group");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("res");
    QTest::newRow("group without rows") << 5 << 0 << "Таблица шаблонов пуста";
    QTest::newRow("group of the server's templates") << 1 << 4 << "Считано записей : 4";
  }
  void loadGroup() {
    QFETCH(int, group);
    QFETCH(int, rows);
    QFETCH(QString, res);
    TTemplatesData d;
    d.Init(QString());
    // A group without rows is still a successful load: the emptiness shows only in RES and the
    // record count. The column is an int and is narrowed here, so group values in the table must
    // stay within 0 to 255.
    QVERIFY(d.LoadTemplates(quint8(group)));
    QCOMPARE(d.RES, res);
    QCOMPARE(d.MT.RecordCount(), rows);
    if (rows == 0) {
      // With no current row each command has to refuse by itself. Paste returns the id of the
      // pasted row, so its refusal is 0 and not false. RES is read straight after each call
      // because the next command overwrites it.
      QVERIFY(!d.Copy());
      QCOMPARE(d.RES, QStringLiteral("Шаблоны отсутствуют"));
      QCOMPARE(d.Paste(), 0);
      QCOMPARE(d.RES, QStringLiteral("Шаблоны отсутствуют"));
      QVERIFY(!d.SetActive());
      const TTemplateActions a = d.Actions();
      QVERIFY(!a.Copy && !a.Delete && !a.View);
    }
  }

  // The blob's bytes stay in the database: the tree holds the size only.
  void loadReadsNoBlobBytes() {
    // A thousand letters tell the two cases apart: the size reads back as 1000, while the content
    // itself would convert to the number 0.
    const int withBlob =
        f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("С файлом"), QByteArray(1000, 'x'));
    auto d = load();
    const int blob = d->MT.FindFieldIndex(QStringLiteral("BLOB"));
    QCOMPARE(d->MT.CellValue(d->MT.FindRow({QStringLiteral("ID")}, {withBlob}), blob).toInt(),
             1000);
    // The log carries the query text, so this shows that the database computes the length and the
    // bytes are not fetched and measured here.
    QVERIFY(f.LogText().contains(QStringLiteral("length(`BLOB`)")));
    // The tree's order: by type, then position; the base template before the copies.
    QStringList names;
    for (int r = 0; r < d->MT.RecordCount(); ++r)
      names << d->MT.CellValue(r, d->MT.FindFieldIndex(QStringLiteral("ID"))).toString();
    // The list holds ids, not names. Both rows of type 1 under the node come before the node of
    // type 3, and the base template precedes the copy.
    QCOMPARE(names, (QStringList{QString::number(f.node1), QString::number(f.base1),
                                 QString::number(withBlob), QString::number(f.node3),
                                 QString::number(f.base3)}));
  }

  void activeList_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("activateCopy");
    // TYPE:ID of the saved list; B base of type 1, C the copy, S base of type 3
    QTest::addColumn<QString>("expected");
    // An object instead of an array counts as no list at all, so each type that has a base
    // template in the group gets that template as its active one.
    QTest::newRow("not a list: the base templates marked and added") << "{}" << false
                                                                     << "1:B 3:S";
    // The entry for type 5 has no template among the loaded rows and must not come back in the
    // result, while types 1 and 3 are filled in from their base templates.
    QTest::newRow("the types missing from the list") << R"([{"ID":"77","TYPE":"5"}])" << false
                                                     << "1:B 3:S";
    // Both entries of the old id have to go when the copy is activated. Replacing only the first
    // would leave the type with two active templates.
    QTest::newRow("old id twice, another activated")
        << R"([{"ID":"B","TYPE":"1"},{"ID":"B","TYPE":"1"}])" << true << "1:C 3:S";
    QTest::newRow("ids as numbers") << R"([{"ID":C,"TYPE":1},{"ID":S,"TYPE":3}])" << false
                                    << "1:C 3:S";
  }
  void activeList() {
    QFETCH(QString, list);
    QFETCH(bool, activateCopy);
    QFETCH(QString, expected);
    const int copy = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Копия"));
    // Puts the real ids in place of the letters, as they are known only once the rows exist. The
    // replacement hits each capital B, C or S in the text, so a list may not use those letters
    // elsewhere; the keys ID and TYPE contain none. The text is taken by value because replace
    // changes it in place.
    auto subst = [&](QString t) {
      return t.replace(u'B', QString::number(f.base1))
          .replace(u'C', QString::number(copy))
          .replace(u'S', QString::number(f.base3));
    };
    auto d = load(subst(list), copy);
    if (activateCopy) {
      QVERIFY(d->SetActive());
      QCOMPARE(d->RES, QStringLiteral("TEMPLATE > ACTIVATE OK (ID = %1)").arg(copy));
      QVERIFY(d->SELECTIONCHANGED);
      QVERIFY(!active(*d, f.base1));
      // Looks at the list itself and not at GetTemplatesArray, so a leftover duplicate of the base
      // template is seen even if the result array would drop it.
      QCOMPARE(listIds(d->JLIST).count(QStringLiteral("1:%1").arg(f.base1)), 0);
    }
    QCOMPARE(listIds(d->GetTemplatesArray()), subst(expected).split(u' '));
    // The ACTIVE mark in the tree must agree with the list: the copy is marked exactly in the rows
    // whose expected text names C.
    QCOMPARE(active(*d, copy), expected.contains(u'C'));
  }

  void activationRefused_data() {
    QTest::addColumn<bool>("onNode");
    QTest::addColumn<QString>("res");
    QTest::newRow("a document node") << true << "TEMPLATE > NODE IS NOT ACTIVATED";
    // The id in this message is 0 and not that of the row tried, since the list has no entry of
    // type 2 to replace.
    QTest::newRow("a type absent from the list") << false << "TEMPLATE > ACTIVATE ERROR (ID = 0)";
  }
  void activationRefused() {
    QFETCH(bool, onNode);
    QFETCH(QString, res);
    // Type 2 has no base template: nothing of it is in the list.
    const int node2 = f.AddNode(2, QStringLiteral("Документ второго типа"));
    const int user2 = f.AddUserTemplate(node2, 2, 1, 1, QStringLiteral("Изыскания"));
    auto d = load(QString(), onNode ? f.node1 : user2);
    // The dump is taken after the load, which has already added the base templates, so any later
    // difference could come only from the refused activation.
    const QString before = Json::Dump(d->JLIST);
    QVERIFY(!d->SetActive());
    QCOMPARE(d->RES, res);
    QCOMPARE(Json::Dump(d->JLIST), before);
    QVERIFY(!d->SELECTIONCHANGED);
    QVERIFY(!active(*d, user2));
  }

  void activeTemplateDeleted() {
    const int copy = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Копия"));
    auto d = load(QStringLiteral(R"([{"ID":"%1","TYPE":"1"}])").arg(copy), copy);
    QVERIFY(d->DoDelete(copy));
    QVERIFY(d->LoadTemplates(1));
    // A type whose chosen template was deleted does not fall back to its base template on reload.
    // This differs from a type missing from the saved list, which does get its base; here the
    // result has type 3 alone.
    QVERIFY(!active(*d, f.base1));
    QCOMPARE(listIds(d->GetTemplatesArray()), QStringList{QStringLiteral("3:%1").arg(f.base3)});
  }

  void pasteBeforeCopy() {
    auto d = load(QString(), f.base1);
    QCOMPARE(d->Paste(), 0);
    QCOMPARE(d->RES, QStringLiteral("Не соответствует тип"));
    // CopyFailed separates a failed insert from a refusal. Nothing was copied, so Paste stops at
    // the type check and the flag must stay off; copyInsertFails covers the other case.
    QVERIFY(!d->CopyFailed);
  }

  void copyNodesRefused_data() {
    QTest::addColumn<bool>("cut");
    QTest::newRow("copy") << false;
    QTest::newRow("cut") << true;
  }
  void copyNodesRefused() {
    QFETCH(bool, cut);
    auto d = load(QString(), f.node1);
    QVERIFY(!(cut ? d->Cut() : d->Copy()));
    QCOMPARE(d->RES, cut ? QStringLiteral("Узлы не вырезаем") : QStringLiteral("Узлы не копируем"));
  }

  // Two pastes of one copy: two rows above the largest DOC_ID and SRT under the node, the
  // source's blob, tags and version with them.
  void twoPastesOfOneCopy() {
    // DOC_ID 5 and SRT 7 are the largest under the node, so the two pastes must get 6 and 8, then
    // 7 and 9. The quotes in the name check that it reaches the copy unchanged.
    const int user = f.AddUserTemplate(f.node1, 1, 5, 7, QStringLiteral("Мой \"шаблон\""),
                                       QByteArray("workbook bytes"));
    QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET TAGS = 'list', DOC_VER = 42 WHERE ID = ?"),
                   {user}));
    auto d = load(QString(), user);
    QVERIFY(d->Copy());
    // V_COUNT is the number that the next copy's name will carry. It starts at 1, gives (Копия1)
    // and (Копия2), and stands at 3 after two successful pastes.
    QCOMPARE(d->V_COUNT, 1);
    QList<int> copies;
    for (int i = 1; i <= 2; ++i) {
      // Paste works on the current row, so the target node is focused again in each round, after
      // the reload of the round before.
      QVERIFY(d->FocusID(f.node1));
      const int id = d->Paste();
      QVERIFY2(id > 0, qPrintable(d->RES));
      QCOMPARE(d->RES, QStringLiteral("Шаблон успешно добавлен"));
      QCOMPARE(f.Column(QStringLiteral("NAME"), id).toString(),
               QStringLiteral("Мой \"шаблон\" (Копия%1)").arg(i));
      QCOMPARE(f.Column(QStringLiteral("DOC_ID"), id).toInt(), 5 + i);
      QCOMPARE(f.Column(QStringLiteral("SRT"), id).toInt(), 7 + i);
      QCOMPARE(f.Column(QStringLiteral("PARENT_ID"), id).toInt(), f.node1);
      QCOMPARE(f.Column(QStringLiteral("BLOB"), id).toByteArray(), QByteArray("workbook bytes"));
      QCOMPARE(f.Column(QStringLiteral("TAGS"), id).toString(), QStringLiteral("list"));
      QCOMPARE(f.Column(QStringLiteral("DOC_VER"), id).toInt(), 42);
      copies << id;
      // Brings the new row into the tree. The copied template and V_COUNT have to survive this
      // reload, or the second paste would be refused or would repeat the first one's name.
      QVERIFY(d->LoadTemplates(1));
    }
    QCOMPARE(d->V_COUNT, 3);
    QVERIFY(copies[0] != copies[1]);
  }

  void pasteIntoAnotherType() {
    auto d = load(QString(), f.base1);
    QVERIFY(d->Copy());
    // The copied template is of type 1 and this node is of type 3. The refusal comes before any
    // insert, so the table keeps its five rows.
    QVERIFY(d->FocusID(f.node3));
    QCOMPARE(d->Paste(), 0);
    QCOMPARE(d->RES, QStringLiteral("Не соответствует тип"));
    QCOMPARE(f.Count(), 5);
  }

  void copyInsertFails() {
    // The condition 1 is true for any row, so each insert into the table fails from here on.
    f.FailWhen("INSERT", QStringLiteral("1"));
    auto d = load(QString(), f.base1);
    QVERIFY(d->Copy());
    // The current row is still the base template and not its node. Paste gets as far as the
    // insert, as CopyFailed shows, so a template row is accepted as a target too.
    QCOMPARE(d->Paste(), 0);
    QVERIFY(d->CopyFailed);
    QCOMPARE(d->RES, QStringLiteral("Ошибка добавления копии шаблона"));
    // The counter moves only on success: a failed paste must not use up a copy number, and the
    // next attempt would again be (Копия1).
    QCOMPARE(d->V_COUNT, 1);
    QCOMPARE(f.Count(), 5);
  }

  void cutAndPaste() {
    // A second node of type 1 in the group takes the template.
    const int otherNode = f.AddUserTemplate(0, 1, 0, 9, QStringLiteral("Узел"));
    // Turns the added template row into a document node by clearing its parent and DOC_ID. It
    // stays in group 1 with type 1, so it is loaded with the tree and passes the type check of
    // Paste.
    QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET PARENT_ID = NULL, DOC_ID = NULL WHERE "
                                  "ID = ?"),
                   {otherNode}));
    const int user = f.AddUserTemplate(f.node1, 1, 3, 4, QStringLiteral("Перенос"));
    auto d = load(QString(), user);
    QVERIFY(d->Cut());
    QVERIFY(d->RES.startsWith(QStringLiteral("Вырезано в буфер обмена (ID : %1;").arg(user)));
    QVERIFY(d->FocusID(otherNode));
    // A cut moves the row itself, so Paste returns the id that was cut. Only the parent changes:
    // DOC_ID 3 and SRT 4 are kept, whereas a pasted copy gets new values for both.
    QCOMPARE(d->Paste(), user);
    QCOMPARE(d->RES, QStringLiteral("Шаблон успешно перенесен"));
    QCOMPARE(f.Column(QStringLiteral("PARENT_ID"), user).toInt(), otherNode);
    QCOMPARE(f.Column(QStringLiteral("DOC_ID"), user).toInt(), 3);
    QCOMPARE(f.Column(QStringLiteral("SRT"), user).toInt(), 4);
  }

  void reorder_data() {
    QTest::addColumn<QString>("which"); // the row moved: A (first user), B (second)
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("failSecond");
    QTest::addColumn<bool>("moved");
    QTest::newRow("second up") << "B" << true << false << true;
    QTest::newRow("first down") << "A" << false << false << true;
    // The base template stands before the first copy but may not change places with it, so the
    // move is refused although a previous row exists.
    QTest::newRow("first up: its previous is the base template") << "A" << true << false << false;
    QTest::newRow("last down") << "B" << false << false << false;
    QTest::newRow("second update fails") << "B" << true << true << false;
  }
  void reorder() {
    QFETCH(QString, which);
    QFETCH(bool, up);
    QFETCH(bool, failSecond);
    QFETCH(bool, moved);
    const int a = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"));
    const int b = f.AddUserTemplate(f.node1, 1, 2, 2, QStringLiteral("B"));
    const int current = which == QLatin1String("A") ? a : b;
    const int other = current == a ? b : a;
    // Fails the update of the neighbour only, so the update of the moved row goes through first.
    // Both rows must still end with their old SRT, which proves that the first update was rolled
    // back.
    if (failSecond)
      f.FailWhen("UPDATE", QStringLiteral("NEW.ID = %1").arg(other));
    auto d = load(QString(), current);
    // Move returns the id of the moved row, or 0 when nothing was moved. On success the neighbours
    // swap their SRT values 1 and 2; in each other case they keep them.
    QCOMPARE(d->Move(up), moved ? current : 0);
    QCOMPARE(f.Column(QStringLiteral("SRT"), a).toInt(), moved ? 2 : 1);
    QCOMPARE(f.Column(QStringLiteral("SRT"), b).toInt(), moved ? 1 : 2);
  }

  void deleteRules_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("nearest"); // N node, B base, S sibling
    QTest::newRow("node with children")
        << "node" << "Удаление невозможно\rУзел содержит другие узлы или элементы" << "";
    QTest::newRow("base template")
        << "base" << "Удаление невозможно\rНевозможно удалить базовый шаблон" << "";
    QTest::newRow("only child of its node") << "only" << "" << "N";
    QTest::newRow("a copy with a next sibling") << "first" << "" << "S";
  }
  void deleteRules() {
    QFETCH(QString, row);
    QFETCH(QString, refusal);
    QFETCH(QString, nearest);
    const int node2 = f.AddNode(2, QStringLiteral("Документ второго типа"));
    const int only = f.AddUserTemplate(node2, 2, 1, 1, QStringLiteral("Один"));
    const int first = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Первый"));
    const int second = f.AddUserTemplate(f.node1, 1, 2, 2, QStringLiteral("Второй"));
    const int id = row == QLatin1String("node")   ? f.node1
                   : row == QLatin1String("base") ? f.base1
                   : row == QLatin1String("only") ? only
                                                  : first;
    auto d = load(QString(), id);
    // DeleteRefusal judges the current row and returns an empty text when deleting is allowed.
    // Rows with a refusal end here, so DoDelete, which takes an id of its own, is not tried on
    // them.
    QCOMPARE(d->DeleteRefusal(), refusal);
    if (!refusal.isEmpty())
      return;
    const int expected = nearest == QLatin1String("N") ? node2 : second;
    // NearestID takes no id and works from the current row, so it has to be asked before the row
    // is deleted. An only child yields its node; a copy with a next sibling yields that sibling.
    QCOMPARE(d->NearestID(), expected);
    QVERIFY(d->DoDelete(id));
    QCOMPARE(d->RES, QStringLiteral("TEMPLATE > DELETE OK (ID = %1)").arg(id));
    QCOMPARE(f.Count(QStringLiteral("ID = %1").arg(id)), 0);
  }

  void renameBindsTheName() {
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Старое"));
    TTemplatesData d;
    // The apostrophe would end a text literal if the name were pasted into the SQL, and the rest
    // would run as a statement. As a bound value it is stored letter for letter, and all six rows
    // remain: the five of the fixture and the one added here.
    const QString name = QStringLiteral("Новое'); DELETE FROM templates; -- \"x\"");
    QVERIFY(d.DoRename(user, name));
    QCOMPARE(d.RES, QStringLiteral("NEW NAME \"%1\" OK").arg(name));
    QCOMPARE(f.Column(QStringLiteral("NAME"), user).toString(), name);
    QCOMPARE(f.Count(), 6);
  }

  void actionsByRowAndPrivilege_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<QString>("enabled"); // letters: c a d x r u w v t U D
    QTest::addColumn<QString>("caption");
    QTest::newRow("node") << "node" << false << "" << "Документ : ";
    QTest::newRow("node, privileged") << "node" << true << "avtUD" << "Документ : ";
    QTest::newRow("base") << "base" << false << "ca" << "Шаблон : ";
    QTest::newRow("base, privileged") << "base" << true << "cavtUD" << "Шаблон : ";
    // Up and Down are on even for a lone copy, which has no other copy to change places with.
    // Actions goes by the kind of row and the privilege; whether a move is possible is found out
    // by Move, which then returns 0.
    QTest::newRow("user") << "user" << false << "cadxruwvt" << "Шаблон : ";
  }
  void actionsByRowAndPrivilege() {
    QFETCH(QString, row);
    QFETCH(bool, privileged);
    QFETCH(QString, enabled);
    QFETCH(QString, caption);
    const int user = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("Копия"));
    f.Privileged(privileged);
    const int id = row == QLatin1String("node") ? f.node1 : row == QLatin1String("base") ? f.base1
                                                                                       : user;
    auto d = load(QString(), id);
    const TTemplateActions a = d->Actions();
    QString got;
    // The letters are collected in the order of this array, so the expected strings in the data
    // table must keep the same order: "cavtUD" would not match if written "acvtUD".
    const std::pair<char, bool> flags[] = {{'c', a.Copy},   {'a', a.Activate}, {'d', a.Delete},
                                           {'x', a.Cut},    {'r', a.Rename},   {'u', a.Up},
                                           {'w', a.Down},   {'v', a.View},     {'t', a.EditTag},
                                           {'U', a.Upload}, {'D', a.Download}};
    for (const auto &[letter, on] : flags)
      if (on)
        got += QLatin1Char(letter);
    QCOMPARE(got, enabled);
    QVERIFY(a.Caption.startsWith(caption));
    QVERIFY(a.Caption.endsWith(d->MT.FieldByName(QStringLiteral("NAME")).AsString()));
  }

  void canView_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("privileged");
    QTest::addColumn<bool>("can");
    QTest::addColumn<QString>("res");
    QTest::newRow("copy with a workbook") << "blob" << false << true
                                          << "TRY TO READ TEMPLATE IN BLOB";
    QTest::newRow("copy without one") << "empty" << false << false << "NO TEMPLATE IN BLOB";
    QTest::newRow("base, not privileged") << "base" << false << false << "VIEW ACCESS DENIED";
    QTest::newRow("base, privileged") << "base" << true << true << "VIEW ACCESS DENIED";
    QTest::newRow("no such row") << "none" << false << false << "TABLE IS EMPTY";
  }
  void canView() {
    QFETCH(QString, row);
    QFETCH(bool, privileged);
    QFETCH(bool, can);
    QFETCH(QString, res);
    f.Privileged(privileged);
    const int blob = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("A"), QByteArray("x"));
    const int empty = f.AddUserTemplate(f.node1, 1, 2, 2, QStringLiteral("B"));
    // 999999 stands for an id that has no row. The library object below is neither given a list
    // nor loaded, so CanView has to find its answer from the id alone.
    const int id = row == QLatin1String("blob")    ? blob
                   : row == QLatin1String("empty") ? empty
                   : row == QLatin1String("base")  ? f.base1
                                                   : 999999;
    TTemplatesData d;
    QCOMPARE(d.CanView(id), can);
    QCOMPARE(d.RES, res);
  }

  void getBlob() {
    const int empty = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("B"));
    TTemplatesData d;
    const QString file = QDir::current().filePath(QStringLiteral("out.xlsx"));
    // The empty template is tried first, while the file does not yet exist. After the successful
    // save the check that no file is left behind could not be made.
    QVERIFY(!d.GetBlob(file, empty));
    QCOMPARE(d.RES, QStringLiteral("BLOB > BLOB IS EMPTY"));
    QVERIFY(!QFile::exists(file));
    QVERIFY(d.GetBlob(file, f.base1));
    QCOMPARE(d.RES, QStringLiteral("BLOB > SAVE TO <%1>").arg(file));
    QFile out(file);
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(out.readAll(), f.Column(QStringLiteral("BLOB"), f.base1).toByteArray());
  }

  // The server's lists: enciphered (type 1's base template), in clear (type 3's), and a text
  // that is neither.
  void tagLists_data() {
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("logged");
    QTest::newRow("enciphered") << "base1" << 6 << false;
    // A list stored in clear is still read in full, but the failed deciphering is logged on the
    // way. The log line therefore does not mean that the tags are lost.
    QTest::newRow("plain") << "base3" << 6 << true;
    QTest::newRow("undecipherable") << "garbage" << 0 << true;
  }
  void tagLists() {
    QFETCH(QString, row);
    QFETCH(int, items);
    QFETCH(bool, logged);
    int id = row == QLatin1String("base1") ? f.base1 : f.base3;
    if (row == QLatin1String("garbage")) {
      id = f.AddUserTemplate(f.node1, 1, 1, 1, QStringLiteral("G"));
      QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET TAGS = 'not=a+list' WHERE ID = ?"), {id}));
    }
    TTemplatesData d;
    TTagList tags;
    // GetTags succeeds for an undecipherable text too, with the usual RES and an empty list. Only
    // the log tells that case from a template with no tags.
    QVERIFY(d.GetTags(tags, id));
    QCOMPARE(d.RES, QStringLiteral(" TAGS > GET OK <ID = %1>").arg(id));
    QCOMPARE(int(tags.Items.size()), items);
    QCOMPARE(f.LogText().contains(QStringLiteral("Ошибка дешифрации тегов <ID = %1>").arg(id)),
             logged);
    if (items == 6) {
      // Checks the structure as well as the count: the fourth item is a table, and the last one
      // names id 4 as its parent.
      QCOMPARE(tags.Items[3]->TAGNAME, QStringLiteral("$TAB-ПОДПИСИ"));
      QCOMPARE(tags.Items[3]->ITEMTYPE, itTable);
      QCOMPARE(tags.Items[5]->PARENT_ID, 4);
    }
  }

  void setTagsEnciphers() {
    TTemplatesData d;
    // AsString must give back exactly this text at the end, so the order of the keys and the
    // quotes around the numbers matter.
    const QString list = QStringLiteral(R"([{"ID":"1","PARENT_ID":"0","SRT":"1",)"
                                        R"("TAGNAME":"#СЕКРЕТ","CAPTION":"Тег","TYPE":"1"}])");
    QVERIFY(d.SetTags(list, f.base1));
    QCOMPARE(d.RES, QStringLiteral(" TAGS > UPDATE OK <ID = %1>").arg(f.base1));
    const QString stored = f.Column(QStringLiteral("TAGS"), f.base1).toString();
    QVERIFY(!stored.contains(QStringLiteral("СЕКРЕТ")));
    QCOMPARE(RC4DecryptText(stored, f.KeyIdent()), list);
    // The query log must not show the tags in clear either, or enciphering the column would not
    // keep them hidden.
    QVERIFY(!f.LogText().contains(QStringLiteral("СЕКРЕТ")));
    TTagList back;
    QVERIFY(d.GetTags(back, f.base1));
    QCOMPARE(back.AsString(), list);
  }

  void readAllTagsRaisesByType() {
    const int user3 = f.AddUserTemplate(f.node3, 3, 1, 1, QStringLiteral("И"));
    QVERIFY(f.Exec(QStringLiteral("UPDATE templates SET TAGS = '[{\"ID\":\"1\",\"PARENT_ID\":"
                                  "\"0\",\"SRT\":\"1\",\"TAGNAME\":\"#Т\",\"CAPTION\":\"\","
                                  "\"TYPE\":\"1\"}]' WHERE ID = ?"),
                   {user3}));
    // The saved list names type 3 only, so its template comes first and the load appends the base
    // template of type 1. The combined tags follow that order.
    auto d = load(QStringLiteral(R"([{"ID":"%1","TYPE":"3"}])").arg(user3));
    TTagList all;
    d->ReadAllTags(all);
    QCOMPARE(int(all.Items.size()), 7); // the base of type 1 added by the load, and type 3's
    // Each id is raised by its type times 100000, so tag 1 of type 3 becomes 300001 and tag 1 of
    // type 1 becomes 100001. Without this the two lists would share ids in one tree. Parent ids
    // are raised in the same way, so children stay under their own parents.
    QCOMPARE(all.Items[0]->ID, 300001);
    QCOMPARE(all.Items[1]->ID, 100001);
    QCOMPARE(all.Items[2]->PARENT_ID, 100001);
    QVERIFY(f.LogText().contains(QStringLiteral("TEMPLATE > PARSE OK <ID = %1>").arg(user3)));
  }

  void typeCaptions_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("caption");
    QTest::newRow("0") << 0 << "Нет данных";
    QTest::newRow("1") << 1 << "Сокращенная смета";
    QTest::newRow("9") << 9 << "Глава 4";
    // For this type the caption is the NAME of its document node in the table. Type 13 has no such
    // node and gets the same text as type 0 and a negative type.
    QTest::newRow("type 12 with a document node") << 12 << "Документ двенадцатого типа";
    QTest::newRow("type 13 without one") << 13 << "Нет данных";
    QTest::newRow("negative") << -1 << "Нет данных";
  }
  void typeCaptions() {
    QFETCH(int, type);
    QFETCH(QString, caption);
    // Inserted without a parent, so the row counts as a document node. It is added anew for each
    // data row, so type 13 and the others are also checked with this node in the table.
    QVERIFY(f.Exec(QStringLiteral("INSERT INTO templates (NAME, TYPE, GRP) VALUES (?, 12, '1')"),
                   {QStringLiteral("Документ двенадцатого типа")}));
    TTemplatesData d;
    QCOMPARE(d.TypeCaption(type), caption);
  }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included below, after the class.
TESVAR_TEST_MAIN(tst_UTemplates)
#include "tst_UTemplates.moc"
