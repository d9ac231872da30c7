#include "UDemoSeed.h"

#include "Datamodule.h"
#include "Etalon_Tabels.h"
#include "JsonFacade.h"
#include "MemTable.h"
#include "TextFormat.h"
#include "UApp_Options.h"
#include "UApp_Options_LocDB.h"
#include "UCalcListMigration.h"
#include "UCalculation.h"
#include "UClientIdentity.h"
#include "UDTACA.h"
#include "ULocDB.h"
#include "ULogStrings.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UPSmeta.h"
#include "UWorkAdditional.h"
#include "Web_Client_Datamodule.h"

#include <QNetworkAccessManager>
#include <QSqlDatabase>

#include <array>
#include <memory>

namespace {
// The levels and states of an account and a workplace as the server stores them.
constexpr int kUserLevel = 1;
constexpr int kActive = 1;

TDate ymd(int y, int m, int d) {
  TDate t = 0;
  TextFormat::tryEncodeDate(y, m, d, &t);
  return t;
}

// The estimate's calculation date and development period: the demo collection's norms, cost
// indexes and man-day cost are all published for it.
TDate dateCalc() {
  return ymd(2024, 3, 1);
}
TDate periodBegin() {
  return ymd(2024, 1, 1);
}
TDate periodEnd() {
  return ymd(2024, 3, 31);
}

// A design object of the collection, as the design-object editor makes one from a position:
// its object, type, version, natural indicator and the coefficients' cap.
struct TCollectionObject {
  const char16_t *Name;
  int ObjectId;
  int Type;
  double Indicator;
  std::array<int, 5> Position; // collection, chapter, part, table, object
  double MaxK;
};

// Buildings of collection 1: one normed by its table (interpolated), one by a norm per square
// metre, one from the table of the edition in force at the calculation date.
const std::array<TCollectionObject, 3> kObjects = {{
    {u"Общежитие на 150 мест", 1113, 20010, 150.0, {1, 1, 1, 1, 3}, 1.8},
    {u"Жилой дом 120 м2", 1121, 20001, 120.0, {1, 1, 1, 2, 1}, 1.5},
    {u"Школа на 500 мест", 1211, 20010, 500.0, {1, 2, 1, 1, 1}, 1.5},
}};

void addObject(TPSmeta &Smeta, const TCollectionObject &Def) {
  auto o = std::make_unique<TPObject>(&Smeta);
  o->Init();
  o->NAME = QString::fromUtf16(Def.Name);
  o->OBJECT_ID = Def.ObjectId;
  o->OBJECT_TYPE = Def.Type;
  o->TYPECALC = Def.Type;
  o->REC_VER = 1;
  o->SB = Def.Position[0];
  o->CHAPT = Def.Position[1];
  o->PART = Def.Position[2];
  o->TAB = Def.Position[3];
  o->OBJ = Def.Position[4];
  o->WBList->BaseData->NP = Def.Indicator;
  o->WBList->CoeffList->MAXVALUE = Def.MaxK;
  Smeta.Add(std::move(o));
}

QString textField(TMemTable &T, const char *Name) {
  const auto f = T.FindField(QString::fromLatin1(Name));
  return f.IsValid() ? f.AsString() : QString();
}
int intField(TMemTable &T, const char *Name) {
  return textField(T, Name).toInt();
}
} // namespace

QString TDemoSeed::ObjectName() {
  return QStringLiteral("Жилой квартал «Северный»");
}
QString TDemoSeed::CalcName() {
  return QStringLiteral("Проектные работы, 1 очередь");
}
QString TDemoSeed::EntryName() {
  return QStringLiteral("Смета на проектирование");
}
QString TDemoSeed::WorkplaceName() {
  return QStringLiteral("Демонстрационное рабочее место сметчика");
}

