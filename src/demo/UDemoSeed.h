#pragma once
// TDemoSeed: an installation's working folder made ready for the estimating client's demo, with
// no window. It works on the settings file and identity of the current folder, as the programs
// do, and drives the same services they drive:
//   - the local database as "Локальная база данных" of the administration module fills it: the
//     database and the module account made when missing (TLocalDBMaintenance::Local_DB_Create),
//     then every table of the web API server's catalogue created and loaded
//     (Local_DB_Validate);
//   - this computer registered as an active workplace of the organisation through the web API,
//     as the administrator's workplaces window registers it, with the estimator as its one
//     allowed account (an existing registration of this computer is activated and given him);
//   - for the estimator (the organisation's first active account of user level): a construction
//     object he may view and edit, one calculation of it whose plan node holds an estimate entry
//     of a few design objects of the norms collection, made and calculated by the estimate
//     engine and stored with its totals as the estimate editor stores them.
// Prompts go through the prompt entry point (a console program installs a shower that prints
// them). The objects it makes are published in the system's globals (App_Options, DTACA, ET,
// WebCLD, DTA, the log) for its life; nothing else may have published them meanwhile.

#include "Tesvar_Types.h"
#include "UOwned.h"

#include <QString>

class PApp_Options;
class PLocDB;
class PLogStrings;
class TDTA;
class TDTACA;
class TLocalDBMaintenance;
class TWebCLD;

struct TDemoSeedResult {
  int WorkplaceID = 0;
  int UserID = 0;
  QString UserFIO;
  // The estimator's password as the login dialog asks it (never logged).
  QString Password;
  int ObjectID = 0, CalcID = 0, EntryID = 0;
  QString ObjectName;
  // The design objects of the estimate, and how many of them the engine calculated.
  int Objects = 0, Calculated = 0;
};

class TDemoSeed final {
public:
  // The log (name, file) is made at once; nothing else is.
  TDemoSeed();
  ~TDemoSeed();
  TDemoSeed(const TDemoSeed &) = delete;
  TDemoSeed &operator=(const TDemoSeed &) = delete;

  // Every step in order; false at the first that fails, with Why naming it (the details are
  // in the log).
  bool Run(TDemoSeedResult &Out, QString &Why);

  PLogStrings &Log() const { return *m_log; }

  // The seeded estimate's names, for the programs and tests that look for them.
  static QString ObjectName();
  static QString CalcName();
  static QString EntryName();
  static QString WorkplaceName();

private:
  bool buildModule(QString &Why);
  bool prepareDatabase(QString &Why);
  bool pickEstimator(TDemoSeedResult &Out, QString &Why);
  bool registerWorkplace(TDemoSeedResult &Out, QString &Why);
  bool seedEstimate(TDemoSeedResult &Out, QString &Why);

  // In the order they are made: freed in the reverse order.
  TOwned<PLogStrings> m_log;
  TOwned<TDTACA> m_dtaca;
  TOwned<PApp_Options> m_options;
  TOwned<PLocDB> m_normsStore;
  TOwned<TWebCLD> m_webCLD;
  TOwned<TLocalDBMaintenance> m_localDB;
  TRegistration m_usersLoader;
  TOwned<TDTA> m_dta;
};
