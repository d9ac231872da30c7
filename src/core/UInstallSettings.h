#pragma once
// The installation's settings: the system settings file Tesvar.ini that every component of an
// installation shares, read, typed and checked once when the options object starts. Code that
// needs one of them is handed this record, or the part of it it needs, when it is made; nothing
// reads a settings key by name in the middle of its work.

#include "TesvarUtil.h" // TLocDB

#include <QList>
#include <QString>

// What the web API client needs of the installation.
struct TWebApiSettings {
  // Where requests go: the https address of WebAPI_URL with "tesvar_api/v1/" added when it is
  // missing. Empty when the setting is missing or is no https address; URLError then holds the
  // transport failure a request reports ("Settings :: ...").
  QString BaseURL;
  QString URLError;
  // A PEM file of CA certificates trusted in addition to the system's (WebAPI_CA_File).
  QString CAFile;
  // Seconds a request may take from start to answer (WebAPI_Timeout).
  int TimeoutSeconds = 30;
  // The client id of the forum's operator, who sees every topic; -1 for none.
  int ForumOperatorID = -1;
  // The largest answer body a request accepts, in bytes; a larger one fails the request.
  qint64 MaxAnswerBytes = 256LL * 1024 * 1024;
};

// The FTP document store's account and server.
struct TFTPStoreSettings {
  QString Login;
  QString Password;
  QString Host;
  quint16 Port = 21;
};

struct TInstallSettings {
  // The application key (RC4_Key, stored scrambled): keys the identity file and the header token.
  QString AppKey;
  // The local database server and its root account, and the proxy.
  TLocDB LocDB_Root;
  TWebApiSettings WebApi;
  TFTPStoreSettings FTPStore;
  // Users shown the technical columns and functions (Privileged_Users).
  QList<int> PrivilegedUsers;
};
