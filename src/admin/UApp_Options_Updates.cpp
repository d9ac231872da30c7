// The component and template update service (see UApp_Options_Updates.h for why it is defined in
// this layer).
//
// What they keep to:
// - The folder and file name the server gives a component only ever choose a place under
//   AppPath ("\" taken as "/", absolute paths and ".." refused, SafePaths), also where a folder
//   on the way is a link: it must lead under AppPath too, and a file that is a link is refused.
// - A file is fetched into a temporary file beside its place and replaces the installed one only
//   when the transfer was whole (HTTP 200, FTP success) and its MD5 is the server's; otherwise the
//   installed file stays as it was. Nothing fetched is opened or run here.
// - The "APP_" record of a component claims what is installed: it is written only after such a
//   verified download.
// - A component whose recorded version and MD5 agree with the server's is still hashed on disk,
//   so a damaged file is fetched again. MD5 texts are compared without regard to case.
// - Templates: the base template of a kind (Template_Type 0) is written before the templates
//   that depend on it, whatever the order of the server's list, so that their PARENT_ID finds it.
#include "UApp_Options_Updates.h"

#include "JsonFacade.h"
#include "SafePaths.h"
#include "UApp_Options.h"
#include "UApp_Ver.h"
#include "UCiphers.h"
#include "UDownloadProgress.h"
#include "UJsonReaders.h"
#include "ULogStrings.h"
#include "UPrompts.h"
#include "Web_Client_Datamodule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

namespace {

const QString kRecordPrefix = QStringLiteral("APP_");
const QString kTemplateListError = QStringLiteral("Ошибка получения списка шаблонов с сервера");

// A failure inside the check of one component, reported as the check's failure.
struct EUpdateError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

QString exceptionLine(const std::exception &e) {
  QString name = QStringLiteral("Exception");
  if (dynamic_cast<const EUpdateError *>(&e))
    name = QStringLiteral("EUpdateError");
  else if (dynamic_cast<const std::overflow_error *>(&e))
    name = QStringLiteral("EIntOverflow");
  return QStringLiteral("Error: ") + name + QStringLiteral("::") + QString::fromUtf8(e.what());
}

[[noreturn]] void fail(const QString &text) {
  throw EUpdateError(text.toStdString());
}

void errorBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mError, {bClose}, text, Prompts::ErrorHeader.toString()));
}

void infoBox(const QString &text) {
  Prompts::Ask(Prompts::MessageRequest(mInfo, {bOk}, text));
}

TWebCLD *webClient(QObject *member) {
  if (auto *client = qobject_cast<TWebCLD *>(member))
    return client;
  return WebCLD;
}

// The update check's weighting; the templates table stores PApp_Ver::GetFullVer instead.
qint64 updateWeight(qint64 major, qint64 minor, qint64 micro) {
  return major * 1000000 + minor * 1000 + micro;
}

bool sameMD5(const QString &a, const QString &b) {
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The file of a component: its folder (created when missing) and name under AppPath. The
// names are checked as text first (their own reasons); then the links on the way are followed
// and must stay under AppPath, and the file must not be a link itself.
QString componentFile(const QString &AppPath, const PApp_Ver &App_Ver,
                      const std::function<void(const QString &)> &log) {
  QString why;
  const auto folder = SafePaths::Under(AppPath, App_Ver.FilePath, &why);
  if (!folder)
    fail(QStringLiteral("недопустимая папка файла [") + App_Ver.FilePath + QStringLiteral("]: ") +
         why);
  const auto file =
      App_Ver.FileName.isEmpty() ? std::nullopt : SafePaths::Under(*folder, App_Ver.FileName, &why);
  if (!file || *file == *folder)
    fail(QStringLiteral("недопустимое имя файла [") + App_Ver.FileName + QStringLiteral("]: ") +
         (App_Ver.FileName.isEmpty() ? QStringLiteral("имя не задано") : why));
  const QString base = QDir::cleanPath(QDir(AppPath).absolutePath());
  bool created = false;
  const auto place =
      SafePaths::PrepareFileUnder(base, QDir(base).relativeFilePath(*file), &why, &created);
  if (created)
    log(QStringLiteral("Создана папка для файла"));
  if (!place)
    fail(QStringLiteral("недопустимое место файла [") + App_Ver.FilePath + QLatin1Char('/') +
         App_Ver.FileName + QStringLiteral("]: ") + why);
  return *place;
}

// The installed-component record as it is stored: all values texts, in this order.
QString recordJson(const PApp_Ver &App_Ver) {
  TJSON record = TJSON::object();
  Json::SetPair(record, QStringLiteral("MAJOR_VER"), QString::number(App_Ver.MAJOR_VER));
  Json::SetPair(record, QStringLiteral("MINOR_VER"), QString::number(App_Ver.MINOR_VER));
  Json::SetPair(record, QStringLiteral("MICRO_VER"), QString::number(App_Ver.MICRO_VER));
  Json::SetPair(record, QStringLiteral("MD5"), App_Ver.CRC);
  Json::SetPair(record, QStringLiteral("FN"), App_Ver.FileName);
  Json::SetPair(record, QStringLiteral("FP"), App_Ver.FilePath);
  Json::SetPair(record, QStringLiteral("ID"), QString::number(App_Ver.APP_ID));
  return Json::Dump(record);
}

QVariant nullInt() {
  return QVariant(QMetaType::fromType<int>());
}

} // namespace

