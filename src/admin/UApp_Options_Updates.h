#pragma once
// TComponentUpdates: the component and document-template update service of the administration
// layer. The options object's AppVersionsValidate, TemplateVerValidate and Verify_DB_Info
// forward to it (the start-up owner hands it over); it lives in this layer beside the web
// client, the download window and the local database it drives.

#include "UAppServices.h"

#include "UWindowRef.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

class PApp_Options;
class PClientIdentity;
class PLogStrings;
class QWidget;

class TComponentUpdates final : public IComponentUpdates {
public:
  // Works on Options' program folder, identity, web client, local connection and system
  // settings file, which must outlive it.
  explicit TComponentUpdates(PApp_Options &Options);
  TComponentUpdates(const TComponentUpdates &) = delete;
  TComponentUpdates &operator=(const TComponentUpdates &) = delete;

  TOperationResult AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) override;
  TOperationResult TemplateVerValidate() override;
  TOperationResult Verify_DB_Info(PApp_Ver &App_Ver) override;

private:
  void logt(const QString &text) const;
  std::optional<QString> GetGIniPar(const QString &NamePar) const;
  void SetGIniVal(const QString &NamePar, const QString &Val);
  bool SaveGOptions();

  PApp_Options &FOptions;
  // The options object's fields the routines work on, under the names they have always had.
  QSqlDatabase &FLoc_Connection;
  PLogStrings *&tLog;
  std::unique_ptr<PClientIdentity> &Act_Identity;
  QObject *&WebCLD;
  QString &AppPath;
  TWindowRef &ConnectForm;
  bool &Wait_win;
};
