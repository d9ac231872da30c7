#include "UInstallClient.h"

#include "SettingsFile.h"
#include "TextFiles.h"
#include "UApp_Options.h"
#include "UClientIdentity.h"
#include "ULogStrings.h"
#include "UPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <filesystem>
#include <system_error>

namespace {
const QString kDestName = QStringLiteral("ТЕСВАР");
const QString kAdminFolder = QStringLiteral("Tesvar_Admin");
const QString kDesktopFile = QStringLiteral("tesvar.desktop");
// The administrative account of the database server: never part of an installation.
const QStringList kRootAccountKeys = {QStringLiteral("Loc_DB_User"),
                                      QStringLiteral("Loc_DB_Passw")};

// The text of a desktop entry's string value: backslash, line ends and a leading blank escaped.
QString entryValue(const QString &text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c == u'\\')
      out += QStringLiteral("\\\\");
    else if (c == u'\n')
      out += QStringLiteral("\\n");
    else if (c == u'\r')
      out += QStringLiteral("\\r");
    else if (c == u'\t')
      out += QStringLiteral("\\t");
    else if (c == u' ' && i == 0)
      out += QStringLiteral("\\s");
    else
      out += c;
  }
  return out;
}

// One argument of a desktop entry's Exec line: quoted, with the characters the quoting rule
// reserves escaped and "%" doubled (it starts a field code otherwise).
QString execArgument(const QString &arg) {
  QString quoted;
  for (const QChar c : arg) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
      quoted += u'\\';
    quoted += c;
  }
  quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
  return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString keyOf(const QString &line) {
  const qsizetype eq = line.indexOf(QLatin1Char('='));
  return eq < 0 ? QString() : line.left(eq);
}
} // namespace

// The programs of the original installation and ours. The launcher ("Тесвар.exe", which the
// original desktop link starts) and the estimating client ("Tesvar_Client.exe") are not made by
// this build, so they are left out; the desktop entry starts the administration module in their
// place. The settings tool goes beside the module, so that the installation's settings can be
// changed there (the administrative account of the database server included, which is not
// copied).
const QList<TInstallClient::TProgram> &TInstallClient::Programs() {
  static const QList<TProgram> programs = {
      {QStringLiteral("Tesvar_Client_Admin.exe"), QStringLiteral("tesvar_admin"),
       kAdminFolder + QStringLiteral("/tesvar_admin")},
      {QString(), QStringLiteral("tesvar_ini"), kAdminFolder + QStringLiteral("/tesvar_ini")},
  };
  return programs;
}

QString TInstallClient::DefaultFolder() {
  return QDir::homePath();
}

