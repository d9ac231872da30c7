#pragma once
// The one copied design object of the program, with the temporary estimate that owns it, kept in
// the options object (PApp_Options::TEMP_CLIPBOARD) so that any open estimate editor can paste
// it.

#include "UApp_Options.h"

#include <memory>

class TPObject;
class TPSmeta;

class TObjectClipboard : public IAppHeld {
public:
  TObjectClipboard();
  ~TObjectClipboard() override;

  std::unique_ptr<TPSmeta> TEMP_SMETA;
  TPObject *TEMP_OBJECT = nullptr; // owned by TEMP_SMETA

  // The copied object held by the options object; null while nothing was copied (or without an
  // options object).
  static TPObject *Copied(const PApp_Options *AOptions);
  // A copy of ASource replaces whatever was copied before (each step logged); false, nothing
  // held, when the copy fails or there is no options object.
  static bool Copy(PApp_Options *AOptions, const TPObject &ASource);
  // The copy and its temporary estimate released.
  static void Clear(PApp_Options *AOptions);
};
