#pragma once
// The actions on an organisation's user accounts ("users.php") and on the organisation's
// details, its workplaces and the address it is seen at ("clients.php"). Their rows in the
// scripts' tables are in WebApiActions.cpp.
//
// Every action acts for the organisation of the request's header only: an account, a workplace
// or an organisation id of another one is "403", an unknown id "404", a malformed number or
// list "400". The names of the stored records are those the list reads send (TEL, EMAIL,
// DATE_REG, MESSAGE); the writers send PHONE, MAIL and DATE_REG and are stored under them.

#include "WebApiActions.h"

namespace webapi {

// users.php
TActionAnswer GetClientUsers(TActionContext &context, const TJSON &request);
TActionAnswer InsertUser(TActionContext &context, const TJSON &request);
TActionAnswer UpdateUser(TActionContext &context, const TJSON &request);
TActionAnswer DeleteUser(TActionContext &context, const TJSON &request);
TActionAnswer SetBlockUser(TActionContext &context, const TJSON &request);
TActionAnswer ChangeUserPos(TActionContext &context, const TJSON &request);

// clients.php
TActionAnswer GetClientWorkplaces(TActionContext &context, const TJSON &request);
TActionAnswer AddClientWorkplaces(TActionContext &context, const TJSON &request);
TActionAnswer UpdClientWorkplaces(TActionContext &context, const TJSON &request);
TActionAnswer GetClientInfo(TActionContext &context, const TJSON &request);
TActionAnswer UpdClientInfo(TActionContext &context, const TJSON &request);
TActionAnswer GetIP(TActionContext &context, const TJSON &request);

} // namespace webapi
