#pragma once
// What the files of TWebCLD (Web_Client_Datamodule.cpp, Web_Client_LocTables.cpp,
// Web_Client_Converters.cpp) share and nobody else sees: the scope every request routine runs in.

#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace WebCLDPrivate {

// The server's script of the local tables: their catalogue and their pages.
inline const QString kLocDBScript = QStringLiteral("loc_DB.php");
inline const QString kParseError = QStringLiteral("Ошибка разбора ответа сервера");

// The local database the replicated tables are written to (none without the options object).
QSqlDatabase LocConnection();

// The hourglass and the cursor swaps need a screen to show them on.
inline bool hasGuiApp() {
  return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

} // namespace WebCLDPrivate

// One page of a replicated table on its way: the request posted, the answer not yet taken.
struct TWebCLD::TTablePage {
  TTablePage();
  ~TTablePage();
  TTablePage(const TTablePage &) = delete;
  TTablePage &operator=(const TTablePage &) = delete;
  int RecNo = 0;
  int RecCount = 0;
  QString DayKey; // the day key of the page's request, which opens its elements
  std::unique_ptr<TPending> Pending;
};

// Holds the one-request-at-a-time flag for as long as the routine runs, on every outcome. A
// converter's page also frees the answer when it ends (the page is read once; the answer is not
// kept for whoever looks at the client next); an action routine besides sets the hourglass
// cursor and closes the wait window.
class TWebCLD::TBusyScope {
public:
  enum TKind { Request, Page, Action };

  TBusyScope(TWebCLD &client, TKind kind) : m_client(client), m_kind(kind) {
    m_client.FBusy = true;
    if (m_kind == Action && WebCLDPrivate::hasGuiApp()) {
      QGuiApplication::setOverrideCursor(Qt::WaitCursor);
      m_cursor = true;
    }
  }
  ~TBusyScope() {
    if (m_kind == Action)
      m_client.closeWait();
    if (m_kind != Request)
      m_client.freeAnswer();
    if (m_cursor)
      QGuiApplication::restoreOverrideCursor();
    m_client.FBusy = false;
  }
  TBusyScope(const TBusyScope &) = delete;
  TBusyScope &operator=(const TBusyScope &) = delete;

private:
  TWebCLD &m_client;
  TKind m_kind;
  bool m_cursor = false;
};
