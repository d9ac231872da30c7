#pragma once
// An estimate: its design objects and its parameters.

#include "UOptions.h"
#include "UPObject.h"

class TPSmeta {
public:
  TPSmeta();
  ~TPSmeta();
  TPSmeta(const TPSmeta &) = delete;
  TPSmeta &operator=(const TPSmeta &) = delete;

  std::vector<std::unique_ptr<TPObject>> List;
  std::unique_ptr<POptions> Options;

  // The editor's callback; nothing while no editor shows the estimate.
  void fOBL_SetModified() {}
};
