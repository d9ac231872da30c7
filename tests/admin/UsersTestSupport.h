#pragma once
// What the tests of the users window, the user editor and the privileges editor share: the
// administration module as start-up builds it against our web API server (the organisation the
// server issued the identity for, its administrator logged in), the server's state and request
// log, and a driver that works the real widgets of the modal editors.

#include "AdminWindowsTestSupport.h"
#include "Form_Permissions.h"
#include "Form_UserEdit.h"
#include "LocDBTestSupport.h"
#include "PromptScript.h"
#include "UInterfaceHelpers.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <functional>
#include <stdexcept>

namespace UsersTest {

// The organisation's administrator, who is logged in.
constexpr int kAdminID = AdminWindowsTest::kAdminUser;

// The module (options object, data module, web client) in a working folder of its own holding
// the system settings file (application key, server address and CA) and the issued identity.
struct TFixture : AdminWindowsTest::TFixture {
  void Leave() {
    SetModalDriver({});
    AdminWindowsTest::TFixture::Leave();
  }

  // ---- the server's side ----
  TJSON users() { return control->State(QStringLiteral("users")); }
  // The server's record of a user; null when it has none.
  TJSON user(int id) { return control->Record(QStringLiteral("users"), QString::number(id)); }
  QString field(const TJSON &record, const char *name) {
    return Json::MemberText(record, QString::fromLatin1(name)).value_or(QString());
  }
  QString userField(int id, const char *name) { return field(user(id), name); }
  // Replaces the server's users until the next reset, after change has had its way with them.
  void changeUsers(const std::function<void(TJSON &)> &change) {
    TJSON all = users();
    change(all);
    QVERIFY2(control->SetState(QStringLiteral("users"), all), "the server did not take the users");
  }
  // The record of user id in a users array; fails the test when it is not there.
  static TJSON &record(TJSON &all, int id) {
    for (TJSON &r : all)
      if (Json::MemberText(r, QStringLiteral("ID")).value_or(QString()) == QString::number(id))
        return r;
    throw std::runtime_error("no such user in the server's state");
  }
  // The users of this organisation the server lists in the window (local administrators left
  // out), by their position.
  QStringList listedFIOs() {
    QList<std::pair<int, QString>> rows;
    for (const TJSON &r : users())
      if (field(r, "ID_CLIENT").toInt() == clientID() && field(r, "USER_LEVEL") != u"2")
        rows << std::make_pair(field(r, "PL").toInt(), field(r, "FIO"));
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList out;
    for (const auto &r : rows)
      out << r.second;
    return out;
  }
};

// Works the modal editors through their real widgets while it lives: each window the code under
// test runs goes to the function set for its class; a window without one is left to the prompt
// script (a test that did not expect it fails there).
class TEditorDriver {
public:
  TEditorDriver() {
    SetModalDriver([this](QDialog *d) {
      if (auto *e = qobject_cast<TUserEdit *>(d); e && userEdit) {
        userEdit(*e);
        return true;
      }
      if (auto *p = qobject_cast<TPerm *>(d); p && perm) {
        perm(*p);
        return true;
      }
      return false;
    });
  }
  ~TEditorDriver() { SetModalDriver({}); }
  TEditorDriver(const TEditorDriver &) = delete;
  TEditorDriver &operator=(const TEditorDriver &) = delete;

  std::function<void(TUserEdit &)> userEdit;
  std::function<void(TPerm &)> perm;
};

// The box's text replaced as a user types it, then the box left (Tab), which cleans it.
inline void typeInto(QLineEdit *box, const QString &text) {
  box->setFocus();
  box->selectAll();
  box->insert(text);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(box, &out);
}

// The privileges as the editor ticks them: "id:ticked" in the grid's order.
inline QStringList ticks(TPerm &p) {
  QStringList out;
  TMemTable *t = p.MPerm;
  for (int r = 0; r < t->RecordCount(); ++r)
    out << QStringLiteral("%1:%2")
               .arg(t->CellValue(r, t->FindFieldIndex(QStringLiteral("ID"))).toInt())
               .arg(t->CellValue(r, t->FindFieldIndex(QStringLiteral("STATUS"))).toBool() ? 1 : 0);
  return out;
}

// Clicks the cell of a grid row, as the user focuses it.
inline void clickRow(QTableView *grid, int row, int column) {
  const QModelIndex index = grid->model()->index(row, column);
  grid->scrollTo(index);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

// A double click on the cell of a grid row: the first click of it, then the second (QTest's
// double click alone does not press the row first).
inline void doubleClickRow(QTableView *grid, int row, int column) {
  clickRow(grid, row, column);
  const QModelIndex index = grid->model()->index(row, column);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
}

} // namespace UsersTest
