#pragma once
// TWP ("WP"): the organisation administrator's list of workplaces, the computers the
// organisation's users may work from, each known by its network adapter's hardware address.
// From here the administrator registers the computer he sits at, moves a listed workplace onto
// it (keeping its id and its users), blocks and unblocks workplaces, and ticks the users allowed
// at each. Every change goes to the web API server; the login by workplace reads the same data.
//
// This computer is known through the options object's machine identity (GetMACAddress,
// GetLocalIP, IPAddrToName).

#include "MemTable.h"
#include "TesvarUtil.h"
#include "UBase_Form.h"

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class TMemTableModel;

class TWP : public TBase_Form {
  Q_OBJECT
public:
  explicit TWP(QWidget *AOwner = nullptr);
  ~TWP() override;

  // Restores the window's place, fills the tick list, shows the window (not modal) and reads
  // the workplaces; when that read fails the window says so and closes. The argument is not
  // used: the active organisation is the one shown.
  void EditWP(int id_client);
  // The organisation's users but its local administrators, one unticked row each in MCheck.
  void LoadUsers(int id_client);

  // The window's commands, as its buttons run them.
  void btnRegisterClick();
  void btnReplaceClick();
  void btnBlockClick();
  void btnEditPermClick();
  void btnCancelPermClick();
  void btnSavePermClick();

  // The workplace acted on.
  TWorkPlace tWP;

  TMemTable MWP;    // the organisation's workplaces
  TMemTable MUsers; // its users but the local administrators
  TMemTable MCheck; // the tick list: ID, FIO, FLAG

  QTableView *Grid = nullptr; // the workplaces
  QLabel *lblEmpty = nullptr; // "Нет данных" over an empty grid
  QFrame *pnlUsers = nullptr; // the side panel
  QLabel *lblWP = nullptr;    // "[" + LOC_IP + "] " + NAME of the focused workplace
  QTableView *CheckGrid = nullptr;
  QPushButton *btnEditPerm = nullptr;   // "Изменить разрешения"
  QPushButton *btnCancelPerm = nullptr; // "Отмена"
  QPushButton *btnSavePerm = nullptr;   // "Сохранить"
  QPushButton *btnClose = nullptr;      // "Закрыть окно"
  QPushButton *btnRegister = nullptr; // "Зарегистрировать рабочее место"
  QPushButton *btnReplace = nullptr;  // "Заменить рабочее место"
  QPushButton *btnBlock = nullptr; // "Блокировать рабочее место" / "Снять блокировку"

  // Whether the tick list may be changed now (after "Изменить разрешения").
  bool PermEditing() const { return m_permEditing; }

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void buildWindow();
  // The focused workplace shown beside the list: its line, the block button's caption and the
  // ticks of the users allowed there.
  void focusChanged();
  void updateBlockCaption();
  void updateEmptyText();
  // The tick of a user turned over, while the list may be changed.
  void toggleUser(int row);
  // The workplaces read again, the row of id focused (when it is still there) and the grid
  // given the focus; false when the read failed (the list stays as it was).
  bool rereadWorkPlaces(int id);
  // A server request: the window may not close while it runs. False when one already runs.
  bool runRequest(const QString &caption, const std::function<void()> &work);
  // The text dialog with an empty default: the trimmed entry, empty on cancel.
  QString askText(const QString &caption, const QString &label);
  // The name of this computer's new workplace; empty when this computer has one already (the
  // administrator is told) or the administrator gave none.
  QString askNewName();
  // tWP sent as changed, then the list read again on it.
  void updateWorkPlace(const QString &caption);
  bool thisComputerListed() const;
  // This computer's identity and the usual fields of a (re)registration put into tWP.
  void stampThisComputer(const QString &name);

  TMemTableModel *m_model = nullptr;
  TMemTableModel *m_checkModel = nullptr;
  bool m_permEditing = false;
  bool m_busy = false;
};