TDemoSeed::TDemoSeed()
    : m_log([](PLogStrings *log) { SetAppLog(log); },
            [](PLogStrings *log) {
              if (AppLog() == log)
                SetAppLog(nullptr);
            }),
      m_dtaca(DTACA), m_options(App_Options),
      m_normsStore([this](PLocDB *store) { PublishNormsStore(*store, *m_options); },
                   [this](PLocDB *store) { WithdrawNormsStore(*store, m_options.get()); }),
      m_webCLD(
          [this](TWebCLD *web) {
            WebCLD = web;
            m_options->WebCLD = web;
            m_options->WebCLD_RestClient = web->RestClient();
          },
          [this](TWebCLD *web) {
            if (m_options && m_options->WebCLD == web)
              m_options->WebCLD = nullptr;
            if (WebCLD == web)
              WebCLD = nullptr;
          }),
      m_localDB([this](TLocalDBMaintenance *service) { m_options->SetLocalDBMaintenance(service); },
                [this](TLocalDBMaintenance *service) {
                  if (m_options && m_options->LocalDBMaintenance() == service)
                    m_options->SetLocalDBMaintenance(nullptr);
                }),
      m_dta(DTA) {
  m_log.Make(QStringLiteral("Tesvar_Demo_Seed"), QStringLiteral("Tesvar_Demo_Seed.log"));
  m_log->Addt(QStringLiteral("Подготовка демонстрации клиента АИС..."));
}

TDemoSeed::~TDemoSeed() {
  // The data module and the services go before the options object they work on.
  m_dta.Reset();
  m_usersLoader.Undo();
  m_localDB.Reset();
  m_webCLD.Reset();
  m_normsStore.Reset();
  if (m_options)
    m_options->tLog = nullptr;
  m_options.Reset();
  m_dtaca.Reset();
}

bool TDemoSeed::Run(TDemoSeedResult &Out, QString &Why) {
  Out = TDemoSeedResult();
  return buildModule(Why) && prepareDatabase(Why) && pickEstimator(Out, Why) &&
         registerWorkplace(Out, Why) && seedEstimate(Out, Why);
}

// The administration module's objects as its start-up makes them, without the windows.
bool TDemoSeed::buildModule(QString &Why) {
  m_dtaca.Make();
  m_options.Make(2, m_log.get());
  App_Options->SetLoc_Connection(DTACA->LOCAL);
  m_normsStore.Make(App_Options->Loc_Connection());
  if (App_Options->Init() != rOk || !App_Options->Can_run || !App_Options->Act_Identity ||
      !App_Options->Act_Identity->IsAssigned()) {
    Why = QStringLiteral("настройки или файл идентификации клиента в рабочей папке не прочитаны");
    return false;
  }
  m_webCLD.Make(App_Options->Install(), App_Options->Session());
  WebCLD->tLog = m_log.get();
  m_localDB.Make(*m_options, ConvertCalcList, CalcListConversionPending);
  // The check of the local database converts the calculation list through the client data
  // module, which therefore exists before it runs.
  m_dta.Make(*m_options);
  return true;
}

// As "Локальная база данных" does on a computer without the database: created, then every
// table of the catalogue made and loaded; a database already there is checked and brought up
// to date the same way.
bool TDemoSeed::prepareDatabase(QString &Why) {
  const TOperationResult exists = App_Options->Local_DB_Exist(App_Options->LocDB.DataBaseName);
  if (exists != rOk && exists != rNotFound) {
    Why = QStringLiteral("сервер локальной базы данных недоступен");
    return false;
  }
  if (exists == rNotFound && App_Options->Local_DB_Create() != rOk) {
    Why = QStringLiteral("локальная база данных не создана");
    return false;
  }
  if (App_Options->Local_DB_Validate(DTACA->MLocTables) != rOk) {
    Why = QStringLiteral("таблицы локальной базы данных не созданы или не загружены");
    return false;
  }
  if (App_Options->Local_DB_Connect() != rOk) {
    Why = QStringLiteral("нет подключения к локальной базе данных от имени модуля");
    return false;
  }
  return true;
}

