#pragma once
// The services behind the options object's local-database and component-update members. They
// drive the web client, the norms store and the download window of the administration layer,
// so that layer implements them; the start-up owner makes them and hands them to the options
// object (PApp_Options::SetLocalDBMaintenance, SetComponentUpdates), which forwards the
// members of the same names to them.

#include "Tesvar_Types.h"

class PApp_Ver;
class QString;
class TMemTable;
struct TLocDB;
struct TLocTable;

// The local MariaDB database of the module: connecting, creating it with its account, and
// bringing every table of the server's catalogue up to date.
class ILocalDBMaintenance {
public:
  virtual ~ILocalDBMaintenance() = default;
  virtual TOperationResult Local_DB_ConnectAs(const TLocDB &DB) = 0;
  virtual TOperationResult Local_DB_Connect() = 0;
  virtual TOperationResult Local_DB_Connect_root() = 0;
  virtual TOperationResult Local_DB_Exist(const QString &DB_Name) = 0;
  virtual TOperationResult Local_DB_Create() = 0;
  virtual TOperationResult Local_DB_Validate(TMemTable &MLTS) = 0;
  virtual TOperationResult Local_DB_Validate_Table(TMemTable &MLTS, TLocTable &LT,
                                                   bool FullUpdate) = 0;
  virtual TOperationResult CL_all_v2() = 0;
};

// Program components and document templates checked against the server's versions.
class IComponentUpdates {
public:
  virtual ~IComponentUpdates() = default;
  virtual TOperationResult AppVersionsValidate(PApp_Ver &App_Ver, bool ShowMsg) = 0;
  virtual TOperationResult TemplateVerValidate() = 0;
  virtual TOperationResult Verify_DB_Info(PApp_Ver &App_Ver) = 0;
};
