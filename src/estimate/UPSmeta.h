#pragma once
// An estimate: its design objects, parameters and networks, and the editor that shows it.

#include "UEstimateEditor.h"
#include "UNetworks.h"
#include "UOptions.h"
#include "UPObject.h"
#include "UZarnEntities.h"

class TPSmeta {
public:
  TPSmeta();
  ~TPSmeta();
  TPSmeta(const TPSmeta &) = delete;
  TPSmeta &operator=(const TPSmeta &) = delete;

  // The reference tables: the editor's while one hands them in (not owned), else the
  // estimate's own.
  TMemTable *M_OBJ = nullptr;
  TMemTable *NORMS = nullptr;
  TMemTable *MIND = nullptr;
  TMemTable *MSMR = nullptr;
  TMemTable *MSDI = nullptr;
  TMemTable *Table = nullptr;
  // The editor showing this estimate, not owned; null while none does.
  IEstimateEditor *fOBL = nullptr;
  QVariant TopVisibleNode;
  std::vector<std::unique_ptr<TPObject>> List;
  std::unique_ptr<POptions> Options;
  // The linear networks whose sections network objects are bound to.
  std::unique_ptr<TNetList> Networks;
  TCalculation_List_Rec CLR;
  TForCalc R;

  void fOBL_SetModified();
  void fOBL_DoSummary();
  void fOBL_ExpandsSave();
  void fOBL_ExpandsRestore();

private:
  EstimateTables::TOwnTables m_ownTables;
};
