#pragma once
// TMainF (global MainF): the main window of the administration module, and the start-up that
// creates the module's shared objects in their fixed order and asks the administrator password.

#include <QMainWindow>

class PChildList;
class PLogStrings;
class QCheckBox;
class QFrame;
class QPushButton;
class QStatusBar;

class TMainF : public QMainWindow {
  Q_OBJECT

public:
  explicit TMainF(QWidget *parent = nullptr);
  ~TMainF() override;

  // Creates the shared objects in order, reads the settings and the client identity, and asks
  // the administrator password. True only when the password was accepted.
  bool Init();
  // Asks the administrator password in the shared value-entry dialog over the splash window
  // until it is right; an empty entry (or Cancel) abandons start-up.
  bool AskAdminPassword();

  // The window's smallest size: 900 x 500.
  static constexpr int MinWidth = 900;
  static constexpr int MinHeight = 500;
  // Where a panel of the main window stands: centred across, and centred between the menu
  // above and the status area below.
  QPoint PanelPos(const QSize &panelSize) const;

  PLogStrings *tLog = nullptr;  // the application log, owned
  PChildList *Childs = nullptr; // the registry of windows opened from here, owned

  // Menu. The window buttons open windows that arrive with later work and stay disabled until
  // then. When they land, an opened window is registered in Childs and taken out again when it
  // closes, so that a second click brings the open window forward (looked up by its class
  // name: "TDB_Admin", "TUsers", "TWP", "TClient") instead of opening another.
  QPushButton *btnDataBase = nullptr;   // "Локальная база данных"
  QPushButton *btnUsers = nullptr;      // "Пользователи системы"
  QPushButton *btnWorkPlace = nullptr;  // "Рабочие места"
  QPushButton *btnClientInfo = nullptr; // "Реквизиты организации"
  QCheckBox *WaitCheck = nullptr;       // "Окно ожидания"
  QPushButton *btnNetwork = nullptr;    // "Параметры подключения"
  QPushButton *btnDownload = nullptr;   // "Загрузка ПО"
  QPushButton *btnSetup = nullptr;      // "Установка АИС"
  QPushButton *Menu_Close = nullptr;    // "Закрыть"

  // The connection, download and installation panels; their contents arrive with later work.
  QFrame *pnlNetworkSettings = nullptr;
  QFrame *pnlDownload = nullptr;
  QFrame *pnlSetup = nullptr;
  QStatusBar *StatusBar = nullptr;

signals:
  // The close handler has finished: settings and log are saved; the program may end.
  void closed();

protected:
  void closeEvent(QCloseEvent *event) override;
  void resizeEvent(QResizeEvent *event) override;

public:
  // While start-up has been abandoned the window is never shown: the program ends instead.
  void setVisible(bool visible) override;

private:
  void FormShow();
  void FormClose();
  void FormResize();
  void WaitCheckClick();
  void buildWindow();
  void releaseLogAndChilds();

  bool m_closed = false;
};

extern TMainF *MainF;
// The window the application log mirrors its lines into, created by start-up.
class TLogStringsForm;
extern TLogStringsForm *LogStringsForm;

// The program's start-up as the entry point runs it, without the message loop: the comma as
// decimal separator, then the main window, the message box and the start-up objects. Returns
// the main window (also in MainF).
TMainF *CreateAdminModule();
// Frees what start-up created and the program owns to its end (the windows of the module, the
// options object). The entry point calls it after the message loop; tests between runs.
void ReleaseAdminModule();