TComponentUpdates::TComponentUpdates(PApp_Options &Options)
    : FOptions(Options), FLoc_Connection(Options.FLoc_Connection), tLog(Options.tLog),
      Act_Identity(Options.Act_Identity), WebCLD(Options.WebCLD), AppPath(Options.AppPath),
      ConnectForm(Options.ConnectForm), Wait_win(Options.Wait_win) {}

void TComponentUpdates::logt(const QString &text) const {
  if (tLog)
    tLog->Addt(text);
}

std::optional<QString> TComponentUpdates::GetGIniPar(const QString &NamePar) const {
  return FOptions.GetGIniPar(NamePar);
}

void TComponentUpdates::SetGIniVal(const QString &NamePar, const QString &Val) {
  FOptions.SetGIniVal(NamePar, Val);
}

bool TComponentUpdates::SaveGOptions() {
  return FOptions.SaveGOptions();
}

TOperationResult TComponentUpdates::AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) {
  const int askedId = App_Ver.APP_ID;
  TWebCLD *web = webClient(WebCLD);
  if (!web || !Act_Identity || !Act_Identity->IsAssigned() ||
      !web->GetAppVer(*Act_Identity, false, App_Ver)) {
    errorBox(QStringLiteral("Ошибка проверки актуальности версий приложений.\r\rПопробуйте "
                            "выполнить операцию позже. "));
    if (tLog)
      tLog->Error(QStringLiteral("Ошибка получения информации об актуальной версии с сервера: ") +
                  QString::number(askedId));
    return rError;
  }

  std::unique_ptr<IDownloadProgress> progress;
  try {
    const auto log = [this](const QString &text) { logt(text); };
    App_Ver.FileFull = componentFile(AppPath, App_Ver, log);
    logt(QStringLiteral("Актуальная версия: ") + App_Ver.APP_NAME + QStringLiteral(": v.") +
         QString::number(App_Ver.MAJOR_VER) + QLatin1Char('.') +
         QString::number(App_Ver.MINOR_VER) + QLatin1Char('.') +
         QString::number(App_Ver.MICRO_VER) + QStringLiteral(" [CRC = ") + App_Ver.CRC +
         QLatin1Char(']'));

    const QString key = kRecordPrefix + QString::number(App_Ver.APP_ID);
    QString record;
    if (RowEncryptRC(recordJson(App_Ver), Act_Identity->KEY_IDENT, App_Ver.APP_ID, record, false) !=
        rOk)
      fail(QStringLiteral("не удалось зашифровать запись о компоненте"));
    const qint64 serverFull = updateWeight(App_Ver.MAJOR_VER, App_Ver.MINOR_VER, App_Ver.MICRO_VER);

    bool download = false;
    const std::optional<QString> stored = GetGIniPar(key);
    TJSON local;
    QString plain;
    if (stored &&
        RowDecryptRC(*stored, Act_Identity->KEY_IDENT, App_Ver.APP_ID, plain, false) == rOk &&
        Json::ParseObject(plain, local) == Json::ParseResult::Ok) {
      const QString major = JsonToText(local, QStringLiteral("MAJOR_VER"));
      const QString minor = JsonToText(local, QStringLiteral("MINOR_VER"));
      const QString micro = JsonToText(local, QStringLiteral("MICRO_VER"));
      const QString md5 = JsonToText(local, QStringLiteral("MD5"));
      const QString fp = JsonToText(local, QStringLiteral("FP"));
      const QString fn = JsonToText(local, QStringLiteral("FN"));
      logt(QStringLiteral("Текущая версия: ") + App_Ver.APP_NAME + QLatin1Char(' ') + major +
           QLatin1Char('.') + minor + QLatin1Char('.') + micro);
      const qint64 localFull = updateWeight(JsonToInt(local, QStringLiteral("MAJOR_VER")),
                                            JsonToInt(local, QStringLiteral("MINOR_VER")),
                                            JsonToInt(local, QStringLiteral("MICRO_VER")));
      // The recorded place is a name from outside as well: one that leaves AppPath is missing.
      const auto folder = SafePaths::Under(AppPath, fp);
      const auto localPath = folder && !fn.isEmpty() ? SafePaths::Under(*folder, fn) : folder;
      const QString shownPath = localPath && localPath != folder
                                    ? *localPath
                                    : AppPath + QLatin1Char('/') + fp + QLatin1Char('/') + fn;
      if (JsonToInt(local, QStringLiteral("ID")) < 1000 &&
          (!localPath || localPath == folder || !QFileInfo(*localPath).isFile())) {
        logt(QStringLiteral("Файл не найден: ") + shownPath);
        download = true;
      }
      if (localFull != serverFull) {
        logt(QStringLiteral("Версии отличаются"));
        download = true;
      } else if (!sameMD5(md5, App_Ver.CRC)) {
        logt(QStringLiteral("Контрольная сумма файла [") + md5 +
             QStringLiteral("] не совпадает c эталоном [") + App_Ver.CRC + QLatin1Char(']'));
        download = true;
      }
      // The record may be right while the file is not: what is on disk decides.
      if (!download) {
        if (!QFileInfo(App_Ver.FileFull).isFile()) {
          logt(QStringLiteral("Файл не найден: ") + App_Ver.FileFull);
          download = true;
        } else {
          const QString onDisk = FileMD5(App_Ver.FileFull);
          if (!sameMD5(onDisk, App_Ver.CRC)) {
            logt(QStringLiteral("Контрольная сумма файла [") + onDisk +
                 QStringLiteral("] не совпадает c эталоном [") + App_Ver.CRC + QLatin1Char(']'));
            download = true;
          }
        }
      }
    } else {
      if (stored)
        logt(QStringLiteral("Запись о компоненте не читается и будет заменена"));
      download = true;
    }

    if (!download) {
      logt(QStringLiteral("Обновление не требуется"));
      if (ShowMsg)
        infoBox(QStringLiteral("Обновление не требуется"));
      return rNoUpdates;
    }

    logt(QStringLiteral("Загрузка файла с сервера ") + App_Ver.URL);
    progress = NewDownloadProgress();
    progress->Init(QStringLiteral("Файл:"), App_Ver.APP_NAME, ConnectForm.data());
    QCoreApplication::processEvents();
    const QString crc = App_Ver.CRC;
    const FileTransfer::TCheck check = [this, &crc](const QString &TempFile, QString &Why) {
      const QString md5 = FileMD5(TempFile);
      logt(QStringLiteral("Контрольная сумма скаченного файла [") + md5 +
           QStringLiteral("] и оригинала [") + crc + QLatin1Char(']'));
      if (!md5.isEmpty() && sameMD5(md5, crc))
        return true;
      Why = QStringLiteral("контрольная сумма файла не совпадает с эталоном");
      return false;
    };
    bool done = progress->HttpDownload(App_Ver.URL, App_Ver.FileFull, check);
    if (!done) {
      logt(QStringLiteral("Ошибка загрузки файла: ") + progress->LastError());
      logt(QStringLiteral("Повторная загрузка № ") + QString::number(2));
      progress->Init(QStringLiteral("Повторная загрузка:"), App_Ver.APP_NAME, ConnectForm.data());
      done = progress->FtpDownload(App_Ver.URL, App_Ver.FileFull, check);
      if (!done)
        logt(QStringLiteral("Ошибка загрузки файла: ") + progress->LastError());
    }
    progress->Close();
    progress.reset();
    if (!done) {
      logt(QStringLiteral("Не удалось скачать файл: ") + App_Ver.URL);
      return rError;
    }
    logt(QStringLiteral("Обновление информации в ini файле"));
    SetGIniVal(key, record);
    SaveGOptions();
    return rUpdated;
  } catch (const std::exception &e) {
    if (progress)
      progress->Close();
    progress.reset();
    errorBox(QStringLiteral("Ошибка проверки версий \r\rПовторите попытку позже."));
    logt(QStringLiteral("Ошибка проверки версий "));
    if (tLog)
      tLog->Error(exceptionLine(e));
    return rError;
  }
}

