#pragma once
// The session of the running module: the installation's client identity (who the organisation
// is to the web API server), the client record made from it and the active user. The options
// object owns the one session; code that acts for the active organisation or user is handed it.

#include "TesvarUtil.h"   // TUser
#include "Tesvar_Types.h" // TClientInf
#include "UClientIdentity.h"

#include <memory>

struct TAppSession {
  TAppSession() : Act_Identity(std::make_unique<PClientIdentity>()) {}

  // Never null; empty (not IsAssigned) until an identity file was loaded.
  std::unique_ptr<PClientIdentity> Act_Identity;
  TClientInf Act_Client;
  TUser Act_User;
  int User_ID = 0;
};
