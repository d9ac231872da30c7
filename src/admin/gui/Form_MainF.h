#pragma once
// TMainF (global MainF): the main window of the administration module. Its start-up steps
// (the shared objects in their fixed order, the settings, the client identity) are run by the
// start-up owner (AdminModule) that created it; the window asks the administrator password and
// saves settings and log when it closes.

#include "Tesvar_Types.h"

#include <QMainWindow>
#include <QString>

class PChildList;
class PLogStrings;
class QCheckBox;
class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QToolButton;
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
  // Saves the settings files and the log at the program's end, naming a failed save in a box
  // over Owner.
  virtual void SaveAtClose(QWidget *Owner) = 0;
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
  // opening another. The three panel buttons stay down while their panel shows; at most one
  // panel shows, so at most one of them is down.
  QPushButton *btnDataBase = nullptr;   // "Локальная база данных"
  QPushButton *btnUsers = nullptr;      // "Пользователи системы"
  QPushButton *btnWorkPlace = nullptr;  // "Рабочие места"
  QPushButton *btnClientInfo = nullptr; // "Реквизиты организации"
  QCheckBox *WaitCheck = nullptr;       // "Окно ожидания"
  QPushButton *btnNetwork = nullptr;    // "Параметры подключения"
  QPushButton *btnDownload = nullptr;   // "Загрузка ПО"
  QPushButton *btnSetup = nullptr;      // "Установка АИС"
  QPushButton *Menu_Close = nullptr;    // "Закрыть"

  // The connection panel: the local database server, its administrative account and the
  // proxy. A test of the connection puts the panel's values into the settings in memory (both
  // database accounts take the new address and port) without touching the file; "Сохранить
  // параметры" writes them to the system settings file as well. Closing the panel any other way
  // takes the settings back from the file.
  QFrame *pnlNetworkSettings = nullptr;
  QLineEdit *edDB_IP = nullptr;     // "IP локального сервера БД:"
  QLineEdit *edPort = nullptr;      // "Порт:"
  QLineEdit *edUser = nullptr;      // "Имя пользователя MariaDB:"
  QLineEdit *edUserPassw = nullptr; // "Пароль:"
  QToolButton *btnPassw = nullptr;  // shows or hides the password
  QLineEdit *edODBC_Ver = nullptr; // "Версия ODBC Connector'a:", one digit, a point, one digit
  QLineEdit *edDBPath = nullptr; // "Путь к файлам базы данных:", the server's data folder
  QToolButton *btnDBPath = nullptr; // its info button
  QCheckBox *cbUseProxy = nullptr; // "Выход в Интернет через прокси сервер"
  QLineEdit *edProxyServer = nullptr; // "IP адрес прокси сервера:"
  QLineEdit *edProxyPort = nullptr;   // "Порт:"
  QLineEdit *edProxyUser = nullptr;   // "Имя пользователя:"
  QLineEdit *edProxyPassw = nullptr;  // "Пароль:"
  QPushButton *btnLocDB_Test = nullptr; // "Проверить соединение" / "Сервер доступен"
  QPushButton *btnClose = nullptr; // "Закрыть без изменений"
  QPushButton *btnSave = nullptr;  // "Сохранить параметры"

  // The download panel: each button asks for one component by its id.
  QFrame *pnlDownload = nullptr;
  QPushButton *btnClient = nullptr;      // 1
  QPushButton *btnClientAdmin = nullptr; // 2
  QPushButton *btnLauncher = nullptr;    // 4
  QPushButton *btnServer = nullptr;      // 20 (x32) or 21 (x64)
  QPushButton *btnODBC = nullptr;        // 22 (x32) or 23 (x64)
  QRadioButton *r32 = nullptr;
  QRadioButton *r64 = nullptr;
  QPushButton *btnDownloadClose = nullptr;

  // The installation panel (the work is TInstallClient's, UInstallClient.h).
  QFrame *pnlSetup = nullptr;
  QPushButton *btnInstallConnector = nullptr;
  QPushButton *cxButton3 = nullptr; // a second "Установить ODBC_Connector"
  QPushButton *btnInstallClient = nullptr;
  QPushButton *btnInstallServer = nullptr;
  QRadioButton *a32 = nullptr;
  QRadioButton *a64 = nullptr;
  QPushButton *btnSetupClose = nullptr;
  QFileDialog *dlgPath = nullptr; // the installation's folder

  QStatusBar *StatusBar = nullptr;
  // The status bar's place for the tested database connection.
  QLabel *StatusDB = nullptr;

  // The component ids of the download buttons.
  int ServerComponentId() const;
  int ODBCComponentId() const;
  // The connection panel filled from the root account's settings in memory.
  void NetOptions_Fill();
  // The panel into the settings in memory: the root account, the proxy and the ODBC version;
  // the module account takes the same server address, port and ODBC version.
  void NetOptions_SetLocDB();
  // The panel into the system settings lines, in the order the file has always had them, the
  // accounts scrambled.
  void NetOptions_SetINI();
  // The folder chosen in dlgPath, or empty when cancelled.
  QString AskInstallFolder();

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
  // A panel button's click: its panel shown (the others hidden) when it is down, hidden when
  // it is up.
  void PanelButtonClick(QPushButton *button);
  void showPanel(QFrame *panel, bool show);
  // The connection panel hidden without a save: the settings in memory back from the file.
  void NetOptions_Restore();
  void showTestResult(bool ok);
  void btnLocDB_TestClick();
  void btnSaveClick();
  void btnDBPathClick();
  void cbUseProxyClick();
  void DownloadComponent(int id);
  // The line the log window and the status bar get after a component's download: the file and
  // the folder it went to, or that it did not; none when nothing needed downloading.
  static QString DownloadResultLine(TOperationResult Result, const QString &File);
  void btnInstallClientClick();
  void buildNetworkPanel();
  void buildDownloadPanel();
  void buildSetupPanel();
  // "Локальная база данных": the local database window over the server's administrative
  // account.
  void btnDataBaseClick();
  // "Пользователи системы": the users window.
  void btnUsersClick();
  // "Рабочие места": the organisation's workplaces.
  void btnWorkPlaceClick();
  // "Реквизиты организации": the organisation's details.
  void btnClientInfoClick();
  // One window of each class at a time: true when one of the class is open (it is brought
  // forward).
  bool showChild(const QString &className);
  // The window is registered in Childs until it is destroyed.
  void registerChild(QWidget *window);
  void buildWindow();
  void releaseLogAndChilds();
  // Saves settings and log; tells the user (and the log, or standard error once the log itself
  // failed) which saves failed.
  void saveAtClose();

  IMainFStartUp *m_startUp = nullptr;
  bool m_closed = false;
  bool m_netSaved = false; // the connection panel closes after its save
  bool m_busy = false;     // a download or an installation runs
};

extern TMainF *MainF;