TOperationResult TComponentUpdates::TemplateVerValidate() {
  logt(QStringLiteral("Получение списка шаблонов с сервера"));
  TWebCLD *web = webClient(WebCLD);
  PApp_List list;
  if (!web || !Act_Identity || !Act_Identity->IsAssigned() ||
      !web->GetAppList(*Act_Identity, Wait_win, list)) {
    logt(kTemplateListError);
    return rError;
  }

  for (PApp_Ver *App_Ver : list.Items) {
    if (tLog)
      tLog->Add(QString());
    logt(QStringLiteral("Проверка актуальности шаблона: ") + App_Ver->APP_NAME + QLatin1Char('[') +
         QString::number(App_Ver->APP_ID) + QLatin1Char(']'));
    if (AppVersionsValidate(*App_Ver, false) == rError) {
      logt(kTemplateListError);
      return rError;
    }
    TJSON info;
    if (Json::ParseObject(QString::fromUtf8(QByteArray::fromBase64(App_Ver->UPD_INF.toLatin1())),
                          info) != Json::ParseResult::Ok) {
      logt(QStringLiteral("Не читается описание шаблона [") + QString::number(App_Ver->APP_ID) +
           QLatin1Char(']'));
      logt(kTemplateListError);
      return rError;
    }
    App_Ver->Doc_Name = JsonToText(info, QStringLiteral("doc_name"));
    App_Ver->Doc_Type = JsonToInt(info, QStringLiteral("doc_type"));
    App_Ver->Template_Type = JsonToInt(info, QStringLiteral("template_type"));
    App_Ver->Grp = JsonToInt(info, QStringLiteral("grp"));
    App_Ver->Info = JsonToText(info, QStringLiteral("info"));
    App_Ver->Tags = QString::fromUtf8(
        QByteArray::fromBase64(JsonToText(info, QStringLiteral("tags")).toLatin1()));
  }

  // A dependent template's row points at the base row of its kind, which must be there first.
  for (const bool base : {true, false}) {
    for (PApp_Ver *App_Ver : list.Items) {
      if ((App_Ver->Template_Type == 0) != base)
        continue;
      if (Verify_DB_Info(*App_Ver) != rOk) {
        logt(kTemplateListError);
        return rError;
      }
    }
  }
  return rOk;
}