// The organisation's first active account of user level (neither a guest nor an
// administrator), with the password the login dialog compares.
bool TDemoSeed::pickEstimator(TDemoSeedResult &Out, QString &Why) {
  TMemTable users;
  TWebCLD::MakeUsersLayout(users);
  if (WebCLD->GetOnlyUsers(users) != rOk) {
    Why = QStringLiteral("список пользователей организации не получен");
    return false;
  }
  for (int row = 0; row < users.RecordCount(); ++row) {
    users.SetRow(row);
    if (intField(users, "USER_LEVEL") != kUserLevel || intField(users, "ACTIV") != kActive)
      continue;
    Out.UserID = intField(users, "ID");
    Out.UserFIO = textField(users, "FIO");
    // The list's reader has deciphered it already.
    Out.Password = textField(users, "PWD");
    break;
  }
  if (Out.UserID == 0 || Out.Password.isEmpty()) {
    Why = QStringLiteral("в организации нет активного пользователя с читаемым паролем");
    return false;
  }
  m_log->Addt(QStringLiteral("Сметчик: ") + Out.UserFIO);
  return true;
}

// This computer as the administrator's workplaces window registers it (its address, name and
// hardware address), then activated with the estimator allowed there.
bool TDemoSeed::registerWorkplace(TDemoSeedResult &Out, QString &Why) {
  const PClientIdentity &identity = *App_Options->Act_Identity;
  const QString mac = App_Options->GetMACAddress();
  if (mac.isEmpty()) {
    Why = QStringLiteral("компьютер не называет своего аппаратного адреса");
    return false;
  }
  TMemTable places;
  TWebCLD::MakeWorkPlacesLayout(places);
  if (WebCLD->GetWorkPlaces(places) != rOk) {
    Why = QStringLiteral("список рабочих мест не получен");
    return false;
  }
  TWorkPlace wp;
  if (places.Locate(QStringLiteral("MAC"), mac)) {
    wp = DTACA->WP_Get(places);
  } else {
    wp.ID_CLIENT = identity.ID_CLIENT.toInt();
    wp.Name = WorkplaceName();
    wp.MAC = mac;
    wp.LOC_IP = App_Options->GetLocalIP();
    wp.HW_KEY = App_Options->IPAddrToName(wp.LOC_IP);
    wp.UPD_USER = App_Options->Act_User.ID;
    wp.ACT_DATE = TextFormat::today();
    if (!WebCLD->AddWorkPlaces(identity, false, wp) || WebCLD->GetWorkPlaces(places) != rOk ||
        !places.Locate(QStringLiteral("MAC"), mac)) {
      Why = QStringLiteral("рабочее место не зарегистрировано");
      return false;
    }
    wp = DTACA->WP_Get(places);
  }
  wp.STATE = kActive;
  wp.MSG.clear();
  wp.USERS = QStringLiteral("[%1]").arg(Out.UserID);
  wp.UPD_USER = App_Options->Act_User.ID;
  wp.ACT_DATE = TextFormat::today();
  if (!WebCLD->UpdWorkPlaces(identity, false, wp)) {
    Why = QStringLiteral("рабочее место не активировано");
    return false;
  }
  Out.WorkplaceID = wp.ID;
  m_log->Addt(QStringLiteral("Рабочее место %1 активировано").arg(wp.ID));
  return true;
}