QString TInstallClient::DestOf(const QString &Folder) {
  QString folder = QDir::cleanPath(Folder);
  if (folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  return folder + QLatin1Char('/') + kDestName;
}

QString TInstallClient::AdminFolder(const QString &Dest) {
  return Dest + QLatin1Char('/') + kAdminFolder;
}

QStringList TInstallClient::InstalledSystemLines(const QStringList &SystemLines) {
  QStringList out;
  for (const QString &line : SystemLines)
    if (!kRootAccountKeys.contains(keyOf(line)))
      out << line;
  return out;
}

QStringList TInstallClient::DesktopEntryLines(const QString &Dest) {
  const QString admin = AdminFolder(Dest);
  return {QStringLiteral("[Desktop Entry]"), QStringLiteral("Type=Application"),
          QStringLiteral("Version=1.0"), QStringLiteral("Name=ТЕСВАР"),
          QStringLiteral("Comment=Модуль администрирования"),
          QStringLiteral("Exec=") +
              entryValue(execArgument(admin + QStringLiteral("/tesvar_admin"))),
          // The module reads its settings from the folder it starts in.
          QStringLiteral("Path=") + entryValue(admin), QStringLiteral("Terminal=false"),
          QStringLiteral("Categories=Office;")};
}

QString TInstallClient::DesktopEntryFile(const QString &ApplicationsDir) {
  return QDir(ApplicationsDir).filePath(kDesktopFile);
}

TInstallClient TInstallClient::FromOptions(const PApp_Options &Options) {
  TInstallClient c;
  c.ProgramDir = QCoreApplication::applicationDirPath();
  c.SettingsDir = Options.AppPath;
  c.SystemLines = Options.OptionsG;
  c.ModuleLines = Options.Options;
  c.ApplicationsDir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
  c.Log = Options.tLog;
  return c;
}

void TInstallClient::logt(const QString &text) const {
  if (Log)
    Log->Addt(text);
}

bool TInstallClient::ask(const QString &text) const {
  return Prompts::Ask(Prompts::MessageRequest(mQuestion, {bYes, bNo}, text)).Button == bYes;
}

void TInstallClient::fail(const QString &text) {
  logt(text);
  Prompts::Ask(Prompts::MessageRequest(mError, {bClose}, text, Prompts::ErrorHeader.toString()));
}

bool TInstallClient::makeFolder(const QString &path) {
  if (QDir().mkpath(path))
    return true;
  fail(QStringLiteral("Не удалось создать папку:") + QLatin1Char('\r') + path);
  return false;
}

// Through a temporary file beside the target that then replaces it, so that a program that
// runs from the target (an installation updated in place) keeps its old file.
bool TInstallClient::copyProgram(const QString &source, const QString &target) {
  if (!QFileInfo(source).isFile()) {
    fail(QStringLiteral("Не найден исходный файл:") + QLatin1Char('\r') + source);
    return false;
  }
  namespace fs = std::filesystem;
  const fs::path to = fs::path(target.toStdString());
  const fs::path temp = fs::path((target + QStringLiteral(".part")).toStdString());
  std::error_code ec;
  fs::remove(temp, ec);
  ec.clear();
  if (fs::copy_file(fs::path(source.toStdString()), temp, ec) && !ec)
    fs::rename(temp, to, ec);
  else if (!ec)
    ec = std::make_error_code(std::errc::io_error);
  if (!ec)
    return true;
  std::error_code ignored;
  fs::remove(temp, ignored);
  fail(QStringLiteral("Не удалось скопировать файл:") + QLatin1Char('\r') + source +
       QLatin1Char('\r') + QStringLiteral("в ") + target + QLatin1Char('\r') +
       QString::fromStdString(ec.message()));
  return false;
}

// Settings files hold credentials: written as every settings file is, owner-only.
bool TInstallClient::writeSettings(const QStringList &lines, const QString &target) {
  TSettingsFile file;
  file.FileName = target;
  file.Lines = lines;
  if (file.Save())
    return true;
  fail(QStringLiteral("Не удалось записать файл настроек:") + QLatin1Char('\r') + target);
  return false;
}

bool TInstallClient::copyIdentity(const QString &source, const QString &target) {
  TSettingsFile file;
  if (!file.Load(source)) {
    fail(QStringLiteral("Не найден исходный файл:") + QLatin1Char('\r') + source);
    return false;
  }
  file.FileName = target;
  if (file.Save())
    return true;
  fail(QStringLiteral("Не удалось записать файл:") + QLatin1Char('\r') + target);
  return false;
}

bool TInstallClient::writeDesktopEntry(const QString &Dest) {
  const QString file = DesktopEntryFile(ApplicationsDir);
  if (ApplicationsDir.isEmpty() || !QDir().mkpath(ApplicationsDir) ||
      !TextFiles::SaveLines(file, DesktopEntryLines(Dest))) {
    fail(QStringLiteral("Не удалось создать ярлык программы:") + QLatin1Char('\r') + file);
    return false;
  }
  logt(QStringLiteral("Создан ярлык программы: ") + file);
  return true;
}

TOperationResult TInstallClient::Install(const QString &Folder) {
  const QString dest = DestOf(Folder);
  if (!ask(QStringLiteral("Программное обеспечение будет установлено в папку: ") +
           QLatin1Char('\r') + dest))
    return rCancel;
  const QString admin = AdminFolder(dest);

  // What lands where: the programs, the settings of the module and of the installation (in
  // both folders, as the installed programs read them from the folder they start in) and the
  // organisation's identity beside the module.
  const QString identity = PClientIdentity::DefaultFileName();
  const QString moduleFile = AppSettings::ModuleFileName(2);
  const QString systemFile = AppSettings::SystemFileName;
  QStringList targets;
  for (const TProgram &p : Programs())
    targets << QDir(dest).filePath(p.Target);
  targets << QDir(admin).filePath(moduleFile) << QDir(dest).filePath(systemFile)
          << QDir(admin).filePath(systemFile) << QDir(admin).filePath(identity);

  bool installed = false;
  for (const QString &t : std::as_const(targets))
    installed = installed || QFileInfo::exists(t);
  if (installed && !ask(QStringLiteral("В папке уже установлено программное обеспечение:") +
                        QLatin1Char('\r') + dest + QLatin1Char('\r') + QLatin1Char('\r') +
                        QStringLiteral("Заменить установленные файлы?")))
    return rCancel;

  logt(QStringLiteral("Установка клиентского приложения в папку: ") + dest);
  if (!makeFolder(dest) || !makeFolder(admin))
    return rError;

  // Each step is tried and each failure shown; the desktop entry only starts a module that is
  // there.
  bool ok = true;
  bool moduleThere = true;
  for (const TProgram &p : Programs()) {
    const bool copied =
        copyProgram(QDir(ProgramDir).filePath(p.Name), QDir(dest).filePath(p.Target));
    ok = copied && ok;
    if (p.Name == QLatin1String("tesvar_admin"))
      moduleThere = copied;
  }
  ok = writeSettings(ModuleLines, QDir(admin).filePath(moduleFile)) && ok;
  const QStringList system = InstalledSystemLines(SystemLines);
  ok = writeSettings(system, QDir(dest).filePath(systemFile)) && ok;
  ok = writeSettings(system, QDir(admin).filePath(systemFile)) && ok;
  ok = copyIdentity(QDir(SettingsDir).filePath(identity), QDir(admin).filePath(identity)) && ok;
  if (moduleThere)
    ok = writeDesktopEntry(dest) && ok;

  if (!ok) {
    const QString text = QStringLiteral("Установка клиентского приложения завершена с ошибками");
    logt(text);
    Prompts::Ask(Prompts::MessageRequest(mError, {bClose}, text, Prompts::ErrorHeader.toString()));
    return rError;
  }
  const QString text = QStringLiteral("Установка клиентского приложения успешно завершена");
  logt(text);
  Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, text));
  return rOk;
}

void TInstallClient::InstallServer() {
  Prompts::Ask(Prompts::MessageRequest(
      mInfo, {bOk},
      QStringLiteral("Локальный сервер баз данных MariaDB устанавливается из пакета "
                     "дистрибутива mariadb-server:") +
          QLatin1Char('\r') + QLatin1Char('\r') +
          QStringLiteral("sudo apt-get install mariadb-server") + QLatin1Char('\r') +
          QLatin1Char('\r') +
          QStringLiteral("После установки укажите адрес и порт сервера и его учетную запись "
                         "администратора в параметрах подключения.")));
}

void TInstallClient::InstallConnector() {
  Prompts::Ask(Prompts::MessageRequest(
      mInfo, {bOk},
      QStringLiteral("ODBC Connector устанавливать не нужно: программы подключаются к серверу "
                     "MariaDB напрямую (пакет libqt6sql6-mysql).")));
}