TOperationResult TComponentUpdates::Verify_DB_Info(PApp_Ver &App_Ver) {
  const bool base = App_Ver.Template_Type == 0;
  const QString condition = base ? QStringLiteral("(TYPE = :TYP) AND ISNULL(DOC_ID)")
                                 : QStringLiteral("(TYPE = :TYP) AND (DOC_ID = 0)");
  auto sqlFailure = [this](const QSqlQuery &q) {
    logt(q.lastError().text());
    return rError;
  };

  int fullVer = 0;
  try {
    fullVer = App_Ver.GetFullVer();
  } catch (const std::exception &e) {
    if (tLog)
      tLog->Error(exceptionLine(e));
    return rError;
  }

  QSqlQuery q(FLoc_Connection);
  q.prepare(QStringLiteral("SELECT ID, CRC, DOC_VER FROM templates WHERE ") + condition);
  q.bindValue(QStringLiteral(":TYP"), App_Ver.Doc_Type);
  if (!q.exec())
    return sqlFailure(q);
  struct TRow {
    int id;
    QString crc;
    int docVer;
  };
  QList<TRow> rows;
  while (q.next())
    rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
  logt(QStringLiteral("Шаблонов в базе данных: ") + QString::number(rows.size()));

  if (rows.size() == 1 && sameMD5(rows.first().crc, App_Ver.CRC) && rows.first().docVer == fullVer)
    return rOk;

  QFile file(App_Ver.FileFull);
  if (!file.open(QIODevice::ReadOnly)) {
    logt(QStringLiteral("Не найден файл: ") + App_Ver.FileFull);
    return rError;
  }
  const QByteArray bytes = file.readAll();
  file.close();

  QVariant parentId = nullInt();
  if (!base) {
    QSqlQuery parent(FLoc_Connection);
    parent.prepare(QStringLiteral("SELECT ID FROM templates WHERE (TYPE = :TYP) AND "
                                  "(ISNULL(DOC_ID))"));
    parent.bindValue(QStringLiteral(":TYP"), App_Ver.Doc_Type);
    if (!parent.exec())
      return sqlFailure(parent);
    parentId = parent.next() ? parent.value(0).toInt() : 0;
  }
  auto bindValues = [&](QSqlQuery &s) {
    s.bindValue(QStringLiteral(":PARENT_ID"), parentId);
    s.bindValue(QStringLiteral(":DOC_VER"), fullVer);
    s.bindValue(QStringLiteral(":NAME"), App_Ver.Doc_Name);
    s.bindValue(QStringLiteral(":TYPE"), App_Ver.Doc_Type);
    s.bindValue(QStringLiteral(":GRP"), App_Ver.Grp);
    s.bindValue(QStringLiteral(":BLOB"), bytes);
    s.bindValue(QStringLiteral(":INFO"), App_Ver.Info);
    s.bindValue(QStringLiteral(":TAGS"), App_Ver.Tags);
    s.bindValue(QStringLiteral(":CRC"), App_Ver.CRC);
  };

  if (rows.size() == 1) {
    q.prepare(QStringLiteral(
        "UPDATE templates SET  PARENT_ID = :PARENT_ID,  DOC_VER   = :DOC_VER,  NAME      = :NAME, "
        " TYPE      = :TYPE,  GRP       = :GRP,  `BLOB`    = :BLOB,  INFO      = :INFO,  TAGS    "
        "  = :TAGS,  CRC       = :CRC  WHERE ID = :ID"));
    bindValues(q);
    q.bindValue(QStringLiteral(":ID"), rows.first().id);
    if (!q.exec()) {
      const QString message = q.lastError().text();
      logt(message);
      infoBox(QStringLiteral("Ошибка обновления записи в таблице templates: ") + message);
      return rError;
    }
    return rOk;
  }

  // Removing the surplus rows and writing the new one is one step: either both or neither.
  const bool inTransaction = FLoc_Connection.transaction();
  if (rows.size() > 1) {
    q.prepare(QStringLiteral("DELETE FROM templates WHERE ") + condition);
    q.bindValue(QStringLiteral(":TYP"), App_Ver.Doc_Type);
    if (!q.exec()) {
      if (inTransaction)
        FLoc_Connection.rollback();
      return sqlFailure(q);
    }
  }
  q.prepare(QStringLiteral("INSERT INTO templates (PARENT_ID, DOC_ID, DOC_VER, NAME, TYPE, GRP, "
                           "`BLOB`, INFO, TAGS, CRC) VALUES ( :PARENT_ID, :DOC_ID, :DOC_VER, "
                           ":NAME, :TYPE, :GRP, :BLOB, :INFO, :TAGS, :CRC);"));
  bindValues(q);
  q.bindValue(QStringLiteral(":DOC_ID"), base ? nullInt() : QVariant(0));
  if (!q.exec() || (inTransaction && !FLoc_Connection.commit())) {
    logt(q.lastError().isValid() ? q.lastError().text() : FLoc_Connection.lastError().text());
    if (inTransaction)
      FLoc_Connection.rollback();
    infoBox(QStringLiteral("Ошибка создания записи в таблице templates"));
    return rError;
  }
  return rOk;
}
