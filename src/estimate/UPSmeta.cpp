#include "UPSmeta.h"

TPSmeta::TPSmeta()
    : Options(std::make_unique<POptions>()), Networks(std::make_unique<TNetList>(this)) {
  NORMS = &m_ownTables.NORMS;
  MIND = &m_ownTables.MIND;
  MSMR = &m_ownTables.MSMR;
  Table = &m_ownTables.OL;
}
TPSmeta::~TPSmeta() = default;

void TPSmeta::fOBL_SetModified() {
  if (fOBL != nullptr)
    fOBL->SetModified(true);
}
void TPSmeta::fOBL_DoSummary() {
  if (fOBL != nullptr)
    fOBL->DoSummary();
}
void TPSmeta::fOBL_ExpandsSave() {
  if (fOBL != nullptr)
    fOBL->SaveNodeExp();
}
void TPSmeta::fOBL_ExpandsRestore() {
  if (fOBL != nullptr)
    fOBL->RestoreNodeExp();
}