// The estimator's object, calculation and estimate entry, stored as the client stores them
// while he is the session's user.
bool TDemoSeed::seedEstimate(TDemoSeedResult &Out, QString &Why) {
  App_Options->Act_User.ID = Out.UserID;
  App_Options->Act_User.FIO = Out.UserFIO;
  App_Options->Act_User.LEVEL = kUserLevel;
  App_Options->User_ID = Out.UserID;
  // The owners' names in the tree come from the organisation's users, without passwords.
  m_usersLoader.Set(
      [] {
        SetUsersLoader([](TMemTable &users) {
          if (!WebCLD)
            return rError;
          TWebCLD::MakeUsersLayout(users);
          return WebCLD->GetOnlyUsers(users);
        });
      },
      [] { SetUsersLoader({}); });
  if (!DTA->LoadUsers())
    m_log->Addt(QStringLiteral("Список пользователей не загружен"));

  const QString rights = QStringLiteral("[%1]").arg(Out.UserID);
  TLoc_ConstrObjects_Rec object;
  object.NAME = ObjectName();
  object.TYP = 2;
  object.USER_ID = Out.UserID;
  object.PERMISS_VIEW = object.PERMISS_EDIT = rights;
  if (!DTA->Loc_ConstrObjects_Rec_Insert(object)) {
    Why = QStringLiteral("объект строительства не записан");
    return false;
  }
  Out.ObjectID = object.ID;
  Out.ObjectName = object.NAME;

  TPCalc calc;
  calc.OBJECT_ID = object.ID;
  calc.USER_ID.VSet(Out.UserID);
  calc.NAME.VSet(CalcName());
  if (!calc.DB_CreateCalc()) {
    Why = QStringLiteral("расчет не записан");
    return false;
  }
  Out.CalcID = calc.ID;
  // The plan node is the calculation's next row.
  calc.PLAN->ID = calc.ID + 1;
  TPCalcSmeta &entry =
      *calc.PLAN->NodeList.emplace_back(std::make_unique<TPCalcSmeta>(calc.PLAN.get()));
  entry.PID = calc.PLAN->ID;
  entry.CID = calc.CID;
  entry.TYP = 1;
  entry.NAME.VSet(EntryName());
  entry.USER_ID.VSet(Out.UserID);
  entry.PERMISS_VIEW.VSet(rights);
  entry.PERMISS_EDIT.VSet(rights);
  entry.INUSE.VSet(0);
  entry.DATE_CALCULATION.VSet(dateCalc());
  entry.DEVELOP_BEGIN.VSet(periodBegin());
  entry.DEVELOP_END.VSet(periodEnd());
  entry.DATE_SSR.VSet(periodBegin());
  if (!entry.DB_Append()) {
    Why = QStringLiteral("смета не записана");
    return false;
  }
  Out.EntryID = entry.ID;

  if (!DTA->LoadRazIndexes(dateCalc())) {
    Why = QStringLiteral("межкатегорийные индексы на дату расчета не прочитаны");
    return false;
  }
  TPSmeta smeta;
  smeta.Init(nullptr, entry.AsEntry());
  POptions &o = *smeta.Options;
  o.DATEPRO = periodBegin();
  o.DATEB = periodBegin();
  o.DATEE = periodEnd();
  o.SSR_DATE = periodBegin();
  o.NDS = 20.0;
  o.USN_FLAG = false;
  o.DOG_COEFF_NZT = 1.0;
  o.DOG_COEFF_COST = 1.0;
  DTA->GetBaseDayCostSSR(o.COST, o.COSTDATE, dateCalc());
  o.CalcSSRCostIndex();
  smeta.SetDateCalc(dateCalc());
  for (const TCollectionObject &def : kObjects)
    addObject(smeta, def);
  smeta.Recalc();
  smeta.Calculate();
  Out.Objects = smeta.ObjectsCount();
  for (const auto &obj : smeta.List)
    if (obj->is_Calculated() && !obj->is_ST_Deleted())
      ++Out.Calculated;
  smeta.AsString();
  smeta.ComposeSmeta(lvClose);
  entry.TakeEstimate(smeta);

  QSqlDatabase db = TPCalcData::Connection();
  const bool stored = db.transaction() && entry.DB_DescriptionUpdate() && entry.DB_TextUpdate() &&
                      entry.DB_NameUpdate() && db.commit();
  if (!stored) {
    db.rollback();
    Why = QStringLiteral("смета не сохранена");
    return false;
  }
  m_log->Addt(QStringLiteral("Смета %1: объектов %2, рассчитано %3")
                  .arg(entry.ID)
                  .arg(Out.Objects)
                  .arg(Out.Calculated));
  return true;
}
