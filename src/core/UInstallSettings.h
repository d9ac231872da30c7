#pragma once
// The installation's settings: the system settings file Tesvar.ini that every component of an
// installation shares, read, typed and checked once when the options object starts. Code that
// needs one of them is handed this record, or the part of it it needs, when it is made; nothing
// reads a settings key by name in the middle of its work.

#include "TesvarUtil.h" // TLocDB

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class TSettingsFile;

// Keys of the system file read here beyond those of the local database and the proxy (the list
// of privileged users is read under PrivilegedUsersKey of the interface helpers).
namespace InstallSettings {
inline const QString KeyRC4 = QStringLiteral("RC4_Key");
inline const QString KeyWebApiURL = QStringLiteral("WebAPI_URL");
inline const QString KeyWebApiCAFile = QStringLiteral("WebAPI_CA_File");
inline const QString KeyWebApiTimeout = QStringLiteral("WebAPI_Timeout");
inline const QString KeyWebApiMaxAnswerMB = QStringLiteral("WebAPI_Max_Answer_MB");
inline const QString KeyForumOperator = QStringLiteral("Forum_Operator_ID");
inline const QString KeyFTPAccount = QStringLiteral("FTP_Account");
inline const QString KeyFTPHost = QStringLiteral("FTP_Host");
inline const QString KeyFTPPort = QStringLiteral("FTP_Port");
// Where component files are fetched from: the update web address and the update FTP server.
inline const QString KeyUpdateURL = QStringLiteral("Update_URL");
inline const QString KeyUpdateFTPHost = QStringLiteral("Update_FTP_Host");
inline const QString KeyUpdateFTPPort = QStringLiteral("Update_FTP_Port");
inline const QString KeyUpdateFTPUser = QStringLiteral("Update_FTP_User");
inline const QString KeyUpdateFTPPassw = QStringLiteral("Update_FTP_Passw");
// The largest component file a download accepts, in MB.
inline const QString KeyUpdateMaxFileMB = QStringLiteral("Update_Max_File_MB");
// The office program that builds workbooks and PDFs, the seconds one office operation may take
// and the number of workbooks after which the office process is started afresh.
inline const QString KeyOfficeProgram = QStringLiteral("Office_Program");
inline const QString KeyOfficeTimeout = QStringLiteral("Office_Timeout");
inline const QString KeyOfficeRestartJobs = QStringLiteral("Office_Restart_Jobs");
inline const QString WebApiPath = QStringLiteral("tesvar_api/v1/");
// The path of the update files under the update web address.
inline const QString UpdatePath = QStringLiteral("/TesvarUpdate");
inline constexpr int DefaultTimeoutSeconds = 30;
inline constexpr int DefaultMaxAnswerMB = 256;
// The FTP store's account (login and password alike) and server when the file names none.
inline const QString DefaultFTPAccount = QStringLiteral("Qhyx");
inline const QString DefaultFTPHost = QStringLiteral("127.0.0.1");
inline constexpr quint16 DefaultFTPPort = 21;
// The update server when the file names none: the web API's own server (its address without
// the API path; the FTP server on the same host, port 21), logged in to anonymously, as public
// update servers are. No password is built in.
inline constexpr quint16 DefaultUpdateFTPPort = 21;
inline const QString DefaultUpdateFTPUser = QStringLiteral("anonymous");
inline constexpr int DefaultUpdateMaxFileMB = 1024;
// Debian's LibreOffice.
inline const QString DefaultOfficeProgram =
    QStringLiteral("/usr/lib/libreoffice/program/soffice.bin");
inline constexpr int DefaultOfficeTimeoutSeconds = 60;
inline constexpr int DefaultOfficeRestartJobs = 200;
} // namespace InstallSettings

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
  int TimeoutSeconds = InstallSettings::DefaultTimeoutSeconds;
  // The client id of the forum's operator, who sees every topic; -1 for none.
  int ForumOperatorID = -1;
  // The largest answer body a request accepts, in bytes; a larger one fails the request.
  qint64 MaxAnswerBytes = qint64(InstallSettings::DefaultMaxAnswerMB) * 1024 * 1024;
};

// The FTP document store's account and server.
struct TFTPStoreSettings {
  QString Login;
  QString Password;
  QString Host;
  quint16 Port = InstallSettings::DefaultFTPPort;
};

// Where component files come from.
struct TUpdateSettings {
  // The update web address: "https://host[:port]" + "/TesvarUpdate"; a file's path is appended
  // to it directly. Empty when no https address can be had; URLError then says why.
  QString BaseURL;
  QString URLError;
  // Trusted in addition to the system's CA list: the web API's CA file.
  QString CAFile;
  QString FTPHost;
  quint16 FTPPort = InstallSettings::DefaultUpdateFTPPort;
  QString FTPUser;
  QString FTPPassword;
  // The largest component file either transport accepts, in bytes (Update_Max_File_MB): a
  // larger one fails its download and leaves the installed file as it was.
  qint64 MaxFileBytes = qint64(InstallSettings::DefaultUpdateMaxFileMB) * 1024 * 1024;
};

// The office process that builds the workbooks.
struct TOfficeSettings {
  // The office program (Office_Program): its own binary or its launcher, by full path.
  QString Program = InstallSettings::DefaultOfficeProgram;
  // Seconds one operation on the office may take before the process is killed (Office_Timeout).
  int TimeoutSeconds = InstallSettings::DefaultOfficeTimeoutSeconds;
  // Workbooks after which the office process is started afresh (Office_Restart_Jobs): its
  // memory grows with every workbook it has held.
  int RestartJobs = InstallSettings::DefaultOfficeRestartJobs;
};

struct TInstallSettings {
  // The application key (RC4_Key, stored scrambled): keys the identity file and the header token.
  QString AppKey;
  // The local database server and its root account, and the proxy.
  TLocDB LocDB_Root;
  TWebApiSettings WebApi;
  TFTPStoreSettings FTPStore;
  TUpdateSettings Update;
  TOfficeSettings Office;
  // Users shown the technical columns and functions (Privileged_Users).
  QList<int> PrivilegedUsers;
};

// The installation's settings as the system file gives them. A value that is there but not
// valid takes its default and is reported through Log (never a credential); a key that is
// missing takes its default silently.
TInstallSettings ReadInstallSettings(const TSettingsFile &System,
                                     const std::function<void(const QString &)> &Log = {});
