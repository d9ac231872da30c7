// The web client's requests on the organisation's user accounts, its details and its
// workplaces ("users.php" and "clients.php").
#include "Web_Client_Datamodule.h"
#include "Web_Client_Private.h"

#include "MemTable.h"
#include "TesvarUtil.h"
#include "UClientIdentity.h"

void TWebCLD::MakeUsersLayout(TMemTable &ATable) {
  (void)ATable;
}

void TWebCLD::MakeWorkPlacesLayout(TMemTable &aMWP) {
  (void)aMWP;
}

TOperationResult TWebCLD::GetUsers(const TClientInf &aClient, TMemTable &ATable) {
  (void)aClient;
  (void)ATable;
  return rError;
}

TOperationResult TWebCLD::GetOnlyUsers(const TClientInf &aClient, TMemTable &ATable) {
  (void)aClient;
  (void)ATable;
  return rError;
}

TOperationResult TWebCLD::GetOnlyUsers(TMemTable &ATable) {
  (void)ATable;
  return rError;
}

TOperationResult TWebCLD::GetWPUsers(const QString &aUsers_List, TMemTable &aMUsers) {
  (void)aUsers_List;
  (void)aMUsers;
  return rError;
}

TOperationResult TWebCLD::GetWorkPlaces(TMemTable &aMWP) {
  (void)aMWP;
  return rError;
}

TOperationResult TWebCLD::GetWorkPlaces(const TClientInf &aClient, TMemTable &aMWP) {
  (void)aClient;
  (void)aMWP;
  return rError;
}

bool TWebCLD::InsertUser(const PClientIdentity &, bool, const TUser &) {
  return false;
}
bool TWebCLD::UpdateUser(const PClientIdentity &, bool, const TUser &) {
  return false;
}
bool TWebCLD::DeleteUser(const PClientIdentity &, bool, const TUser &) {
  return false;
}
bool TWebCLD::SetLocBlockUser(const PClientIdentity &, bool, const TUser &) {
  return false;
}
bool TWebCLD::DelLocBlockUser(const PClientIdentity &, bool, const TUser &) {
  return false;
}
bool TWebCLD::ChangeUserPos(const PClientIdentity &, bool, int, int, int, int) {
  return false;
}
bool TWebCLD::UpdClientInfo(const PClientIdentity &, bool, const TClientInf &) {
  return false;
}
bool TWebCLD::AddWorkPlaces(const PClientIdentity &, bool, const TWorkPlace &) {
  return false;
}
bool TWebCLD::UpdWorkPlaces(const PClientIdentity &, bool, const TWorkPlace &) {
  return false;
}

TClientInf TWebCLD::GetClientInfo(const PClientIdentity &, bool) {
  TClientInf result;
  result.ID = -1;
  return result;
}

QString TWebCLD::GetIP(const PClientIdentity &) {
  return QStringLiteral("not detecdted");
}
