#pragma once
// TMainF (global MainF): the main window of the administration module. Its start-up steps
// (the shared objects in their fixed order, the settings, the client identity) are run by the
// start-up owner (AdminModule) that created it; the window asks the administrator password and
// saves settings and log when it closes.

#include <QMainWindow>
#include <QString>

class PChildList;
class PLogStrings;
class QCheckBox;
class QFrame;
class QPushButton;
class QStatusBar;
class TMainF;

// What the main window asks of whoever created it: the start-up steps, and freeing the log at
// the end of the close handler.
class IMainFStartUp {
public:
  virtual ~IMainFStartUp() = default;
  // Creates the shared objects after the main window, in order, and reads the settings and the
  // client identity; then the main window asks the password. True only when it was accepted.
  virtual bool RunStartUp(TMainF &mainF) = 0;
  // Frees the log; every holder of it is cleared first.
  virtual void ReleaseLog() = 0;
};

class TMainF : public QMainWindow {
  Q_OBJECT

public:
  explicit TMainF(IMainFStartUp *startUp = nullptr, QWidget *parent = nullptr);
  ~TMainF() override;

  // The log's name and files.
  static inline const QString LogName = QStringLiteral("Tesvar_Client_Admin");
  static inline const QString LogFile = QStringLiteral("Tesvar_Client_Admin.log");
  static inline const QString ErrorLogFile = QStringLiteral("ClientAdmin_Error.log");

  // The start-up (see IMainFStartUp): true only when the password was accepted. False without
  // a start-up owner.
  bool Init();
  // The options are read: the window takes its settings from them.
  void OptionsLoaded();
  // Asks the administrator password in the shared value-entry dialog over the splash window
  // until it is right; an empty entry (or Cancel) abandons start-up.
  bool AskAdminPassword();

  // The window's smallest size: 900 x 500.
  static constexpr int MinWidth = 900;
  static constexpr int MinHeight = 500;
  // Where a panel of the main window stands: centred across, and centred between the menu
  // above and the status area below.
  QPoint PanelPos(const QSize &panelSize) const;

  PLogStrings *tLog = nullptr;  // the application log, not owned (start-up owns it)
  PChildList *Childs = nullptr; // the registry of windows opened from here, owned

  // Menu. The window buttons other than the local database's open windows that arrive with
  // later work and stay disabled until then. When they land, an opened window is registered in
  // Childs and taken out again when it closes, so that a second click brings the open window
  // forward (looked up by its class name: "TDB_Admin", "TUsers", "TWP", "TClient") instead of
  // opening another.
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
  // "Локальная база данных": the local database window over the server's administrative
  // account.
  void btnDataBaseClick();
  // "Пользователи системы": the users window.
  void btnUsersClick();
  // "Рабочие места": the organisation's workplaces.
  void btnWorkPlaceClick();
  // "Реквизиты организации": the organisation's details.
  void btnClientInfoClick();
  void buildWindow();
  void releaseLogAndChilds();
  // Saves settings and log; tells the user (and the log, or standard error once the log itself
  // failed) which saves failed.
  void saveAtClose();

  IMainFStartUp *m_startUp = nullptr;
  bool m_closed = false;
};

extern TMainF *MainF;
